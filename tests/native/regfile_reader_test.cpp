// Reading back the program's own backups: what RegFileText writes reads back as the same
// keys, byte for byte; a file that is not such a file, or that names another key than a
// port's, is refused at its first bad line.
#include "store/regfile_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shared/regfile_cases.h"
#include "store/regfile.h"

void PrintTo(const RegFileValue& value, std::ostream* out) {
  *out << '"' << value.name << "\" type " << value.type << " bytes";
  for (unsigned char c : value.bytes) *out << ' ' << std::hex << int{c} << std::dec;
}

void PrintTo(const RegFilePortKey& port_key, std::ostream* out) {
  const RegFileKey& key = port_key.key;
  *out << "port " << port_key.port << (key.removed ? " [-" : " [") << key.path << "]";
  for (const RegFileValue& value : key.values) PrintTo(value, &(*out << "\n  "));
  for (const std::string& name : key.removed_values) *out << "\n  \"" << name << "\"=-";
}

namespace {

using namespace std::string_literals;
using platform::kRegBinary;
using platform::kRegDword;
using platform::kRegSz;
using regfile_cases::Sz;

// The ports key as the save names it on 64-bit Windows, and its keys as the registry
// editor spells them: the letter case differs, as it may.
constexpr char kPorts[] = "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports";
constexpr char kPortsInFile[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports";
constexpr char kPortsOf32BitWindows[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Ports";

std::string PortPath(int port, const char* ports = kPortsInFile) {
  return ports + "\\Port"s + std::to_string(port);
}

// UTF-16LE bytes of a UTF-8 text (lone surrogates in their three-byte form).
std::string Units(const std::string& utf8) {
  return platform::Utf16leBytes(platform::Utf16FromUtf8(utf8));
}

// A file with its byte-order mark and header line; `lines` come after the header's CR LF.
std::string File(const std::string& lines) {
  return "\xff\xfe" + Units("Windows Registry Editor Version 5.00\r\n" + lines);
}

// A file whose line 4, `line`, is the one value of Port1.
std::string FileWithValueLine(const std::string& line) {
  return File("\r\n[" + PortPath(1) + "]\r\n" + line + "\r\n");
}

// --- Round trips: what the writer writes reads back as it was given ---------------------

class ReadRegFileValue : public ::testing::TestWithParam<regfile_cases::Case> {};

TEST_P(ReadRegFileValue, ReadsBackAsWritten) {
  const RegFileKey key{PortPath(1), false, {GetParam().value}, {}};
  const RegFileReading reading = ReadRegFile(RegFileText({key}), kPorts);
  ASSERT_FALSE(reading.refusal) << reading.refusal->reason;
  EXPECT_EQ(reading.keys, (std::vector<RegFilePortKey>{{1, key}}));
}

INSTANTIATE_TEST_SUITE_P(EachValue, ReadRegFileValue, ::testing::ValuesIn(regfile_cases::Cases()),
                         [](const auto& info) { return regfile_cases::TestName(info.param); });

// Every value in one key, values to remove (the default one and names with escapes),
// keys to remove, a key that only removes, and the ports in the file's order.
std::vector<RegFileKey> BackupOfSeveralPorts(const char* ports) {
  RegFileKey every_value{PortPath(12, ports), false, {}, {"Paclen", "", "Ωgone", "a\"b\\c\r\n"}};
  for (const regfile_cases::Case& c : regfile_cases::Cases()) every_value.values.push_back(c.value);
  return {
      every_value,
      {PortPath(7, ports), true, {}, {}},
      {PortPath(99, ports), false, {}, {"Mode"}},
      {PortPath(1, ports), false, {{"Label", kRegSz, Sz(u"表ソ☃")}}, {}},
      {PortPath(7, ports), false, {}, {}},
  };
}

TEST(ReadRegFile, ReadsBackKeysAndValuesToRemoveInTheirOrder) {
  for (const char* ports : {kPortsInFile, kPortsOf32BitWindows}) {
    SCOPED_TRACE(ports);
    const std::vector<RegFileKey> keys = BackupOfSeveralPorts(ports);
    const RegFileReading reading = ReadRegFile(RegFileText(keys), ports);
    ASSERT_FALSE(reading.refusal) << reading.refusal->reason;
    EXPECT_EQ(reading.keys,
              (std::vector<RegFilePortKey>{
                  {12, keys[0]}, {7, keys[1]}, {99, keys[2]}, {1, keys[3]}, {7, keys[4]}}));
  }
}

// The registry ignores letter case in key names: so does the reader, and it keeps the
// path as the file spells it.
TEST(ReadRegFile, ComparesKeyPathsWithoutLetterCase) {
  const std::string path = "hkey_local_machine\\software\\WOW6432NODE\\orvane\\ports\\pORT42";
  const RegFileReading reading = ReadRegFile(File("\r\n[" + path + "]\r\n"), kPorts);
  ASSERT_FALSE(reading.refusal) << reading.refusal->reason;
  EXPECT_EQ(reading.keys, (std::vector<RegFilePortKey>{{42, {path, false, {}, {}}}}));
}

// Well-formed lines that the writer happens not to write: hex digits in capitals, a
// binary value as hex(3), a file of no key.
TEST(ReadRegFile, TakesHexDigitsInEitherCaseAndAFileOfNoKey) {
  const RegFileReading reading = ReadRegFile(
      File("\r\n[" + PortPath(3) + "]\r\n\"A\"=dword:0000ABcd\r\n\"B\"=hex(3):Fe,0a\r\n"), kPorts);
  ASSERT_FALSE(reading.refusal) << reading.refusal->reason;
  const RegFileKey expected{
      PortPath(3), false, {{"A", kRegDword, "\xcd\xab\0\0"s}, {"B", kRegBinary, "\xfe\x0a"s}}, {}};
  EXPECT_EQ(reading.keys, (std::vector<RegFilePortKey>{{3, expected}}));

  const RegFileReading empty = ReadRegFile(File("\r\n"), kPorts);
  EXPECT_FALSE(empty.refusal);
  EXPECT_TRUE(empty.keys.empty());
}

// --- Refusals: each file is refused at the line given ------------------------------------

struct Refusal {
  const char* what;
  std::string file;
  size_t line;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.what; }

// A backup as the writer writes it: header (1), blank (2), key (3), the value's lines
// from 4, a blank line last.
std::string WrittenBackup(const RegFileValue& value) {
  return RegFileText({{PortPath(1), false, {value}, {}}});
}

const std::string kLongBlob = WrittenBackup({"Blob", kRegBinary, regfile_cases::CountingBytes(60)});

const std::vector<Refusal>& Refusals() {
  const std::string key1 = "[" + PortPath(1) + "]\r\n";
  static const std::vector<Refusal> refusals = {
      // The encoding and the header.
      {"an empty file", "", 1},
      {"only the byte order mark", "\xff\xfe", 1},
      {"no byte order mark", Units("Windows Registry Editor Version 5.00\r\n\r\n" + key1), 1},
      {"a UTF-8 file", "Windows Registry Editor Version 5.00\r\n\r\n" + key1, 1},
      {"a UTF-8 file with its byte order mark",
       "\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n\r\n" + key1, 1},
      {"a big-endian UTF-16 file", "\xfe\xff\0W\0i\0n"s, 1},
      {"a REGEDIT4 file", "REGEDIT4\r\n\r\n" + key1, 1},
      {"a REGEDIT4 header in UTF-16", "\xff\xfe" + Units("REGEDIT4\r\n\r\n" + key1), 1},
      {"a header with a space after it",
       "\xff\xfe" + Units("Windows Registry Editor Version 5.00 \r\n"), 1},
      {"a header without its line end",
       "\xff\xfe" + Units("Windows Registry Editor Version 5.00"), 1},
      // Line ends and files cut short.
      {"a line ended by LF alone", File("\r\n[" + PortPath(1) + "]\n"), 3},
      {"a CR alone inside a line", File("\r\n" + key1 + "\"A\"=\"x\ry\"\r\n"), 4},
      {"a file cut inside a line", File("\r\n" + key1 + "\"A\"=hex:01,02"), 4},
      {"a truncated quote", File("\r\n" + key1 + "\"Label\"=\"VHF"), 4},
      {"a truncated continuation", File("\r\n" + key1 + "\"A\"=hex:01,02,\\\r\n"), 4},
      {"a continuation followed by a blank line",
       File("\r\n" + key1 + "\"A\"=hex:01,02,\\\r\n\r\n"), 5},
      {"a continued line without its spaces",
       File("\r\n" + key1 + "\"A\"=hex:01,02,\\\r\n03\r\n"), 5},
      {"a continued line of one space", File("\r\n" + key1 + "\"A\"=hex:01,02,\\\r\n 03\r\n"), 5},
      {"a continued line of no bytes", File("\r\n" + key1 + "\"A\"=hex:01,02,\\\r\n  \r\n"), 5},
      {"more after the continuation mark",
       File("\r\n" + key1 + "\"A\"=hex:01,02,\\ \r\n  03\r\n"), 4},
      {"an odd byte count", WrittenBackup({"A", kRegSz, Sz(u"x")}) + "\r", 6},
      {"a file cut in the middle of a unit",
       File("\r\n" + key1 + "\"A\"=\"xy\"\r\n").substr(0, File("\r\n" + key1).size() + 5), 4},
      {"a bad line after hex data over three lines", kLongBlob + Units("Driver=BPQ\r\n"), 8},
      // Keys: only Port1 to Port99 right below the ports key.
      {"a key of another program",
       File("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Other\\Port1]\r\n"), 3},
      {"a port key of the other registry view",
       File("\r\n[" + PortPath(1, kPortsOf32BitWindows) + "]\r\n"), 3},
      {"the ports key itself", File("\r\n["s + kPortsInFile + "]\r\n"), 3},
      {"the ports key with a separator", File("\r\n["s + kPortsInFile + "\\]\r\n"), 3},
      {"Port0", File("\r\n[" + PortPath(0) + "]\r\n"), 3},
      {"Port100", File("\r\n[" + PortPath(100) + "]\r\n"), 3},
      {"Port007", File("\r\n["s + kPortsInFile + "\\Port007]\r\n"), 3},
      {"Port07", File("\r\n["s + kPortsInFile + "\\Port07]\r\n"), 3},
      {"a port number after a space", File("\r\n["s + kPortsInFile + "\\Port 5]\r\n"), 3},
      {"a port number with a sign", File("\r\n["s + kPortsInFile + "\\Port+5]\r\n"), 3},
      {"a port number in other digits", File("\r\n["s + kPortsInFile + "\\Port٣]\r\n"), 3},
      {"Port without a number", File("\r\n["s + kPortsInFile + "\\Port]\r\n"), 3},
      {"a subkey of a port key", File("\r\n[" + PortPath(5) + "\\Sub]\r\n"), 3},
      {"another key to remove",
       File("\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane]\r\n"), 3},
      {"a key line without its bracket", File("\r\n[" + PortPath(1) + "\r\n"), 3},
      {"a bad key after good ones",
       File("\r\n" + key1 + "\"A\"=\"x\"\r\n\r\n[" + PortPath(0) + "]\r\n"), 6},
      // Lines that belong to no key.
      {"a value before any key", File("\r\n\"A\"=\"x\"\r\n" + key1), 3},
      {"a value of a key to remove", File("\r\n[-" + PortPath(1) + "]\r\n\"A\"=\"x\"\r\n"), 4},
      {"a value set after a value removed", File("\r\n" + key1 + "\"A\"=-\r\n\"B\"=\"x\"\r\n"), 5},
      // Names and texts.
      {"an escaped letter in a text", FileWithValueLine(R"("A"="a\tb")"), 4},
      {"a line break escaped in a text", FileWithValueLine(R"("A"="a\r\nb")"), 4},
      {"an unknown escape in a name", FileWithValueLine(R"("A\x"="b")"), 4},
      {"an escaped closing quote", FileWithValueLine(R"("A"="b\")"), 4},
      {"a quote not closed", FileWithValueLine(R"("Label"="VHF)"), 4},
      {"a name not closed", FileWithValueLine(R"("Label)"), 4},
      {"a tab in a text", FileWithValueLine("\"A\"=\"a\tb\""), 4},
      {"a lone surrogate in a text", FileWithValueLine("\"A\"=\"a\xed\xa0\x80\""), 4},
      {"an empty name in quotes", FileWithValueLine(R"(""="x")"), 4},
      {"more after the closing quote", FileWithValueLine(R"("A"="x"y)"), 4},
      {"a name without quotes", FileWithValueLine("Driver=\"BPQ\""), 4},
      {"a line of spaces", FileWithValueLine("  "), 4},
      {"no equals sign", FileWithValueLine(R"("A" "x")"), 4},
      {"nothing after the equals sign", FileWithValueLine(R"("A"=)"), 4},
      {"a type word of no form", FileWithValueLine(R"("A"=qword:01)"), 4},
      // Numbers and bytes.
      {"a dword of seven digits", FileWithValueLine(R"("A"=dword:0000001)"), 4},
      {"a dword of nine digits", FileWithValueLine(R"("A"=dword:000000001)"), 4},
      {"a dword with a letter beyond f", FileWithValueLine(R"("A"=dword:0000000g)"), 4},
      {"a dword after a space", FileWithValueLine(R"("A"=dword: 0000001)"), 4},
      {"a byte of one digit", FileWithValueLine(R"("A"=hex:1,02)"), 4},
      {"a byte of three digits", FileWithValueLine(R"("A"=hex:010,02)"), 4},
      {"a byte that is not hex", FileWithValueLine(R"("A"=hex:0g)"), 4},
      {"two commas", FileWithValueLine(R"("A"=hex:01,,02)"), 4},
      {"a comma at the end", FileWithValueLine(R"("A"=hex:01,)"), 4},
      {"bytes without commas", FileWithValueLine(R"("A"=hex:01 02)"), 4},
      {"a type that is not hex", FileWithValueLine(R"("A"=hex(1x):00)"), 4},
      {"an empty type", FileWithValueLine(R"("A"=hex():00)"), 4},
      {"a type beyond 32 bits", FileWithValueLine(R"("A"=hex(100000000):00)"), 4},
      {"a type not closed", FileWithValueLine(R"("A"=hex(1:00)"), 4},
      {"no colon after the type", FileWithValueLine(R"("A"=hex(1)00)"), 4},
  };
  return refusals;
}

class ReadRegFileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReadRegFileRefusal, NamesTheFirstBadLine) {
  const RegFileReading reading = ReadRegFile(GetParam().file, kPorts);
  ASSERT_TRUE(reading.refusal) << "read " << reading.keys.size() << " keys";
  EXPECT_EQ(reading.refusal->line, GetParam().line) << reading.refusal->reason;
  EXPECT_FALSE(reading.refusal->reason.empty());
  EXPECT_TRUE(reading.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(EachFile, ReadRegFileRefusal, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return regfile_cases::TestName(info.param.what); });

// --- A zero character inside a name or a text ------------------------------------------

// A backup edited by hand or damaged: a zero character where the program never writes
// one. The system ends a name or a text at a zero, so such a line would change or remove
// another value than the file names; it is refused, saying so. A text with a zero inside
// is written as hex(1), and that is read as it stands.
struct ZeroCase {
  const char* what;
  std::string file;
  size_t line;         // the line refused; 0 when the file is read
  std::string reason;  // the refusal's
  std::vector<RegFilePortKey> keys = {};  // read, when the file is
};

void PrintTo(const ZeroCase& c, std::ostream* out) { *out << c.what; }

const std::vector<ZeroCase>& ZeroCases() {
  const std::string in_name = "a zero character inside the value's name";
  const std::string in_text =
      "a zero character inside the text in quotes (the program writes such a text as hex(1))";
  const std::string in_key = "a zero character inside the key's name";
  static const std::vector<ZeroCase> cases = {
      {"inside a value's name", FileWithValueLine("\"Na\0me\"=\"x\""s), 4, in_name},
      {"at the end of a value's name", FileWithValueLine("\"Name\0\"=dword:00000001"s), 4,
       in_name},
      {"inside the name of a value to remove", FileWithValueLine("\"Na\0me\"=-"s), 4, in_name},
      {"inside a text in quotes", FileWithValueLine("\"Label\"=\"VH\0F\""s), 4, in_text},
      {"at the end of a text in quotes", FileWithValueLine("\"Label\"=\"VHF\0\""s), 4, in_text},
      {"inside a port key's name", File("\r\n[" + PortPath(1) + "\0]\r\n"s), 3, in_key},
      {"inside the path of a key to remove",
       File("\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Or\0vane\\Ports\\Port1]\r\n"s), 3,
       in_key},
      {"inside a key line after good ones",
       File("\r\n[" + PortPath(1) + "]\r\n\"A\"=\"x\"\r\n\r\n[" + PortPath(2) + "\0]\r\n"s), 6,
       in_key},
      {"inside a text as hex(1)",
       FileWithValueLine(R"("Inside"=hex(1):61,00,00,00,62,00,00,00)"), 0, "",
       {{1, {PortPath(1), false, {{"Inside", kRegSz, Units("a\0b\0"s)}}, {}}}}},
  };
  return cases;
}

class ReadRegFileZero : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(ReadRegFileZero, IsRefusedInANameOrTextAndReadInHexData) {
  const ZeroCase& c = GetParam();
  const RegFileReading reading = ReadRegFile(c.file, kPorts);
  if (c.line == 0) {
    ASSERT_FALSE(reading.refusal) << reading.refusal->reason;
  } else {
    ASSERT_TRUE(reading.refusal);
    EXPECT_EQ(reading.refusal->line, c.line);
    EXPECT_EQ(reading.refusal->reason, c.reason);
  }
  EXPECT_EQ(reading.keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(EachLine, ReadRegFileZero, ::testing::ValuesIn(ZeroCases()),
                         [](const auto& info) { return regfile_cases::TestName(info.param.what); });

}  // namespace
