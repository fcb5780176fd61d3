/*
 * Runs the code that reads ports out of the registry against an in-memory registry, and checks the
 * table, the list rows and the outcome it leaves. Tests on the fixture lay down keys, call Load
 * and look at its table and list. The later ones take the work in two steps: ReadPorts, or a
 * PortsReading that a second reader joins in Take, gathers a PortsRead, and ListPorts then fills
 * table and list from it. Hooks on the registry calls, and registries that throw or change
 * themselves, place a disturbance at a chosen call. Open handles are counted afterwards, since
 * failing paths must close their keys too.
 */
#include "store/port_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <tuple>

#include "platform/registry_memory.h"
#include "platform/text.h"
#include "shared/pending_names.h"
#include "shared/recording_port_list.h"
#include "store/port_record.h"

namespace {

using platform::MemoryRegistry;

// The path carries no root key; the loader's own messages show it under HKLM.
const std::string kPorts = "Software\\Orvane\\Ports";

using Values = std::map<std::string, std::string>;

// Compares with a value-initialised record, so the check follows PortRecord's own equality and
// needs no list of fields here.
bool IsZero(const PortRecord& record) { return record == PortRecord{}; }

// Gives the bytes for SetRaw, which takes a value as bytes with a type, where SetText takes plain
// text.
std::string Utf16(const std::string& text) { return platform::StoredString(text); }

class LoaderTest : public ::testing::Test {
 protected:
  // Runs after each test on this fixture, the parameterised ones included, so a key leaked by a
  // load fails that test even when the load ended in an exception.
  void TearDown() override { EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open"; }

  // The key is created before any value is set, so that a port without values exists too. The name
  // is used as given, which lets tests add keys that are no ports, such as "Port 5".
  void AddPort(const std::string& key_name, const Values& values = {}) {
    registry_.CreateKey(kPorts + "\\" + key_name);
    for (const auto& [name, text] : values) registry_.SetText(kPorts + "\\" + key_name, name, text);
  }
  // May be called again within a test: table and list keep what the load before it left, as they
  // would in a running program.
  PortsFound Load() { return LoadPorts(registry_, table_, list_); }

  MemoryRegistry registry_;
  PortTable table_;
  RecordingPortList list_;
};

// Only the parent key is there. The row put in the list beforehand has to survive, whereas a load
// that finds ports replaces it, as the next test shows.
TEST_F(LoaderTest, WithoutPortsKeyLeavesListAndTableAsTheyAre) {
  registry_.CreateKey("Software\\Orvane");
  list_.rows = {{"earlier"}};
  Load();
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"earlier"}}));
  for (int port = 0; port < kPortCount; ++port) EXPECT_TRUE(IsZero(table_[port])) << port;
}

// Value names and fields do not match one to one: "Canal" fills MultiChannel, "FwdPeriode" 05/45
// is split into FwdMinute 05 and FwdPeriod 45, and "Mode" LWU sets the L and W flags and the use
// letter U, leaving the Y and R flags empty.
TEST_F(LoaderTest, LoadsEveryValueIntoItsFieldAndListsThePort) {
  AddPort("Port7", {{"Driver", "BPQ"}, {"Com", "3"}, {"HexAddress", "3F8"},
                    {"NumChannels", "4"}, {"Canal", "2"}, {"BaudRate", "9600"},
                    {"Paclen", "128"}, {"MaxFrame", "4"}, {"NumFwdChannels", "1"},
                    {"MaxBlock", "2000"}, {"FwdPeriode", "05/45"}, {"Mode", "LWU"},
                    {"Label", "VHF 1200"}, {"Disabled", "false"}, {"Other", "kept aside"}});
  // A row from before, which must be gone once the port is listed.
  list_.rows = {{"earlier"}};
  Load();

  // A row holds the port number, the driver and the label, in that order.
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"7", "BPQ", "VHF 1200"}}));
  const PortRecord& port = table_[7];
  EXPECT_EQ(port.pending(), Pending::kNone) << "read, nothing to save";
  // The views point into table_[7], so the map is good only while that record stays unchanged.
  const std::map<std::string_view, std::string_view> fields = {
      {"Driver", port.Driver},     {"Com", port.Com},
      {"HexAddress", port.HexAddress}, {"NumChannels", port.NumChannels},
      {"Canal", port.MultiChannel},       {"BaudRate", port.BaudRate},
      {"Paclen", port.Paclen},     {"MaxFrame", port.MaxFrame},
      {"NumFwdChannels", port.NumFwdChannels}, {"MaxBlock", port.MaxBlock},
      {"FwdMinute", port.FwdMinute}, {"FwdPeriod", port.FwdPeriod},
      {"UiLists", port.UiListsFlag}, {"Yapp", port.YappFlag},
      {"Gateway", port.GatewayFlag}, {"ReadOnly", port.ReadOnlyFlag},
      {"PortUse", port.PortUse},   {"Label", port.Label},
      {"Disabled", port.Disabled}};
  // Comparing whole maps shows every wrong field in one failure, with its name.
  EXPECT_EQ(fields, (std::map<std::string_view, std::string_view>{
                        {"Driver", "BPQ"},     {"Com", "3"},          {"HexAddress", "3F8"},
                        {"NumChannels", "4"},  {"Canal", "2"},        {"BaudRate", "9600"},
                        {"Paclen", "128"},     {"MaxFrame", "4"},     {"NumFwdChannels", "1"},
                        {"MaxBlock", "2000"},  {"FwdMinute", "05"},   {"FwdPeriod", "45"},
                        {"UiLists", "L"},      {"Yapp", ""},          {"Gateway", "W"},
                        {"ReadOnly", ""},      {"PortUse", "U"},      {"Label", "VHF 1200"},
                        {"Disabled", "false"}}));
  // Starts at slot 0, which belongs to no port, to catch a write to a wrong index as well.
  for (int other = 0; other < kPortCount; ++other) {
    if (other == 7) continue;
    EXPECT_TRUE(IsZero(table_[other])) << other;
  }
}

