/*
 * Records the box, runs the hook, then takes the oldest queued answer.
 */
#include "platform/dialogs_scripted.h"

namespace platform {

int ScriptedDialogs::MessageBox(WindowHandle owner, const std::string& text,
                                const std::string& caption, unsigned flags) {
  boxes_.push_back({owner, text, caption, flags});
  if (WhileShown) WhileShown(boxes_.back());
  // Looked at after the hook, which may still queue an answer; flags 0x24 mask to 4, so kIdCancel.
  if (answers_.empty()) return (flags & 0xF) == kMbOk ? kIdOk : kIdCancel;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace platform
