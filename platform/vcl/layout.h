// Room for texts longer than a form's design allows (another language's, another dpi's).
#pragma once

#include "platform/win32.h"

namespace vcl {

// Lays out the controls of `parent` (a form or a group at `dpi`), placed from their design, so
// that each shows its text whole, and returns the client width that `parent` then needs
// (its own when its controls fit already). A control too narrow grows to the right
// where that leaves it clear of the others; a label that names the field after it grows
// to the left as far as the margin allows; else the controls to its right, in its row
// and in the columns they start, move right by what it grows. Groups are laid out first,
// and grow as their controls need; controls that span the parent's width keep doing so.
// Nothing moves when every text fits.
int MakeRoomForTexts(HWND parent, int dpi);

}  // namespace vcl
