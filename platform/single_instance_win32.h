// One run of the program per session. The first start owns a named mutex for as long as
// it runs, and a hidden window through which later starts ask it to the front; a later
// start finds the mutex owned, lets go of it at once, asks, and ends.
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"

namespace platform {

class SingleInstance {
 public:
  // `name` is the program's own: the mutex "Local\<name>" of the session and the class
  // of the hidden window. In the first start, `bring_forward` runs on the thread that
  // made this object whenever a later start asks for the front. That thread owns the
  // mutex, and must live as long as this object.
  SingleInstance(const std::wstring& name, std::function<void()> bring_forward);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool First() const { return first_; }
  // In a later start: lets the first take the foreground, asks it to come forward and
  // waits until it has (a few seconds at most). False when no first start answered.
  bool BringFirstForward() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  bool TakeMutex();
  void CreateAnsweringWindow();

  std::wstring name_;
  std::function<void()> bring_forward_;
  UINT bring_forward_message_;
  HANDLE mutex_ = nullptr;  // owned by this start; null in a later one
  bool first_ = true;
  HWND window_ = nullptr;
};

}  // namespace platform
