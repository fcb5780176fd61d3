#include "platform/win32.h"

#include "ui/principal.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunPortsTool(); }
