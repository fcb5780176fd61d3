#include "store/cargaregistro.h"

#include <algorithm>
#include <string>

using platform::kErrorMoreData;
using platform::kErrorSuccess;
using platform::kHkeyLocalMachine;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

namespace {

constexpr uint32_t kNameCapacity = 10;        // subkey names of up to 9 characters
constexpr size_t kWorkTextCapacity = 150;     // "FwdPeriode" and "Mode" are read whole

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view FirstWord(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text.substr(0, std::find_if(text.begin(), text.end(), IsBlank) - text.begin());
}

// Stores `part` when it fits the field; empties the field otherwise.
template <std::size_t N>
void StoreOrEmpty(char (&field)[N], std::string_view part) {
  if (!StoreText(field, part)) field[0] = '\0';
}

// A value read as a text that, with its terminator, fits `capacity` bytes; nothing when
// the value is missing or does not fit.
std::optional<std::string> ReadText(Registry& registry, RegKey key, const char* name,
                                    uint32_t capacity) {
  char buffer[kWorkTextCapacity] = {};
  uint32_t size = capacity;
  if (registry.QueryValue(key, name, buffer, &size) != kErrorSuccess) return std::nullopt;
  const char* end = std::find(buffer, buffer + capacity, '\0');
  if (end == buffer + capacity) return std::nullopt;  // no room left for a terminator
  return std::string(buffer, end - buffer);
}

// Reads a value into its field with the field's capacity; the field keeps what it held
// when the value is missing or too long.
template <std::size_t N>
void ReadField(Registry& registry, RegKey key, const char* name, char (&field)[N]) {
  static_assert(N <= kWorkTextCapacity);
  if (auto text = ReadText(registry, key, name, N)) StoreText(field, *text);
}

void LoadPort(Registry& registry, const char* key_name, int number, PortList& list) {
  const std::string path = std::string(kPortsKeyPath) + "\\" + key_name;
  ScopedKey port(registry);
  if (port.Open(kHkeyLocalMachine, path.c_str(), platform::kKeyQueryValue) != kErrorSuccess)
    return;
  PortRecord& record = PortTable[number];
  record.InUse = 1;
  const int row = list.AddRow(std::to_string(number));

  ReadField(registry, port.get(), "Driver", record.Driver);
  list.AddSubItem(row, record.Driver);
  ReadField(registry, port.get(), "Com", record.Com);
  ReadField(registry, port.get(), "HexAddress", record.HexAddress);
  ReadField(registry, port.get(), "NumChannels", record.NumChannels);
  ReadField(registry, port.get(), "Canal", record.Canal);
  ReadField(registry, port.get(), "BaudRate", record.BaudRate);
  ReadField(registry, port.get(), "Paclen", record.Paclen);
  ReadField(registry, port.get(), "MaxFrame", record.MaxFrame);
  ReadField(registry, port.get(), "NumFwdChannels", record.NumFwdChannels);
  ReadField(registry, port.get(), "MaxBlock", record.MaxBlock);
  if (auto text = ReadText(registry, port.get(), "FwdPeriode", kWorkTextCapacity))
    SplitFwdPeriode(*text, record);
  if (auto text = ReadText(registry, port.get(), "Mode", kWorkTextCapacity))
    SplitMode(*text, record);
  ReadField(registry, port.get(), "Label", record.Label);
  list.AddSubItem(row, record.Label);
  ReadField(registry, port.get(), "Disabled", record.Disabled);
}

}  // namespace

std::optional<int> PortNumberOfKeyName(std::string_view name) {
  if (name.size() < 5 || name.size() > 6) return std::nullopt;
  for (size_t i = 0; i < 4; ++i) {
    if (Lower(name[i]) != "port"[i]) return std::nullopt;
  }
  std::string_view digits = name.substr(4);
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  return std::stoi(std::string(digits));
}

void SplitFwdPeriode(std::string_view text, PortRecord& record) {
  const size_t slash = text.find('/');
  StoreOrEmpty(record.FwdMinute, text.substr(0, slash));
  const std::string_view after_slash =
      slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  StoreOrEmpty(record.FwdPeriod, FirstWord(after_slash));
}

void SplitMode(std::string_view text, PortRecord& record) {
  auto has = [text](char letter) { return text.find(letter) != std::string_view::npos; };
  StoreText(record.UiListsFlag, has('L') ? "L" : "");
  StoreText(record.YappFlag, has('Y') ? "Y" : "");
  StoreText(record.GatewayFlag, has('W') ? "W" : "");
  StoreText(record.ReadOnlyFlag, has('R') ? "R" : "");
  const char* use = has('U') ? "U" : has('G') ? "G" : has('B') ? "B" : "";
  StoreText(record.PortUse, use);
}

void LoadPorts(Registry& registry, PortList& list) {
  ScopedKey ports(registry);
  if (ports.Open(kHkeyLocalMachine, kPortsKeyPath,
                 platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys) != kErrorSuccess)
    return;
  list.Clear();
  for (uint32_t index = 0;; ++index) {
    char name[kNameCapacity];
    uint32_t capacity = kNameCapacity;
    const int32_t result = registry.EnumKey(ports.get(), index, name, &capacity);
    if (result == kErrorMoreData) continue;  // longer than any port key's name
    if (result != kErrorSuccess) break;      // the end, or the keys cannot be listed
    if (auto number = PortNumberOfKeyName(name)) LoadPort(registry, name, *number, list);
  }
}
