// The floor of the start-up benchmark: a program that only creates and shows an empty
// window with the main window's client size (328 x 296) and frame, paints it, then
// waits for WM_CLOSE; a Unicode window, as the program's are. What orvanecfg takes beyond
// this is its own cost.
#include <windows.h>

#include "benchmark/bare_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HWND window = bench::CreateBareWindow(instance, L"OrvaneBenchFloor", L"Orvane Bench Floor",
                                        LoadIcon(nullptr, IDI_APPLICATION),
                                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                                        328, 296);
  return window ? bench::ShowUntilClosed(window) : 1;
}
