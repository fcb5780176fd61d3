// Registered window messages through user32.
#pragma once

#include "platform/messages.h"

namespace platform {

class Win32WindowMessages : public WindowMessages {
 public:
  uint32_t Register(const char* name) override;
  void Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};

}  // namespace platform
