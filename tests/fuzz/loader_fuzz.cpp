// The loader on any registry: the fuzzer's bytes build the ports key, subkeys of any
// name, values of any name, type, length and bytes, keys that cannot be read; the loader
// runs into a fresh table and a list that already holds a row. Afterwards only entries 1
// to 99 of readable port keys are touched, each holds what a plain reading of its key
// gives, every text field goes to UTF-16 and back unchanged, the list has one row per
// loaded port, the outcome says what was found, and every key is closed.
//
// Input, read from the front (fuzz_support.h): a byte of flags (1: the ports key
// exists, 2: it cannot be enumerated), then operations, each a byte:
//   0 name        a subkey of the ports key named by the short text's bytes read as
//                 UTF-16LE (any units: lone surrogates, characters outside the BMP), "\"
//                 and U+0000 left out
//   1 sel type v  a value of the last subkey (or of the ports key): sel % 16 picks the
//                 name (below 14 a port value of kPortValues, 14 a name read from the
//                 next short text as UTF-16LE, 15 port value sel / 16 in capitals), type
//                 the registry type (kTypes), v (long text) the stored bytes, of any count
//   2             the last subkey cannot be opened for reading
//   3 n           a subkey "Port<n & 127>" ("pOrT" when n & 128)
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "shared/recording_port_list.h"
#include "store/port_loader.h"

namespace {

using platform::MemoryRegistry;

const std::string kPorts = kPortsKeyPath;
constexpr uint32_t kTypes[] = {
    platform::kRegSz,    platform::kRegExpandSz,         platform::kRegBinary,
    platform::kRegDword, platform::kRegDwordBigEndian,   platform::kRegQword,
    platform::kRegMultiSz, platform::kRegNone,           0x4F52,  // a type no one names
};
constexpr int kMaxOperations = 300;
// What no name holds: a terminator; and what no key's name holds: a path's separator.
constexpr std::u16string_view kNotInValueNames(u"\0", 1);
constexpr std::u16string_view kNotInKeyNames(u"\0\\", 2);

// A text field of the record, and the registry value read whole into it (none for the
// parts of "FwdPeriode" and "Mode").
struct TextField {
  const char* name;
  std::string PortRecord::*member;
  const char* value;
};
const TextField kTextFields[] = {
    {"Driver", &PortRecord::Driver, "Driver"},
    {"Com", &PortRecord::Com, "Com"},
    {"HexAddress", &PortRecord::HexAddress, "HexAddress"},
    {"NumChannels", &PortRecord::NumChannels, "NumChannels"},
    {"MultiChannel", &PortRecord::MultiChannel, "Canal"},
    {"BaudRate", &PortRecord::BaudRate, "BaudRate"},
    {"Paclen", &PortRecord::Paclen, "Paclen"},
    {"MaxFrame", &PortRecord::MaxFrame, "MaxFrame"},
    {"NumFwdChannels", &PortRecord::NumFwdChannels, "NumFwdChannels"},
    {"MaxBlock", &PortRecord::MaxBlock, "MaxBlock"},
    {"Label", &PortRecord::Label, "Label"},
    {"Disabled", &PortRecord::Disabled, "Disabled"},
    {"FwdMinute", &PortRecord::FwdMinute, nullptr},
    {"FwdPeriod", &PortRecord::FwdPeriod, nullptr},
    {"UiListsFlag", &PortRecord::UiListsFlag, nullptr},
    {"YappFlag", &PortRecord::YappFlag, nullptr},
    {"GatewayFlag", &PortRecord::GatewayFlag, nullptr},
    {"ReadOnlyFlag", &PortRecord::ReadOnlyFlag, nullptr},
    {"PortUse", &PortRecord::PortUse, nullptr},
};

// --- Building the registry -------------------------------------------------------------

std::string ValueName(FuzzInput& input) {
  const uint8_t selector = input.Byte();
  const size_t known = kPortValues.size();
  if (selector % 16 < known) return std::string(kPortValues[selector % 16].name);
  if (selector % 16 == known) return NameOfLeBytes(input.ShortText(), kNotInValueNames);
  std::string name(kPortValues[selector / 16 % known].name);  // the same name in capitals
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void Build(FuzzInput& input, MemoryRegistry& registry) {
  const uint8_t flags = input.Byte();
  if (flags & 1) registry.CreateKey(kPorts);
  std::string current = kPorts;
  for (int step = 0; step < kMaxOperations && !input.empty(); ++step) {
    switch (input.Byte() % 4) {
      case 0:
        current = kPorts + "\\" + NameOfLeBytes(input.ShortText(), kNotInKeyNames);
        registry.CreateKey(current);
        break;
      case 1: {
        const std::string name = ValueName(input);
        const uint32_t type = kTypes[input.Byte() % std::size(kTypes)];
        registry.SetRaw(current, name, type, input.LongText());
        break;
      }
      case 2:
        registry.DenyAccess(current, platform::kKeyQueryValue);
        break;
      case 3: {
        const uint8_t n = input.Byte();
        current = kPorts + (n & 128 ? "\\pOrT" : "\\Port") + std::to_string(n & 127);
        registry.CreateKey(current);
        break;
      }
    }
  }
  if (flags & 2) registry.DenyAccess(kPorts, platform::kKeyEnumerateSubKeys);
}

// --- What a plain reading of the registry gives -----------------------------------------

// The port numbers that the names of the ports key's subkeys stand for: "Port" in any
// letter case, then the number from 1 to 99 as decimal digits without leading zeros.
std::vector<int> PortNumbersOfSubkeys(MemoryRegistry& registry) {
  std::vector<int> numbers;
  platform::ScopedKey ports(registry);
  ports.Open(platform::kHkeyLocalMachine, kPorts.c_str(), platform::kKeyEnumerateSubKeys);
  std::string name;
  for (uint32_t index = 0; registry.EnumKey(ports.get(), index, &name) == platform::kErrorSuccess;
       ++index) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!upper.starts_with("PORT") || upper.size() > 6) continue;
    const std::string digits = upper.substr(4);
    const int number = std::atoi(digits.c_str());
    if (number >= 1 && std::to_string(number) == digits) numbers.push_back(number);
  }
  return numbers;
}

