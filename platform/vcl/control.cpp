#include "platform/vcl/control.h"

#include <commctrl.h>

#include <unordered_map>

#include "platform/vcl/accessible.h"
#include "platform/vcl/dpi.h"
#include "platform/vcl/explanations.h"
#include "platform/vcl/forms.h"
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

}  // namespace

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

void RunShowingErrors(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
}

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

}  // namespace vcl
