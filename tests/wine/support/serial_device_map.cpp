/*
 * Replaces the values of one registry key for a test: the constructor moves what it finds into
 * saved_, then writes one value per wanted port, and the destructor writes the saved ones back
 * through the same open key.
 */
#include "tests/wine/support/serial_device_map.h"

namespace test {

namespace {
constexpr wchar_t kPath[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
}

SerialDeviceMap::SerialDeviceMap(const std::vector<std::wstring>& com_ports) {
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, REG_OPTION_VOLATILE,
                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key_, nullptr);
  wchar_t name[256];
  BYTE data[256];
  for (;;) {
    DWORD name_length = 256, size = sizeof data, type = 0;
    // Index 0 each time: deleting the value just read brings another to the front.
    if (RegEnumValueW(key_, 0, name, &name_length, nullptr, &type, data, &size) != ERROR_SUCCESS)
      break;
    saved_.push_back({name, type, std::string(reinterpret_cast<char*>(data), size)});
    RegDeleteValueW(key_, name);
  }
  for (size_t i = 0; i < com_ports.size(); ++i)
    Set(L"\\Device\\Serial" + std::to_wstring(i), com_ports[i]);
}

SerialDeviceMap::~SerialDeviceMap() {
  for (const auto& [name, type, bytes] : saved_)
    RegSetValueExW(key_, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
  RegCloseKey(key_);
}

void SerialDeviceMap::Set(const std::wstring& name, const std::wstring& text) {
  // The size includes the terminator: COM1 takes (4 + 1) * 2 = 10 bytes.
  RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace test
