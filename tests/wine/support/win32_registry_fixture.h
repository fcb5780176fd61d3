// Direct access to the real registry for the Windows tests: creates, writes, reads and
// deletes keys below HKEY_LOCAL_MACHINE through advapi32, in the 32-bit view unless told
// otherwise, beside the Win32Registry under test.
#pragma once

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry_win32.h"
#include "platform/text.h"
#include "platform/wide.h"
#include "shared/registry_fixture.h"

namespace wine_registry {

using platform::Wide;

// The system's full name of a key of the 32-bit view, as a link's target names it: in a
// 64-bit prefix the keys below Software stand below Software\Wow6432Node.
inline std::string SystemPathOf32BitKey(const std::string& path) {
  const std::string software = "Software\\";
  std::string real = path;
  if (platform::EqualsIgnoringAsciiCase(path.substr(0, software.size()), software))
    real = software + "Wow6432Node\\" + path.substr(software.size());
  return "\\Registry\\Machine\\" + real;
}

// NtDeleteKey: deletes the key of the handle itself, a link or not.
inline LONG DeleteOpenKey(HKEY key) {
  using DeleteKeyFunction = LONG(WINAPI*)(HANDLE);
  static const auto delete_key = reinterpret_cast<DeleteKeyFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
  return delete_key(key);
}

// The rights that deleting a tree takes, and no more: a key of it may deny others.
inline constexpr REGSAM kTreeDeleteRights = DELETE | KEY_ENUMERATE_SUB_KEYS;

// Deletes every key below an open key, each as itself.
inline void DeleteBelow(HKEY key) {
  std::vector<std::wstring> names;
  wchar_t name[256];
  for (DWORD length = 256; RegEnumKeyExW(key, static_cast<DWORD>(names.size()), name, &length,
                                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       length = 256)
    names.emplace_back(name, length);
  for (const std::wstring& below : names) {
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, below.c_str(), REG_OPTION_OPEN_LINK,
                      kTreeDeleteRights | KEY_WOW64_32KEY, &child) != ERROR_SUCCESS)
      continue;
    DeleteBelow(child);
    DeleteOpenKey(child);
    RegCloseKey(child);
  }
}

inline bool KeyExists(const std::string& path, REGSAM view = KEY_WOW64_32KEY) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_QUERY_VALUE | view, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

class Win32RegistryFixture : public contract::RegistryFixture {
 public:
  platform::Registry& registry() override { return registry_; }

  void MakeKey(const std::string& path) override {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    EXPECT_EQ(result, ERROR_SUCCESS) << "creating " << path;
    if (result == ERROR_SUCCESS) RegCloseKey(key);
  }

  void SetRaw(const std::string& path, const std::string& name, uint32_t type,
              const std::string& bytes) override {
    MakeKey(path);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0,
                            KEY_SET_VALUE | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    // Bytes past the count that are not zero: a terminator that directly follows a
    // string must not be taken as part of it.
    std::string padded = bytes + "XX";
    EXPECT_EQ(RegSetValueExW(key, Wide(name).c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(padded.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // REG_SZ: the UTF-8 text stored as UTF-16LE with its terminator.
  void SetText(const std::string& path, const std::string& name, const std::string& text) {
    SetRaw(path, name, REG_SZ, platform::StoredString(text));
  }

  std::optional<contract::RawValue> Read(const std::string& path,
                                         const std::string& name) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
      return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<contract::RawValue> value;
    const std::wstring wide_name = Wide(name);
    if (RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
      std::string bytes(size, '\0');
      if (RegQueryValueExW(key, wide_name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        value = contract::RawValue{type, bytes};
      }
    }
    RegCloseKey(key);
    return value;
  }

  // The text of a string value up to its terminator, as UTF-8.
  std::optional<std::string> ReadText(const std::string& path, const std::string& name) {
    auto value = Read(path, name);
    if (!value) return std::nullopt;
    return platform::TextOfStoredString(value->bytes);
  }

  bool KeyExists(const std::string& path) override { return wine_registry::KeyExists(path); }

  // A security descriptor that denies `rights` to everyone and grants the rest.
  void DenyRights(const std::string& path, uint32_t rights) override {
    MakeKey(path);
    HKEY key = nullptr;  // the key itself, a link or not
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), REG_OPTION_OPEN_LINK,
                            WRITE_DAC | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    char everyone[] = "EVERYONE";
    EXPLICIT_ACCESS_A entries[2] = {};
    entries[0].grfAccessPermissions = rights;
    entries[0].grfAccessMode = DENY_ACCESS;
    entries[1].grfAccessPermissions = KEY_ALL_ACCESS;
    entries[1].grfAccessMode = GRANT_ACCESS;
    for (EXPLICIT_ACCESS_A& entry : entries) {
      entry.grfInheritance = NO_INHERITANCE;
      entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
      entry.Trustee.ptstrName = everyone;
    }
    PACL acl = nullptr;
    EXPECT_EQ(SetEntriesInAclA(2, entries, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(acl);
    RegCloseKey(key);
  }

  std::unique_ptr<platform::ChangeEvent> NewEvent() override {
    return std::make_unique<platform::SystemEvent>();
  }
  // The registry signals a change of this process's own before the call returns; a
  // moment more is given all the same.
  bool TakeSignal(platform::ChangeEvent& event) override {
    return WaitForSingleObject(static_cast<platform::SystemEvent&>(event).Handle(), 100) ==
           WAIT_OBJECT_0;
  }
  void LetTheClockMove() override { Sleep(20); }

  void DeleteTree(const std::string& path) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), REG_OPTION_OPEN_LINK,
                      kTreeDeleteRights | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
      return;
    DeleteBelow(key);
    EXPECT_EQ(DeleteOpenKey(key), 0) << "deleting " << path;
    RegCloseKey(key);
  }

  void MakeLink(const std::string& path, const std::string& target) override {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr,
                              REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS)
        << "making the link " << path;
    const std::wstring full = Wide(SystemPathOf32BitKey(target));
    EXPECT_EQ(RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK,
                             reinterpret_cast<const BYTE*>(full.data()),
                             static_cast<DWORD>(full.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  bool IsLink(const std::string& path) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), REG_OPTION_OPEN_LINK,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
      return false;
    DWORD type = REG_NONE;
    const bool link = RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr,
                                       nullptr) == ERROR_SUCCESS &&
                      type == REG_LINK;
    RegCloseKey(key);
    return link;
  }

 private:
  platform::Win32Registry registry_;
};

}  // namespace wine_registry
