#include "platform/win32.h"

#include "ui/main_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunPortsTool(); }
