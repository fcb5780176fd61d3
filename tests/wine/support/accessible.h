// What assistive technology reads of a window: its client object through oleacc, asked
// as a screen reader asks it (COM initialised by the caller).
#pragma once

#include <string>

#include "platform/win32.h"

namespace test {

// The name of a window's client object, whole as it comes; or a note in parentheses of
// why there is none.
std::u16string AccessibleNameUnits(HWND window);
// The same in UTF-8.
std::string AccessibleName(HWND window);
// The description of a window's client object, in UTF-8; empty when it has none.
std::string AccessibleDescription(HWND window);

}  // namespace test
