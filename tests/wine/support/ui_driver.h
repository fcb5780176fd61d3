// Drives the program's real windows from a test in the same process: messages go
// through the queue and the program's own message dispatch, as an operator's would.
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"

namespace test {

// Dispatches every message waiting now, through the application's dispatch.
void Pump();

// A left click (button down and up) at a point of a window's client area.
void Click(HWND window, int x, int y);
// A double-click at a point: down, up, double-click, up.
void DoubleClick(HWND window, int x, int y);
// Key presses: key down, the character, key up, each through the queue.
void TypeText(HWND window, const std::string& text);
void PressKey(HWND window, WORD virtual_key);

// Runs `action` once a modal loop that starts after this call is running (a one-shot
// timer, as GUI test suites do). Call before opening the modal window.
void WhenModal(std::function<void()> action);

// The window text of a control or window.
std::string WindowText(HWND window);

// Client-area rectangle of a child window within its parent's client area.
RECT ChildRect(HWND child);

}  // namespace test
