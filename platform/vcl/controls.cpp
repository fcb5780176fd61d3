#include "platform/vcl/controls.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/vcl/accessible.h"
#include "platform/vcl/dpi.h"
#include "platform/vcl/explanations.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/theme.h"
#include "platform/wide.h"

namespace vcl {

using platform::Utf8FromWide;
using platform::Wide;
using platform::WideWindowText;

namespace {

// The component of each window that has one. Kept in the process rather than as a
// window property: a window property is a round trip to the window server under Wine,
// and every message to a form looks its component up.
std::unordered_map<HWND, TWinControl*>& Components() {
  static std::unordered_map<HWND, TWinControl*> components;
  return components;
}
const wchar_t kGroupBoxClass[] = L"OrvaneGroupBox";

// The width of a window's text on one line in its font, as a static control draws it
// (an "&" marks the access key).
// The width of `text` on one line in the window's font, "&" marking an access key.
int TextWidth(HWND window, const std::wstring& text) {
  HDC dc = GetDC(window);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT extent = {};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
            DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old_font);
  ReleaseDC(window, dc);
  return extent.right;
}

int TextWidth(HWND window) { return TextWidth(window, WideWindowText(window)); }

// What a control shows beside its caption, at 96 dpi: a check box's or radio button's
// mark and the gap after it, a push button's edges and the space inside them, a
// group's indent before and after its caption.
constexpr int kMarkWidth = 17, kButtonEdges = 12, kCaptionIndents = 16;
// A status bar panel's borders and the space inside them.
constexpr int kPanelBorders = 8;
// A combo box item's margins, the gap before its mark, a list's vertical scroll bar.
constexpr int kItemMargins = 4, kMarkGap = 8, kScrollBarWidth = 17;

}  // namespace

void RunShowingErrors(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
}

// ---------------------------------------------------------------- TWinControl

// The window goes first, while its messages still find the component: whatever was
// subclassed over it (the common controls' tooltips do) leaves the chain on its own
// at WM_NCDESTROY, as it expects to.
TWinControl::~TWinControl() {
  if (!hwnd_) return;
  if (!explanation_.empty()) RemoveExplanationTip(hwnd_);
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (FromHandle(hwnd_) == this) Components().erase(hwnd_);
}

TWinControl* TWinControl::FromHandle(HWND hwnd) {
  auto found = Components().find(hwnd);
  return found == Components().end() ? nullptr : found->second;
}

void TWinControl::Attach(HWND hwnd, TWinControl* control) {
  control->hwnd_ = hwnd;
  Components()[hwnd] = control;
}

// The control is created where its design puts it at its form's dpi, in one step.
void TWinControl::CreateHandle(HWND parent, const wchar_t* window_class, DWORD style,
                               DWORD ex_style, Bounds bounds, const std::string& text) {
  HMENU id = parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextChildId(parent))) : nullptr;
  design_bounds_ = bounds;
  const int dpi = DpiOf(parent);
  const Bounds b = ScaledBounds(dpi);
  hwnd_ = CreateWindowExW(ex_style, window_class, Wide(text).c_str(), style, b.left, b.top,
                          b.width, b.height, parent, id, GetModuleHandleW(nullptr), nullptr);
  Attach(hwnd_, this);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi(dpi)), TRUE);
}

// Numbered per parent, clear of IDOK and IDCANCEL: a window made anew numbers its
// controls as the last one did, and never runs out of the 16 bits an identifier has.
int TWinControl::NextChildId(HWND parent) {
  if (TWinControl* owner = FromHandle(parent)) return owner->next_child_id_++;
  int id = kFirstControlId;  // a window of no component: after the children it has
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++id;
  return id;
}

void TWinControl::ScaleTo(int dpi) {
  const Bounds b = ScaledBounds(dpi);
  SetWindowPos(hwnd_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi(dpi)), TRUE);
}

