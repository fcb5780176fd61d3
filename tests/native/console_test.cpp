/*
 * Tests the console commands in two stages. Argument lists go through ParseCommandLine and come
 * back as a command or an error; then list, show and export run against registries held in memory,
 * and their exit code, data and message are checked. A fixture fills a fresh registry with ports 2
 * and 10 before each of its tests and afterwards checks that no key handle is left open. Exports
 * are compared with the backup that SavePorts writes for the same keys, and read back with
 * ReadRegFile.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/port_commands.h"
#include "platform/backups_memory.h"
#include "platform/messages.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_record.h"
#include "store/port_saver.h"
#include "store/regfile_reader.h"

namespace {

using platform::MemoryRegistry;

// ---------------------------------------------------------------- the command line

struct LineCase {
  std::vector<std::string> arguments;
  std::optional<ConsoleCommand::Kind> kind;  // none: the line cannot be used
  // Sorted and without repeats, whatever the order typed: 12 3 12 99 is expected as 3, 12, 99.
  std::vector<int> ports;
  std::optional<std::string> to_file;
  std::string error;  // the start of the operator's message
};

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, IsTheCommandOrSaysWhyNot) {
  const LineCase& c = GetParam();
  const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
  ASSERT_EQ(parsed.command.has_value(), c.kind.has_value()) << parsed.error;
  if (parsed.command) {
    EXPECT_EQ(parsed.command->kind, *c.kind);
    EXPECT_EQ(parsed.command->ports, c.ports);
    EXPECT_EQ(parsed.command->to_file, c.to_file);
    EXPECT_EQ(parsed.error, "");
  } else {
    EXPECT_TRUE(parsed.error.starts_with(c.error)) << parsed.error;
  }
}

using K = ConsoleCommand::Kind;
// Help wins even behind an unknown command, and command names are case-sensitive. As a port, 07 is
// read as 7 and 99 is accepted, while 0 and 100 are refused; -1 is refused as an argument rather
// than as a port. The file for --to comes from the next argument or follows an equals sign, and a
// second --to is an error.
INSTANTIATE_TEST_SUITE_P(EachLine, CommandLine, ::testing::Values(
  LineCase{{}, std::nullopt, {}, {}, "Usage: orvanecfg COMMAND"},
  LineCase{{"help"}, K::kHelp, {}, {}, ""},
  LineCase{{"/?"}, K::kHelp, {}, {}, ""},
  LineCase{{"--help"}, K::kHelp, {}, {}, ""},
  LineCase{{"export", "--help"}, K::kHelp, {}, {}, ""},
  LineCase{{"nonsense", "/?"}, K::kHelp, {}, {}, ""},
  LineCase{{"list"}, K::kList, {}, {}, ""},
  LineCase{{"list", "3"}, std::nullopt, {}, {}, "\"3\" is not an argument of list"},
  LineCase{{"LIST"}, std::nullopt, {}, {}, "Unknown command \"LIST\""},
  LineCase{{"lis"}, std::nullopt, {}, {}, "Unknown command \"lis\""},
  LineCase{{"show", "10"}, K::kShow, {10}, {}, ""},
  LineCase{{"show", "07"}, K::kShow, {7}, {}, ""},
  LineCase{{"show"}, std::nullopt, {}, {}, "show needs a port number"},
  LineCase{{"show", "10", "11"}, std::nullopt, {}, {}, "\"11\" is not an argument of show"},
  LineCase{{"show", "0"}, std::nullopt, {}, {}, "\"0\" is not a port"},
  LineCase{{"show", "100"}, std::nullopt, {}, {}, "\"100\" is not a port"},
  LineCase{{"show", "-1"}, std::nullopt, {}, {}, "\"-1\" is not an argument of show"},
  LineCase{{"show", "1x"}, std::nullopt, {}, {}, "\"1x\" is not a port"},
  LineCase{{"show", "Port10"}, std::nullopt, {}, {}, "\"Port10\" is not a port"},
  LineCase{{"show", "--to", "f.reg"}, std::nullopt, {}, {}, "\"--to\" is not an argument of show"},
  LineCase{{"export"}, K::kExport, {}, {}, ""},
  LineCase{{"export", "12", "3", "12", "99"}, K::kExport, {3, 12, 99}, {}, ""},
  LineCase{{"export", "--to", "ports.reg", "4"}, K::kExport, {4}, "ports.reg", ""},
  LineCase{{"export", "4", "--to=C:\\n\xc3\xb6de.reg"}, K::kExport, {4}, "C:\\n\xc3\xb6de.reg", ""},
  LineCase{{"export", "--to"}, std::nullopt, {}, {}, "--to needs the name of a file"},
  LineCase{{"export", "--to="}, std::nullopt, {}, {}, "--to needs the name of a file"},
  LineCase{{"export", "--to", "a", "--to", "b"}, std::nullopt, {}, {},
           "\"--to\" is not an argument of export"},
  LineCase{{"export", "--force"}, std::nullopt, {}, {}, "\"--force\" is not an argument of export"}));

TEST(Usage, SaysEveryCommandBuiltAndEveryExitCode) {
  // An empty command line is the way to the usage text, which comes back as the error. The exit
  // codes are searched for with spaces around them, so a digit inside other text does not match.
  const std::string usage = ParseCommandLine({}).error;
  for (const char* said : {"list", "show PORT", "export [PORT...] [--to FILE]", "help, /?, --help",
                           "  0  ", "  1  ", "  2  "})
    EXPECT_NE(usage.find(said), std::string::npos) << said;
}

// ---------------------------------------------------------------- the output

const std::string kPorts = kPortsKeyPath;
std::string Key(int port) { return kPorts + "\\Port" + std::to_string(port); }
// "Nœud 東京 ✓" and a character beyond the first 65536 (U+1F4E1): outside every ANSI code
// page that holds the others.
const std::string kLabel = "N\xc5\x93ud \xe6\x9d\xb1\xe4\xba\xac \xe2\x9c\x93 \xf0\x9f\x93\xa1";

class ConsoleOutput : public ::testing::Test {
 protected:
  void SetUp() override { Arrange(registry_); }
  // Static and given its registry, so that a second one can be filled with exactly the same
  // content for the backup comparison.
  static void Arrange(MemoryRegistry& registry) {
    // Port 10 is created first, and Port10 also sorts before Port2 as text, so only an order by
    // number puts 2 first in the list.
    registry.CreateKey(Key(10));
    registry.SetText(Key(10), "Driver", "TCP");
    registry.SetText(Key(10), "Label", kLabel);
    // Little-endian bytes of 42. The length is passed because a string made from the literal alone
    // would end at the first zero byte.
    registry.SetRaw(Key(10), "Extra", platform::kRegDword, std::string("\x2a\0\0\0", 4));
    registry.SetText(Key(10), "Paclen", "236");
    registry.CreateKey(Key(2));
    registry.SetText(Key(2), "Driver", "AGW");
    registry.SetText(Key(2), "Label", "HF");
    registry.CreateKey(kPorts + "\\Settings");  // no port's
  }
  // Runs for the refusal tests too, as they derive from this fixture, so a handle kept open on an
  // error path also fails.
  void TearDown() override { EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open"; }
  MemoryRegistry registry_;
};

TEST_F(ConsoleOutput, ListIsOneLinePerPortInNumberOrder) {
  const CommandOutput output = ListPorts(registry_);
  EXPECT_EQ(output.exit_code, kExitDone);
  EXPECT_EQ(output.data, "2\tAGW\tHF\r\n10\tTCP\t" + kLabel + "\r\n");
  EXPECT_EQ(output.message, "");
}

TEST_F(ConsoleOutput, ListWithoutPortsIsEmptyAndDone) {
  // Two kinds of empty: first the ports key itself is absent, then it exists without subkeys.
  MemoryRegistry empty;
  EXPECT_EQ(ListPorts(empty).exit_code, kExitDone);
  EXPECT_EQ(ListPorts(empty).data, "");
  empty.CreateKey(kPorts);
  EXPECT_EQ(ListPorts(empty).data, "");
}

TEST_F(ConsoleOutput, ShowIsEachValueAsStoredInTheRegistrysOrder) {
  const CommandOutput output = ShowPort(registry_, 10);
  EXPECT_EQ(output.exit_code, kExitDone);
  // The expected text is built from the values in the order ReadAllValues gives, so the test fixes
  // no order of its own.
  std::vector<RegFileValue> values;
  platform::RegKey key = 0;
  ASSERT_EQ(registry_.OpenKey(platform::kHkeyLocalMachine, Key(10), platform::kKeyQueryValue, &key), 0);
  int32_t result = 0;
  ASSERT_TRUE(ReadAllValues(registry_, key, &values, &result));
  // TearDown counts open handles, so the test must close its own.
  registry_.CloseKey(key);
  std::string expected;
  for (const RegFileValue& value : values) {
    expected += value.name + "=" +
                (value.name == "Extra" ? std::string("42") : platform::TextOfStoredString(value.bytes)) +
                "\r\n";
  }
  EXPECT_EQ(output.data, expected);
  EXPECT_NE(output.data.find("Label=" + kLabel + "\r\n"), std::string::npos);
}

struct Refusal {
  std::string why;
  std::function<void(MemoryRegistry&)> arrange;
  std::string message;
};

// Adds the parameter through WithParamInterface because TestWithParam derives from ::testing::Test
// itself and would bring in that base twice.
class ShowRefused : public ConsoleOutput, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ShowRefused, WithTheReasonAndNoData) {
  GetParam().arrange(registry_);
  // Port 2 stays readable in each case, yet exporting 2 and 10 must give nothing at all: one
  // unreadable port refuses the whole command.
  for (const CommandOutput& output : {ShowPort(registry_, 10), ExportPorts(registry_, {2, 10}, true)}) {
    EXPECT_EQ(output.exit_code, kExitRefused);
    EXPECT_EQ(output.data, "");
    EXPECT_EQ(output.regfile, "");
    EXPECT_EQ(output.message, GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(EachReason, ShowRefused, ::testing::Values(
  Refusal{"Missing", [](MemoryRegistry& r) { r.DeleteTree(Key(10)); }, "Port 10 does not exist"},
  Refusal{"Denied", [](MemoryRegistry& r) { r.DenyAccess(Key(10), platform::kKeyQueryValue); },
          "Port 10 cannot be read (access denied)"},
  Refusal{"Link", [](MemoryRegistry& r) {
            r.DeleteTree(Key(10));
            r.MakeLink(Key(10), "\\Registry\\Machine\\Software\\Elsewhere");
          },
          "Port 10 cannot be read (it is a link to another key, which the tool does not follow)"}),
  [](const auto& info) { return info.param.why; });

TEST_F(ConsoleOutput, ListAndExportOfAnUnreadablePortsKeyAreRefused) {
  registry_.DenyAccess(kPorts, platform::kKeyEnumerateSubKeys | platform::kKeyQueryValue);
  for (const CommandOutput& output : {ListPorts(registry_), ExportPorts(registry_, {}, false)}) {
    EXPECT_EQ(output.exit_code, kExitRefused);
    EXPECT_EQ(output.data, "");
    EXPECT_EQ(output.message.rfind("No ports: HKLM\\Software\\Orvane\\Ports cannot be read", 0), 0u)
        << output.message;
  }
}

// What a backup holds of a key, from the save's own backup of a port that it removes.
class RecordingNothing : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return 0xC0DE; }
  void Broadcast(uint32_t, uintptr_t, intptr_t) override {}
};

// Marks the ports as read, then as removed, and returns the one backup file the save writes. The
// save works on the given registry, so the caller passes one that it can spare.
std::string BackupOfRemoving(MemoryRegistry& registry, std::vector<int> ports, bool is_64_bit) {
  PortTable table;
  for (int port : ports) {
    table[port].MarkRead();
    table[port].MarkRemoved();
  }
  platform::MemoryBackupFolder folder;
  folder.is_64_bit_windows = is_64_bit;
  RecordingNothing messages;
  SavePorts(table, registry, messages, 0xC0DE, &folder);
  // EXPECT rather than ASSERT, which needs a function returning void; hence the check for an empty
  // map before begin() is dereferenced.
  EXPECT_EQ(folder.files.size(), 1u);
  return folder.files.empty() ? "" : folder.files.begin()->second;
}

TEST_F(ConsoleOutput, ExportIsByteForByteWhatABackupOfTheSameKeysHolds) {
  for (bool is_64_bit : {true, false}) {
    MemoryRegistry copy;
    Arrange(copy);
    const CommandOutput all = ExportPorts(registry_, {}, is_64_bit);
    const CommandOutput named = ExportPorts(registry_, {2, 10}, is_64_bit);
    EXPECT_EQ(all.exit_code, kExitDone);
    EXPECT_EQ(all.regfile, named.regfile);
    EXPECT_EQ(all.regfile, BackupOfRemoving(copy, {2, 10}, is_64_bit));
    // The file is UTF-16LE behind a two-byte mark; substr(2) drops the mark, and the rest
    // converted to UTF-8 must equal data.
    EXPECT_EQ(all.data, platform::Utf8FromUtf16(platform::Utf16FromLeBytes(all.regfile.substr(2))))
        << "standard output: the same text, without the byte-order mark";
    EXPECT_TRUE(all.data.starts_with("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\"))
        << all.data;
  }
}

TEST_F(ConsoleOutput, ExportReadsBackAsEveryValueStored) {
  const CommandOutput output = ExportPorts(registry_, {10}, true);
  // The expected key path is built with the same flag as the export, so that both speak of the
  // same place.
  const RegFileReading read = ReadRegFile(output.regfile, EditorPortsKeyPath(true));
  ASSERT_FALSE(read.refusal) << read.refusal->reason;
  ASSERT_EQ(read.keys.size(), 1u);
  EXPECT_EQ(read.keys[0].port, 10);
  EXPECT_EQ(*FindValue(read.keys[0].key.values, "Label"),
            (RegFileValue{"Label", platform::kRegSz, platform::StoredString(kLabel)}));
  // Driver, Label, Extra and Paclen, as Arrange stores them; adding a value there changes this
  // count.
  EXPECT_EQ(read.keys[0].key.values.size(), 4u);
}

TEST_F(ConsoleOutput, ExportOfNoPortIsTheHeaderAlone) {
  MemoryRegistry empty;
  // Unlike naming a missing port, which is refused, exporting everything from a registry without
  // ports succeeds.
  const CommandOutput output = ExportPorts(empty, {}, true);
  EXPECT_EQ(output.exit_code, kExitDone);
  EXPECT_EQ(output.data, "Windows Registry Editor Version 5.00\r\n\r\n");
}

}  // namespace
