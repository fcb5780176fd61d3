#pragma once

#include "platform/dialogs.h"

namespace platform {

// The system's message box (MessageBoxW): the texts as they are, in any script.
class Win32Dialogs : public Dialogs {
 public:
  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
};

}  // namespace platform
