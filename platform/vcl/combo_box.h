// A combo box: a drop-down list, or an editable field with a list.
#pragma once

#include "platform/vcl/control.h"

#include <set>
#include <string>
#include <vector>

namespace vcl {

class TComboBox : public TWinControl {
 public:
  enum Style { csDropDown, csDropDownList };
  // With `marks`, items can carry a mark (see SetMarks): the list is drawn by the box.
  void Create(HWND parent, Bounds bounds, Style style, const std::vector<std::string>& items,
              bool marks = false);
  int Count() const;
  std::string Item(int index) const;
  // The last item whose text is `text` (compared whole, with case), -1 when none is.
  int FindItem(const std::string& text) const;
  void AddItem(const std::string& text);
  void Clear();              // no items, empty text
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1: none; raises no event
  // An editable box: selects in its list the item whose text equals its own (compared
  // whole, with case), none when no item does, so that the arrows step from there. The
  // text, its selection and the caret stay as they are; no event is raised.
  void SelectItemOfText();
  void SelectWholeText() override;  // an editable box's
  // The edit text of an editable box, the selected item's text of a list.
  std::string Text() const;
  // What assistive technology reads as the box's description (none when empty); a
  // change is announced to it.
  void SetDescription(const std::string& text);
  // A box made with marks shows `mark` after the text of each item whose index is in
  // `marked`, dimmed; the items' texts stay as they are.
  void SetMarks(const std::set<int>& marked, const std::string& mark);
  bool Marked(int index) const { return marked_.contains(index); }
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  void Command(WORD code) override;
  void ScaleTo(int dpi) override;

 protected:
  // Named after its label for assistive technology; described by what SetDescription
  // set, else by its explanation.
  bool NamedByLabel() const override { return true; }
  std::string Description() const override;

 private:
  int MarkedItemWidth(int index) const;
  void FitListToMarks();

  Style style_ = csDropDownList;
  std::string description_;
  std::set<int> marked_;
  std::wstring mark_;
};

}  // namespace vcl
