// The ANSI code page of the running system.
#pragma once

#include "platform/codepage.h"

namespace platform {

// Measures with WideCharToMultiByte in CP_ACP, as the system converts a text for an
// ANSI program: a character that the code page lacks counts as its replacement.
class Win32CodePage : public CodePage {
 public:
  std::size_t ByteLength(std::string_view utf8) const override;
};

}  // namespace platform
