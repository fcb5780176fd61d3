// Message boxes, behind an interface so that tests can answer them.
#pragma once

#include <string>

namespace platform {

using WindowHandle = void*;  // an HWND

// The message box's flags and answers that the program uses.
enum MessageBoxFlags : unsigned {
  kMbOk = 0x0,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,
};
enum MessageBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows a modal message box owned by `owner` and returns the button pressed.
  virtual int MessageBox(WindowHandle owner, const std::string& text,
                         const std::string& caption, unsigned flags) = 0;
};

}  // namespace platform