std::string UnsignedOf(std::string_view bytes, bool big_endian) {
  uint64_t n = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    n = n << 8 | static_cast<uint8_t>(bytes[big_endian ? i : bytes.size() - 1 - i]);
  return std::to_string(n);
}

// Bytes that are printable ASCII once their trailing zero bytes are dropped, as that
// text; any other bytes, as nothing.
std::string PrintableAscii(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return {};
  }
  return std::string(bytes);
}

// A value's text as its field receives it: a string up to its first terminator, a
// number of the right size in decimal, other bytes as printable ASCII; nothing when the
// key lacks the value.
std::optional<std::string> PlainText(const MemoryRegistry& registry, const std::string& key,
                                     const char* name) {
  const auto value = registry.ReadValue(key, name);
  if (!value) return std::nullopt;
  const std::string& bytes = value->bytes;
  switch (value->type) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
      return PlainStoredText(bytes);
    case platform::kRegDword:
    case platform::kRegDwordBigEndian:
      if (bytes.size() == 4) return UnsignedOf(bytes, value->type == platform::kRegDwordBigEndian);
      break;
    case platform::kRegQword:
      if (bytes.size() == 8) return UnsignedOf(bytes, false);
      break;
  }
  return PrintableAscii(bytes);
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Minute: what stands before the first "/". Period: the first word after it.
void ExpectFwdPeriode(std::string_view text, PortRecord& record) {
  const size_t slash = text.find('/');
  record.FwdMinute = text.substr(0, slash);
  if (slash == std::string_view::npos) return;
  std::string_view rest = text.substr(slash + 1);
  while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && !IsSpace(rest[end])) ++end;
  record.FwdPeriod = rest.substr(0, end);
}

void ExpectMode(std::string_view text, PortRecord& record) {
  auto letter = [text](const char* l) { return text.find(l) != text.npos ? l : ""; };
  record.UiListsFlag = letter("L");
  record.YappFlag = letter("Y");
  record.GatewayFlag = letter("W");
  record.ReadOnlyFlag = letter("R");
  for (const char* use : {"U", "G", "B"}) {
    if (*letter(use)) {
      record.PortUse = use;
      break;
    }
  }
}

