#include "store/port_loader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"

using platform::kErrorMoreData;
using platform::kErrorSuccess;
using platform::kHkeyLocalMachine;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string ShownForm(uint32_t type, const std::string& bytes) {
  if (type == platform::kRegSz || type == platform::kRegExpandSz)
    return platform::TextOfStoredString(bytes);
  auto unsigned_at = [&bytes](int count, bool big_endian) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[big_endian ? i : count - 1 - i]);
      value = value << 8 | byte;
    }
    return std::to_string(value);
  };
  if (type == platform::kRegDword && bytes.size() == 4) return unsigned_at(4, false);
  if (type == platform::kRegDwordBigEndian && bytes.size() == 4) return unsigned_at(4, true);
  if (type == platform::kRegQword && bytes.size() == 8) return unsigned_at(8, false);
  std::string_view text(bytes);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (!std::all_of(text.begin(), text.end(), [](char c) { return IsPrintableAscii(c); })) return {};
  return std::string(text);
}

namespace {

// The value's text as it is shown, or nothing when the key lacks it; the value as it is
// stored goes to the record's Loaded.
std::optional<std::string> ReadValue(Registry& registry, RegKey key, const std::string& name,
                                     PortRecord& record) {
  LoadedValue loaded;
  if (registry.QueryValue(key, name, &loaded.type, &loaded.bytes) != kErrorSuccess)
    return std::nullopt;
  std::string shown = ShownForm(loaded.type, loaded.bytes);
  record.Loaded.insert_or_assign(name, std::move(loaded));
  return shown;
}

// Loads one port key into its entry and lists it: the row's caption before any value
// is read, so that an error that escapes the list leaves the port's values unread.
// False when the key cannot be opened. A value that is missing leaves its fields as
// they were.
bool LoadPort(Registry& registry, const std::string& key_name, int number, PortRecord& record,
              PortList& list) {
  const std::string path = std::string(kPortsKeyPath) + "\\" + key_name;
  ScopedKey port(registry);
  if (port.Open(kHkeyLocalMachine, path.c_str(), platform::kKeyQueryValue) != kErrorSuccess)
    return false;
  record.InUse = true;
  const int row = list.AddRow(std::to_string(number));
  for (const PortValue& value : kPortValues) {
    if (auto text = ReadValue(registry, port.get(), std::string(value.name), record))
      SetFieldsFromText(value, *text, record);
  }
  list.AddSubItem(row, record.Driver);
  list.AddSubItem(row, record.Label);
  return true;
}

}  // namespace

std::optional<int> PortNumberOfKeyName(std::string_view name) {
  if (name.size() < 5 || name.size() > 6) return std::nullopt;
  for (size_t i = 0; i < 4; ++i) {
    if (platform::LowerAscii(name[i]) != "port"[i]) return std::nullopt;
  }
  std::string_view digits = name.substr(4);
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  return std::stoi(std::string(digits));
}

PortsFound LoadPorts(Registry& registry, PortTable& table, PortList& list) {
  ScopedKey ports(registry);
  const int32_t opened = ports.Open(kHkeyLocalMachine, kPortsKeyPath,
                                    platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys);
  if (opened == platform::kErrorFileNotFound) return {PortsFound::kKeyMissing};
  if (opened != kErrorSuccess) return {PortsFound::kKeyUnreadable, opened};
  list.Clear();
  bool loaded = false;
  for (uint32_t index = 0;; ++index) {
    std::string name;
    const int32_t result = registry.EnumKey(ports.get(), index, &name);
    if (result == kErrorMoreData) continue;  // skipped: the next one may be read
    if (result != kErrorSuccess) break;      // the end, or the keys cannot be listed
    const std::optional<int> number = PortNumberOfKeyName(name);
    if (number && LoadPort(registry, name, *number, table[*number], list)) loaded = true;
  }
  return {loaded ? PortsFound::kPorts : PortsFound::kNoPort};
}

std::string DescribeNoPorts(const PortsFound& found) {
  const std::string where = kPortsKeyShown;
  switch (found.outcome) {
    case PortsFound::kPorts:
      return {};
    case PortsFound::kNoPort:
      return "No ports under " + where;
    case PortsFound::kKeyMissing:
      return "No ports: " + where + " does not exist";
    case PortsFound::kKeyUnreadable:
      return "No ports: " + where + " cannot be read (" +
             (found.error == platform::kErrorAccessDenied ? std::string("access denied")
                                                          : "error " + std::to_string(found.error)) +
             ")";
  }
  return {};
}
