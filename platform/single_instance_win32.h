// One run of the program per session. The first start holds a named mutex for as long
// as it runs, and a hidden window through which later starts ask it to the front; a
// later start finds the mutex taken, asks, and ends.
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"

namespace platform {

class SingleInstance {
 public:
  // `name` is the program's own: the mutex "Local\<name>" of the session and the class
  // of the hidden window. In the first start, `bring_forward` runs on the thread that
  // made this object whenever a later start asks for the front.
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
  void CreateAnsweringWindow();

  std::wstring name_;
  std::function<void()> bring_forward_;
  HANDLE mutex_ = nullptr;
  bool first_ = true;
  HWND window_ = nullptr;
};

}  // namespace platform
