// The preview of a restore and the restore (store/port_restorer.h) on port keys and
// backups of any names, types and bytes, with keys of many values. Checked: the preview
// reads each port key once, in registry calls linear in its values; on keys of a few
// hundred values it says exactly what a plain reading, value by value, says it would
// change; the restore from it, with no other program writing, puts back every port
// wholly, after which the preview shows nothing more to change; and the restore's own
// backup puts the keys back as they were, byte for byte.
//
// Input, read from the front (fuzz_support.h): operations, each a byte (% 5):
//   0 n name type v   a value in the registry's key Port<n % 99 + 1>: the name's units the
//                     short text's bytes as UTF-16LE (any but zero), type % 4 picks kTypes,
//                     v (long text) the bytes
//   1 n count name    many values in that key: count (two bytes, low first, up to
//                     kMostValues in all) values named their number + "#" + the name's
//                     first four units, each holding its number
//   2 n               a key of the backup for Port<n % 99 + 1>, to remove when n & 128
//   3 name type v     a value set by the last key of the backup (not one to remove);
//                     removed from it when type & 128 (the backup lists removals last)
//   4 count name c    many values set by the last key: count (two bytes) values named
//                     their number + "#" + the name's first four units, in capitals when
//                     c & 1, each holding its number, or its number + 1 when c & 2
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/backups_memory.h"
#include "platform/registry_memory.h"
#include "platform/registry_names.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_record.h"
#include "store/port_restorer.h"
#include "store/regfile_reader.h"

namespace {

using platform::MemoryRegistry;

constexpr uint32_t kTypes[] = {platform::kRegSz, platform::kRegDword, platform::kRegBinary,
                               platform::kRegMultiSz};
constexpr int kMostValues = 4000;  // in the registry and in the backup, each
constexpr int kPlainlyRead = 400;  // values up to which the plain reading checks
constexpr int kMaxOperations = 300;

std::string Key(int port) { return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port); }

class Messages : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return 1; }
  void Broadcast(uint32_t, uintptr_t, intptr_t) override {}
};

std::string Name(FuzzInput& input) {
  return NameOfLeBytes(input.ShortText(), std::u16string_view(u"\0", 1));
}

