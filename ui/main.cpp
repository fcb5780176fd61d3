#include <cstdlib>

#include "platform/win32.h"

#include "ui/main_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunPortsTool(); }

// The C++ runtime's handler for an error that nothing catches writes the error's type to
// the standard error stream, which a window program does not have, and takes a demangler
// into the program for that; this one ends the program as it does, and takes nothing.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
