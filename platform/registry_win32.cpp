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

int32_t Win32Registry::CreateKey(RegKey parent, const char* path, uint32_t access, RegKey* key,
                                 bool* created) {
  HKEY opened = nullptr;
  DWORD disposition = 0;
  LONG result = RegCreateKeyExA(ToHkey(parent), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                access | KEY_WOW64_32KEY, nullptr, &opened, &disposition);
  if (result == ERROR_SUCCESS) {
    *key = reinterpret_cast<RegKey>(opened);
    *created = disposition == REG_CREATED_NEW_KEY;
  }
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

// A name never takes more than 16383 characters. The data's size is not known before:
// a first try with room for the usual values, then again with the size that the
// registry reports, for as long as the value keeps growing in between.
int32_t Win32Registry::EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                                 std::string* bytes) {
  constexpr DWORD kNameCapacity = 16384;
  char name_buffer[kNameCapacity];
  std::string data(256, '\0');
  for (;;) {
    DWORD name_length = kNameCapacity, size = static_cast<DWORD>(data.size()), stored_type = 0;
    LONG result = RegEnumValueA(ToHkey(key), index, name_buffer, &name_length, nullptr,
                                &stored_type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (result == ERROR_MORE_DATA && size > data.size()) {
      data.resize(size);
      continue;
    }
    if (result != ERROR_SUCCESS) return result;
    name->assign(name_buffer, name_length);
    *type = stored_type;
    data.resize(size);
    *bytes = std::move(data);
    return ERROR_SUCCESS;
  }
}

int32_t Win32Registry::SetString(RegKey key, const char* name, const char* text) {
  return RegSetValueExA(ToHkey(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

int32_t Win32Registry::CloseKey(RegKey key) { return RegCloseKey(ToHkey(key)); }

}  // namespace platform
