// The list view: rows of a caption and sub-items in a report view.
#pragma once

#include "platform/vcl/control.h"

#include <string>
#include <vector>

struct _IMAGELIST;  // an image list (HIMAGELIST) of the common controls

namespace vcl {

class TListView : public TWinControl {
 public:
  struct Column {
    std::string caption;
    int width;
  };
  // Report view, whole-row single selection kept visible, fixed-width columns (the
  // last one takes the width left inside the list, beside its vertical scroll bar when
  // it has one, so that the columns never scroll sideways), headers that take no clicks,
  // captions not editable; rows sorted by caption text, or without `sorted` in the order
  // they are added. With `held`, the list keeps the rows' texts itself and the control
  // asks for those it shows (LVS_OWNERDATA): a list of many rows fills at once. A held
  // list is not sorted and marks no row.
  void Create(HWND parent, Bounds bounds, const std::vector<Column>& columns, bool sorted = true,
              bool held = false);
  int Count() const;
  // Adds a row: its caption, then its sub-items; returns the row's position.
  int AddRow(const std::vector<std::string>& texts);
  // A held list: its rows, one caption each, in place of those it had.
  void SetRows(const std::vector<std::string>& captions);
  void SetSubItem(int row, int sub_item, const std::string& text);
  // The position of the first row with this caption after the row `after` (-1: from
  // the first row), or -1.
  int FindRow(const std::string& caption, int after = -1) const;
  void DeleteRow(int row);
  void Clear();
  // Rows added between these are drawn once, at the end (calls may nest).
  void BeginUpdate();
  void EndUpdate();
  int Selected() const;  // position of the selected row, or -1
  // Selects a row, gives it the list's focus mark and scrolls it into view.
  void Select(int row);
  std::string Caption(int row) const;
  std::string SubItem(int row, int sub_item) const;
  // The first row shown, and scrolling so that a row is the first one shown (as far as
  // the list can scroll).
  int TopRow() const;
  void ScrollToTop(int row);
  // A warning mark beside the row's caption, at the size of the system's small icons.
  void SetMarked(int row, bool marked);
  bool Marked(int row) const;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnReturn;
  TNotifyEvent OnSelectItem;
  TNotifyEvent OnDeleteKey;  // the Delete key pressed in the list
  TNotifyEvent OnCopyKey;    // Ctrl+C pressed in the list
  bool Notify(NMHDR* header, LRESULT* result) override;
  void ScaleTo(int dpi) override;

 protected:
  bool BeforeMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  void AfterMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool NamedByLabel() const override { return true; }

 private:
  void MakeMarkImage(int dpi);
  void FitLastColumn();

  void ShowHeldCount();
  void GiveHeldText(NMHDR* asked) const;  // LVN_GETDISPINFOW

  std::vector<int> column_widths_;  // at 96 dpi
  int update_depth_ = 0;
  ::_IMAGELIST* mark_image_ = nullptr;  // HIMAGELIST, made when a row is first marked
  bool held_ = false;
  std::vector<std::vector<std::wstring>> held_rows_;  // a held list's texts, row by row
};

}  // namespace vcl
