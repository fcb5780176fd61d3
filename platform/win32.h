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

}  // namespace platform
