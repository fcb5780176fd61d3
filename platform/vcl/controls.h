// A small component library over Win32 windows. Each component owns one window and
// carries its events as std::function members, raised as the table below says:
//
//   edit OnChange         EN_CHANGE: typing, and text set in code
//   edit OnClick          a left click in the field (WM_LBUTTONUP)
//   edit OnKeyUp          every key release in the field (WM_KEYUP, WM_SYSKEYUP)
//   drop-down list        OnChange / OnClick on CBN_SELCHANGE (the operator's pick only)
//   editable combo        OnChange on CBN_EDITCHANGE and CBN_SELCHANGE; code raises none
//   radio group OnClick   its item index changes, by a click or in code
//   check box OnClick     its tick changes, by a click or in code
//   label OnClick         STN_CLICKED
//   group box OnClick     a click on the group's own surface
//   list view             OnClick on NM_CLICK, OnDblClick on NM_DBLCLK, OnReturn on the
//                         Enter key, OnSelectItem whenever a row is selected or
//                         unselected (by the mouse, the keys or in code)
//
// Parents (forms and group boxes) reflect WM_COMMAND and WM_NOTIFY to the component
// that sent them. Every event runs guarded: an error that escapes it is shown by the
// application's standard error display.
#pragma once

#include "platform/vcl/cell.h"
#include "platform/win32.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct _IMAGELIST;  // an image list (HIMAGELIST) of the common controls

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

struct Bounds {
  int left, top, width, height;
};

enum ShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;

// Runs an event handler; an error that escapes it goes to the standard error display.
void RunShowingErrors(const std::function<void()>& handler);

class TWinControl : public TObject {
 public:
  TWinControl() = default;
  TWinControl(const TWinControl&) = delete;
  TWinControl& operator=(const TWinControl&) = delete;
  ~TWinControl() override;

  HWND Handle() const { return hwnd_; }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Text() const;
  void SetText(const std::string& text);
  bool Focused() const;
  void SetFocus();
  // Selects the whole text of a field that the operator types in, so that typing
  // replaces it; nothing for a control without such a text.
  virtual void SelectWholeText() {}
  Bounds BoundsRect() const;  // in the parent's client area
  // Places and sizes the control, and sets its font, for `dpi` from its 96-dpi design.
  virtual void ScaleTo(int dpi);
  // What the control is for, in a sentence or three: shown in a tooltip while the mouse
  // rests on it, read by assistive technology as its description, and shown by F1 (or
  // the caption's "?" button) on its form.
  virtual void SetExplanation(const std::string& text);
  const std::string& Explanation() const { return explanation_; }
  // The width that the control needs at its dpi to show its text whole; 0: any width.
  virtual int WidthForText() const { return 0; }
  // Its cell in its parent's grid, which the layout computes from.
  const Cell& GridCell() const { return cell_; }
  void SetGridCell(const Cell& cell) { cell_ = cell; }

  // Called by the parent for the WM_COMMAND / WM_NOTIFY that this control sent.
  virtual void Command(WORD /*code*/) {}
  virtual bool Notify(NMHDR* /*header*/, LRESULT* /*result*/) { return false; }
  // WM_DRAWITEM for an owner-drawn control, reflected from its parent; false: not drawn.
  virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }

  // The component that owns a window, or null.
  static TWinControl* FromHandle(HWND hwnd);

 protected:
  // Makes `control` the component of the window `hwnd`.
  static void Attach(HWND hwnd, TWinControl* control);
  void CreateHandle(HWND parent, const wchar_t* window_class, DWORD style, DWORD ex_style,
                    Bounds bounds, const std::string& text);
  // Messages of the control's own window once Subclass() has run: BeforeMessage sees
  // them first and may answer them itself (returning true); AfterMessage sees them once
  // the window has handled them.
  virtual bool BeforeMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }
  virtual void AfterMessage(UINT, WPARAM, LPARAM) {}
  void Subclass();
  // For assistive technology: whether the control is named by the label just before it
  // (else the system names it), and its description.
  virtual bool NamedByLabel() const { return false; }
  virtual std::string Description() const { return explanation_; }
  // Whether a tooltip of the control's own shows while the mouse rests on it, in place
  // of its explanation's.
  virtual bool HasOwnTip() const { return false; }
  // The dpi of the form that holds the control, or the window.
  int Dpi() const;
  static int DpiOf(HWND window);
  // The design bounds at `dpi`.
  Bounds ScaledBounds(int dpi) const;

  HWND hwnd_ = nullptr;
  Bounds design_bounds_ = {};  // at 96 dpi, in the parent's client area

 private:
  static constexpr int kFirstControlId = 1000;
  // The identifier of a control made below `parent`.
  static int NextChildId(HWND parent);

  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
  bool AnswerAccessibleObject(WPARAM wparam, LPARAM lparam, LRESULT* result) const;

  std::string explanation_;
  Cell cell_;
  WNDPROC class_proc_ = nullptr;  // the window class's own procedure, once subclassed
  int next_child_id_ = kFirstControlId;  // of the next control made below this window
};

// Reflects WM_COMMAND and WM_NOTIFY to the component that sent them. Returns true
// when a component handled the message.
bool ReflectToControl(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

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

class TEdit : public TWinControl {
 public:
  struct Options {
    int max_length = 0;  // 0: no limit
    bool oem_convert = true;
    bool upper_case = false;
  };
  ~TEdit() override;
  void Create(HWND parent, Bounds bounds, Options options);
  void SetHint(const std::string& hint);
  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyUp;
  // While OnKeyUp runs: whether the key released went down in this field too. A key
  // that went down elsewhere (Tab in the field before, Enter in a box that has closed)
  // comes up here as well.
  bool ReleasedKeyWentDownHere() const { return released_key_went_down_here_; }
  void SelectWholeText() override;
  void Command(WORD code) override;

 protected:
  void AfterMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool NamedByLabel() const override { return true; }
  bool HasOwnTip() const override { return tooltip_ != nullptr; }

 private:
  HWND tooltip_ = nullptr;
  std::bitset<256> keys_down_;  // keys that went down here and are not released yet
  bool released_key_went_down_here_ = false;
};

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

class TCheckBox : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);  // raises OnClick when the tick changes
  TNotifyEvent OnClick;
  void Command(WORD code) override;
  int WidthForText() const override;
};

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

class TStatusBar : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, int panel_width);
  void SetPanelText(int panel, const std::string& text);
  std::string PanelText(int panel) const;
  // One text across the whole bar, in place of the panels until a panel's text is set.
  void SetSimpleText(const std::string& text);
  std::string SimpleText() const;
  void ScaleTo(int dpi) override;

 private:
  void FitPanel();

  int panel_width_ = 0;  // at 96 dpi
  std::wstring panel_text_;  // the first panel's
};

}  // namespace vcl
