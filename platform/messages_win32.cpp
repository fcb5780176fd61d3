/*
 * Hands names, converted to UTF-16, and broadcasts to user32.
 */
#include "platform/messages_win32.h"

#include "platform/wide.h"

namespace platform {

uint32_t Win32WindowMessages::Register(const char* name) {
  // Zero when the system cannot register the name.
  return RegisterWindowMessageW(Wide(name).c_str());
}

void Win32WindowMessages::Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  PostMessageW(HWND_BROADCAST, message, wparam, lparam);
}

}  // namespace platform
