/*
 * Passes the box to MessageBoxW as UTF-16; the temporary wide strings live until the call returns.
 */
#include "platform/dialogs_win32.h"

#include "platform/wide.h"

namespace platform {

int Win32Dialogs::MessageBox(WindowHandle owner, const std::string& text,
                             const std::string& caption, unsigned flags) {
  return ::MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(), Wide(caption).c_str(), flags);
}

}  // namespace platform
