// The broadcast listener: the notify_listener program beside the test programs, in a
// process of its own, recording every "ORVANECFG_NOTIFY" that reaches its window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace test {

// Polls `condition` for up to 20 s.
bool WaitUntil(const std::function<bool()>& condition);

// Starts a program through `create` (a CreateProcess call, true when it started). Wine
// was seen to refuse a start now and then (CreateProcess failing within a few
// milliseconds, the same command starting the next time): a start is tried again before
// the program counts as not started.
bool StartProgram(const std::function<bool()>& create);

// The path of a file beside this test program.
std::string BesideThisProgram(const std::string& name);

// The listener program, running while this object lives.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool Ready() const { return window_ != nullptr; }

  // The lines "<message> <wParam> <lParam>" recorded up to now: posts a last message to
  // the listener's window, which arrives after every message posted before it.
  std::vector<std::string> Received();
  // The line recorded for the announcement of a port: the message, wParam 0, lParam
  // port + 1.
  static std::string Line(int port);

 private:
  static BOOL CALLBACK FindOwnWindow(HWND window, LPARAM self_pointer);

  std::string record_;
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
  HWND window_ = nullptr;
};

}  // namespace test
