// The reader of the backups (store/regfile_reader.h) on any file, and on keys written by
// RegFileText. Checked on any file: a refusal names a line of the file, says why, gives
// no key, and is decided by that line and the good ones before it; every key accepted
// is Port1 to Port99 right below the ports key, with that number, one per key line of
// the file, a key to remove holding nothing more; no name read holds a zero character;
// and the keys accepted, written again, read back the same. Checked on written keys: the file is accepted and gives back every
// key and value as it was, byte for byte.
//
// Input, read from the front (fuzz_support.h): a byte whose value % 3 picks the reading.
//   0  the rest is the whole file, any bytes.
//   1  the rest follows the byte-order mark and the header line with its CR LF (the
//      file's lines as UTF-16LE units, of any count of bytes).
//   2  the rest describes keys: a byte of flags (1: the ports key of 64-bit Windows,
//      2: the file spells it in capitals), then operations, each a byte (% 4):
//        0 n              a key Port<n % 99 + 1> ("pOrT" when n & 128)
//        1 n              the same key, to remove
//        2 name type v    a value of the last key (not one to remove): the name's units
//                         the short text's bytes as UTF-16LE, any but zero (which no
//                         registry name holds); type % 11
//                         picks kTypes (9: a REG_SZ of the long text's units and a
//                         terminator, 10: the type from four more bytes); v, a long
//                         text, the bytes
//        3 name           a value to remove from the last key (not one to remove)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry.h"
#include "platform/registry_names.h"
#include "platform/text.h"
#include "store/regfile.h"
#include "store/regfile_reader.h"

namespace {

constexpr char kPorts64[] = "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports";
constexpr char kPorts32[] = "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports";
constexpr uint32_t kTypes[] = {
    platform::kRegSz,      platform::kRegExpandSz,       platform::kRegBinary,
    platform::kRegDword,   platform::kRegDwordBigEndian, platform::kRegQword,
    platform::kRegMultiSz, platform::kRegNone,           0x4F52,  // a type no one names
};
constexpr int kMaxOperations = 200;

// The byte-order mark and the header line with its CR LF.
const std::string kFileStart =
    "\xff\xfe" + platform::Utf16leBytes(u"Windows Registry Editor Version 5.00\r\n");

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The lines of a file with its byte-order mark, as UTF-16 units, split at each CR LF: the
// last one is what follows the last CR LF.
std::vector<std::u16string> LinesOf(std::string_view file) {
  const std::u16string units = UnitsOfLeBytes(file.substr(2));
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += units[i];
    }
  }
  return lines;
}

// The byte-order mark and the first `count` lines, each with its CR LF.
std::string FirstLines(const std::vector<std::u16string>& lines, size_t count) {
  std::u16string units;
  for (size_t i = 0; i < count; ++i) units += lines[i] + u"\r\n";
  return "\xff\xfe" + platform::Utf16leBytes(units);
}

bool HoldsZero(std::string_view name) { return name.find('\0') != name.npos; }

std::vector<RegFileKey> KeysOf(const std::vector<RegFilePortKey>& port_keys) {
  std::vector<RegFileKey> keys;
  for (const RegFilePortKey& port_key : port_keys) keys.push_back(port_key.key);
  return keys;
}

void CheckAccepted(std::string_view file, const std::string& ports, const RegFileReading& reading);

// A refusal names a line of the file, and only that line and those before it decide it.
// The lines before it are good: the file cut after them reads (and is checked as any file
// read), unless the last of them continues hex data on the refused line. The file cut
// after the refused line, when that line is whole, is refused at it for the same reason.
void CheckRefusal(std::string_view file, const std::string& ports, const RegFileReading& reading) {
  REQUIRE(reading.keys.empty());
  REQUIRE(!reading.refusal->reason.empty());
  const size_t line = reading.refusal->line;
  REQUIRE(line >= 1);
  if (!file.starts_with("\xff\xfe")) return;
  const std::vector<std::u16string> lines = LinesOf(file);
  REQUIRE(line <= lines.size());
  if (line < lines.size()) {
    const RegFileReading cut_after = ReadRegFile(FirstLines(lines, line), ports);
    REQUIRE(cut_after.refusal && cut_after.refusal->line == line);
    REQUIRE(cut_after.refusal->reason == reading.refusal->reason);
  }
  if (line == 1) return;
  const std::string head = FirstLines(lines, line - 1);
  const RegFileReading head_reading = ReadRegFile(head, ports);
  if (!head_reading.refusal) return CheckAccepted(head, ports, head_reading);
  REQUIRE(head_reading.refusal->line == line - 1);
  REQUIRE(lines[line - 2].ends_with(u'\\'));
}

