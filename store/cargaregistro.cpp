#include "store/cargaregistro.h"

#include <algorithm>
#include <string>
#include <vector>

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

// One value as the loader reads it.
struct ValueRead {
  enum Kind { kMissing, kText, kKept } kind = kMissing;
  // kText: the text. kKept (too long for its field, or not stored as a string): how
  // it can be shown, or nothing.
  std::string text;
};

bool IsPrintable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// How a value not stored as a string can be shown: a number stored as a number in
// decimal, bytes that are text (up to trailing terminators) as that text; else nothing.
std::string ShownForm(uint32_t type, const char* bytes, uint32_t size) {
  auto unsigned_at = [bytes](int count, bool big_endian) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[big_endian ? i : count - 1 - i]);
      value = value << 8 | byte;
    }
    return std::to_string(value);
  };
  if (type == platform::kRegDword && size == 4) return unsigned_at(4, false);
  if (type == platform::kRegDwordBigEndian && size == 4) return unsigned_at(4, true);
  if (type == platform::kRegQword && size == 8) return unsigned_at(8, false);
  std::string_view text(bytes, size);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (!std::all_of(text.begin(), text.end(), [](char c) { return IsPrintable(c); })) return {};
  return std::string(text);
}

// Reads a value whose text, with its terminator, must fit `capacity` bytes. Room is
// made for a number stored as a number, whatever the capacity.
ValueRead ReadValue(Registry& registry, RegKey key, const char* name, uint32_t capacity) {
  char buffer[kWorkTextCapacity] = {};
  uint32_t size = std::max<uint32_t>(capacity, sizeof(uint64_t)), type = platform::kRegNone;
  const int32_t result = registry.QueryValue(key, name, buffer, &size, &type);
  if (result == kErrorMoreData) return {ValueRead::kKept, {}};  // too long to be shown
  if (result != kErrorSuccess) return {};
  if (type != platform::kRegSz && type != platform::kRegExpandSz)
    return {ValueRead::kKept, ShownForm(type, buffer, size)};
  const char* end = std::find(buffer, buffer + capacity, '\0');
  if (end == buffer + capacity) return {ValueRead::kKept, {}};  // no room left for a terminator
  return {ValueRead::kText, std::string(buffer, end - buffer)};
}

// Loads the values of one port key into its record, and notes the values that the
// record cannot hold as they are stored.
class PortReader {
 public:
  PortReader(Registry& registry, RegKey key, PortRecord& record)
      : registry_(registry), key_(key), record_(record) {}

  // A value into its field, with the field's capacity. A value that is missing, or
  // kept and not shown in that capacity, leaves the field as it was.
  template <std::size_t N>
  void Field(const char* name, char (&field)[N]) {
    static_assert(N <= kWorkTextCapacity);
    const ValueRead read = Read(name, N);
    if (read.kind == ValueRead::kText || !read.text.empty()) StoreText(field, read.text);
  }

  // A value read whole and split into its fields by `split`; a value that is missing,
  // or kept and not shown, leaves those fields as they were.
  void Composite(const char* name, void (*split)(std::string_view, PortRecord&)) {
    const ValueRead read = Read(name, kWorkTextCapacity);
    if (read.kind == ValueRead::kText || !read.text.empty()) split(read.text, record_);
  }

  // The kept values, with what their fields hold once the port is loaded.
  KeptValues Kept() const {
    KeptValues kept;
    for (const std::string& name : kept_) kept[name] = FieldsOf(record_, name);
    return kept;
  }

 private:
  ValueRead Read(const char* name, uint32_t capacity) {
    ValueRead read = ReadValue(registry_, key_, name, capacity);
    if (read.kind == ValueRead::kKept) {
      kept_.push_back(name);
      if (read.text.size() >= capacity) read.text.clear();  // cannot be shown whole
    }
    return read;
  }

  Registry& registry_;
  RegKey key_;
  PortRecord& record_;
  std::vector<std::string> kept_;
};

// Loads one port key; false when it cannot be opened.
bool LoadPort(Registry& registry, const char* key_name, int number, PortList& list) {
  const std::string path = std::string(kPortsKeyPath) + "\\" + key_name;
  ScopedKey port(registry);
  if (port.Open(kHkeyLocalMachine, path.c_str(), platform::kKeyQueryValue) != kErrorSuccess)
    return false;
  PortRecord& record = PortTable[number];
  record.InUse = 1;
  const int row = list.AddRow(std::to_string(number));

  PortReader read(registry, port.get(), record);
  read.Field("Driver", record.Driver);
  list.AddSubItem(row, record.Driver);
  read.Field("Com", record.Com);
  read.Field("HexAddress", record.HexAddress);
  read.Field("NumChannels", record.NumChannels);
  read.Field("Canal", record.Canal);
  read.Field("BaudRate", record.BaudRate);
  read.Field("Paclen", record.Paclen);
  read.Field("MaxFrame", record.MaxFrame);
  read.Field("NumFwdChannels", record.NumFwdChannels);
  read.Field("MaxBlock", record.MaxBlock);
  read.Composite("FwdPeriode", SplitFwdPeriode);
  read.Composite("Mode", SplitMode);
  read.Field("Label", record.Label);
  list.AddSubItem(row, record.Label);
  read.Field("Disabled", record.Disabled);
  PortKeptValues[number] = read.Kept();
  return true;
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

PortsFound LoadPorts(Registry& registry, PortList& list) {
  ScopedKey ports(registry);
  const int32_t opened = ports.Open(kHkeyLocalMachine, kPortsKeyPath,
                                    platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys);
  if (opened == platform::kErrorFileNotFound) return {PortsFound::kKeyMissing};
  if (opened != kErrorSuccess) return {PortsFound::kKeyUnreadable, opened};
  list.Clear();
  bool loaded = false;
  for (uint32_t index = 0;; ++index) {
    char name[kNameCapacity];
    uint32_t capacity = kNameCapacity;
    const int32_t result = registry.EnumKey(ports.get(), index, name, &capacity);
    if (result == kErrorMoreData) continue;  // longer than any port key's name
    if (result != kErrorSuccess) break;      // the end, or the keys cannot be listed
    if (auto number = PortNumberOfKeyName(name))
      loaded = LoadPort(registry, name, *number, list) || loaded;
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
