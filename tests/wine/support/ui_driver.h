// Drives the program's real windows from a test in the same process: messages go
// through the queue and the program's own message dispatch, as an operator's would.
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"

namespace test {

// Dispatches every message waiting now, through the application's dispatch.
void Pump();
// Serves the program's messages and watched events for a while, as its loop does.
void ServeFor(UINT milliseconds);

// A left click (button down and up) at a point of a window's client area.
void Click(HWND window, int x, int y);
// A left click in the middle of a window.
void ClickMiddle(HWND window);
// A double-click at a point: down, up, double-click, up.
void DoubleClick(HWND window, int x, int y);
// A click in a field, then its whole text selected, so that what is typed next takes
// its place.
void ClickAndSelectAll(HWND field);
// Key presses: key down and key up through the queue; the message loop's translation
// makes the character, as it does for a keyboard's keys. Capitals and other shifted
// characters are typed with Shift held (its release is a key release too).
void TypeText(HWND window, const std::string& text);
void PressKey(HWND window, WORD virtual_key);
// A key as the keyboard sends it: the key down to the window that has the focus, the
// key up to the window that has it then (Tab moves it in between).
void PressKeyInFocus(WORD virtual_key);
// A key pressed with Alt held, as a control's access key is, to the focus window.
void PressWithAlt(WORD virtual_key);

// The focus to a field (or an editable combo box's field), its whole text selected,
// then `text` typed over it; an empty text deletes it.
void Retype(HWND field, const std::string& text);

// Characters as an input method delivers them: WM_CHAR for each UTF-16 unit of the
// UTF-8 text, through the queue. (xdotool's typing does not serve for characters outside
// the X keymap: it maps each one to a spare key for an instant, and Wine, which reads the
// keymap anew at each change, was seen here to drop them or to deliver Ω as ω.)
void TypeCharacters(HWND window, const std::string& utf8);

// A pick in a combo box's list: the selection, then the notification that the pick
// sends to the combo box's parent.
void PickItem(HWND combo, int index);

// Runs `action` once a modal loop that starts after this call is running (a one-shot
// timer, as GUI test suites do). Call before opening the modal window.
void WhenModal(std::function<void()> action);
// Forgets an action that WhenModal armed and that has not run.
void CancelWhenModal();

// The window text of a control or window.
std::string WindowText(HWND window);
// The same read through the wide functions, as UTF-8: character for character whatever
// the ANSI code page; also of a window of another process (by WM_GETTEXT, since
// GetWindowText gives a control of another process only the text it was made with).
std::string UnicodeText(HWND window);
// The text of a list view's item (column 0) or subitem, unit for unit as the list holds
// it, and as UTF-8.
std::u16string ItemUnits(HWND list, int row, int column);
std::string UnicodeItemText(HWND list, int row, int column);

// Client-area rectangle of a child window within its parent's client area.
RECT ChildRect(HWND child);

}  // namespace test
