// Group boxes, painted by the program, and the radio group.
#pragma once

#include "platform/vcl/control.h"

#include <deque>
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
  HWND Button(int index) const { return buttons_.at(index).Handle(); }
  // The group's buttons explain what the group is for.
  void SetExplanation(const std::string& text) override;

 protected:
  void SurfaceClick() override {}  // only a change of the item index counts

 private:
  // An item of the group: an automatic radio button, which the arrow keys choose as they
  // move through the group.
  class RadioButton : public TWinControl {
   public:
    RadioButton(TRadioGroup& group, int index, Bounds bounds, const std::string& caption);
    void Command(WORD code) override;
    int WidthForText() const override;
    int Index() const { return index_; }

   private:
    TRadioGroup& group_;
    int index_;
  };

  // Made in place and never moved: each button's window finds its component by its
  // address. They go before the group's own window.
  std::deque<RadioButton> buttons_;
  int item_index_ = -1;
};

}  // namespace vcl
