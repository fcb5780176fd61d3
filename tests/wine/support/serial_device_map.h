// The system's serial device map (the machine's COM ports) as a test wants it.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

namespace test {

// For as long as it lives, the map lists exactly `com_ports` ("COM1", ...); what it held
// is put back after.
class SerialDeviceMap {
 public:
  explicit SerialDeviceMap(const std::vector<std::wstring>& com_ports);
  ~SerialDeviceMap();
  SerialDeviceMap(const SerialDeviceMap&) = delete;
  SerialDeviceMap& operator=(const SerialDeviceMap&) = delete;

 private:
  void Set(const std::wstring& name, const std::wstring& text);
  struct Saved {
    std::wstring name;
    DWORD type;
    std::string bytes;
  };
  HKEY key_ = nullptr;
  std::vector<Saved> saved_;
};

}  // namespace test
