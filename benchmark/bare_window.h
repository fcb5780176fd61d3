// What the benchmark's window programs share: a top-level window of a given client size,
// made straight on Win32, shown and painted, and its message loop until WM_CLOSE ends it.
#pragma once

#include <windows.h>

namespace bench {

inline LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);  // WM_CLOSE destroys the window
}

// A hidden window with the main window's frame; null when it cannot be made.
inline HWND CreateBareWindow(HINSTANCE instance, const wchar_t* class_name, const wchar_t* caption,
                             HICON icon, DWORD style, int client_width, int client_height) {
  const DWORD ex_style = WS_EX_CONTROLPARENT;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = BareWindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = icon;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = class_name;
  RegisterClassW(&window_class);
  RECT frame = {0, 0, client_width, client_height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  return CreateWindowExW(ex_style, class_name, caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                         frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         instance, nullptr);
}

// Shows and paints the window, then runs its messages, with the keyboard's navigation,
// until it is closed; the program's exit status.
inline int ShowUntilClosed(HWND window) {
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace bench
