// A label: a static text before what it names, or a wrapping text of several lines.
#pragma once

#include "platform/vcl/control.h"

#include <string>
#include <vector>

namespace vcl {

class TLabel : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, const std::string& caption);
  // A text of several lines, shown as it is ("&" too), wrapped at the label's width.
  void CreateWrapping(HWND parent, Bounds bounds, const std::string& text);
  std::string Caption() const { return Text(); }
  // A caption set after the form was laid out shows whole when the label reserved room
  // for it.
  void SetCaption(const std::string& caption) { SetText(caption); }
  // Makes the label as wide as the widest of `captions` needs, as well as its own: for
  // a label whose caption changes, so that the form's layout holds each of them.
  void ReserveRoomFor(const std::vector<std::string>& captions);
  TNotifyEvent OnClick;
  void Command(WORD code) override;
  int WidthForText() const override;

 private:
  bool wraps_ = false;
  std::vector<std::string> reserved_;
};

}  // namespace vcl
