/*
 * Works out the dpi of a window and, for a given dpi, the outer size of a frame and the program's
 * font. Newer system functions are looked up at run time and kept in statics; where one is absent
 * or fails, the code falls back to an older call. A caller normally takes the dpi from WindowDpi
 * first and passes it to FrameSize and FontForDpi, which don't look it up themselves.
 */
#include "platform/vcl/dpi.h"

#include <map>

namespace vcl {

namespace {

// Functions of newer systems, looked up once; null where the system lacks them.
using platform::SystemFunction;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using EnableScalingFunction = BOOL(WINAPI*)(HWND);

// The face of the program's font: the TrueType Microsoft Sans Serif, drawn to the
// metrics of MS Sans Serif at every size, where it is installed; else MS Sans Serif,
// a bitmap font. Looked up once.
const wchar_t kTrueTypeFace[] = L"Microsoft Sans Serif";
const wchar_t kBitmapFace[] = L"MS Sans Serif";

int CALLBACK FoundTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD font_type,
                               LPARAM found) {
  // A bitmap font of the same name does not count. Returning 0 ends the enumeration at the first
  // match, while 1 asks for the next font.
  if ((font_type & TRUETYPE_FONTTYPE) && lstrcmpiW(font->lfFaceName, kTrueTypeFace) == 0) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
  }
  return 1;
}

const wchar_t* FontFace() {
  static const wchar_t* const face = [] {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, kTrueTypeFace, LF_FACESIZE);
    bool installed = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, FoundTrueTypeFace, reinterpret_cast<LPARAM>(&installed),
                        0);
    ReleaseDC(nullptr, screen);
    return installed ? kTrueTypeFace : kBitmapFace;
  }();
  return face;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

int WindowDpi(HWND window) {
  static const auto get_dpi_for_window =
      SystemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi_for_window) {
    // A result of 0 means the call failed, for instance on an invalid window, so the monitor is
    // tried next.
    if (UINT dpi = get_dpi_for_window(window)) return static_cast<int>(dpi);
  }
  static const auto get_dpi_for_monitor =
      SystemFunction<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  UINT dpi_x = 0, dpi_y = 0;
  const int effective_dpi = 0;
  if (get_dpi_for_monitor &&
      get_dpi_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), effective_dpi,
                          &dpi_x, &dpi_y) == S_OK && dpi_y) {
    return static_cast<int>(dpi_y);
  }
  return SystemDpi();
}

SIZE FrameSize(int width, int height, DWORD style, DWORD ex_style, int dpi) {
  static const auto adjust_for_dpi =
      SystemFunction<AdjustForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT frame = {0, 0, width, height};
  // The fallback takes no dpi, so its borders are not fitted to `dpi`. Both calls pass FALSE for
  // the menu, so a menu bar gets no room.
  if (!adjust_for_dpi || !adjust_for_dpi(&frame, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  return {frame.right - frame.left, frame.bottom - frame.top};
}

HFONT FontForDpi(int dpi) {
  static std::map<int, HFONT> fonts;
  // A new dpi starts as a null entry, so a failed creation is tried again at the next call.
  // Callers share the handle and must not delete it.
  HFONT& font = fonts[dpi];
  if (!font) {
    const int points = 8;
    // The negative height asks for character height without internal leading: 8 points give -11 at
    // 96 dpi and -16 at 144.
    font = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, FontFace());
  }
  return font;
}

void EnableTitleBarScaling(HWND window) {
  static const auto enable_scaling =
      SystemFunction<EnableScalingFunction>(L"user32.dll", "EnableNonClientDpiScaling");
  if (enable_scaling) enable_scaling(window);
}

}  // namespace vcl
