#include "platform/vcl/combo_box.h"

#include <algorithm>

#include "platform/vcl/dpi.h"
#include "platform/wide.h"

namespace vcl {

using platform::Utf8FromWide;
using platform::Wide;

namespace {

// A combo box item's margins, the gap before its mark, a list's vertical scroll bar.
constexpr int kItemMargins = 4, kMarkGap = 8, kScrollBarWidth = 17;

}  // namespace

void TComboBox::Create(HWND parent, Bounds bounds, Style style,
                       const std::vector<std::string>& items, bool marks) {
  style_ = style;
  DWORD window_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL |
                       (style == csDropDown ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST) |
                       (marks ? CBS_OWNERDRAWFIXED | CBS_HASSTRINGS : 0);
  // The window's height includes its drop-down list.
  bounds.height += 200;
  CreateHandle(parent, L"COMBOBOX", window_style, 0, bounds, "");
  // An editable text takes as much as its edit can hold.
  if (style == csDropDown) SendMessageW(hwnd_, CB_LIMITTEXT, 0, 0);
  for (const std::string& item : items) AddItem(item);
  Subclass();
}

std::string TComboBox::Description() const {
  return description_.empty() ? Explanation() : description_;
}

void TComboBox::SetDescription(const std::string& text) {
  if (text == description_) return;
  description_ = text;
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void TComboBox::SetMarks(const std::set<int>& marked, const std::string& mark) {
  marked_ = marked;
  mark_ = Wide(mark);
  FitListToMarks();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TComboBox::ScaleTo(int dpi) {
  TWinControl::ScaleTo(dpi);
  FitListToMarks();
}

// The width that an item needs with its mark beside it, in the list or the box's field.
int TComboBox::MarkedItemWidth(int index) const {
  return TextWidth(hwnd_, Wide(Item(index))) + ScaleToDpi(kMarkGap, Dpi()) +
         TextWidth(hwnd_, mark_) + ScaleToDpi(kItemMargins, Dpi());
}

// The drop-down list as wide as the box, or as a marked item needs beside a scroll bar.
void TComboBox::FitListToMarks() {
  int width = ScaledBounds(Dpi()).width;
  for (int index : marked_) {
    width = std::max(width, MarkedItemWidth(index) + ScaleToDpi(kScrollBarWidth, Dpi()));
  }
  SendMessageW(hwnd_, CB_SETDROPPEDWIDTH, width, 0);
}

// The item's text as the system draws it, and the mark dimmed at the right.
bool TComboBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const bool selected = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID != static_cast<UINT>(-1)) {
    const int index = static_cast<int>(item.itemID);
    const std::wstring text = Wide(Item(index));
    RECT room = item.rcItem;
    room.left += 2;
    room.right -= 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), -1, &room, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // In the box's own field, a mark that does not fit beside the text is left out.
    const bool mark_fits = !(item.itemState & ODS_COMBOBOXEDIT) ||
                           MarkedItemWidth(index) <= item.rcItem.right - item.rcItem.left;
    if (Marked(index) && mark_fits) {
      if (!selected) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextW(dc, mark_.c_str(), -1, &room, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
  }
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
    DrawFocusRect(dc, &item.rcItem);
  return true;
}

int TComboBox::Count() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)); }

int TComboBox::FindItem(const std::string& text) const {
  int index = Count() - 1;
  while (index >= 0 && Item(index) != text) --index;
  return index;
}

std::string TComboBox::Item(int index) const {
  LRESULT length = SendMessageW(hwnd_, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return {};
  std::wstring text(length + 1, L'\0');
  length = SendMessageW(hwnd_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length == CB_ERR ? 0 : length);
  return Utf8FromWide(text);
}

void TComboBox::AddItem(const std::string& text) {
  SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void TComboBox::Clear() {
  SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
  SetWindowTextW(hwnd_, L"");
}

int TComboBox::ItemIndex() const {
  return static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) { SendMessageW(hwnd_, CB_SETCURSEL, index, 0); }

// Through the box's own list: CB_SETCURSEL would put the item's text into the edit and
// select it all, and -1 would empty the edit.
void TComboBox::SelectItemOfText() {
  COMBOBOXINFO info{sizeof info};
  if (style_ != csDropDown || !GetComboBoxInfo(hwnd_, &info)) return;
  SendMessageW(info.hwndList, LB_SETCURSEL, FindItem(Text()), 0);
}

void TComboBox::SelectWholeText() {
  if (style_ == csDropDown) SendMessageW(hwnd_, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

std::string TComboBox::Text() const {
  if (style_ == csDropDown) return TWinControl::Text();
  int index = ItemIndex();
  return index < 0 ? std::string() : Item(index);
}

void TComboBox::Command(WORD code) {
  if (code == CBN_SELCHANGE) {
    // The edit part shows a pick only after this notification: show it now, so that
    // the handlers read the picked text.
    if (style_ == csDropDown && ItemIndex() >= 0) SetText(Item(ItemIndex()));
    Raise(OnChange, this);
    Raise(OnClick, this);
  } else if (code == CBN_EDITCHANGE && style_ == csDropDown) {
    SelectItemOfText();
    Raise(OnChange, this);
  }
}

}  // namespace vcl