Bounds TWinControl::ScaledBounds(int dpi) const {
  const Bounds& b = design_bounds_;
  return {ScaleToDpi(b.left, dpi), ScaleToDpi(b.top, dpi), ScaleToDpi(b.width, dpi),
          ScaleToDpi(b.height, dpi)};
}

int TWinControl::Dpi() const { return DpiOf(hwnd_); }

int TWinControl::DpiOf(HWND window) {
  auto* form = dynamic_cast<TForm*>(FromHandle(GetAncestor(window, GA_ROOT)));
  return form ? form->Dpi() : WindowDpi(window);
}

// Classic subclassing: the component is found in the process, so a message to the
// control costs no round trip to the window server. What is subclassed after it stays
// in the chain; the window procedure is never written back over it.
void TWinControl::Subclass() {
  class_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND hwnd, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  TWinControl* control = FromHandle(hwnd);
  if (!control || !control->class_proc_) return DefWindowProcW(hwnd, message, wparam, lparam);
  WNDPROC class_proc = control->class_proc_;
  LRESULT result = 0;
  if (message == WM_GETOBJECT && control->AnswerAccessibleObject(wparam, lparam, &result))
    return result;
  if (control->BeforeMessage(message, wparam, lparam, &result)) return result;
  result = CallWindowProcW(class_proc, hwnd, message, wparam, lparam);
  if (message != WM_NCDESTROY) control->AfterMessage(message, wparam, lparam);
  return result;
}

bool TWinControl::AnswerAccessibleObject(WPARAM wparam, LPARAM lparam, LRESULT* result) const {
  return AnswerGetObject(hwnd_, wparam, lparam, result, NamedByLabel() ? LabelBefore(hwnd_) : "",
                         Description());
}

// The control's messages pass through the component from then on, so that it answers
// assistive technology with its description.
void TWinControl::SetExplanation(const std::string& text) {
  if (!explanation_.empty()) RemoveExplanationTip(hwnd_);
  explanation_ = text;
  if (!class_proc_) Subclass();
  if (!text.empty() && !HasOwnTip()) AddExplanationTip(hwnd_, text);
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

bool TWinControl::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
// A control disabled while it has the focus hands it to the first control of its form
// that takes the keyboard, so that the keys are never left nowhere.
void TWinControl::SetEnabled(bool enabled) {
  const bool had_focus = !enabled && Focused();
  EnableWindow(hwnd_, enabled);
  if (!had_focus) return;
  HWND form = GetAncestor(hwnd_, GA_ROOT);
  HWND first = GetNextDlgTabItem(form, nullptr, FALSE);
  ::SetFocus(first ? first : form);
}

std::string TWinControl::Text() const { return Utf8FromWide(WideWindowText(hwnd_)); }

void TWinControl::SetText(const std::string& text) { SetWindowTextW(hwnd_, Wide(text).c_str()); }

bool TWinControl::Focused() const {
  HWND focus = GetFocus();
  return focus && (focus == hwnd_ || IsChild(hwnd_, focus));
}

// On a form, the dialog manager moves the focus and draws the default button anew. It
// selects a field's whole text too, as Tab does; a focus set in code leaves it as it is.
void TWinControl::SetFocus() {
  HWND root = GetAncestor(hwnd_, GA_ROOT);
  if (root == hwnd_ || !dynamic_cast<TForm*>(FromHandle(root))) {
    ::SetFocus(hwnd_);
    return;
  }
  const bool field = SendMessageW(hwnd_, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL;
  DWORD start = 0, end = 0;
  if (field)
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd_), TRUE);
  if (field) SendMessageW(hwnd_, EM_SETSEL, start, end);
}

