// Registered window messages, posted to every top-level window.
#pragma once

#include <cstdint>

namespace platform {

class WindowMessages {
 public:
  virtual ~WindowMessages() = default;
  // RegisterWindowMessage: the same identifier in every process on the desktop.
  virtual uint32_t Register(const char* name) = 0;
  // PostMessage to HWND_BROADCAST; does not wait for the receivers.
  virtual void Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
};

}  // namespace platform
