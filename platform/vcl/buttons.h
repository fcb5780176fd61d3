// Push buttons and check boxes.
#pragma once

#include "platform/vcl/control.h"

#include <string>

namespace vcl {

class TButton : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, const std::string& caption);
  // The form's default button: the Enter key presses it, and it is drawn as such
  // while no other push button has the focus.
  void SetDefault(bool is_default);
  // The form's cancel button: the Esc key presses it.
  void SetCancel(bool is_cancel);
  int ModalResult = 0;     // given to the form when pressed
  TNotifyEvent OnClick;
  // Presses the button, as a click does.
  void Click();
  void Command(WORD code) override;
  int WidthForText() const override;

 private:
  int made_id_ = 0;  // the identifier it was made with
};

class TCheckBox : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);  // raises OnClick when the tick changes
  TNotifyEvent OnClick;
  void Command(WORD code) override;
  int WidthForText() const override;
};

}  // namespace vcl
