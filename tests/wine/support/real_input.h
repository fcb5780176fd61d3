// Real input through the X server: key presses and clicks injected with XTest (by
// xdotool, run from Wine as the Unix program it is), which the desktop delivers as a
// keyboard and a mouse would: a key goes down in the window that has the focus then,
// and comes up in the window that has it when it is released.
#pragma once

#include <string>

#include "platform/win32.h"

namespace test {

// Runs xdotool with these arguments and waits until it has finished; true when it
// succeeded.
bool Xdotool(const std::string& arguments);

// Gives the X keyboard focus to a top-level window and keeps the pointer over it (no
// window manager runs on the virtual display to do either).
bool FocusForKeys(HWND top_level);
// Keys in xdotool's names, pressed and released one after the other: "Return",
// "alt+p", "Tab Tab", "BackSpace".
bool RealKeys(const std::string& keys);
bool RealKeyDown(const std::string& key);
bool RealKeyUp(const std::string& key);
// Text typed key by key.
bool RealType(const std::string& text);
// A left click at a point of a window's client area.
bool RealClick(HWND window, int x, int y);
bool RealDoubleClick(HWND window, int x, int y);
// A left click in the middle of a control.
bool RealClickOn(HWND control);

}  // namespace test
