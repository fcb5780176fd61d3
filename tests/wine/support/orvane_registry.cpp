#include "tests/wine/support/orvane_registry.h"

#include "platform/win32.h"

namespace test {

namespace {

const REGSAM kView = KEY_WOW64_32KEY;

HKEY Create(const std::string& path) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kView,
                  nullptr, &key, nullptr);
  return key;
}

}  // namespace

void RemoveOrvaneKeys() {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS | kView, &software) == 0) {
    RegDeleteTreeA(software, "Orvane");
    RegCloseKey(software);
  }
}

void WriteString(const std::string& path, const std::string& name, const std::string& value) {
  HKEY key = Create(path);
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

void WritePortKey(const std::string& name, const Values& values) {
  std::string path = "Software\\Orvane\\Ports\\" + name;
  RegCloseKey(Create(path));
  for (const auto& [value_name, text] : values) WriteString(path, value_name, text);
}

std::optional<std::string> ReadString(const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView, &key) != 0) {
    return std::nullopt;
  }
  char text[1024];
  DWORD size = sizeof text - 1, type = 0;
  LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (result != 0 || type != REG_SZ) return std::nullopt;
  text[size] = 0;
  return std::string(text);
}

Values ReadAllStrings(const std::string& path) {
  Values values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView, &key) != 0) return values;
  char name[256];
  BYTE data[1024];
  for (DWORD index = 0;; ++index) {
    DWORD name_size = sizeof name, data_size = sizeof data - 1;
    if (RegEnumValueA(key, index, name, &name_size, nullptr, nullptr, data, &data_size) != 0) break;
    data[data_size] = 0;
    values[name] = reinterpret_cast<char*>(data);
  }
  RegCloseKey(key);
  return values;
}

}  // namespace test
