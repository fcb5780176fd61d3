// Dots per inch: the forms are designed at 96 and scaled to the dpi of the monitor
// that shows them. Every function works from Windows 7 on, with what the system offers.
#pragma once

#include "platform/win32.h"

namespace vcl {

constexpr int kDesignDpi = 96;

#ifndef WM_GETDPISCALEDSIZE  // Windows 10 1703 on; headers for Windows 7 lack it
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

// A length of the 96-dpi design at `dpi`.
inline int ScaleToDpi(int design_length, int dpi) { return MulDiv(design_length, dpi, kDesignDpi); }

// The dpi that `window` is shown at: its monitor's for a per-monitor aware program,
// else the system's.
int WindowDpi(HWND window);

// The outer size of a window whose client area is `width` x `height` at `dpi`.
SIZE FrameSize(int width, int height, DWORD style, DWORD ex_style, int dpi);

// The program's font at `dpi`: 8 points of Microsoft Sans Serif (TrueType) where it is
// installed, else of MS Sans Serif, in the system's default character set, so that the
// glyphs are those of the user's code page. Made once per dpi.
HFONT FontForDpi(int dpi);

// Lets the system scale the title bar of a per-monitor aware window where it would
// not by itself (Windows 10 before the Creators Update). Called on WM_NCCREATE.
void EnableTitleBarScaling(HWND window);

}  // namespace vcl