Bounds TWinControl::BoundsRect() const {
  RECT r;
  GetWindowRect(hwnd_, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool ReflectToControl(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (message == WM_COMMAND && lparam) {
    TWinControl* control = TWinControl::FromHandle(reinterpret_cast<HWND>(lparam));
    if (!control) return false;
    control->Command(HIWORD(wparam));
    *result = 0;
    return true;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    TWinControl* control = TWinControl::FromHandle(item->hwndItem);
    if (!control || !control->DrawItem(*item)) return false;
    *result = TRUE;
    return true;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    TWinControl* control = TWinControl::FromHandle(header->hwndFrom);
    return control && control->Notify(header, result);
  }
  return false;
}

// ---------------------------------------------------------------- TLabel

void TLabel::Create(HWND parent, Bounds bounds, const std::string& caption) {
  CreateHandle(parent, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOTIFY, 0,
               bounds, caption);
}

void TLabel::CreateWrapping(HWND parent, Bounds bounds, const std::string& text) {
  wraps_ = true;
  CreateHandle(parent, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0,
               bounds, text);
}


void TLabel::ReserveRoomFor(const std::vector<std::string>& captions) { reserved_ = captions; }

int TLabel::WidthForText() const {
  if (wraps_) return 0;
  int width = TextWidth(hwnd_);
  for (const std::string& caption : reserved_)
    width = std::max(width, TextWidth(hwnd_, Wide(caption)));
  return width;
}

void TLabel::Command(WORD code) {
  if (code == STN_CLICKED) RunShowingErrors([&] { if (OnClick) OnClick(this); });
}

// ---------------------------------------------------------------- TButton

int TButton::WidthForText() const { return TextWidth(hwnd_) + ScaleToDpi(kButtonEdges, Dpi()); }

void TButton::Create(HWND parent, Bounds bounds, const std::string& caption) {
  CreateHandle(parent, L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
               bounds, caption);
  made_id_ = GetDlgCtrlID(hwnd_);
}

// The dialog manager keeps the default button's id and draws that button so; Enter
// presses it, or the push button that has the focus.
void TButton::SetDefault(bool is_default) {
  HWND form = GetParent(hwnd_);
  const int id = GetDlgCtrlID(hwnd_);
  if (is_default || LOWORD(SendMessageW(form, DM_GETDEFID, 0, 0)) == id)
    SendMessageW(form, DM_SETDEFID, is_default ? id : IDOK, 0);
}

// Esc presses the control numbered IDCANCEL.
void TButton::SetCancel(bool is_cancel) {
  SetWindowLongPtrW(hwnd_, GWLP_ID, is_cancel ? IDCANCEL : made_id_);
}

void TButton::Click() {
  if (!Enabled()) return;
  if (ModalResult != mrNone) {
    auto* form = dynamic_cast<TForm*>(FromHandle(GetAncestor(hwnd_, GA_ROOT)));
    if (form) form->SetModalResult(ModalResult);
  }
  RunShowingErrors([&] { if (OnClick) OnClick(this); });
}

void TButton::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

// ---------------------------------------------------------------- TEdit

void TEdit::Create(HWND parent, Bounds bounds, Options options) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  if (options.oem_convert) style |= ES_OEMCONVERT;
  if (options.upper_case) style |= ES_UPPERCASE;
  CreateHandle(parent, L"EDIT", style, WS_EX_CLIENTEDGE, bounds, "");
  // 0 lifts the control's default limit: as long as the control can hold.
  SendMessageW(hwnd_, EM_LIMITTEXT, options.max_length, 0);
  Subclass();
}

// The hint goes before the field, and takes its hold on the field with it.
TEdit::~TEdit() {
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

// The hint shows in the explanation's place while the mouse rests on the field.
void TEdit::SetHint(const std::string& hint) {
  if (!Explanation().empty()) RemoveExplanationTip(hwnd_);
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               GetAncestor(hwnd_, GA_ROOT), nullptr, GetModuleHandleW(nullptr),
                               nullptr);
  }
  std::wstring text = Wide(hint);
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(hwnd_);
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  tool.lpszText = text.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TEdit::SelectWholeText() { SendMessageW(hwnd_, EM_SETSEL, 0, -1); }

void TEdit::Command(WORD code) {
  if (code == EN_CHANGE) RunShowingErrors([&] { if (OnChange) OnChange(this); });
}

void TEdit::AfterMessage(UINT message, WPARAM wparam, LPARAM) {
  const std::size_t key = wparam & 0xFF;
  if (message == WM_LBUTTONUP) {
    RunShowingErrors([&] { if (OnClick) OnClick(this); });
  } else if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    keys_down_.set(key);
  } else if (message == WM_KILLFOCUS) {
    keys_down_.reset();  // their releases will come up elsewhere, or after a box
  } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    released_key_went_down_here_ = keys_down_.test(key);
    keys_down_.reset(key);
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    uint16_t key = static_cast<uint16_t>(wparam);
    RunShowingErrors([&] { if (OnKeyUp) OnKeyUp(this, key, shift); });
  }
}

