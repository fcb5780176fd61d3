#include "platform/dialogs_scripted.h"

#include "platform/win32.h"

namespace platform {

// As MessageBoxW does: an enabled owner is disabled while the box is up and enabled
// again before it returns; an owner disabled already stays so.
int ScriptedDialogs::MessageBox(WindowHandle owner, const std::string& text,
                                const std::string& caption, unsigned flags) {
  boxes_.push_back({owner, text, caption, flags});
  HWND owner_window = static_cast<HWND>(owner);
  const bool owner_disabled = owner_window && IsWindowEnabled(owner_window);
  if (owner_disabled) EnableWindow(owner_window, FALSE);
  if (WhileShown) WhileShown(boxes_.back());
  if (owner_disabled) EnableWindow(owner_window, TRUE);
  if (answers_.empty()) return (flags & 0xF) == kMbOk ? kIdOk : kIdCancel;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace platform