TEST_F(LoaderTest, MissingValuesLeaveEmptyFieldsAndCells) {
  AddPort("Port3", {{"Com", "1"}});
  Load();
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"3", "", ""}}));
  PortRecord expected{};
  // A record that was read is not equal to an untouched one even when its fields are empty, so the
  // expected record needs the same mark.
  expected.MarkRead();
  expected.Com = "1";
  // Loaded keeps the type and the bytes as stored, beside the text in the field; values the key
  // lacks get no entry.
  expected.Loaded = {{"Com", {platform::kRegSz, platform::StoredString("1")}}};
  EXPECT_EQ(table_[3], expected) << "the values the key holds, as read";
}

// Texts are taken whole as stored, whatever their length and characters: a field's
// limit counts only for what the operator enters.
TEST_F(LoaderTest, TextsAreTakenWholeWhateverTheirLengthAndCharacters) {
  // UTF-8 written as hex escapes. Such an escape swallows every hex digit after it, so the
  // character following one has to be something else, like the "m" here.
  const std::string label = "\xce\xa9mega \xe2\x98\x83 \xe6\x97\xa5\xe6\x9c\xac";
  AddPort("Port1", {{"Paclen", "2560"}, {"Label", std::string(80, 'x')}, {"Driver", "BPQ32"}});
  AddPort("Port14", {{"Label", label}, {"Driver", "T\xc3\x89P"}});
  Load();
  EXPECT_EQ(table_[1].Paclen, "2560");
  EXPECT_EQ(table_[1].Label, std::string(80, 'x'));
  EXPECT_EQ(table_[14].Label, label);
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"1", "BPQ32", std::string(80, 'x')},
                                              {"14", "T\xc3\x89P", label}}));
}

TEST_F(LoaderTest, StringsInOddFormsAreShownUpToTheirFirstTerminator) {
  AddPort("Port1");
  const std::string key = kPorts + "\\Port1";
  // Three two-byte characters and no terminator. The literal is cut into pieces because "\0"
  // followed by 5 would be read as the single octal escape "\05", and the length is given because
  // the text holds zeros.
  registry_.SetRaw(key, "Paclen", platform::kRegSz, std::string("2\0" "5\0" "0\0", 6));
  // The two-byte units are A, zero, B, zero: the text ends at the first zero and B is not shown.
  registry_.SetRaw(key, "Label", platform::kRegSz, std::string("A\0\0\0B\0\0\0", 8));
  // Five bytes, an odd number, so they cannot be whole two-byte characters; they are taken as one
  // byte for each character.
  registry_.SetRaw(key, "Com", platform::kRegBinary, "12345");
  registry_.SetRaw(key, "Canal", platform::kRegExpandSz, Utf16("2"));
  Load();
  EXPECT_EQ(table_[1].Paclen, "250") << "no terminator";
  EXPECT_EQ(table_[1].Label, "A") << "a zero inside";
  EXPECT_EQ(table_[1].Com, "12345") << "bytes that are text";
  EXPECT_EQ(table_[1].MultiChannel, "2");
}

// One Mode text and the letters expected from it, joined in the order in which the test below
// reads the fields.
struct ModeCase {
  std::string text;
  const char* letters;  // the flags L, Y, W, R as found, then the use letter
};

// The four flags are independent of each other, but one use letter is kept: U wins over G and G
// over B, wherever they stand, so "BGU" gives U and "GB" gives G. Small letters and other
// characters count for nothing, and a letter after 500 dashes is still found.
TEST_F(LoaderTest, ModeLettersCountAnywhereWithTheirCase) {
  const ModeCase cases[] = {
      {"LYWRU", "LYWRU"}, {"UWRLY", "LYWRU"}, {"LRG", "LRG"},     {"GRL", "LRG"},
      {"lywrugb", ""},    {"BU", "U"},        {"GB", "G"},        {"B", "B"},
      {"Y", "Y"},         {"", ""},           {"xLx", "L"},       {"BGU", "U"},
      {std::string(148, '-') + "R", "R"},
      {std::string(500, '-') + "R", "R"},
  };
  // Case i goes to port i + 1, because port numbers start at 1. One load then covers all cases,
  // which works for up to 99 of them.
  for (size_t i = 0; i < std::size(cases); ++i)
    AddPort("Port" + std::to_string(i + 1), {{"Mode", cases[i].text}});
  Load();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PortRecord& port = table_[i + 1];
    // The fields are joined in a fixed order, so "UWRLY" is expected back as "LYWRU"; an empty
    // field adds nothing.
    const std::string found = port.UiListsFlag + port.YappFlag + port.GatewayFlag +
                              port.ReadOnlyFlag + port.PortUse;
    EXPECT_EQ(found, cases[i].letters) << "Mode \"" << cases[i].text << "\"";
  }
}

