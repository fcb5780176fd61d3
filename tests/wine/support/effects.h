// What a key or a click is awaited to do in the program's windows. A key sent is not yet
// a key handled: the program takes it in its own time, later still on a busy machine.
// So every key and click of a test is a step that waits for its effect (the focus moved,
// a window opened or closed, a text changed) before the next one is sent or anything
// is read, and fails naming the effect when it does not come.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/win32.h"

namespace test {

class OutsideProgram;

// What a step is awaited to do: named in the failure, checked until it shows, and what
// was seen instead, when that says more than the name (may be empty).
struct Effect {
  std::string awaited;
  std::function<bool()> shown;
  std::function<std::string()> seen = nullptr;
};

// Waits a few seconds for an effect, dispatching this thread's own messages meanwhile;
// the failure says what was awaited, and what was seen.
::testing::AssertionResult Await(const Effect& effect);

// The program's focus in this control (in its edit, for an editable combo box).
Effect FocusOn(const OutsideProgram& program, HWND control);
// The program's focus in a window of the program, any.
Effect HasFocus(const OutsideProgram& program);
// The program's focus elsewhere than where it is when this is made.
Effect FocusMoved(const OutsideProgram& program);
// A window of this caption shown by the program, with its focus in it; `window`
// receives the window.
Effect Opened(const OutsideProgram& program, const char* caption, HWND* window = nullptr);
// The window destroyed; or, for a form that is kept for later, hidden or destroyed.
Effect Closed(HWND window);
Effect Hidden(HWND window);
// A field's (or a combo box's) text.
Effect TextIs(HWND field, const std::string& text);
// A field's caret at the start or the end of its text, nothing selected; its whole
// text selected.
Effect CaretAtStart(HWND field);
Effect CaretAtEnd(HWND field);
Effect WholeTextSelected(HWND field);
// The selected row of a list view.
Effect RowSelected(HWND list, int row);
// A check box or radio button ticked, or not.
Effect Ticked(HWND button, bool ticked = true);
// A control enabled, or not.
Effect Enabled(HWND control, bool enabled = true);

// A field's selection (the caret where start and end meet) and its text's length, in
// characters.
struct Selection {
  int start, end, length;
};
Selection SelectionOf(HWND field);

}  // namespace test
