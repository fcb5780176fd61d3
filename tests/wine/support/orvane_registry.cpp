/*
 * Gives tests short calls to set up, damage and inspect the BBS's keys under HKLM. Most go through
 * one shared registry fixture; granting rights and listing all values of a key call Win32
 * directly. The two listing functions differ in encoding: ReadAllRaw returns UTF-8 names with type
 * and bytes, ReadAllStrings goes through the ANSI functions.
 */
#include "tests/wine/support/orvane_registry.h"

#include "platform/win32.h"
#include "tests/wine/support/win32_registry_fixture.h"

namespace test {

namespace {

// Added to the access mask of each direct open here. On 64-bit Windows a 64-bit process would
// otherwise see a different HKLM\\Software tree.
const REGSAM kView = KEY_WOW64_32KEY;

wine_registry::Win32RegistryFixture& Keys() {
  // Built on first use and shared by all helpers until the process ends.
  static wine_registry::Win32RegistryFixture keys;
  return keys;
}

}  // namespace

void RemoveOrvaneKeys() { Keys().DeleteTree("Software\\Orvane"); }

Values EveryPortValue(const Values& overrides) {
  Values values = {{"Com", "1"},         {"Driver", "BPQ"},     {"HexAddress", "0"},
                   {"BaudRate", "0"},    {"NumChannels", "3"},  {"Canal", "1"},
                   {"Paclen", "80"},     {"MaxFrame", "3"},     {"NumFwdChannels", "0"},
                   {"MaxBlock", "10"},   {"Disabled", "false"}, {"FwdPeriode", "00/30"},
                   {"Mode", "G"},        {"Label", "Default"}};
  // Replaces a default or adds a name that is not among them: {"Com", "2"} changes Com and keeps
  // the other 13 values.
  for (const auto& [name, text] : overrides) values[name] = text;
  return values;
}

void DeleteKey(const std::string& path) { Keys().DeleteTree(path); }

void MakeLink(const std::string& path, const std::string& target) {
  Keys().MakeLink(path, target);
}

bool IsLink(const std::string& path) { return Keys().IsLink(path); }

void DenyRights(const std::string& path, uint32_t rights) { Keys().DenyRights(path, rights); }

// No DACL: everyone is granted every right.
void GrantEveryRight(const std::string& path) {
  // Asks only for the right to change the DACL, as reading or writing may be just what is denied.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(path).c_str(), 0, WRITE_DAC | kView,
                    &key) != ERROR_SUCCESS)
    return;
  // A null DACL grants everything, whereas an empty one would grant nothing.
  EXPECT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            nullptr, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  RegCloseKey(key);
}

std::string PortKeyPath(int port) { return "Software\\Orvane\\Ports\\Port" + std::to_string(port); }

void WriteString(const std::string& path, const std::string& name, const std::string& value) {
  Keys().SetText(path, name, value);
}

void WriteRaw(const std::string& path, const std::string& name, uint32_t type,
              const std::string& bytes) {
  Keys().MakeKey(path);
  Keys().SetRaw(path, name, type, bytes);
}

std::optional<contract::RawValue> ReadRaw(const std::string& path, const std::string& name) {
  return Keys().Read(path, name);
}

void WritePortKey(const std::string& name, const Values& values) {
  // `name` is the whole last part of the path, so keys not named Port<N> can be made too. With no
  // values the key is still created, empty.
  std::string path = "Software\\Orvane\\Ports\\" + name;
  Keys().MakeKey(path);
  for (const auto& [value_name, text] : values) WriteString(path, value_name, text);
}

std::optional<std::string> ReadString(const std::string& path, const std::string& name) {
  auto value = Keys().Read(path, name);
  // A value of another type, REG_EXPAND_SZ included, counts as missing.
  if (!value || value->type != REG_SZ) return std::nullopt;
  return Keys().ReadText(path, name);
}

// Asks for each value twice: first for its name, type and size, then for the data into a buffer of
// that size. A key that cannot be opened gives an empty map.
RawValues ReadAllRaw(const std::string& path) {
  RawValues values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wine_registry::Wide(path).c_str(), 0, KEY_READ | kView,
                    &key) != ERROR_SUCCESS)
    return values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD name_size = ARRAYSIZE(name), type = 0, size = 0;
    if (RegEnumValueW(key, index, name, &name_size, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
      break;
    const std::string utf8_name =
        platform::Utf8FromUtf16(std::u16string(name, name + name_size));
    std::string bytes(size, '\0');
    // The first call replaced the buffer's size with the name's length, too short for the name and
    // its terminator.
    name_size = ARRAYSIZE(name);
    RegEnumValueW(key, index, name, &name_size, nullptr, &type,
                  reinterpret_cast<BYTE*>(bytes.data()), &size);
    bytes.resize(size);
    values[utf8_name] = contract::RawValue{type, bytes};
  }
  RegCloseKey(key);
  return values;
}

Values ReadAllStrings(const std::string& path) {
  Values values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView, &key) != 0) return values;
  char name[256];
  BYTE data[1024];
  for (DWORD index = 0;; ++index) {
    // Both sizes are set again each round because the call overwrites them. One byte of `data` is
    // held back: at most 1023 bytes arrive, so the terminator written below lands at index 1023 at
    // the latest.
    DWORD name_size = sizeof name, data_size = sizeof data - 1;
    if (RegEnumValueA(key, index, name, &name_size, nullptr, nullptr, data, &data_size) != 0) break;
    data[data_size] = 0;
    values[name] = reinterpret_cast<char*>(data);
  }
  RegCloseKey(key);
  return values;
}

}  // namespace test
