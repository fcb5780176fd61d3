// A Dialogs double for tests: answers queued in advance, every box recorded, the owner
// disabled while a box is "open" as the system's box does.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace platform {

struct RecordedBox {
  WindowHandle owner;
  std::string text;
  std::string caption;
  unsigned flags;
};

class ScriptedDialogs : public Dialogs {
 public:
  // The next box returns `answer`. Without a queued answer a box returns IDOK for an
  // MB_OK box and IDCANCEL for any other.
  void QueueAnswer(int answer) { answers_.push_back(answer); }
  // Runs while each box is "open", before it returns: what a person would see then.
  std::function<void(const RecordedBox&)> WhileShown;

  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;

  const std::vector<RecordedBox>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); answers_.clear(); }

 private:
  std::deque<int> answers_;
  std::vector<RecordedBox> boxes_;
};

}  // namespace platform
