#include "tests/wine/support/real_input.h"

#include "tests/wine/support/listener.h"
#include "tests/wine/support/unix.h"

namespace test {

namespace {

std::string XWindowOf(HWND top_level) {
  auto id = reinterpret_cast<UINT_PTR>(GetPropA(top_level, "__wine_x11_whole_window"));
  return std::to_string(id);
}

POINT OnScreen(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

// No window manager runs on the virtual display. Wine gives the X focus to the window
// Windows brings to the front, but that request can lose a race with the closing of the
// window that had it, and keys then go nowhere; before keys are pressed, the X focus is
// given to the front window as a window manager would.
std::string KeysToTheFrontWindow() {
  HWND front = GetForegroundWindow();
  const std::string window = front ? XWindowOf(front) : "0";
  if (window == "0") return "";
  return "test $(xdotool getwindowfocus) = " + window + " || xdotool windowfocus --sync " +
         window + "; ";
}

bool Keys(const std::string& arguments) {
  return RunUnixCommand(KeysToTheFrontWindow() + "xdotool " + arguments);
}

}  // namespace

bool Xdotool(const std::string& arguments) { return RunUnixCommand("xdotool " + arguments); }

bool FocusForKeys(HWND top_level) {
  RECT frame;
  GetWindowRect(top_level, &frame);
  const std::string window = XWindowOf(top_level);
  // A window Windows shows may not be mapped on the X server yet: the focus is refused
  // until it is.
  return window != "0" && WaitUntil([&] {
           return Xdotool("mousemove " + std::to_string((frame.left + frame.right) / 2) + " " +
                          std::to_string(frame.top + 5) + " windowfocus --sync " + window);
         });
}

bool RealKeys(const std::string& keys) { return Keys("key --delay 30 " + keys); }
bool RealKeyDown(const std::string& key) { return Keys("keydown " + key); }
bool RealKeyUp(const std::string& key) { return Keys("keyup " + key); }

bool RealType(const std::string& text) { return Keys("type --delay 30 '" + text + "'"); }

bool RealClick(HWND window, int x, int y) {
  POINT at = OnScreen(window, x, y);
  return Xdotool("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                 " click 1");
}

bool RealDoubleClick(HWND window, int x, int y) {
  POINT at = OnScreen(window, x, y);
  return Xdotool("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                 " click --repeat 2 --delay 80 1");
}

bool RealClickOn(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  return RealClick(control, r.right / 2, r.bottom / 2);
}

}  // namespace test
