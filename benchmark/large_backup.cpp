// The time that a large backup takes to be read and previewed, as the Backups dialog reads
// and previews it, against the real registry: Port1 holding N values, the backup setting
// each to another value.
//
//   bench_large_backup [N...]   prints a line per N: <N>|<bytes of the file>|<milliseconds
//                               to write it>|<to read it>|<to read the key from the
//                               registry>|<to preview it>|<lines>
//                               (by default 16000, 64000 and 128000 values)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry_win32.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_record.h"
#include "store/port_restorer.h"
#include "store/regfile.h"
#include "store/regfile_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_large_backup: %s\n", what.c_str());
  std::exit(1);
}

std::string Stored(const std::string& text) {
  return platform::Utf16leBytes(platform::Utf16FromUtf8(text)) + std::string(2, '\0');
}

std::string NameOf(int index) { return "Value" + std::to_string(index); }

// Port1, alone below the ports key, holding `count` values "a".
void MakePort(int count) {
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports\\Port1", KEY_WOW64_32KEY, 0);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports\\Port1", 0, nullptr, 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
    Die("cannot create Port1");
  const std::string a = Stored("a");
  for (int index = 0; index < count; ++index) {
    if (RegSetValueExA(key, NameOf(index).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(a.data()),
                       static_cast<DWORD>(a.size())) != ERROR_SUCCESS)
      Die("cannot set a value");
  }
  RegCloseKey(key);
}

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void Measure(int count) {
  MakePort(count);
  RegFileKey key{EditorPortKeyPath(1, true), false, {}, {}};
  const std::string b = Stored("b");
  for (int index = 0; index < count; ++index) key.values.push_back({NameOf(index), REG_SZ, b});
  Clock::time_point start = Clock::now();
  const std::string file = RegFileText({key});
  const double written = Milliseconds(start);

  start = Clock::now();
  const RegFileReading reading = ReadRegFile(file, EditorPortsKeyPath(true));
  const double read = Milliseconds(start);
  if (reading.refusal) Die("the backup is refused: " + reading.refusal->reason);

  platform::Win32Registry registry;
  start = Clock::now();
  {
    platform::ScopedKey port(registry);
    std::vector<RegFileValue> values;
    int32_t result = 0;
    if (port.Open(platform::kHkeyLocalMachine, std::string(kPortsKeyPath) + "\\Port1",
                  platform::kKeyQueryValue) != platform::kErrorSuccess ||
        !ReadAllValues(registry, port.get(), &values, &result))
      Die("cannot read Port1");
  }
  const double enumerated = Milliseconds(start);

  start = Clock::now();
  const size_t lines = ChangesOfRestore(reading.keys, registry).size();
  const double previewed = Milliseconds(start);
  std::printf("%d|%zu|%.0f|%.0f|%.0f|%.0f|%zu\n", count, file.size(), written, read, enumerated,
              previewed, lines);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int arg = 1; arg < argc; ++arg) counts.push_back(std::atoi(argv[arg]));
  if (counts.empty()) counts = {16000, 64000, 128000};
  for (int count : counts) Measure(count);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports\\Port1", KEY_WOW64_32KEY, 0);
  return 0;
}
