// <windows.h> for this program's sources: without the macro that would rename the
// MessageBox members of the dialogs service and the application object.
#pragma once

#include <windows.h>
#undef MessageBox