// A stored text and the two parts it must be split into.
struct FwdCase {
  std::string text;
  const char* minute;
  const char* period;
};

// The split is at the first "/". What stands before it is the minute, blanks included; of the
// rest, leading white space is dropped and the first word is the period. So "05/ 45 minutes and
// more" gives 05 and 45, and "10/30/15" gives 10 and 30/15. Nothing is checked to be a number, and
// "%s%n" passes through as ordinary text.
TEST_F(LoaderTest, FwdPeriodeSplitsIntoMinuteAndPeriod) {
  const FwdCase cases[] = {
      {"00/30", "00", "30"},
      {"05/ 45 minutes and more", "05", "45"},
      {"05/\t45\r\nnext", "05", "45"},
      {" 5 /15", " 5 ", "15"},    // the minute as it stands
      {"15", "15", ""},          // no "/": all of it is the minute
      {"/20", "", "20"},
      {"10/   ", "10", ""},
      {"10/", "10", ""},
      {"1234/30", "1234", "30"},  // as they stand, however long
      {"10/1234", "10", "1234"},
      {"%s%n/%s%n", "%s%n", "%s%n"},
      {"999/999", "999", "999"},
      {"ab/cd", "ab", "cd"},
      {"10/45min", "10", "45min"},
      {"-5/+5", "-5", "+5"},
      {"10/30/15", "10", "30/15"},  // the word after the first "/"
      {"", "", ""},
      {"05/" + std::string(145, ' ') + "1", "05", "1"},
  };
  // As with the modes, case i is stored under port i + 1 and all are read in one load.
  for (size_t i = 0; i < std::size(cases); ++i)
    AddPort("Port" + std::to_string(i + 1), {{"FwdPeriode", cases[i].text}});
  Load();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(table_[i + 1].FwdMinute, cases[i].minute) << '"' << cases[i].text << '"';
    EXPECT_EQ(table_[i + 1].FwdPeriod, cases[i].period) << '"' << cases[i].text << '"';
  }
}

// "Port" matches in any case, as registry key names do on Windows. The digits after it must be the
// plain form of the number: were "Port07" taken as well as "Port7", two keys would claim the same
// port.
TEST(PortKeyName, IsPortAndANumberFrom1To99WithoutLeadingZeros) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"Port1", 1},          {"Port99", 99},         {"port12", 12},        {"PORT7", 7},
      {"pOrT50", 50},        {"Port0", std::nullopt}, {"Port07", std::nullopt},
      {"Port100", std::nullopt}, {"Port", std::nullopt}, {"PortX", std::nullopt},
      {"Port5a", std::nullopt},  {"Port-5", std::nullopt}, {"Port+5", std::nullopt},
      {"Port 5", std::nullopt},  {"Pore5", std::nullopt},  {"Xort5", std::nullopt},
      {"Port$5", std::nullopt},  {"", std::nullopt},       {"Port9 ", std::nullopt}};
  for (const auto& [name, number] : cases) EXPECT_EQ(PortNumberOfKeyName(name), number) << name;
}

// The labels repeat the key names, so a row shows which key it came from: port 5 must carry
// "Port5", not "Port 5" or "Port-5". Rows come in the order of the key names, compared as text
// without regard to case, which puts 12 before 5.
TEST_F(LoaderTest, SkipsEveryOtherSubkeyAndGoesOn) {
  for (const char* name : {"Port", "Port 5", "Port-5", "Port0", "Port07", "Port100", "PortX",
                           "Port123456789", "port12", "Port5", "Port99", "Port9", "Settings"})
    AddPort(name, {{"Driver", "TCP"}, {"Label", name}});
  Load();
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"12", "TCP", "port12"},
                                              {"5", "TCP", "Port5"},
                                              {"9", "TCP", "Port9"},
                                              {"99", "TCP", "Port99"}}));
  // Slots that a careless reading of the names would fill: 0 from "Port0", 7 from "Port07", 10 or
  // 1 from "Port100" cut short.
  for (int port : {0, 7, 10, 1})
    EXPECT_TRUE(IsZero(table_[port])) << port;
}

// Port5 refuses reading and is passed over without ending the load. Port6 and the ports key refuse
// only writing, which must not matter: a loader that asked for write access when opening them
// would lose port 6 or the whole list.
TEST_F(LoaderTest, SubkeyThatCannotBeOpenedForReadingIsSkipped) {
  AddPort("Port4", {{"Driver", "AGW"}});
  AddPort("Port5", {{"Driver", "DED"}});
  AddPort("Port6", {{"Driver", "KAM"}});
  registry_.DenyAccess(kPorts + "\\Port5", platform::kKeyQueryValue);
  registry_.DenyAccess(kPorts + "\\Port6", platform::kKeySetValue);
  registry_.DenyAccess(kPorts, platform::kKeySetValue | platform::kKeyCreateSubKey);
  Load();
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"4", "AGW", ""}, {"6", "KAM", ""}}));
  EXPECT_TRUE(IsZero(table_[5]));
}

