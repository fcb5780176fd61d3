// Real input through the X server: key presses and clicks injected with XTest (by
// xdotool, run from Wine as the Unix program it is), which the desktop delivers as a
// keyboard and a mouse would: a key goes down in the window that has the focus then,
// and comes up in the window that has it when it is released. Each key and click is a
// step: sent, then its effect awaited (see effects.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "tests/wine/support/effects.h"

namespace test {

// One key, in xdotool's names ("Return", "alt+p", "shift+Tab", "BackSpace"), then its
// effect awaited.
::testing::AssertionResult Press(const std::string& key, const Effect& effect);
// A left click at a point of a window's client area, or in the middle of a control,
// then its effect awaited.
::testing::AssertionResult ClickAt(HWND window, POINT at, const Effect& effect);
::testing::AssertionResult ClickOn(HWND control, const Effect& effect);
// Letters, digits and spaces typed into the field that has the focus, key by key, each
// awaited to show in the field where its selection (or caret) stood.
::testing::AssertionResult Type(HWND field, const std::string& text);

// The field's whole text selected from the keys: Home, then Shift+End.
::testing::AssertionResult SelectWholeText(HWND field);
// The field emptied from the keys: End, then BackSpace until nothing is left.
::testing::AssertionResult EraseFromTheEnd(HWND field);

// Runs xdotool with these arguments and waits until it has finished; true when it
// succeeded.
bool Xdotool(const std::string& arguments);

// Gives the X keyboard focus to a top-level window and keeps the pointer over it (no
// window manager runs on the virtual display to do either).
bool FocusForKeys(HWND top_level);

}  // namespace test