// The number first, and at most four characters of the name: names of many values differ
// early, and compare quickly.
std::string Numbered(const std::string& name, int number) {
  std::u16string units = platform::Utf16FromUtf8(name);
  units.resize(std::min<size_t>(units.size(), 4));
  return std::to_string(number) + "#" + platform::Utf8FromUtf16(units);
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every port key of the registry and its values, as stored.
using Keys = std::map<int, std::map<std::u16string, RegFileValue>>;

Keys Snapshot(MemoryRegistry& registry) {
  Keys keys;
  for (int port = 1; port < kPortCount; ++port) {
    platform::RegKey key = 0;
    if (registry.OpenKey(platform::kHkeyLocalMachine, Key(port), platform::kKeyQueryValue, &key))
      continue;
    std::vector<RegFileValue> values;
    int32_t result = 0;
    REQUIRE(ReadAllValues(registry, key, &values, &result));
    registry.CloseKey(key);
    auto& held = keys[port];
    for (RegFileValue& value : values) held[platform::RegistryNameKey(value.name)] = value;
  }
  return keys;
}

// --- The plain reading: what a restore changes, value by value --------------------------

struct PlainKey {
  bool exists = false;
  std::vector<RegFileValue> values;
};

PlainKey PlainlyAfter(PlainKey key, const std::vector<RegFilePortKey>& file, int port) {
  for (const RegFilePortKey& in_file : file) {
    if (in_file.port != port) continue;
    if (in_file.key.removed) {
      key = {};
      continue;
    }
    key.exists = true;
    for (const RegFileValue& value : in_file.key.values) {
      auto same = std::find_if(key.values.begin(), key.values.end(), [&](const RegFileValue& v) {
        return platform::SameRegistryName(v.name, value.name);
      });
      if (same != key.values.end())
        *same = value;
      else
        key.values.push_back(value);
    }
    for (const std::string& name : in_file.key.removed_values)
      std::erase_if(key.values, [&](const RegFileValue& v) {
        return platform::SameRegistryName(v.name, name);
      });
  }
  return key;
}

// The count of lines that the preview must show for `port`.
size_t PlainChanges(const PlainKey& now, const PlainKey& after) {
  size_t lines = now.exists != after.exists ? 1 : 0;
  if (!after.exists) return lines;
  for (const RegFileValue& value : after.values) {
    const std::optional<RegFileValue> held = FindValue(now.values, value.name);
    if (!held || held->type != value.type || held->bytes != value.bytes) ++lines;
  }
  for (const RegFileValue& value : now.values) {
    if (!FindValue(after.values, value.name)) ++lines;
  }
  return lines;
}

PlainKey PlainKeyOf(const Keys& keys, int port) {
  PlainKey key;
  if (!keys.contains(port)) return key;
  key.exists = true;
  for (const auto& [folded, value] : keys.at(port)) key.values.push_back(value);
  return key;
}

std::vector<int> PortsOf(const std::vector<RegFilePortKey>& file) {
  std::vector<int> ports;
  for (const RegFilePortKey& key : file) ports.push_back(key.port);
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  MemoryRegistry registry;
  registry.CreateKey(kPortsKeyPath);
  std::vector<RegFilePortKey> file;
  int in_registry = 0, in_file = 0;
  auto count = [&input](int room) {
    const int low = input.Byte();
    return std::min(low | input.Byte() << 8, std::max(room, 0));
  };
  for (int i = 0; i < kMaxOperations && !input.empty(); ++i) {
    const uint8_t operation = input.Byte() % 5;
    if (operation <= 1) {
      const int port = input.Byte() % 99 + 1;
      if (operation == 0) {
        const std::string name = Name(input);
        const uint32_t type = kTypes[input.Byte() % 4];
        registry.SetRaw(Key(port), name, type, input.LongText());
        ++in_registry;
        continue;
      }
      const int values = count(kMostValues - in_registry);
      const std::string name = Name(input);
      for (int n = 0; n < values; ++n)
        registry.SetRaw(Key(port), Numbered(name, n), platform::kRegSz,
                        platform::StoredString(std::to_string(n)));
      in_registry += values;
    } else if (operation == 2) {
      const uint8_t n = input.Byte();
      file.push_back({n % 99 + 1, {EditorPortKeyPath(n % 99 + 1, true), (n & 128) != 0, {}, {}}});
    } else if (operation == 3) {
      const std::string name = Name(input);
      const uint8_t type = input.Byte();
      RegFileValue value{name, kTypes[type % 4], input.LongText()};
      if (file.empty() || file.back().key.removed) continue;
      RegFileKey& key = file.back().key;
      if (type & 128)
        key.removed_values.push_back(name);
      else if (key.removed_values.empty())
        key.values.push_back(std::move(value));
      ++in_file;
    } else {
      const int values = count(kMostValues - in_file);
      const std::string name = Name(input);
      const uint8_t how = input.Byte();
      if (file.empty() || file.back().key.removed || !file.back().key.removed_values.empty())
        continue;
      for (int n = 0; n < values; ++n) {
        const std::string numbered = Numbered(name, n);
        file.back().key.values.push_back(
            {how & 1 ? AsciiUpper(numbered) : numbered, platform::kRegSz,
             platform::StoredString(std::to_string(how & 2 ? n + 1 : n))});
      }
      in_file += values;
    }
  }
  if (file.empty()) return 0;
  const Keys before = Snapshot(registry);

  // The preview: each port key opened and read once, one call per value and the end.
  int calls = 0;
  registry.OnEachCall([&calls] { ++calls; });
  const RestorePreview preview = PreviewRestore(file, registry);
  registry.OnEachCall({});
  const std::vector<int> ports = PortsOf(file);
  size_t values_read = 0;
  for (int port : ports) values_read += before.contains(port) ? before.at(port).size() : 0;
  REQUIRE(calls <= static_cast<int>(3 * ports.size() + values_read));
  REQUIRE(preview.keys.size() == ports.size());
  if (in_registry + in_file <= kPlainlyRead) {
    size_t lines = 0;
    for (int port : ports)
      lines += PlainChanges(PlainKeyOf(before, port), PlainlyAfter(PlainKeyOf(before, port), file, port));
    REQUIRE(preview.lines.size() == lines);
  }

  // The restore from it puts back everything, and its backup undoes it.
  Messages messages;
  platform::MemoryBackupFolder backups;
  const RestoreResult restored =
      RestorePorts(file, registry, messages, 1, backups, "restored.reg", &preview);
  REQUIRE(restored.Whole());
  REQUIRE(PreviewRestore(file, registry).lines.empty());
  REQUIRE(backups.files.size() == (preview.lines.empty() ? 0u : 1u));
  for (const auto& [name, bytes] : backups.files) {
    const RegFileReading reading = ReadRegFile(bytes, EditorPortsKeyPath(true));
    REQUIRE(!reading.refusal);
    platform::MemoryBackupFolder elsewhere;
    REQUIRE(RestorePorts(reading.keys, registry, messages, 1, elsewhere, name).Whole());
  }
  REQUIRE(Snapshot(registry) == before);
  return 0;
}