// ---------------------------------------------------------------- TComboBox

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
    RunShowingErrors([&] { if (OnChange) OnChange(this); });
    RunShowingErrors([&] { if (OnClick) OnClick(this); });
  } else if (code == CBN_EDITCHANGE && style_ == csDropDown) {
    SelectItemOfText();
    RunShowingErrors([&] { if (OnChange) OnChange(this); });
  }
}

// ---------------------------------------------------------------- TCheckBox

void TCheckBox::Create(HWND parent, Bounds bounds, const std::string& caption) {
  CreateHandle(parent, L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
               bounds, caption);
}

int TCheckBox::WidthForText() const { return TextWidth(hwnd_) + ScaleToDpi(kMarkWidth, Dpi()); }

bool TCheckBox::Checked() const {
  return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  RunShowingErrors([&] { if (OnClick) OnClick(this); });
}

void TCheckBox::Command(WORD code) {
  if (code == BN_CLICKED) RunShowingErrors([&] { if (OnClick) OnClick(this); });
}

// ---------------------------------------------------------------- TGroupBox

namespace {

// The visual style's group box, and its states.
const int kGroupBoxPart = 4, kGroupBoxNormal = 1, kGroupBoxDisabled = 2;

// The brush that the form holding `window` fills its background with: its window
// class's, a system colour's where the class names one by its index.
HBRUSH FormBackground(HWND window) {
  const auto brush = static_cast<LONG_PTR>(
      GetClassLongPtrW(GetAncestor(window, GA_ROOT), GCLP_HBRBACKGROUND));
  if (brush > 0 && brush <= COLOR_MENUBAR + 1) return GetSysColorBrush(static_cast<int>(brush - 1));
  return brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_BTNFACE);
}

COLORREF BrushColor(HBRUSH brush) {
  LOGBRUSH fill{};
  GetObjectW(brush, sizeof fill, &fill);
  return fill.lbColor;
}

// The colours of a check box or radio button on a group box: those of the form.
HBRUSH ChildColors(HWND group, HDC dc) {
  HBRUSH background = FormBackground(group);
  SetBkColor(dc, BrushColor(background));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  return background;
}

// A group box's frame, and its caption over it in the program's font at `dpi` on the
// form's background: the visual style's group box where the window has one, else the
// classic etched frame.
void PaintGroupBox(HWND window, HDC dc, int dpi) {
  const int saved = SaveDC(dc);
  SelectObject(dc, FontForDpi(dpi));
  const std::wstring caption = WideWindowText(window);
  const int length = static_cast<int>(caption.size());
  const int caption_left = ScaleToDpi(8, dpi);
  SIZE extent = {};
  GetTextExtentPoint32W(dc, caption.c_str(), length, &extent);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  RECT frame;
  GetClientRect(window, &frame);
  frame.top += metrics.tmHeight / 2;
  const bool enabled = IsWindowEnabled(window);
  COLORREF text_color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (VisualStyle style(window, L"BUTTON"); style) {
    const int state = enabled ? kGroupBoxNormal : kGroupBoxDisabled;
    const int unclipped = SaveDC(dc);
    if (length) ExcludeClipRect(dc, caption_left, 0, caption_left + extent.cx, extent.cy);
    style.DrawBackground(dc, kGroupBoxPart, state, frame);
    RestoreDC(dc, unclipped);
    // A disabled caption looks disabled, whether the style tells it apart or not.
    const COLORREF normal = style.TextColor(kGroupBoxPart, kGroupBoxNormal, text_color);
    text_color = enabled ? normal : style.TextColor(kGroupBoxPart, state, text_color);
    if (!enabled && text_color == normal) text_color = GetSysColor(COLOR_GRAYTEXT);
  } else {
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  }
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, BrushColor(FormBackground(window)));
  SetTextColor(dc, text_color);
  TextOutW(dc, caption_left, 0, caption.c_str(), length);
  RestoreDC(dc, saved);
}

}  // namespace

