// The loader on any registry: the fuzzer's bytes build the ports key, subkeys of any
// name, values of any type, length and bytes, keys that cannot be read; the loader
// runs into a fresh table and a list that already holds a row. Afterwards every text
// field is terminated within its capacity, only entries 1 to 99 of readable port keys
// are touched, each holds what a plain reading of its key gives, the list has one row
// per loaded port, and every key is closed.
//
// Input, read from the front (fuzz_support.h): a byte of flags (1: the ports key
// exists, 2: it cannot be enumerated), then operations, each a byte:
//   0 name        a subkey of the ports key with this short text as name
//   1 sel type v  a value of the last subkey (or of the ports key): sel picks the name,
//                 type the registry type, v (short text) the stored bytes
//   2             the last subkey cannot be opened for reading
//   3 n           a subkey "Port<n & 127>" ("pOrT" when n & 128)
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry_memory.h"
#include "shared/port_table.h"
#include "shared/recording_port_list.h"
#include "store/cargaregistro.h"

namespace {

using platform::MemoryRegistry;

const std::string kPorts = kPortsKeyPath;
const char* const kValueNames[] = {
    "Driver",   "Com",            "HexAddress", "NumChannels", "Canal", "BaudRate", "Paclen",
    "MaxFrame", "NumFwdChannels", "MaxBlock",   "FwdPeriode",  "Mode",  "Label",    "Disabled"};
constexpr uint32_t kTypes[] = {platform::kRegSz, platform::kRegExpandSz, platform::kRegBinary,
                               platform::kRegDword, platform::kRegMultiSz, platform::kRegNone};
constexpr size_t kWorkTextCapacity = 150;
constexpr int kMaxOperations = 300;

// Calls visit(name, member) for every text field of PortRecord.
template <typename Visit>
void ForEachTextField(Visit&& visit) {
  visit("Com", &PortRecord::Com);
  visit("Driver", &PortRecord::Driver);
  visit("BaudRate", &PortRecord::BaudRate);
  visit("HexAddress", &PortRecord::HexAddress);
  visit("Disabled", &PortRecord::Disabled);
  visit("NumChannels", &PortRecord::NumChannels);
  visit("Canal", &PortRecord::Canal);
  visit("Paclen", &PortRecord::Paclen);
  visit("MaxFrame", &PortRecord::MaxFrame);
  visit("NumFwdChannels", &PortRecord::NumFwdChannels);
  visit("MaxBlock", &PortRecord::MaxBlock);
  visit("FwdPeriod", &PortRecord::FwdPeriod);
  visit("FwdMinute", &PortRecord::FwdMinute);
  visit("ModeText", &PortRecord::ModeText);
  visit("UiListsFlag", &PortRecord::UiListsFlag);
  visit("YappFlag", &PortRecord::YappFlag);
  visit("GatewayFlag", &PortRecord::GatewayFlag);
  visit("ReadOnlyFlag", &PortRecord::ReadOnlyFlag);
  visit("PortUse", &PortRecord::PortUse);
  visit("Label", &PortRecord::Label);
}

template <size_t N>
std::string_view TextOf(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

bool IsZero(const PortRecord& record) {
  static const PortRecord zero{};
  return std::memcmp(&record, &zero, sizeof zero) == 0;
}

// --- Building the registry -------------------------------------------------------------

std::string ValueName(FuzzInput& input) {
  const uint8_t selector = input.Byte();
  const size_t known = std::size(kValueNames);
  if (selector % 16 < known) return kValueNames[selector % 16];
  if (selector % 16 == known) return input.ShortText();
  std::string name = kValueNames[selector / 16 % known];  // the same name in capitals
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void Build(FuzzInput& input, MemoryRegistry& registry) {
  const uint8_t flags = input.Byte();
  if (flags & 1) registry.CreateKey(kPorts);
  std::string current = kPorts;
  for (int step = 0; step < kMaxOperations && !input.empty(); ++step) {
    switch (input.Byte() % 4) {
      case 0: {
        std::string name = input.ShortText();
        std::erase(name, '\0');  // a registry name holds no terminator
        current = kPorts + "\\" + name;
        registry.CreateKey(current);
        break;
      }
      case 1: {
        const std::string name = ValueName(input);
        const uint32_t type = kTypes[input.Byte() % std::size(kTypes)];
        registry.SetRaw(current, name, type, input.ShortText());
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
  char name[512];
  for (uint32_t index = 0;; ++index) {
    uint32_t capacity = sizeof name;
    if (registry.EnumKey(ports.get(), index, name, &capacity) != platform::kErrorSuccess) break;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!upper.starts_with("PORT") || upper.size() > 6) continue;
    const std::string digits = upper.substr(4);
    const int number = std::atoi(digits.c_str());
    if (number >= 1 && std::to_string(number) == digits) numbers.push_back(number);
  }
  return numbers;
}

// A number stored as a number, in decimal; bytes that are all printable once their
// trailing zero bytes are dropped, as that text; else nothing.
std::string Shown(const platform::StoredValue& value) {
  const std::string& b = value.bytes;
  auto number = [&](bool big_endian) {
    uint64_t n = 0;
    for (size_t i = 0; i < b.size(); ++i)
      n = n << 8 | static_cast<unsigned char>(b[big_endian ? i : b.size() - 1 - i]);
    return std::to_string(n);
  };
  if (value.type == platform::kRegDword && b.size() == 4) return number(false);
  if (value.type == platform::kRegDwordBigEndian && b.size() == 4) return number(true);
  if (value.type == platform::kRegQword && b.size() == 8) return number(false);
  std::string text = b.substr(0, b.find_last_not_of('\0') + 1);
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
  }
  return text;
}

// How a value reaches fields of `capacity` bytes: `text` is what they receive (nothing:
// they stay as they were); `kept` when the value is not a string that fits.
struct Reading {
  std::optional<std::string> text;
  bool kept = false;
};

Reading Read(const MemoryRegistry& registry, const std::string& key, const char* name,
             size_t capacity) {
  const auto value = registry.ReadValue(key, name);
  if (!value) return {};
  if (value->bytes.size() > std::max<size_t>(capacity, 8)) return {std::nullopt, true};
  if (value->type == platform::kRegSz || value->type == platform::kRegExpandSz) {
    std::string text = value->bytes.substr(0, value->bytes.find('\0'));
    if (text.size() >= capacity) return {std::nullopt, true};
    return {text, false};
  }
  std::string shown = Shown(*value);
  if (shown.empty() || shown.size() >= capacity) return {std::nullopt, true};
  return {shown, true};
}

template <size_t N>
void Put(char (&field)[N], std::string_view text) {
  if (text.size() < N) std::memcpy(field, text.data(), text.size());  // else left empty
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Minute: what stands before the first "/". Period: the first word after it.
void ExpectFwdPeriode(std::string_view text, PortRecord& record) {
  const size_t slash = text.find('/');
  Put(record.FwdMinute, text.substr(0, slash));
  if (slash == std::string_view::npos) return;
  std::string_view rest = text.substr(slash + 1);
  while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && !IsSpace(rest[end])) ++end;
  Put(record.FwdPeriod, rest.substr(0, end));
}

void ExpectMode(std::string_view text, PortRecord& record) {
  auto letter = [text](std::string_view l) { return text.find(l) != text.npos ? l : ""; };
  Put(record.UiListsFlag, letter("L"));
  Put(record.YappFlag, letter("Y"));
  Put(record.GatewayFlag, letter("W"));
  Put(record.ReadOnlyFlag, letter("R"));
  for (std::string_view use : {"U", "G", "B"}) {
    if (!letter(use).empty()) {
      Put(record.PortUse, use);
      break;
    }
  }
}

// The record of a port loaded from `key` into an entry that was all zero, and the
// names of the values kept for the save.
PortRecord Expected(const MemoryRegistry& registry, const std::string& key,
                    std::vector<std::string>& kept) {
  PortRecord record{};
  record.InUse = 1;
  auto read = [&](const char* name, size_t capacity) {
    Reading reading = Read(registry, key, name, capacity);
    if (reading.kept) kept.push_back(name);
    return reading.text;
  };
  auto into = [&](const char* name, auto& field) {
    if (auto text = read(name, sizeof field)) Put(field, *text);
  };
  into("Driver", record.Driver);
  into("Com", record.Com);
  into("HexAddress", record.HexAddress);
  into("NumChannels", record.NumChannels);
  into("Canal", record.Canal);
  into("BaudRate", record.BaudRate);
  into("Paclen", record.Paclen);
  into("MaxFrame", record.MaxFrame);
  into("NumFwdChannels", record.NumFwdChannels);
  into("MaxBlock", record.MaxBlock);
  if (auto text = read("FwdPeriode", kWorkTextCapacity)) ExpectFwdPeriode(*text, record);
  if (auto text = read("Mode", kWorkTextCapacity)) ExpectMode(*text, record);
  into("Label", record.Label);
  into("Disabled", record.Disabled);
  return record;
}

// --- The checks ------------------------------------------------------------------------

void RequireTerminatedTexts(const PortRecord& record) {
  ForEachTextField([&](const char*, auto member) {
    const auto& field = record.*member;
    REQUIRE(std::memchr(field, '\0', sizeof field) != nullptr);
  });
  REQUIRE(record.InUse <= 1 && record.Changed <= 1);
}

void RequireSameTexts(const PortRecord& loaded, const PortRecord& expected) {
  REQUIRE(loaded.InUse == expected.InUse && loaded.Changed == expected.Changed);
  ForEachTextField([&](const char* name, auto member) {
    if (TextOf(loaded.*member) != TextOf(expected.*member)) {
      std::fprintf(stderr, "field %s\n", name);
      REQUIRE(TextOf(loaded.*member) == TextOf(expected.*member));
    }
  });
}

void Check(MemoryRegistry& registry, const std::vector<ListRow>& rows,
           const std::vector<ListRow>& rows_before) {
  REQUIRE(registry.OpenHandleCount() == 0);
  for (int entry = 0; entry < kPortCount; ++entry) RequireTerminatedTexts(PortTable[entry]);
  REQUIRE(IsZero(PortTable[0]));
  if (!CanOpen(registry, kPorts, platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys)) {
    REQUIRE(rows == rows_before);
    for (int entry = 1; entry < kPortCount; ++entry) REQUIRE(IsZero(PortTable[entry]));
    return;
  }
  std::vector<ListRow> expected_rows;
  std::vector<bool> loaded(kPortCount);
  for (int number : PortNumbersOfSubkeys(registry)) {
    const std::string key = kPorts + "\\Port" + std::to_string(number);
    if (!CanOpen(registry, key, platform::kKeyQueryValue)) continue;
    const PortRecord& record = PortTable[number];
    std::vector<std::string> kept;
    RequireSameTexts(record, Expected(registry, key, kept));
    REQUIRE(PortKeptValues[number].size() == kept.size());
    for (const std::string& name : kept)
      REQUIRE(PortKeptValues[number].at(name) == FieldsOf(record, name));
    expected_rows.push_back({std::to_string(number), std::string(TextOf(record.Driver)),
                             std::string(TextOf(record.Label))});
    loaded[number] = true;
  }
  for (int entry = 1; entry < kPortCount; ++entry)
    REQUIRE(loaded[entry] || IsZero(PortTable[entry]));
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
  ResetPortTable();
  RecordingPortList list;
  list.rows = {{"shown before"}};
  const std::vector<ListRow> rows_before = list.rows;
  LoadPorts(registry, list);
  Check(registry, list.rows, rows_before);
  return 0;
}
