// The system's ANSI code page, as WideCharToMultiByte with CP_ACP measures a text.
#pragma once

#include "platform/codepage.h"

namespace platform {

class Win32CodePage : public CodePage {
 public:
  std::size_t ByteLength(std::string_view utf8) const override;
};

}  // namespace platform
