#include "platform/registry_win32.h"

#include "platform/wide.h"

namespace platform {
namespace {

// HKEY_LOCAL_MACHINE is sign-extended in a 64-bit HKEY, so it is mapped by name.
HKEY ToHkey(RegKey key) {
  if (key == kHkeyLocalMachine) return HKEY_LOCAL_MACHINE;
  return reinterpret_cast<HKEY>(key);
}

// A UTF-8 name or path as the wide functions take it. They end it at its first zero
// character, so a name holding one is refused before it reaches them, never cut.
class WideName {
 public:
  explicit WideName(std::string_view utf8) : whole_(!HoldsZero(utf8)), text_(Wide(utf8)) {}
  bool whole() const { return whole_; }
  const wchar_t* get() const { return text_.c_str(); }

 private:
  bool whole_;
  std::wstring text_;
};

// Reads the data of a value whose size is not known before: a first try with room for
// the usual values, then again with the size that the registry reports, for as long as
// the value keeps growing in between. `read` is called with the buffer and its size.
template <class Read>
LONG ReadWhole(std::string* bytes, Read read) {
  std::string data(256, '\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(data.size());
    LONG result = read(reinterpret_cast<BYTE*>(data.data()), &size);
    if (result == ERROR_MORE_DATA && size > data.size()) {
      data.resize(size);
      continue;
    }
    if (result == ERROR_SUCCESS) {
      data.resize(size);
      *bytes = std::move(data);
    }
    return result;
  }
}

}  // namespace

int32_t Win32Registry::OpenKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key) {
  const WideName wide(path);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExW(ToHkey(parent), wide.get(), 0, access | KEY_WOW64_32KEY, &opened);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  return result;
}

int32_t Win32Registry::CreateKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key,
                                 bool* created) {
  const WideName wide(path);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  DWORD disposition = 0;
  LONG result = RegCreateKeyExW(ToHkey(parent), wide.get(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, access | KEY_WOW64_32KEY, nullptr,
                                &opened, &disposition);
  if (result == ERROR_SUCCESS) {
    *key = reinterpret_cast<RegKey>(opened);
    *created = disposition == REG_CREATED_NEW_KEY;
  }
  return result;
}

// A key's name never takes more than 255 characters.
int32_t Win32Registry::EnumKey(RegKey key, uint32_t index, std::string* name) {
  wchar_t buffer[256];
  DWORD length = 256;
  LONG result =
      RegEnumKeyExW(ToHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  if (result == ERROR_SUCCESS) *name = Utf8FromWide(std::wstring_view(buffer, length));
  return result;
}

int32_t Win32Registry::CountSubkeys(RegKey key, uint32_t* count) {
  DWORD subkeys = 0;
  LONG result = RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (result == ERROR_SUCCESS) *count = subkeys;
  return result;
}

int32_t Win32Registry::QueryValue(RegKey key, std::string_view name, uint32_t* type,
                                  std::string* bytes) {
  const WideName wide(name);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  DWORD stored_type = REG_NONE;
  if (bytes == nullptr) {
    LONG result = RegQueryValueExW(ToHkey(key), wide.get(), nullptr, &stored_type, nullptr, nullptr);
    if (result == ERROR_SUCCESS && type) *type = stored_type;
    return result;
  }
  LONG result = ReadWhole(bytes, [&](BYTE* data, DWORD* size) {
    return RegQueryValueExW(ToHkey(key), wide.get(), nullptr, &stored_type, data, size);
  });
  if (result == ERROR_SUCCESS && type) *type = stored_type;
  return result;
}

// A value's name never takes more than 16383 characters.
int32_t Win32Registry::EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                                 std::string* bytes) {
  constexpr DWORD kNameCapacity = 16384;
  std::wstring name_buffer(kNameCapacity, L'\0');
  DWORD name_length = 0, stored_type = 0;
  LONG result = ReadWhole(bytes, [&](BYTE* data, DWORD* size) {
    name_length = kNameCapacity;
    return RegEnumValueW(ToHkey(key), index, name_buffer.data(), &name_length, nullptr,
                         &stored_type, data, size);
  });
  if (result != ERROR_SUCCESS) return result;
  *name = Utf8FromWide(std::wstring_view(name_buffer).substr(0, name_length));
  *type = stored_type;
  return ERROR_SUCCESS;
}

int32_t Win32Registry::SetString(RegKey key, std::string_view name, std::string_view text) {
  return SetValue(key, name, REG_SZ, StoredString(text));
}

// The registry counts a terminator that directly follows a string's bytes as part of
// them, as Windows does: the bytes are given with a character after them that is not one.
int32_t Win32Registry::SetValue(RegKey key, std::string_view name, uint32_t type,
                                std::string_view bytes) {
  const WideName wide(name);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  const std::string padded = std::string(bytes) + "##";
  return RegSetValueExW(ToHkey(key), wide.get(), 0, type,
                        reinterpret_cast<const BYTE*>(padded.data()),
                        static_cast<DWORD>(bytes.size()));
}

int32_t Win32Registry::DeleteKey(RegKey parent, std::string_view name) {
  const WideName wide(name);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  return RegDeleteKeyExW(ToHkey(parent), wide.get(), KEY_WOW64_32KEY, 0);
}

int32_t Win32Registry::DeleteValue(RegKey key, std::string_view name) {
  const WideName wide(name);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  return RegDeleteValueW(ToHkey(key), wide.get());
}

int32_t Win32Registry::CloseKey(RegKey key) { return RegCloseKey(ToHkey(key)); }

// Without REG_NOTIFY_THREAD_AGNOSTIC, which Windows 7 lacks: the wait ends with the
// thread that asked for it.
int32_t Win32Registry::NotifyChange(RegKey key, bool subtree, uint32_t filter,
                                    ChangeEvent& event) {
  HANDLE handle = reinterpret_cast<HANDLE>(event.SystemHandle());
  if (!handle) return ERROR_INVALID_HANDLE;
  return RegNotifyChangeKeyValue(ToHkey(key), subtree, filter, handle, TRUE);
}

SystemEvent::SystemEvent() : handle_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
SystemEvent::~SystemEvent() {
  if (handle_) CloseHandle(handle_);
}
void SystemEvent::Set() { SetEvent(handle_); }
void SystemEvent::Reset() { ResetEvent(handle_); }
std::uintptr_t SystemEvent::SystemHandle() const { return reinterpret_cast<std::uintptr_t>(handle_); }

}  // namespace platform
