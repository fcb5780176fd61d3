// Room for texts longer than a form's design allows (another language's, another dpi's),
// computed from the cells that the form declares for its controls.
#pragma once

#include "platform/vcl/cell.h"
#include "platform/win32.h"

namespace vcl {

// Lays out the controls of `parent` (a form or a group at `dpi`), placed from their design,
// so that each shows its text whole, and returns the client width that `parent` then needs
// (its own when its controls fit already). In the order the controls were made, one too
// narrow for its text grows to the right where that leaves it clear of the others; a
// control that ends by what it names grows to the left as far as its column's left edge
// (the margin, or a gap after the cell before it in its row); else its column widens by
// what it still needs, and the later columns of its band move right as much. A title
// grows both ways where it can. Push buttons of one column are as wide as the widest of
// them needs. Groups are laid out first and need what their controls need; a control
// across the parent keeps filling it. Nothing moves when every text fits.
int MakeRoomForTexts(HWND parent, int dpi);

}  // namespace vcl
