// The visual style that the system draws the common controls with, for the parts that
// the components draw themselves. uxtheme.dll is looked up the first time a style is
// asked for, never at start-up: a program with visual styles has it loaded already (the
// common controls use it), and one that never draws such a part never needs it.
#pragma once

#include "platform/win32.h"

namespace vcl {

// The style of a window class (L"BUTTON", ...) for one window, while the object lives.
class VisualStyle {
 public:
  VisualStyle(HWND window, const wchar_t* class_list);
  ~VisualStyle();
  VisualStyle(const VisualStyle&) = delete;
  VisualStyle& operator=(const VisualStyle&) = delete;

  // Whether the window is drawn with a visual style: the system has one on, and it
  // applies to this program and to this window.
  explicit operator bool() const { return theme_ != nullptr; }
  // Draws a part of the style in `rect`.
  void DrawBackground(HDC dc, int part, int state, const RECT& rect) const;
  // The colour of a part's text, or `fallback` where the style names none.
  COLORREF TextColor(int part, int state, COLORREF fallback) const;

 private:
  HANDLE theme_ = nullptr;
};

}  // namespace vcl
