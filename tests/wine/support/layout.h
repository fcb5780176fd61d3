// What a window's layout must keep, whatever its places: read from the real windows,
// so that a moved or resized control that hides another, leaves its window or parts
// from its caption is found without the test knowing where anything stands.
#pragma once

#include <string>

#include "platform/win32.h"

namespace test {

// Every visible control of `window` lies inside its parent's client area (inside a group,
// below the group's caption) and clear of every other control of the same parent, so
// that none hides another. Goes into the groups; combo boxes and lists place their own
// parts.
void ExpectControlsClearInside(HWND window);

// Every text that a visible control of `window` shows, at `dpi`, fits in the control:
// measured in the control's own font against its rectangle (less a check box's or radio
// button's mark, a push button's edges, a group's caption indent), a list's column titles
// against their columns, a combo box's items against its list, the status bar's panel
// texts against their panels. Goes into the groups.
void ExpectTextsFit(HWND window, int dpi);

// The controls of each column of `window` (and of its groups), as their cells declare
// them, stand as a column does: those that start in it at its left edge share that edge
// (a label that ends by its field excepted), and its push buttons are as wide as each
// other.
void ExpectColumnsLinedUp(HWND window);

// Every control of `window` (and of its groups) whose text fits in its design at `dpi`
// stands at its 96-dpi design place scaled to `dpi`, with its design's size (a combo box's
// height is its own): what needs no more room than the design gives does not move.
void ExpectDesignPlaces(HWND window, int dpi);

// The width of `text` on one line in `window`'s font, as the window draws it ("&" marking
// an access key); in this process only, which alone may use the window's font.
int TextWidth(HWND window, const std::string& text);

// No two visible controls of the window `form` (its groups' included) mark the same
// access key: Alt and the letter reaches one control only.
void ExpectAccessKeysApart(HWND form);

// The visible child of `window` that shows exactly `text`, or null.
HWND ChildShowing(HWND window, const std::string& text);

// The label that shows `caption` names `field`: it stands just before the field in
// z-order, where assistive technology looks for a field's name, on the field's line and
// to its left, where the operator reads it.
void ExpectCaptionNames(HWND window, const std::string& caption, HWND field);

// The list has no horizontal scroll bar, and its columns fill its inside exactly:
// beside the vertical scroll bar when it has one, as `vertical_bar` says.
void ExpectColumnsFill(HWND list, bool vertical_bar);

}  // namespace test
