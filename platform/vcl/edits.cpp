#include "platform/vcl/edits.h"

#include <commctrl.h>

#include "platform/vcl/explanations.h"
#include "platform/wide.h"

namespace vcl {

using platform::Wide;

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
  if (code == EN_CHANGE) Raise(OnChange, this);
}

void TEdit::AfterMessage(UINT message, WPARAM wparam, LPARAM) {
  const std::size_t key = wparam & 0xFF;
  if (message == WM_LBUTTONUP) {
    Raise(OnClick, this);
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
    Raise(OnKeyUp, this, key, shift);
  }
}

}  // namespace vcl
