#include "platform/registry_win32.h"

#include <windows.h>

#include <cstring>

namespace platform {
namespace {

// HKEY_LOCAL_MACHINE is sign-extended in a 64-bit HKEY, so it is mapped by name.
HKEY ToHkey(RegKey key) {
  if (key == kHkeyLocalMachine) return HKEY_LOCAL_MACHINE;
  return reinterpret_cast<HKEY>(key);
}

}  // namespace

int32_t Win32Registry::OpenKey(RegKey parent, const char* path, uint32_t access, RegKey* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(ToHkey(parent), path, 0, access | KEY_WOW64_32KEY, &opened);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  return result;
}

int32_t Win32Registry::EnumKey(RegKey key, uint32_t index, char* name, uint32_t* capacity) {
  DWORD length = *capacity;
  LONG result = RegEnumKeyExA(ToHkey(key), index, name, &length, nullptr, nullptr, nullptr,
                              nullptr);
  if (result == ERROR_SUCCESS) *capacity = length;
  return result;
}

int32_t Win32Registry::QueryValue(RegKey key, const char* name, void* data, uint32_t* size,
                                  uint32_t* type) {
  DWORD length = *size, stored_type = REG_NONE;
  LONG result = RegQueryValueExA(ToHkey(key), name, nullptr, type ? &stored_type : nullptr,
                                 static_cast<BYTE*>(data), &length);
  *size = length;
  if (type) *type = stored_type;
  return result;
}

int32_t Win32Registry::SetString(RegKey key, const char* name, const char* text) {
  return RegSetValueExA(ToHkey(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

int32_t Win32Registry::CloseKey(RegKey key) { return RegCloseKey(ToHkey(key)); }

}  // namespace platform
