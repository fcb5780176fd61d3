#include "platform/vcl/groups.h"

#include "platform/vcl/dpi.h"
#include "platform/vcl/theme.h"
#include "platform/wide.h"

namespace vcl {

using platform::WideWindowText;

namespace {

const wchar_t kGroupBoxClass[] = L"OrvaneGroupBox";
// A group's indent before and after its caption, at 96 dpi.
constexpr int kCaptionIndents = 16;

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
  Raise(OnClick, this);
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

// The first button starts the group and is the one that Tab stops at.
TRadioGroup::RadioButton::RadioButton(TRadioGroup& group, int index, Bounds bounds,
                                      const std::string& caption)
    : group_(group), index_(index) {
  const DWORD extra_style = index == 0 ? WS_GROUP | WS_TABSTOP : 0;
  CreateHandle(group.Handle(), L"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | extra_style,
               0, bounds, caption);
}

void TRadioGroup::RadioButton::Command(WORD code) {
  if (code == BN_CLICKED) group_.SetItemIndex(index_);
}

int TRadioGroup::RadioButton::WidthForText() const {
  return TextWidth(hwnd_) + ScaleToDpi(kMarkWidth, Dpi());
}

void TRadioGroup::Create(HWND parent, Bounds bounds, const std::string& caption,
                         const std::vector<std::string>& items) {
  TGroupBox::Create(parent, bounds, caption);
  // One column: the items share the space below the caption.
  const int top = 15, bottom_margin = 4;
  int row_height = (bounds.height - top - bottom_margin) / static_cast<int>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int index = static_cast<int>(i);
    buttons_.emplace_back(*this, index,
                          Bounds{8, top + index * row_height, bounds.width - 16, row_height},
                          items[i]);
  }
}

void TRadioGroup::SetExplanation(const std::string& text) {
  TGroupBox::SetExplanation(text);
  for (RadioButton& button : buttons_) button.SetExplanation(text);
}

void TRadioGroup::SetItemIndex(int index) {
  if (index == item_index_) return;
  item_index_ = index;
  for (const RadioButton& button : buttons_) {
    SendMessageW(button.Handle(), BM_SETCHECK,
                 button.Index() == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  Raise(OnClick, this);
}

}  // namespace vcl
