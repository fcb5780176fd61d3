#include "platform/vcl/status_bar.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/vcl/dpi.h"
#include "platform/wide.h"

namespace vcl {

using platform::Utf8FromWide;
using platform::Wide;

namespace {

// A status bar panel's borders and the space inside them, at 96 dpi.
constexpr int kPanelBorders = 8;

}  // namespace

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
