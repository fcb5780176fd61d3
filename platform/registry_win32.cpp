#include "platform/registry_win32.h"

#include "platform/wide.h"
#include "platform/win32.h"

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

// A FILETIME as one count of its 100-nanosecond steps.
uint64_t StepsOf(const FILETIME& time) {
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Whether a key opened as itself, with the right to read its values, is a link.
bool IsLink(HKEY key) {
  DWORD type = REG_NONE;
  return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
             ERROR_SUCCESS &&
         type == REG_LINK;
}

// Opens a key as itself and refuses it when it is a link (see Registry). `open(rights,
// &key)` opens the key as itself with those rights. It is checked through a handle that
// may also read its values, and handed over as a new handle of the very key checked with
// exactly the rights asked for, so that no other key can take its place in between.
template <class Open>
LONG OpenAsItself(DWORD access, HKEY* key, Open open) {
  HKEY checked = nullptr;
  LONG result = open(access | KEY_QUERY_VALUE, &checked);
  if (result == ERROR_ACCESS_DENIED && !(access & KEY_QUERY_VALUE))
    return open(access, key);  // it cannot be told: opened as itself all the same
  if (result != ERROR_SUCCESS) return result;
  if (IsLink(checked)) {
    RegCloseKey(checked);
    return kErrorStoppedOnSymlink;
  }
  if (access & KEY_QUERY_VALUE) {
    *key = checked;
    return ERROR_SUCCESS;
  }
  result = RegOpenKeyExW(checked, L"", REG_OPTION_OPEN_LINK, access | KEY_WOW64_32KEY, key);
  RegCloseKey(checked);
  return result;
}

// NtDeleteKey: deletes the key of an open handle, which RegDeleteKeyExW, taking a name,
// cannot do without following a link. A key deleted meanwhile is gone already.
LONG DeleteOpenKey(HKEY key) {
  using DeleteKeyFunction = LONG(WINAPI*)(HANDLE);
  using StatusToErrorFunction = ULONG(WINAPI*)(LONG);
  static const auto delete_key = SystemFunction<DeleteKeyFunction>(L"ntdll.dll", "NtDeleteKey");
  static const auto to_error =
      SystemFunction<StatusToErrorFunction>(L"ntdll.dll", "RtlNtStatusToDosError");
  if (!delete_key || !to_error) return ERROR_CALL_NOT_IMPLEMENTED;
  constexpr LONG kStatusKeyDeleted = static_cast<LONG>(0xC000017C);
  const LONG status = delete_key(key);
  if (status == kStatusKeyDeleted) return ERROR_FILE_NOT_FOUND;
  return status == 0 ? ERROR_SUCCESS : static_cast<LONG>(to_error(status));
}

}  // namespace

int32_t Win32Registry::OpenKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key) {
  const WideName wide(path);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  LONG result = OpenAsItself(access, &opened, [&](DWORD rights, HKEY* key) {
    return RegOpenKeyExW(ToHkey(parent), wide.get(), REG_OPTION_OPEN_LINK,
                         rights | KEY_WOW64_32KEY, key);
  });
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  return result;
}

int32_t Win32Registry::CreateKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key,
                                 bool* created) {
  const WideName wide(path);
  if (!wide.whole()) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  DWORD disposition = 0;
  LONG result = OpenAsItself(access, &opened, [&](DWORD rights, HKEY* key) {
    return RegCreateKeyExW(ToHkey(parent), wide.get(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                           rights | KEY_WOW64_32KEY, nullptr, key, &disposition);
  });
  if (result == ERROR_SUCCESS) {
    *key = reinterpret_cast<RegKey>(opened);
    *created = disposition == REG_CREATED_NEW_KEY;
  }
  return result;
}

// A key's name never takes more than 255 characters.
int32_t Win32Registry::EnumKey(RegKey key, uint32_t index, std::string* name,
                               uint64_t* last_written) {
  wchar_t buffer[256];
  DWORD length = 256;
  FILETIME written{};
  LONG result =
      RegEnumKeyExW(ToHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, &written);
  if (result != ERROR_SUCCESS) return result;
  *name = Utf8FromWide(std::wstring_view(buffer, length));
  if (last_written) *last_written = StepsOf(written);
  return result;
}

int32_t Win32Registry::CountSubkeys(RegKey key, uint32_t* count, uint64_t* last_written) {
  DWORD subkeys = 0;
  FILETIME written{};
  LONG result = RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &written);
  if (result != ERROR_SUCCESS) return result;
  *count = subkeys;
  if (last_written) *last_written = StepsOf(written);
  return result;
}

uint64_t Win32Registry::Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return StepsOf(now);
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

// A value's name never takes more than 16383 characters, and seldom more than a few:
// the name's room starts small and grows to the longest only for a name that does not
// fit (the call asks for more while the data fitted). A room of the longest name made at
// every call scatters the heap between the small values that a reading keeps.
int32_t Win32Registry::EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                                 std::string* bytes) {
  constexpr DWORD kShortName = 256, kLongestName = 16384;
  std::wstring name_buffer(kShortName, L'\0');
  DWORD name_length = 0, stored_type = 0;
  LONG result = ReadWhole(bytes, [&](BYTE* data, DWORD* size) {
    const DWORD room = *size;
    for (;;) {
      name_length = static_cast<DWORD>(name_buffer.size());
      const LONG result = RegEnumValueW(ToHkey(key), index, name_buffer.data(), &name_length,
                                        nullptr, &stored_type, data, size);
      if (result != ERROR_MORE_DATA || *size > room || name_buffer.size() == kLongestName)
        return result;
      name_buffer.resize(kLongestName);
      *size = room;
    }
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
  HKEY doomed = nullptr;
  LONG result = OpenAsItself(DELETE, &doomed, [&](DWORD rights, HKEY* key) {
    return RegOpenKeyExW(ToHkey(parent), wide.get(), REG_OPTION_OPEN_LINK,
                         rights | KEY_WOW64_32KEY, key);
  });
  if (result != ERROR_SUCCESS) return result;
  result = DeleteOpenKey(doomed);
  RegCloseKey(doomed);
  return result;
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
