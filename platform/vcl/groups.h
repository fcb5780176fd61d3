// Group boxes, painted by the program, and the radio group.
#pragma once

#include "platform/vcl/control.h"

#include <string>
#include <vector>

namespace vcl {

// A frame with a caption, holding child controls. Its own surface takes clicks.
class TGroupBox : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, const std::string& caption);
  TNotifyEvent OnClick;
  int WidthForText() const override;  // its caption's: its controls' are laid out in it

 protected:
  // A click on the group's own surface, outside its children.
  virtual void SurfaceClick();
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  static void RegisterWindowClass();
};

// A group box of radio buttons, one column, one item selected or none.
class TRadioGroup : public TGroupBox {
 public:
  void Create(HWND parent, Bounds bounds, const std::string& caption,
              const std::vector<std::string>& items);
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);  // raises OnClick when it changes
  HWND Button(int index) const { return buttons_.at(index); }
  // The group's buttons explain what the group is for.
  void SetExplanation(const std::string& text) override;

 protected:
  void SurfaceClick() override {}  // only a change of the item index counts

 private:
  friend class RadioButtonControl;
  std::vector<HWND> buttons_;
  std::vector<TWinControl*> button_controls_;
  int item_index_ = -1;

 public:
  ~TRadioGroup() override;
};

}  // namespace vcl