void CheckAccepted(std::string_view file, const std::string& ports, const RegFileReading& reading) {
  REQUIRE(file.size() % 2 == 0 && file.starts_with(kFileStart));
  const std::vector<std::u16string> lines = LinesOf(file);
  REQUIRE(lines.back().empty());  // every line ended by CR LF
  const auto key_lines = std::count_if(lines.begin(), lines.end(), [](const std::u16string& line) {
    return !line.empty() && line.front() == u'[';
  });
  REQUIRE(static_cast<size_t>(key_lines) == reading.keys.size());
  for (const RegFilePortKey& port_key : reading.keys) {
    REQUIRE(port_key.port >= 1 && port_key.port <= 99);
    REQUIRE(platform::SameRegistryName(port_key.key.path,
                                       ports + "\\Port" + std::to_string(port_key.port)));
    REQUIRE(!port_key.key.removed ||
            (port_key.key.values.empty() && port_key.key.removed_values.empty()));
    REQUIRE(!HoldsZero(port_key.key.path));
    for (const RegFileValue& value : port_key.key.values) REQUIRE(!HoldsZero(value.name));
    for (const std::string& name : port_key.key.removed_values) REQUIRE(!HoldsZero(name));
  }
  const RegFileReading again = ReadRegFile(RegFileText(KeysOf(reading.keys)), ports);
  REQUIRE(!again.refusal);
  REQUIRE(again.keys == reading.keys);
}

void CheckAnyFile(std::string_view file) {
  for (const char* ports : {kPorts64, kPorts32}) {
    const RegFileReading reading = ReadRegFile(file, ports);
    if (reading.refusal)
      CheckRefusal(file, ports, reading);
    else
      CheckAccepted(file, ports, reading);
  }
}

// --- Keys from the input, written and read back -------------------------------------------

std::string Name(FuzzInput& input) {
  return NameOfLeBytes(input.ShortText(), std::u16string_view(u"\0", 1));
}

RegFileValue Value(FuzzInput& input) {
  std::string name = Name(input);
  const uint8_t type = input.Byte() % 11;
  if (type == 9) {
    const std::u16string units = UnitsOfLeBytes(input.LongText());
    return {std::move(name), platform::kRegSz,
            platform::Utf16leBytes(units) + std::string(2, '\0')};
  }
  uint32_t number = type < 9 ? kTypes[type] : 0;
  if (type == 10) {
    for (int i = 0; i < 4; ++i) number = number << 8 | input.Byte();
  }
  return {std::move(name), number, input.LongText()};
}

void CheckWrittenKeys(FuzzInput& input) {
  const uint8_t flags = input.Byte();
  const std::string ports = flags & 1 ? kPorts64 : kPorts32;
  const std::string ports_in_file = flags & 2 ? AsciiUpper(ports) : ports;
  std::vector<RegFilePortKey> expected;
  for (int i = 0; i < kMaxOperations && !input.empty(); ++i) {
    const uint8_t operation = input.Byte() % 4;
    if (operation <= 1) {
      const uint8_t n = input.Byte();
      const int port = n % 99 + 1;
      const std::string path =
          ports_in_file + (n & 128 ? "\\pOrT" : "\\Port") + std::to_string(port);
      expected.push_back({port, {path, operation == 1, {}, {}}});
      continue;
    }
    const bool settable = !expected.empty() && !expected.back().key.removed;
    if (operation == 2) {
      RegFileValue value = Value(input);
      if (settable) expected.back().key.values.push_back(std::move(value));
    } else {
      std::string name = Name(input);
      if (settable) expected.back().key.removed_values.push_back(std::move(name));
    }
  }
  const RegFileReading reading = ReadRegFile(RegFileText(KeysOf(expected)), ports);
  REQUIRE(!reading.refusal);
  REQUIRE(reading.keys == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t reading = input.Byte() % 3;
  const std::string_view rest(reinterpret_cast<const char*>(data) + std::min<size_t>(1, size),
                              size - std::min<size_t>(1, size));
  if (reading == 0) CheckAnyFile(rest);
  if (reading == 1) CheckAnyFile(std::string(kFileStart) + std::string(rest));
  if (reading == 2) CheckWrittenKeys(input);
  return 0;
}
