#include "platform/vcl/buttons.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/vcl/dpi.h"
#include "platform/vcl/forms.h"

namespace vcl {

namespace {

// What a push button shows beside its caption, at 96 dpi: its edges and the space
// inside them.
constexpr int kButtonEdges = 12;

}  // namespace

// ---------------------------------------------------------------- TButton

// What the system says the button needs (its ideal size), and never less than its caption
// with its edges: Wine's ideal size leaves the edges out, and without version 6 of the
// common controls there is none.
int TButton::WidthForText() const {
  SIZE ideal{};
  if (!SendMessageW(hwnd_, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) ideal.cx = 0;
  return std::max<int>(ideal.cx, TextWidth(hwnd_) + ScaleToDpi(kButtonEdges, Dpi()));
}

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
  Raise(OnClick, this);
}

void TButton::Command(WORD code) {
  if (code == BN_CLICKED) Click();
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
  Raise(OnClick, this);
}

void TCheckBox::Command(WORD code) {
  if (code == BN_CLICKED) Raise(OnClick, this);
}

}  // namespace vcl