void TGroupBox::RegisterWindowClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kGroupBoxClass;
  RegisterClassW(&window_class);
  registered = true;
}

void TGroupBox::Create(HWND parent, Bounds bounds, const std::string& caption) {
  RegisterWindowClass();
  CreateHandle(parent, kGroupBoxClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
               WS_EX_CONTROLPARENT, bounds, caption);
}

int TGroupBox::WidthForText() const {
  return GetWindowTextLengthW(hwnd_) ? TextWidth(hwnd_) + ScaleToDpi(kCaptionIndents, Dpi()) : 0;
}

void TGroupBox::SurfaceClick() {
  RunShowingErrors([&] { if (OnClick) OnClick(this); });
}

LRESULT CALLBACK TGroupBox::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (ReflectToControl(message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      PaintGroupBox(hwnd, dc, DpiOf(hwnd));
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:  // a themed child draws what is behind it
      PaintGroupBox(hwnd, reinterpret_cast<HDC>(wparam), DpiOf(hwnd));
      return 0;
    case WM_CTLCOLORSTATIC:  // the check boxes and radio buttons on the group
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(ChildColors(hwnd, reinterpret_cast<HDC>(wparam)));
    case WM_ENABLE:  // the caption and frame look otherwise
    case WM_THEMECHANGED:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT:
      result = DefWindowProcW(hwnd, message, wparam, lparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    case WM_LBUTTONUP:
      if (auto* group = dynamic_cast<TGroupBox*>(FromHandle(hwnd))) group->SurfaceClick();
      return 0;
    case WM_GETDLGCODE:
      return 0;
    case WM_SETFONT:  // the caption is drawn in the program's font at the group's dpi
      if (LOWORD(lparam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontForDpi(DpiOf(hwnd)));
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// ---------------------------------------------------------------- TRadioGroup

// An automatic radio button: the arrow keys choose as they move through the group.
class RadioButtonControl : public TWinControl {
 public:
  RadioButtonControl(TRadioGroup* group, int index, HWND parent, Bounds bounds,
                     const std::string& caption, DWORD extra_style)
      : group_(group), index_(index) {
    CreateHandle(parent, L"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | extra_style, 0,
                 bounds, caption);
  }
  void Command(WORD code) override {
    if (code == BN_CLICKED) group_->SetItemIndex(index_);
  }
  int WidthForText() const override { return TextWidth(hwnd_) + ScaleToDpi(kMarkWidth, Dpi()); }

 private:
  TRadioGroup* group_;
  int index_;
};

void TRadioGroup::Create(HWND parent, Bounds bounds, const std::string& caption,
                         const std::vector<std::string>& items) {
  TGroupBox::Create(parent, bounds, caption);
  // One column: the items share the space below the caption.
  const int top = 15, bottom_margin = 4;
  int row_height = (bounds.height - top - bottom_margin) / static_cast<int>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    DWORD extra = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
    auto* button = new RadioButtonControl(
        this, static_cast<int>(i), hwnd_,
        {8, top + static_cast<int>(i) * row_height, bounds.width - 16, row_height}, items[i],
        extra);
    button_controls_.push_back(button);
    buttons_.push_back(button->Handle());
  }
}

void TRadioGroup::SetExplanation(const std::string& text) {
  TGroupBox::SetExplanation(text);
  for (TWinControl* button : button_controls_) button->SetExplanation(text);
}

TRadioGroup::~TRadioGroup() {
  for (TWinControl* button : button_controls_) delete button;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index == item_index_) return;
  item_index_ = index;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    SendMessageW(buttons_[i], BM_SETCHECK,
                 static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  RunShowingErrors([&] { if (OnClick) OnClick(this); });
}

// ---------------------------------------------------------------- TListView

void TListView::Create(HWND parent, Bounds bounds, const std::vector<Column>& columns,
                       bool sorted, bool held) {
  held_ = held;
  CreateHandle(parent, WC_LISTVIEWW,
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                   LVS_SHOWSELALWAYS | LVS_NOSORTHEADER |
                   (held ? LVS_OWNERDATA : sorted ? LVS_SORTASCENDING : 0),
               WS_EX_CLIENTEDGE, bounds, "");
  SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  Subclass();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    column_widths_.push_back(columns[i].width);
    std::wstring caption = Wide(columns[i].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption.data();
    column.cx = ScaleToDpi(columns[i].width, Dpi());
    column.iSubItem = static_cast<int>(i);
    SendMessageW(hwnd_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  FitLastColumn();
}

int TListView::Count() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0));
}

// One message for the row and one for each sub-item: a list of ports fills in a few
// hundred.
int TListView::AddRow(const std::vector<std::string>& texts) {
  if (held_) {
    std::vector<std::wstring>& row = held_rows_.emplace_back();
    for (const std::string& text : texts) row.push_back(Wide(text));
    ShowHeldCount();
    return static_cast<int>(held_rows_.size()) - 1;
  }
  std::wstring caption = Wide(texts.empty() ? std::string() : texts[0]);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = INT_MAX;  // after the last row, where the list is not sorted
  item.pszText = caption.data();
  item.iImage = I_IMAGENONE;  // no mark
  const int row =
      static_cast<int>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t sub_item = 1; row >= 0 && sub_item < texts.size(); ++sub_item)
    SetSubItem(row, static_cast<int>(sub_item), texts[sub_item]);
  return row;
}

void TListView::SetRows(const std::vector<std::string>& captions) {
  held_rows_.clear();
  held_rows_.reserve(captions.size());
  for (const std::string& caption : captions) held_rows_.push_back({Wide(caption)});
  ShowHeldCount();
}

void TListView::ShowHeldCount() {
  SendMessageW(hwnd_, LVM_SETITEMCOUNT, held_rows_.size(), LVSICF_NOSCROLL);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// The control asks a held list for the texts that it shows, copied into its buffer.
void TListView::GiveHeldText(NMHDR* asked) const {
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(asked)->item;
  if (item.mask & LVIF_IMAGE) item.iImage = I_IMAGENONE;
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  std::wstring_view text;
  if (item.iItem >= 0 && item.iItem < static_cast<int>(held_rows_.size()) &&
      item.iSubItem >= 0 && item.iSubItem < static_cast<int>(held_rows_[item.iItem].size()))
    text = held_rows_[item.iItem][item.iSubItem];
  const size_t copied = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
  std::copy_n(text.data(), copied, item.pszText);
  item.pszText[copied] = L'\0';
}

void TListView::SetSubItem(int row, int sub_item, const std::string& text) {
  if (held_) {
    if (row < 0 || row >= static_cast<int>(held_rows_.size()) || sub_item < 0) return;
    std::vector<std::wstring>& texts = held_rows_[row];
    if (static_cast<int>(texts.size()) <= sub_item) texts.resize(sub_item + 1);
    texts[sub_item] = Wide(text);
    SendMessageW(hwnd_, LVM_UPDATE, row, 0);
    return;
  }
  std::wstring wide = Wide(text);
  LVITEMW item{};
  item.iSubItem = sub_item;
  item.pszText = wide.data();
  SendMessageW(hwnd_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int TListView::FindRow(const std::string& caption, int after) const {
  const std::wstring wide = Wide(caption);
  if (held_) {
    for (int row = after + 1; row < static_cast<int>(held_rows_.size()); ++row) {
      if (!held_rows_[row].empty() && CompareStringOrdinal(held_rows_[row][0].c_str(), -1,
                                                           wide.c_str(), -1, TRUE) == CSTR_EQUAL)
        return row;
    }
    return -1;
  }
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = wide.c_str();
  return static_cast<int>(
      SendMessageW(hwnd_, LVM_FINDITEMW, after, reinterpret_cast<LPARAM>(&find)));
}

int TListView::TopRow() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETTOPINDEX, 0, 0));
}

void TListView::ScrollToTop(int row) {
  RECT wanted{LVIR_BOUNDS}, top{LVIR_BOUNDS};
  if (!SendMessageW(hwnd_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&wanted)) ||
      !SendMessageW(hwnd_, LVM_GETITEMRECT, TopRow(), reinterpret_cast<LPARAM>(&top)))
    return;
  SendMessageW(hwnd_, LVM_SCROLL, 0, wanted.top - top.top);
}

