// <windows.h> for this program's sources: without the macro that would rename the
// MessageBox members of the dialogs service and the application object.
#pragma once

#include <windows.h>
#undef MessageBox

namespace platform {

// A function of a system library, looked up by name; the library, loaded only when a
// function of it is first wanted, stays loaded. Null where the system lacks it.
template <class Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  HMODULE library = GetModuleHandleW(module);
  if (!library) library = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Whether this is 64-bit Windows (the program 64-bit, or 32-bit under WOW64): its
// registry editor shows the keys of the 32-bit view below SOFTWARE\Wow6432Node.
inline bool RunsOn64BitWindows() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace platform