// A list that fails when a given row is added.
class FailingPortList : public RecordingPortList {
 public:
  // The row is counted from 0, so 2 lets two rows in and fails on the third.
  explicit FailingPortList(int failing_row) : failing_row_(failing_row) {}
  void AddRow(const std::vector<std::string>& texts) override {
    // Throws before the row is recorded, so rows holds just those that were accepted.
    if (static_cast<int>(rows.size()) == failing_row_) throw std::runtime_error("the list is full");
    RecordingPortList::AddRow(texts);
  }

 private:
  int failing_row_;
};

// The error at port 3 must pass through LoadPorts to its caller, with ports 1 and 2 in both list
// and table and port 3 in neither. The fixture's teardown then checks that the keys were closed on
// the way out.
TEST_F(LoaderTest, ErrorThatEscapesKeepsThePortsLoadedAndClosesEveryKey) {
  AddPort("Port1", {{"Driver", "BPQ"}});
  AddPort("Port2", {{"Driver", "AGW"}});
  AddPort("Port3", {{"Driver", "TCP"}});
  // A list of its own, since Load would use the fixture's list, which does not fail.
  FailingPortList list(2);
  EXPECT_THROW(LoadPorts(registry_, table_, list), std::runtime_error);
  EXPECT_EQ(list.rows, (std::vector<ListRow>{{"1", "BPQ", ""}, {"2", "AGW", ""}}));
  EXPECT_EQ(table_[2].Driver, "AGW");
  EXPECT_TRUE(IsZero(table_[3])) << "the table holds the ports listed";
}

}  // namespace

// Values not stored as a string are shown as faithfully as they can be: a number in
// decimal, bytes that are text as that text, or not at all.
struct StoredForm {
  // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores.
  const char* case_name;
  const char* name;
  uint32_t type;
  // The value's bytes as SetRaw stores them; a text with zeros inside has to be built with its
  // length.
  std::string bytes;
  // The text that FieldsOf gives back for the value name, such as 05/20 for "FwdPeriode", although
  // the record holds the two parts in separate fields.
  const char* shown;  // what the fields hold
};

// Joins the fixture with a parameter, so the cases share its helpers and its check for open keys.
class LoaderOfStoredForm : public LoaderTest, public ::testing::WithParamInterface<StoredForm> {};

TEST_P(LoaderOfStoredForm, ShowsTheValueFaithfully) {
  const StoredForm& form = GetParam();
  AddPort("Port2");
  registry_.SetRaw(kPorts + "\\Port2", form.name, form.type, form.bytes);
  Load();
  EXPECT_EQ(FieldsOf(table_[2], form.name), form.shown);
  // The port is listed even when its one value cannot be shown. An assertion rather than an
  // expectation, because the next lines index the row.
  ASSERT_EQ(list_.rows.size(), 1u);
  EXPECT_EQ(list_.rows[0][1], table_[2].Driver);
  EXPECT_EQ(list_.rows[0][2], table_[2].Label);
}

// The numbers follow the byte order of their type: 40 E2 01 00 is 0x0001E240, which is 123456,
// while the big-endian 00 00 25 80 is 0x2580, which is 9600. Bytes 01 02 are not text and a
// multi-string is not one text, so both leave the field empty. The number 5 as a Mode holds none
// of the letters looked for and sets no flag.
INSTANTIATE_TEST_SUITE_P(
    NotStrings, LoaderOfStoredForm,
    ::testing::Values(
        StoredForm{"DwordInDecimal", "Paclen", platform::kRegDword,
                   std::string("\x80\0\0\0", 4), "128"},
        StoredForm{"DwordOfThreeBytes", "Paclen", platform::kRegDword,
                   std::string("\x40\xE2\x01\0", 4), "123456"},
        StoredForm{"BigEndianDword", "BaudRate", platform::kRegDwordBigEndian,
                   std::string("\0\0\x25\x80", 4), "9600"},
        StoredForm{"Qword", "MaxBlock", platform::kRegQword,
                   std::string("\x0A\0\0\0\0\0\0\0", 8), "10"},
        StoredForm{"BinaryText", "BaudRate", platform::kRegBinary, "9600", "9600"},
        StoredForm{"BinaryTextWithZeros", "Label", platform::kRegBinary,
                   std::string("Hill\0\0", 6), "Hill"},
        StoredForm{"BinaryNotText", "Driver", platform::kRegBinary, "\x01\x02", ""},
        StoredForm{"MultiString", "Label", platform::kRegMultiSz,
                   Utf16("a") + Utf16("b") + std::string(2, '\0'), ""},
        StoredForm{"BinaryFwdPeriode", "FwdPeriode", platform::kRegBinary, "05/20", "05/20"},
        StoredForm{"DwordMode", "Mode", platform::kRegDword, std::string("\x05\0\0\0", 4), ""},
        StoredForm{"BinaryMode", "Mode", platform::kRegBinary, "LYB", "LYB"},
        StoredForm{"ExpandString", "Com", platform::kRegExpandSz, Utf16("3"), "3"}),
    [](const ::testing::TestParamInfo<StoredForm>& info) { return info.param.case_name; });

