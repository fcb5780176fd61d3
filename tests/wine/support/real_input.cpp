#include "tests/wine/support/real_input.h"

#include "tests/wine/support/listener.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/unix.h"

namespace test {

namespace {

std::string XWindowOf(HWND top_level) {
  auto id = reinterpret_cast<UINT_PTR>(GetPropA(top_level, "__wine_x11_whole_window"));
  return std::to_string(id);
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

bool RealClick(HWND window, POINT at) {
  ClientToScreen(window, &at);
  return RunUnixCommand("xdotool mousemove --sync " + std::to_string(at.x) + " " +
                        std::to_string(at.y) + " click 1");
}

}  // namespace

::testing::AssertionResult Press(const std::string& key, const Effect& effect) {
  if (key.empty() || key.find(' ') != std::string::npos)
    return ::testing::AssertionFailure() << "one key at a time, each awaited: \"" << key << "\"";
  if (!Keys("key " + key)) return ::testing::AssertionFailure() << "xdotool failed at " << key;
  return Await(effect) << " (after " << key << ")";
}

::testing::AssertionResult ClickAt(HWND window, POINT at, const Effect& effect) {
  if (!RealClick(window, at)) return ::testing::AssertionFailure() << "xdotool failed to click";
  return Await(effect) << " (after a click)";
}

::testing::AssertionResult ClickOn(HWND control, const Effect& effect) {
  RECT r;
  GetClientRect(control, &r);
  return ClickAt(control, {r.right / 2, r.bottom / 2}, effect);
}

::testing::AssertionResult Type(HWND field, const std::string& text) {
  const std::string before = TextOf(field);
  const Selection typed_over = SelectionOf(field);
  for (size_t typed = 1; typed <= text.size(); ++typed) {
    const std::string key(1, text[typed - 1]);
    if (!Keys("type '" + key + "'"))
      return ::testing::AssertionFailure() << "xdotool failed at " << key;
    const std::string shows = before.substr(0, typed_over.start) + text.substr(0, typed) +
                              before.substr(typed_over.end);
    if (auto typed_in = Await(TextIs(field, shows)); !typed_in) return typed_in << " (typing)";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SelectWholeText(HWND field) {
  if (auto home = Press("Home", CaretAtStart(field)); !home) return home;
  return Press("shift+End", WholeTextSelected(field));
}

::testing::AssertionResult EraseFromTheEnd(HWND field) {
  if (auto end = Press("End", CaretAtEnd(field)); !end) return end;
  for (std::string text = TextOf(field); !text.empty();) {
    text.pop_back();
    if (auto erased = Press("BackSpace", TextIs(field, text)); !erased) return erased;
  }
  return ::testing::AssertionSuccess();
}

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

}  // namespace test
