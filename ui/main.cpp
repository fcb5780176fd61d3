#include "platform/win32.h"

#include "ui/main_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunPortsTool(); }
