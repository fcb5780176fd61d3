#include "platform/dialogs_win32.h"

#include "platform/win32.h"

namespace platform {

int Win32Dialogs::MessageBox(WindowHandle owner, const std::string& text,
                             const std::string& caption, unsigned flags) {
  return ::MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption.c_str(), flags);
}

}  // namespace platform