// The record of a port loaded from `key` into an empty entry.
PortRecord Expected(MemoryRegistry& registry, const std::string& key) {
  PortRecord record;
  record.MarkRead();
  for (const TextField& field : kTextFields) {
    if (!field.value) continue;
    if (auto text = PlainText(registry, key, field.value)) record.*field.member = *text;
  }
  if (auto text = PlainText(registry, key, "FwdPeriode")) ExpectFwdPeriode(*text, record);
  if (auto text = PlainText(registry, key, "Mode")) ExpectMode(*text, record);
  // Every value the key holds, as stored, a port's value under its own name: what the save
  // compares with later.
  platform::RegKey handle = 0;
  if (registry.OpenKey(platform::kHkeyLocalMachine, key, platform::kKeyQueryValue, &handle) ==
      platform::kErrorSuccess) {
    std::string name;
    LoadedValue stored;
    for (uint32_t index = 0;
         registry.EnumValue(handle, index, &name, &stored.type, &stored.bytes) ==
         platform::kErrorSuccess;
         ++index) {
      const PortValue* value = PortValueNamed(name);
      record.Loaded[value ? std::string(value->name) : name] = stored;
    }
    registry.CloseKey(handle);
  }
  return record;
}

// --- The checks ------------------------------------------------------------------------

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : hex;
  }
  return out;
}

void RequireRoundTripTexts(const PortRecord& record) {
  for (const TextField& field : kTextFields) {
    const std::string& text = record.*field.member;
    if (platform::Utf8FromUtf16(platform::Utf16FromUtf8(text)) != text) {
      std::fprintf(stderr, "field %s: \"%s\"\n", field.name, Escaped(text).c_str());
      REQUIRE(!"a text field that does not go to UTF-16 and back unchanged");
    }
  }
}

void RequireSameRecord(const PortRecord& loaded, const PortRecord& expected) {
  for (const TextField& field : kTextFields) {
    if (loaded.*field.member != expected.*field.member) {
      std::fprintf(stderr, "field %s: loaded \"%s\", plainly \"%s\"\n", field.name,
                   Escaped(loaded.*field.member).c_str(), Escaped(expected.*field.member).c_str());
      REQUIRE(loaded.*field.member == expected.*field.member);
    }
  }
  REQUIRE(loaded == expected);  // the flags and Edited too
}

void Check(MemoryRegistry& registry, const PortTable& table, const PortsFound& found,
           const std::vector<ListRow>& rows, const std::vector<ListRow>& rows_before) {
  REQUIRE(registry.OpenHandleCount() == 0);
  for (int entry = 0; entry < kPortCount; ++entry) RequireRoundTripTexts(table[entry]);
  REQUIRE(table[0] == PortRecord{});
  if (!CanOpen(registry, kPorts, platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys)) {
    REQUIRE(found.outcome == (registry.KeyExists(kPorts) ? PortsFound::kKeyUnreadable
                                                         : PortsFound::kKeyMissing));
    REQUIRE(rows == rows_before);
    for (int entry = 1; entry < kPortCount; ++entry) REQUIRE(table[entry] == PortRecord{});
    return;
  }
  std::vector<ListRow> expected_rows;
  std::vector<bool> loaded(kPortCount);
  for (int number : PortNumbersOfSubkeys(registry)) {
    const std::string key = kPorts + "\\Port" + std::to_string(number);
    if (!CanOpen(registry, key, platform::kKeyQueryValue)) continue;
    const PortRecord& record = table[number];
    RequireSameRecord(record, Expected(registry, key));
    expected_rows.push_back({std::to_string(number), record.Driver, record.Label});
    loaded[number] = true;
  }
  for (int entry = 1; entry < kPortCount; ++entry)
    REQUIRE(loaded[entry] || table[entry] == PortRecord{});
  REQUIRE(found.outcome == (expected_rows.empty() ? PortsFound::kNoPort : PortsFound::kPorts));
  std::vector<ListRow> sorted = rows;  // the rows come in the registry's order
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected_rows.begin(), expected_rows.end());
  REQUIRE(sorted == expected_rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  MemoryRegistry registry;
  Build(input, registry);
  const auto table = std::make_unique<PortTable>();  // a hundred records: not on the stack
  RecordingPortList list;
  list.rows = {{"shown before"}};
  const std::vector<ListRow> rows_before = list.rows;
  const PortsFound found = LoadPorts(registry, *table, list);
  Check(registry, *table, found, list.rows, rows_before);
  return 0;
}
