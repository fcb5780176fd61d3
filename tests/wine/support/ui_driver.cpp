#include "tests/wine/support/ui_driver.h"

#include "platform/vcl/forms.h"

namespace test {

namespace {

std::function<void()> pending_action;

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto action = std::move(pending_action);
  pending_action = nullptr;
  if (action) action();
}

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace

void Pump() {
  for (int round = 0; round < 3; ++round) vcl::Application->ProcessMessages();
}

void Click(HWND window, int x, int y) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, Point(x, y));
  Pump();
}

void DoubleClick(HWND window, int x, int y) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, Point(x, y));
  Pump();
  PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, Point(x, y));
  Pump();
}

void PressKey(HWND window, WORD virtual_key) {
  UINT scan = MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC);
  PostMessageA(window, WM_KEYDOWN, virtual_key, 1 | (scan << 16));
  PostMessageA(window, WM_KEYUP, virtual_key, 1 | (scan << 16) | (3u << 30));
  Pump();
}

void TypeText(HWND window, const std::string& text) {
  for (char c : text) {
    SHORT key = VkKeyScanA(c);
    WORD virtual_key = LOBYTE(key);
    UINT scan = MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC);
    PostMessageA(window, WM_KEYDOWN, virtual_key, 1 | (scan << 16));
    PostMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 1 | (scan << 16));
    PostMessageA(window, WM_KEYUP, virtual_key, 1 | (scan << 16) | (3u << 30));
    Pump();
  }
}

void WhenModal(std::function<void()> action) {
  pending_action = std::move(action);
  SetTimer(nullptr, 0, 10, RunPendingAction);
}

std::string WindowText(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace test