void TListView::MakeMarkImage(int dpi) {
  const int size = ScaleToDpi(16, dpi);
  HIMAGELIST image = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
  // The system's warning icon (OIC_WARNING), shared: the image list keeps its own copy.
  auto icon = static_cast<HICON>(
      LoadImageW(nullptr, MAKEINTRESOURCEW(32515), IMAGE_ICON, size, size, LR_SHARED));
  if (icon) ImageList_AddIcon(image, icon);
  SendMessageW(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(image));
  if (mark_image_) ImageList_Destroy(mark_image_);
  mark_image_ = image;
}

void TListView::SetMarked(int row, bool marked) {
  if (marked == Marked(row)) return;
  if (marked && !mark_image_) MakeMarkImage(Dpi());
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = marked ? 0 : I_IMAGENONE;
  SendMessageW(hwnd_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

bool TListView::Marked(int row) const {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  return SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.iImage == 0;
}

void TListView::DeleteRow(int row) {
  if (held_ && row >= 0 && row < static_cast<int>(held_rows_.size()))
    held_rows_.erase(held_rows_.begin() + row);
  SendMessageW(hwnd_, LVM_DELETEITEM, row, 0);
}

void TListView::Clear() {
  held_rows_.clear();
  SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
}

void TListView::BeginUpdate() {
  if (update_depth_++ == 0) SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
  if (--update_depth_ > 0) return;
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

int TListView::Selected() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
}

void TListView::Select(int row) {
  LVITEMW item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(hwnd_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  SendMessageW(hwnd_, LVM_ENSUREVISIBLE, row, FALSE);
}

// The list tells only how much it copied: the buffer grows until the text fits with
// room to spare.
std::string TListView::SubItem(int row, int sub_item) const {
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = sub_item;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto copied = static_cast<size_t>(
        SendMessageW(hwnd_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
    if (copied + 1 < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), copied));
    buffer.resize(buffer.size() * 2);
  }
}

std::string TListView::Caption(int row) const { return SubItem(row, 0); }

bool TListView::Notify(NMHDR* header, LRESULT*) {
  switch (header->code) {
    case NM_CLICK:
      RunShowingErrors([&] { if (OnClick) OnClick(this); });
      return false;
    case NM_DBLCLK:
      RunShowingErrors([&] { if (OnDblClick) OnDblClick(this); });
      return false;
    case NM_RETURN:
      RunShowingErrors([&] { if (OnReturn) OnReturn(this); });
      return false;
    case LVN_GETDISPINFOW:
      if (held_) GiveHeldText(header);
      return false;
    case LVN_KEYDOWN:
      if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_DELETE)
        RunShowingErrors([&] { if (OnDeleteKey) OnDeleteKey(this); });
      return false;
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if ((change->uChanged & LVIF_STATE) &&
          ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) {
        RunShowingErrors([&] { if (OnSelectItem) OnSelectItem(this); });
      }
      return false;
    }
  }
  return false;
}

