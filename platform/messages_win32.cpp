#include "platform/messages_win32.h"

#include <windows.h>

namespace platform {

uint32_t Win32WindowMessages::Register(const char* name) { return RegisterWindowMessageA(name); }

void Win32WindowMessages::Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  PostMessageA(HWND_BROADCAST, message, wparam, lparam);
}

}  // namespace platform