// Where the loader looked, and what it found there, for a list that stays empty.
TEST_F(LoaderTest, SaysWhatItFoundWhereThePortsAreKept) {
  // The steps build on each other, each changing the same registry and loading again, so their
  // order matters. At first not even the parent key exists.
  EXPECT_EQ(DescribeNoPorts(Load()),
            "No ports: HKLM\\Software\\Orvane\\Ports does not exist");
  // Creating the subkey brings the ports key into being as well, so the answer moves from a
  // missing key to a key without ports.
  registry_.CreateKey(kPorts + "\\Beacon");
  EXPECT_EQ(DescribeNoPorts(Load()),
            "No ports under HKLM\\Software\\Orvane\\Ports");
  AddPort("Port3");
  EXPECT_EQ(Load().outcome, PortsFound::kPorts);
  // With a port found there is nothing to explain, and the description is empty.
  EXPECT_EQ(DescribeNoPorts(Load()), "");
  registry_.DenyAccess(kPorts + "\\Port3", platform::kKeyQueryValue);
  EXPECT_EQ(DescribeNoPorts(Load()),
            "No ports under HKLM\\Software\\Orvane\\Ports") << "no port key that can be read";
  // Now the subkeys cannot be listed at all, which is told apart from finding none.
  registry_.DenyAccess(kPorts, platform::kKeyEnumerateSubKeys);
  EXPECT_EQ(DescribeNoPorts(Load()),
            "No ports: HKLM\\Software\\Orvane\\Ports cannot be read (access denied)");
}

// --- Reading on two threads --------------------------------------------------------

namespace {

// A registry that fails with an error when a given subkey of the ports key is listed.
class RegistryFailingAt : public MemoryRegistry {
 public:
  // The index counts the subkeys from 0 in registry order, those that are no ports included.
  explicit RegistryFailingAt(uint32_t failing_index) : failing_index_(failing_index) {}
  // Throws in whichever thread asks for that index, so the error may arise in either reader.
  int32_t EnumKey(platform::RegKey key, uint32_t index, std::string* name) override {
    if (index == failing_index_) throw std::runtime_error("the registry failed");
    return MemoryRegistry::EnumKey(key, index, name);
  }

 private:
  uint32_t failing_index_;
};

// Ports 1 to 99, each with its own label, among keys that are no ports and ports that
// cannot be opened; in registry order Beacon, Port0, Port05, Port1, Port10, Port100,
// Port11 ... Port19, Port2, Port20 ...
void AddManyPorts(MemoryRegistry& registry) {
  // Driver, label and Paclen all follow from the number, so values mixed up between two ports
  // would show: port 10 has TCP, "Label 10" and 30.
  for (int port = 1; port <= 99; ++port) {
    const std::string key = kPorts + "\\Port" + std::to_string(port);
    registry.SetText(key, "Driver", port % 2 ? "BPQ" : "TCP");
    registry.SetText(key, "Label", "Label " + std::to_string(port));
    registry.SetText(key, "Paclen", std::to_string(port * 3));
  }
  for (const char* other : {"Beacon", "Port0", "Port100", "Settings", "Port05"})
    registry.CreateKey(kPorts + "\\" + other);
  // Two ports that exist but cannot be opened for reading, which leaves 97 of the 99 to be listed.
  registry.DenyAccess(kPorts + "\\Port17", platform::kKeyQueryValue);
  registry.DenyAccess(kPorts + "\\Port64", platform::kKeyQueryValue);
}

// Fills the caller's table and returns the rows. When ListPorts throws, the rows are lost with the
// local list, so tests of errors call ListPorts with a list of their own.
std::vector<ListRow> Listed(PortsRead read, PortTable& table) {
  RecordingPortList list;
  ListPorts(std::move(read), table, list);
  return list.rows;
}

// Reads on two threads, the caller starting after `head_start` calls of the other reader.
PortsRead ReadOnTwoThreads(MemoryRegistry& registry, std::atomic<int>& calls, int head_start) {
  // The other reader starts with this object. The loop below then waits for it, so the registry's
  // hook must be counting in `calls`, and head_start must not exceed the calls that reader makes
  // alone, or the wait would not end.
  PortsReading reading(registry);
  while (calls < head_start) std::this_thread::yield();
  // The calling thread becomes the second reader here.
  return reading.Take();
}

}  // namespace