void TListView::ScaleTo(int dpi) {
  TWinControl::ScaleTo(dpi);
  if (mark_image_) MakeMarkImage(dpi);
  for (std::size_t i = 0; i < column_widths_.size(); ++i) {
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, i, ScaleToDpi(column_widths_[i], dpi));
  }
  FitLastColumn();
}

// The inside of the list narrows when its vertical scroll bar appears, as rows come,
// and widens when it goes; the list is told of either by WM_SIZE.
void TListView::FitLastColumn() {
  if (column_widths_.empty()) return;
  const int last = static_cast<int>(column_widths_.size()) - 1;
  RECT inside;
  GetClientRect(hwnd_, &inside);
  int left = inside.right;
  for (int i = 0; i < last; ++i) left -= ScaleToDpi(column_widths_[i], Dpi());
  const int width = std::max(left, 0);
  if (SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, last, 0) != width)
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, last, width);
}

void TListView::AfterMessage(UINT message, WPARAM, LPARAM) {
  if (message == WM_SIZE) FitLastColumn();
}

// The columns keep their widths: the header's dividers cannot be dragged. The Enter key
// reaches the list, which opens its row with it, rather than the keyboard navigation.
bool TListView::BeforeMessage(UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (!key || key->message != WM_KEYDOWN || key->wParam != VK_RETURN) return false;
    *result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    return true;
  }
  if (message != WM_NOTIFY) return false;
  switch (reinterpret_cast<NMHDR*>(lparam)->code) {
    case HDN_BEGINTRACKA:
    case HDN_BEGINTRACKW:
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
      *result = TRUE;
      return true;
  }
  return false;
}

