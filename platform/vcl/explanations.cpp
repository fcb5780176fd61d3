#include "platform/vcl/explanations.h"

#include <commctrl.h>

#include <map>
#include <string>

#include "platform/vcl/dpi.h"
#include "platform/vcl/forms.h"
#include "platform/wide.h"

namespace vcl {

namespace {

constexpr int kTipWidth = 300;         // the widest line of a tooltip, at 96 dpi
constexpr int kPopupWidth = 260;       // the popup's text width, at 96 dpi
constexpr int kPopupMargin = 6;        // around the popup's text, at 96 dpi
constexpr int kTipShownFor = 30000;    // milliseconds: long enough to read three sentences
const wchar_t kPopupClass[] = L"OrvaneExplanation";

HWND popup = nullptr;

// The tooltip of every explanation, owned by the application's window so that it lives
// as long as the program and stays clear of each form's own windows. It is made when the
// mouse first comes over a form: making it costs a good part of the program's start-up,
// and a program used from the keys never needs it.
HWND tip = nullptr;
// The explanations of the controls made while there was no tooltip yet.
std::map<HWND, std::wstring> waiting_tips;

void MakeExplanationTip() {
  tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        Application->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kTipShownFor);
}

TOOLINFOW ToolOf(HWND control) {
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  return tool;
}

HFONT PopupFont(HWND popup_window) {
  return FontForDpi(WindowDpi(GetWindow(popup_window, GW_OWNER)));
}

// The text's rectangle at the popup's width, from its top left corner.
RECT TextRect(HWND popup_window, const std::wstring& text, int dpi) {
  RECT rect = {0, 0, ScaleToDpi(kPopupWidth, dpi), 0};
  HDC dc = GetDC(popup_window);
  HGDIOBJ old_font = SelectObject(dc, PopupFont(popup_window));
  DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old_font);
  ReleaseDC(popup_window, dc);
  return rect;
}

void PaintPopup(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  const int margin = ScaleToDpi(kPopupMargin, WindowDpi(GetWindow(window, GW_OWNER)));
  InflateRect(&client, -margin, -margin);
  HGDIOBJ old_font = SelectObject(dc, PopupFont(window));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  const std::wstring text = platform::WideWindowText(window);
  DrawTextW(dc, text.c_str(), -1, &client, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old_font);
  EndPaint(window, &paint);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      PaintPopup(window);
      return 0;
    case WM_MOUSEACTIVATE:  // a click on it closes it, and takes no activation
      return MA_NOACTIVATE;
    case WM_NCDESTROY:
      if (popup == window) popup = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterPopupClass() {
  static const bool registered = [] {
    WNDCLASSEXW window_class{sizeof window_class};
    window_class.lpfnWndProc = PopupProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.lpszClassName = kPopupClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// Below the control, or above it where the work area ends; inside the work area.
POINT PopupPlace(HWND control, SIZE size) {
  RECT below;
  GetWindowRect(control, &below);
  MONITORINFO monitor{sizeof monitor};
  GetMonitorInfoW(MonitorFromWindow(control, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcWork;
  POINT place = {below.left, below.bottom + 2};
  if (place.y + size.cy > area.bottom) place.y = below.top - 2 - size.cy;
  if (place.x + size.cx > area.right) place.x = area.right - size.cx;
  if (place.x < area.left) place.x = area.left;
  if (place.y < area.top) place.y = area.top;
  return place;
}

}  // namespace

namespace {

void AddTool(HWND control, std::wstring text) {
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, ScaleToDpi(kTipWidth, WindowDpi(control)));
  TOOLINFOW tool = ToolOf(control);
  tool.lpszText = text.data();
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

void AddExplanationTip(HWND control, const std::string& text) {
  if (tip && IsWindow(tip))
    AddTool(control, platform::Wide(text));
  else
    waiting_tips[control] = platform::Wide(text);
}

void RemoveExplanationTip(HWND control) {
  if (waiting_tips.erase(control) || !tip) return;
  TOOLINFOW tool = ToolOf(control);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ShowExplanationTips() {
  if (tip && IsWindow(tip)) return;
  MakeExplanationTip();
  for (auto& [control, text] : waiting_tips) {
    if (IsWindow(control)) AddTool(control, std::move(text));
  }
  waiting_tips.clear();
}

void ShowExplanationPopup(HWND control, const std::string& text) {
  if (popup) DestroyWindow(popup);
  RegisterPopupClass();
  HWND owner = GetAncestor(control, GA_ROOT);
  popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass,
                          platform::Wide(text).c_str(), WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
  const int dpi = WindowDpi(owner);
  const RECT text_rect = TextRect(popup, platform::Wide(text), dpi);
  const int margin = ScaleToDpi(kPopupMargin, dpi);
  RECT frame = {0, 0, text_rect.right + 2 * margin, text_rect.bottom + 2 * margin};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  const SIZE size = {frame.right - frame.left, frame.bottom - frame.top};
  const POINT place = PopupPlace(control, size);
  SetWindowPos(popup, HWND_TOPMOST, place.x, place.y, size.cx, size.cy,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

HWND ExplanationPopup() { return popup; }

bool ClosesExplanationPopup(const MSG& msg) {
  if (!popup) return false;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      DestroyWindow(popup);
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: {  // a click elsewhere goes on to where it was made
      HWND closed = popup;
      DestroyWindow(closed);
      return msg.hwnd == closed;
    }
  }
  return false;
}

}  // namespace vcl