// However the two readers take turns (calls that yield now and then, the caller joining
// at once, midway or at the end), the ports come as one reader reads them.
TEST(ReadingOnTwoThreads, GivesThePortsAsOneReaderInTheOrderOfTheirKeys) {
  MemoryRegistry registry;
  AddManyPorts(registry);
  // Atomic because the hook runs in both reading threads while this thread also looks at the
  // count.
  std::atomic<int> calls{0};
  // Giving up the processor at every third call varies how the two readers interleave.
  registry.OnEachCall([&] { if (++calls % 3 == 0) std::this_thread::yield(); });
  PortTable one_reader;
  // The reading by one thread is the measure for all that follow, in its rows and in its table.
  const std::vector<ListRow> expected = Listed(ReadPorts(registry), one_reader);
  // Taken once that reading is over, and used to place the head starts at fractions of it.
  const int all_calls = calls;
  ASSERT_EQ(expected.size(), 97u) << "ports 17 and 64 cannot be opened";
  EXPECT_EQ(expected[0], (ListRow{"1", "BPQ", "Label 1"}));
  // Keys are ordered as text, so Port10 comes straight after Port1.
  EXPECT_EQ(expected[1], (ListRow{"10", "TCP", "Label 10"}));
  EXPECT_EQ(expected.back(), (ListRow{"99", "BPQ", "Label 99"}));
  // The caller joins at once, early, midway or late in one reader's calls (which are
  // fewer than those of a whole reading, that looks at the keys once more at its end).
  for (int head_start : {0, 1, all_calls / 30, all_calls / 2, all_calls * 3 / 4}) {
    // Thread timing differs from run to run, so each head start is tried several times.
    for (int round = 0; round < 10; ++round) {
      // Set back before the next reading starts, while no reader is running; a count left over
      // would end the wait at once.
      calls = 0;
      PortTable table;
      const PortsRead read = ReadOnTwoThreads(registry, calls, head_start);
      EXPECT_EQ(read.found.outcome, PortsFound::kPorts);
      // Has to come before the loop below, because it is what fills the table; `read` is copied
      // into the call.
      ASSERT_EQ(Listed(read, table), expected) << "head start " << head_start;
      for (int port = 0; port < kPortCount; ++port)
        ASSERT_EQ(table[port], one_reader[port]) << "port " << port;
    }
  }
  // All the readings above used the same registry, so a key leaked in any round would still be
  // counted.
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST(ReadingOnTwoThreads, AnErrorComesAfterThePortsBeforeIt) {
  // Listing the eighth key, Port12, fails.
  for (int round = 0; round < 20; ++round) {
    // Counted from 0, the order is Beacon, Port0, Port05, Port1, Port10, Port100, Port11, Port12,
    // which makes Port12 number 7.
    RegistryFailingAt registry(7);
    AddManyPorts(registry);
    PortTable table;
    RecordingPortList list;
    PortsReading reading(registry);
    // The error travels inside what Take returns and is thrown by ListPorts after the rows before
    // it. Had Take thrown, the list would have stayed empty and the next check would fail.
    EXPECT_THROW(ListPorts(reading.Take(), table, list), std::runtime_error);
    EXPECT_EQ(list.rows, (std::vector<ListRow>{{"1", "BPQ", "Label 1"},
                                               {"10", "TCP", "Label 10"},
                                               {"11", "BPQ", "Label 11"}}));
    EXPECT_TRUE(IsZero(table[12]));
    EXPECT_EQ(registry.OpenHandleCount(), 0);
  }
}

TEST(ReadingOnTwoThreads, APortsKeyMissingOrUnreadableIsTold) {
  MemoryRegistry registry;
  registry.CreateKey("Software\\Orvane");
  EXPECT_EQ(PortsReading(registry).Take().found.outcome, PortsFound::kKeyMissing);
  // Creates the ports key that was missing above, so that what fails next is the listing of its
  // subkeys.
  AddManyPorts(registry);
  registry.DenyAccess(kPorts, platform::kKeyEnumerateSubKeys);
  // Being unable to list the keys is reported as an outcome with its error code, not thrown.
  const PortsRead read = PortsReading(registry).Take();
  EXPECT_EQ(read.found.outcome, PortsFound::kKeyUnreadable);
  EXPECT_EQ(read.found.error, platform::kErrorAccessDenied);
  EXPECT_TRUE(read.ports.empty());
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

// Ending the reading before it is taken (the window closes while the ports are read)
// stops the reader at its next key: what it is reading is at most one key, sixteen calls.
TEST(ReadingOnTwoThreads, EndsAtTheReadersNextKeyWhenNotTaken) {
  MemoryRegistry registry;
  AddManyPorts(registry);
  std::atomic<int> calls{0};
  // Tells the test that the reader is well under way. The hook sets it at exactly the twentieth
  // call, since setting a promise twice throws.
  std::promise<void> started;
  registry.OnEachCall([&] {
    if (++calls == 20) started.set_value();
    // Slows the reader down, so that many ports are still unread when the reading is ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int calls_when_ended = 0;
  {
    // Leaving this block destroys the reading without a Take, which is the ending under test.
    PortsReading reading(registry);
    started.get_future().wait();
    // Noted before the destructor runs, so the calls the reader still makes while it is being
    // stopped count against the limit.
    calls_when_ended = calls;
  }
  EXPECT_LE(calls - calls_when_ended, 16) << "the reader went on";
  // The limit above would also hold had the reader finished everything before it was stopped; this
  // one catches that.
  EXPECT_LT(calls, 1000) << "every port was read";
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST(ReadingOnTwoThreads, AnErrorInCountingTheKeysComesAfterEveryPort) {
  class RegistryFailingToCount : public MemoryRegistry {
   public:
    // The subkeys are counted to find out whether they changed during the reading. This override
    // makes that check fail while the listing and opening of keys still work.
    int32_t CountSubkeys(platform::RegKey, uint32_t*) override {
      throw std::runtime_error("the registry failed");
    }
  };
  // Both ways of reading must hand over the ports already read along with the error.
  for (bool two_readers : {false, true}) {
    RegistryFailingToCount registry;
    AddManyPorts(registry);
    PortTable table;
    RecordingPortList list;
    EXPECT_THROW(ListPorts(two_readers ? PortsReading(registry).Take() : ReadPorts(registry),
                           table, list),
                 std::runtime_error);
    // All ports that can be opened are listed before the error is thrown.
    EXPECT_EQ(list.rows.size(), 97u) << "two readers: " << two_readers;
    EXPECT_EQ(registry.OpenHandleCount(), 0);
  }
}

// --- Keys added or removed while the ports are read ---------------------------------

// What another program does to the ports key; and a reading, by one reader or by two.
struct KeyChange {
  // Used in the test's name and when a parameter is printed.
  const char* case_name;
  // Applied from inside a registry call of the reading, or directly to a registry to get the
  // expected rows.
  std::function<void(platform::MemoryRegistry&)> make;
};
struct ReadingPath {
  const char* case_name;
  // A plain function pointer, so the lambdas assigned to it cannot capture anything.
  PortsRead (*read)(platform::MemoryRegistry&);
};
// GoogleTest finds this overload by the namespace of its argument and prints the name instead of
// the object's bytes, so it has to stay in the same namespace as the type.
void PrintTo(const KeyChange& change, std::ostream* out) { *out << change.case_name; }
void PrintTo(const ReadingPath& path, std::ostream* out) { *out << path.case_name; }

namespace {

// In registry order Beacon (no port), Port2, Port3, Port40, Port5.
void AddFewPorts(MemoryRegistry& registry) {
  // The order of creation does not matter: the keys are listed by name, with Port40 before Port5.
  for (int port : {2, 3, 5, 40}) {
    const std::string key = kPorts + "\\Port" + std::to_string(port);
    registry.SetText(key, "Driver", "BPQ");
    registry.SetText(key, "Label", "Label " + std::to_string(port));
  }
  registry.CreateKey(kPorts + "\\Beacon");
}

// Driver and label differ from those of AddFewPorts, so an added port is told from an original
// one.
void AddPortKey(MemoryRegistry& registry, const std::string& name) {
  registry.SetText(kPorts + "\\" + name, "Driver", "AGW");
  registry.SetText(kPorts + "\\" + name, "Label", "Added");
}

const KeyChange kKeyChanges[] = {
    {"PortAddedFirst", [](MemoryRegistry& r) { AddPortKey(r, "Port1"); }},
    {"PortAddedAmong", [](MemoryRegistry& r) { AddPortKey(r, "Port4"); }},
    {"PortAddedLast", [](MemoryRegistry& r) { AddPortKey(r, "Port99"); }},
    {"OtherKeyAddedFirst", [](MemoryRegistry& r) { r.CreateKey(kPorts + "\\Alpha"); }},
    {"FirstPortRemoved", [](MemoryRegistry& r) { r.DeleteTree(kPorts + "\\Port2"); }},
    {"PortAmongRemoved", [](MemoryRegistry& r) { r.DeleteTree(kPorts + "\\Port40"); }},
    {"OtherKeyBeforeThePortsRemoved", [](MemoryRegistry& r) { r.DeleteTree(kPorts + "\\Beacon"); }},
    // One key removed and another added at once: the count stays.
    {"FirstPortRemovedAndOneAddedLast",
     [](MemoryRegistry& r) {
       // Port3 moves from index 2 to 1, so a reader that goes on at index 2 would miss it, with
       // the number of keys still five.
       r.DeleteTree(kPorts + "\\Port2");
       AddPortKey(r, "Port99");
     }},
    {"OtherKeyRemovedAndAPortAddedAmong",
     [](MemoryRegistry& r) {
       // Port2 and Port3 move down by one, while Port40 and Port5 keep their indexes because Port4
       // fills the gap: a reader that had just read Beacon would go on at Port3 and miss Port2.
       r.DeleteTree(kPorts + "\\Beacon");
       AddPortKey(r, "Port4");
     }},
    {"PortAddedFirstAndOneRemovedLast",
     [](MemoryRegistry& r) {
       // Port2 moves up from index 1 to 2, so a reader that had just read it there would meet it
       // again.
       AddPortKey(r, "Port1");
       r.DeleteTree(kPorts + "\\Port5");
     }},
};

const ReadingPath kReadingPaths[] = {
    {"ByOneReader", [](MemoryRegistry& r) { return ReadPorts(r); }},
    {"ByTwoReaders", [](MemoryRegistry& r) { return PortsReading(r).Take(); }},
};

// For tests that look at the rows alone; the table is dropped.
std::vector<ListRow> RowsRead(PortsRead read) {
  PortTable table;
  return Listed(std::move(read), table);
}

// Port numbers with a space after each one, the last included, which is why the expected texts end
// in a space.
std::string Shown(const std::vector<ListRow>& rows) {
  std::string shown;
  for (const ListRow& row : rows) shown += row.at(0) + " ";
  return shown;
}

// Measures one reader on unchanged keys, which tells the test below how many calls it has to try
// the change at.
int CallsOfAReading() {
  MemoryRegistry registry;
  AddFewPorts(registry);
  std::atomic<int> calls{0};
  registry.OnEachCall([&] { ++calls; });
  ReadPorts(registry);
  return calls;
}

}  // namespace

// Pairs every change with both ways of reading.
class KeysChangedWhileRead
    : public ::testing::TestWithParam<std::tuple<KeyChange, ReadingPath>> {};

// The change made at each call of the reading in turn: the ports come as the keys stood
// before it or as they stand after it, never a port twice or one missing that was there
// all along.
TEST_P(KeysChangedWhileRead, ListEachPortOnceAsTheKeysStoodBeforeOrAfter) {
  const auto& [change, path] = GetParam();
  MemoryRegistry unchanged, changed;
  AddFewPorts(unchanged);
  AddFewPorts(changed);
  change.make(changed);
  // The expected rows come from undisturbed readings of the keys without and with the change, so
  // no expected list is written by hand for each change.
  const std::vector<ListRow> before = RowsRead(ReadPorts(unchanged));
  const std::vector<ListRow> after = RowsRead(ReadPorts(changed));
  // Makes sure the keys come in the order that the index shifts in the changes rely on.
  ASSERT_EQ(Shown(before), "2 3 40 5 ");
  const int calls_of_a_reading = CallsOfAReading();
  // Goes somewhat past the calls of a plain reading, since two readers or a repeated reading may
  // make more. Where the change falls after the last call, the rows must equal `before`.
  for (int change_at = 1; change_at <= calls_of_a_reading + 10; ++change_at) {
    MemoryRegistry registry;
    AddFewPorts(registry);
    std::atomic<int> calls{0};
    registry.OnEachCall([&] {
      // The counter is atomic and gives each number out once, so the change is made once even with
      // two readers.
      if (++calls == change_at) change.make(registry);
    });
    const std::vector<ListRow> rows = RowsRead(path.read(registry));
    // Whole rows are compared, and a mixture of the two states fails, even one in which no port is
    // missing or doubled.
    EXPECT_TRUE(rows == before || rows == after)
        << "changed at call " << change_at << ": " << Shown(rows) << "(before " << Shown(before)
        << ", after " << Shown(after) << ")";
    EXPECT_EQ(registry.OpenHandleCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AtEachCall, KeysChangedWhileRead,
    ::testing::Combine(::testing::ValuesIn(kKeyChanges), ::testing::ValuesIn(kReadingPaths)),
    [](const ::testing::TestParamInfo<KeysChangedWhileRead::ParamType>& info) {
      // Gives names such as PortAddedFirst_ByOneReader.
      return std::string(std::get<0>(info.param).case_name) + "_" +
             std::get<1>(info.param).case_name;
    });

namespace {

// A ports key that gains a key, Port1, or loses it again, at every count of its keys:
// each reading finds the keys changed under it.
class RegistryChangingAtEachCount : public MemoryRegistry {
 public:
  // Flips Port1 before counting, so the five keys are counted as six, then five, then six again,
  // and no count agrees with the one before it.
  int32_t CountSubkeys(platform::RegKey key, uint32_t* count) override {
    ++counts;
    const std::string port1 = kPorts + "\\Port1";
    if (KeyExists(port1)) DeleteTree(port1);
    else CreateKey(port1);
    return MemoryRegistry::CountSubkeys(key, count);
  }
  // Atomic, as a reading may use two threads.
  std::atomic<int> counts{0};
};

}  // namespace

// The keys are read again a few times, then the last reading is kept: every port that
// stayed, once, and the one that comes and goes at most once.
TEST(KeysThatKeepChanging, AreReadAFewTimesThenListedEachPortOnce) {
  for (const ReadingPath& path : kReadingPaths) {
    RegistryChangingAtEachCount registry;
    AddFewPorts(registry);
    std::vector<ListRow> rows = RowsRead(path.read(registry));
    // Port1 is created without values, so its row has two empty cells. Whether it is there depends
    // on when the last reading passed, so it is taken out before the ports that stayed are
    // compared.
    std::erase(rows, ListRow{"1", "", ""});
    EXPECT_EQ(Shown(rows), "2 3 40 5 ") << path.case_name;
    // The two limits hold the number of attempts between them: the reading must be repeated when
    // the keys changed, yet must give up after a while.
    EXPECT_GT(registry.counts, 2) << path.case_name << ": not read again";
    EXPECT_LE(registry.counts, 10) << path.case_name << ": read on and on";
    EXPECT_EQ(registry.OpenHandleCount(), 0);
  }
}

// However the reading went, a port comes in one row, with what was read of it first.
TEST(ListingThePortsRead, ListsAPortReadTwiceOnce) {
  // Put together by hand, so that ListPorts meets a doubled port whatever the readers do.
  PortsRead read;
  read.found = {PortsFound::kPorts};
  PortRecord first, second, third;
  first.Label = "first";
  second.Label = "other";
  third.Label = "again";
  // Port 3 stands between the two readings of port 2, so comparing neighbours alone would not find
  // the double.
  read.ports = {{2, first}, {3, second}, {2, third}};
  PortTable table;
  EXPECT_EQ(Listed(std::move(read), table),
            (std::vector<ListRow>{{"2", "", "first"}, {"3", "", "other"}}));
  // The table has to agree with the row and must not be overwritten by the later reading.
  EXPECT_EQ(table[2].Label, "first");
}