// ---------------------------------------------------------------- TStatusBar

void TStatusBar::Create(HWND parent, Bounds bounds, int panel_width) {
  CreateHandle(parent, STATUSCLASSNAMEW,
               WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, bounds, "");
  panel_width_ = panel_width;
  ScaleTo(Dpi());
}

void TStatusBar::ScaleTo(int dpi) {
  TWinControl::ScaleTo(dpi);
  FitPanel();
}

// The panel as wide as its design, or as its text and the bar's borders beside it need.
void TStatusBar::FitPanel() {
  const int dpi = Dpi();
  int right_edges[] = {std::max(ScaleToDpi(panel_width_, dpi),
                                TextWidth(hwnd_, panel_text_) + ScaleToDpi(kPanelBorders, dpi))};
  int now[1] = {};
  SendMessageW(hwnd_, SB_GETPARTS, 1, reinterpret_cast<LPARAM>(now));
  if (now[0] != right_edges[0])
    SendMessageW(hwnd_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(right_edges));
}

void TStatusBar::SetPanelText(int panel, const std::string& text) {
  SendMessageW(hwnd_, SB_SIMPLE, FALSE, 0);
  if (panel == 0) {
    panel_text_ = Wide(text);
    FitPanel();
  }
  SendMessageW(hwnd_, SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void TStatusBar::SetSimpleText(const std::string& text) {
  SendMessageW(hwnd_, SB_SIMPLE, TRUE, 0);
  SendMessageW(hwnd_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

std::string TStatusBar::SimpleText() const {
  if (!SendMessageW(hwnd_, SB_ISSIMPLE, 0, 0)) return {};
  return PanelText(0);  // while the bar is simple, its text is read as the first part's
}

std::string TStatusBar::PanelText(int panel) const {
  LRESULT length = LOWORD(SendMessageW(hwnd_, SB_GETTEXTLENGTHW, panel, 0));
  std::wstring text(length + 1, L'\0');
  SendMessageW(hwnd_, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Utf8FromWide(text);
}

}  // namespace vcl
