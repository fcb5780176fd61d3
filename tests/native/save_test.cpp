#include "store/port_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/backups_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "shared/pending_names.h"
#include "store/port_record.h"

namespace {

using platform::MemoryRegistry;

const std::string kPorts = "Software\\Orvane\\Ports";
constexpr uint32_t kNotify = 0xC0DE;

using Values = std::map<std::string, std::string>;
using Posted = std::tuple<uint32_t, uintptr_t, intptr_t>;

const Values kFixedTexts = {
    {"Com", "0"},          {"Driver", ""},       {"HexAddress", "0"},  {"BaudRate", "0"},
    {"NumChannels", "3"},  {"Canal", "1"},      {"Paclen", "80"},     {"MaxFrame", "3"},
    {"NumFwdChannels", "0"}, {"MaxBlock", "10"}, {"Disabled", "false"},
    {"FwdPeriode", "00/30"}, {"Mode", "G"},     {"Label", "Default"}};

// Records what is posted, and checks that no key is open at that moment.
class RecordingMessages : public platform::WindowMessages {
 public:
  explicit RecordingMessages(const MemoryRegistry& registry) : registry_(registry) {}
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    EXPECT_EQ(registry_.OpenHandleCount(), held) << "announced while a key is open";
    posted.emplace_back(message, wparam, lparam);
  }
  std::vector<Posted> posted;
  int held = 0;  // keys that the test itself holds open

 private:
  const MemoryRegistry& registry_;
};

// Public, so that the cases of parameterised tests can arrange their ports with it.
class SaveTest : public ::testing::Test {
 public:
  void TearDown() override { EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open"; }

  std::string Key(int port) { return kPorts + "\\Port" + std::to_string(port); }
  void AddKey(int port, const Values& values = {}) {
    registry_.CreateKey(Key(port));
    for (const auto& [name, text] : values) registry_.SetText(Key(port), name, text);
  }
  PortRecord& Loaded(int port) {
    table_[port].MarkRead();
    return table_[port];
  }
  // A port applied with `edited` entered by the operator; by default every value.
  PortRecord& Applied(int port, std::set<std::string, std::less<>> edited = AllValues()) {
    Loaded(port);
    return ApplyAs(port, std::move(edited));
  }
  // Applied on a number not listed: a new port, or one added again after its removal.
  PortRecord& AppliedNew(int port) { return ApplyAs(port, AllValues()); }
  PortRecord& ApplyAs(int port, std::set<std::string, std::less<>> edited) {
    table_[port].MarkApplied();
    table_[port].Edited = std::move(edited);
    return table_[port];
  }
  static std::set<std::string, std::less<>> AllValues() {
    std::set<std::string, std::less<>> names;
    for (const PortValue& value : kPortValues) names.emplace(value.name);
    return names;
  }
  // Every value under a port's key, as texts; REG_SZ is checked on the way.
  Values Stored(int port) {
    Values values;
    for (const auto& [name, fixed] : kFixedTexts) {
      if (auto value = registry_.ReadValue(Key(port), name)) {
        EXPECT_EQ(value->type, platform::kRegSz) << name;
        EXPECT_EQ(value->bytes, platform::StoredString(*registry_.ReadText(Key(port), name)))
            << name;
        values[name] = *registry_.ReadText(Key(port), name);
      }
    }
    return values;
  }
  // A backup file's text, read as UTF-8.
  std::string Backup(const std::string& name) {
    const std::string& bytes = backups_.files.at(name);
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe") << "UTF-16LE with its byte-order mark";
    return platform::Utf8FromUtf16(platform::Utf16FromLeBytes(bytes.substr(2)));
  }
  std::string OnlyBackup() {
    EXPECT_EQ(backups_.files.size(), 1u);
    return backups_.files.empty() ? "" : Backup(backups_.files.begin()->first);
  }
  SaveResult SaveWith(platform::BackupFolder* backups) {
    return SavePorts(table_, registry_, messages_, kNotify, backups);
  }
  // The save, every question answered `answer`; the questions asked in `asked_`.
  SaveResult SaveAnswering(LostUpdateAnswer answer) {
    return SavePorts(table_, registry_, messages_, kNotify, &backups_,
                     [this, answer](const std::vector<LostUpdate>& lost) {
                       asked_.push_back(lost);
                       return answer;
                     });
  }
  std::vector<std::vector<LostUpdate>> asked_;
  // The save with a backup folder that takes every backup.
  SaveResult Save() {
    SaveResult saved = SaveWith(&backups_);
    EXPECT_EQ(saved.backup_error, "");
    return saved;
  }
  // Every value of a key, as stored: to show a key left byte for byte.
  std::map<std::string, platform::StoredValue> Raw(int port) {
    std::map<std::string, platform::StoredValue> values;
    platform::RegKey key = 0;
    if (registry_.OpenKey(platform::kHkeyLocalMachine, Key(port), platform::kKeyQueryValue,
                          &key) != platform::kErrorSuccess)
      return values;
    std::string name, bytes;
    uint32_t type = 0;
    for (uint32_t i = 0; registry_.EnumValue(key, i, &name, &type, &bytes) == 0; ++i)
      values[name] = {type, bytes};
    registry_.CloseKey(key);
    return values;
  }
  static Posted Announced(int port) { return {kNotify, 0, port + 1}; }

  PortTable table_;
  MemoryRegistry registry_;
  RecordingMessages messages_{registry_};
  platform::MemoryBackupFolder backups_;
};

using namespace std::string_literals;

std::string EditorPath(int port, bool is_64_bit_windows = true) {
  return std::string("HKEY_LOCAL_MACHINE\\Software\\") +
         (is_64_bit_windows ? "Wow6432Node\\" : "") + "Orvane\\Ports\\Port" + std::to_string(port);
}

// "name"=- for each value, in the order in which the save writes them.
std::string RemovedLines(const std::vector<std::string>& names) {
  std::string lines;
  for (const std::string& name : names) lines += "\"" + name + "\"=-\r\n";
  return lines;
}

const std::vector<std::string> kWriteOrder = {
    "Com",      "Driver",   "HexAddress", "BaudRate",   "NumChannels", "Canal", "Paclen",
    "MaxFrame", "NumFwdChannels", "MaxBlock", "Disabled", "FwdPeriode", "Mode", "Label"};

std::vector<std::string> WriteOrderWithout(const std::vector<std::string>& left_out) {
  std::vector<std::string> names;
  for (const std::string& name : kWriteOrder)
    if (std::find(left_out.begin(), left_out.end(), name) == left_out.end()) names.push_back(name);
  return names;
}

// Names the two cases of a test parameterised on a bool.
auto Named(const char* when_true, const char* when_false) {
  return [=](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? when_true : when_false);
  };
}

TEST_F(SaveTest, EmptyFieldsOfAnAppliedPortGetTheFixedTexts) {
  AddKey(7);
  Applied(7);
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(Stored(7), kFixedTexts);
  EXPECT_EQ(table_[7].PortUse, "") << "the G goes to the registry only";
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(7)});
}

TEST_F(SaveTest, AppliedPortIsWrittenWholeFromItsRecord) {
  AddKey(3, {{"Paclen", "80"}, {"Label", "old"}, {"Beacon", "untouched"}});
  PortRecord& port = Applied(3);
  port.Com = "2";          port.Driver = "TCP";
  port.HexAddress = "3F8"; port.BaudRate = "6300";
  port.NumChannels = "7";  port.MultiChannel = "0";
  port.Paclen = "250";     port.MaxFrame = "4";
  port.NumFwdChannels = "2"; port.MaxBlock = "5000";
  port.Disabled = "true";  port.FwdMinute = "05";
  port.FwdPeriod = "15";   port.UiListsFlag = "L";
  port.YappFlag = "Y";     port.GatewayFlag = "W";
  port.ReadOnlyFlag = "R"; port.PortUse = "B";
  port.Label = "Internet";
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(Stored(3), (Values{{"Com", "2"}, {"Driver", "TCP"}, {"HexAddress", "3F8"},
                               {"BaudRate", "6300"}, {"NumChannels", "7"}, {"Canal", "0"},
                               {"Paclen", "250"}, {"MaxFrame", "4"}, {"NumFwdChannels", "2"},
                               {"MaxBlock", "5000"}, {"Disabled", "true"},
                               {"FwdPeriode", "05/15"}, {"Mode", "LYWRB"}, {"Label", "Internet"}}));
  EXPECT_EQ(registry_.ReadText(Key(3), "Beacon"), "untouched");
}

struct Composed {
  const char* minute;
  const char* period;
  const char* flags;  // letters that are set among L, Y, W, R
  const char* use;
  const char* fwd_periode;
  const char* mode;
};

TEST_F(SaveTest, FwdPeriodeAndModeAreComposedPartByPart) {
  const Composed cases[] = {
      {"", "15", "", "", "00/15", "G"},      {"05", "", "Y", "", "05/30", "Y"},
      {"", "", "LR", "G", "00/30", "LRG"}, {"59", "120", "W", "U", "59/120", "WU"},
      {"00", "30", "", "B", "00/30", "B"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Composed& c = cases[i];
    AddKey(i + 1);
    PortRecord& port = Applied(i + 1);
    port.FwdMinute = c.minute;
    port.FwdPeriod = c.period;
    const std::string flags = c.flags;
    if (flags.find('L') != std::string::npos) port.UiListsFlag = "L";
    if (flags.find('Y') != std::string::npos) port.YappFlag = "Y";
    if (flags.find('W') != std::string::npos) port.GatewayFlag = "W";
    if (flags.find('R') != std::string::npos) port.ReadOnlyFlag = "R";
    port.PortUse = c.use;
  }
  EXPECT_TRUE(Save().Whole());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(registry_.ReadText(Key(i + 1), "FwdPeriode"), cases[i].fwd_periode) << i;
    EXPECT_EQ(registry_.ReadText(Key(i + 1), "Mode"), cases[i].mode) << i;
  }
}

// A save after an edit of one port writes that port only: another port, whose key lacks
// values and holds them in odd forms, is neither written nor backed up nor announced.
TEST_F(SaveTest, APortNotAppliedIsNotWrittenAtAll) {
  AddKey(5, {{"Paclen", "2500"}, {"Com", "1"}, {"Mode", "lrg"}, {"Label", "\xce\xa9mega"}});
  registry_.SetRaw(Key(5), "MaxFrame", platform::kRegDword, std::string("\x04\0\0\0", 4));
  registry_.SetRaw(Key(5), "Beacon", platform::kRegExpandSz, platform::StoredString("%T%"));
  Loaded(5).Paclen = "2500";
  AddKey(3, kFixedTexts);
  Applied(3, {"Paclen"}).Paclen = "128";
  const auto five = Raw(5);

  EXPECT_TRUE(Save().Whole());

  EXPECT_EQ(Raw(5), five) << "byte for byte";
  EXPECT_EQ(registry_.ReadText(Key(3), "Paclen"), "128");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(3)});
  EXPECT_EQ(OnlyBackup().find("Port5"), std::string::npos) << OnlyBackup();
  EXPECT_FALSE(table_.AnyUnsaved());
}

TEST_F(SaveTest, KeyOfAnEntryThatHoldsNoPortIsLeftAlone) {
  AddKey(8, {{"Com", "4"}});
  AddKey(9);
  Applied(9);
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(Stored(8), (Values{{"Com", "4"}}));
}

TEST_F(SaveTest, AnnouncesAppliedPortsInAscendingOrderOnly) {
  for (int port : {3, 4, 12, 99}) AddKey(port);
  Applied(12);
  Loaded(4);
  Applied(3);
  Applied(99);
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(messages_.posted,
            (std::vector<Posted>{Announced(3), Announced(12), Announced(99)}));
  EXPECT_FALSE(table_.AnyUnsaved()) << "every applied port is saved";
  EXPECT_EQ(table_[3].pending(), Pending::kNone);
  EXPECT_TRUE(table_[3].Edited.empty());
}

// An applied port whose key another program removed is asked about: No leaves it removed
// and drops the edit, nothing made or announced for it; Yes makes it again with every
// value. A port that was only loaded is never written, whatever became of its key.
class KeyRemovedByAnother : public SaveTest {
 protected:
  void SetUp() override {
    AddKey(2);
    Applied(2);
    Applied(6).Label = "Gone";
    Loaded(7);
  }
  void ExpectAsked() {
    EXPECT_EQ(asked_, (std::vector<std::vector<LostUpdate>>{
                          {{6, "", std::nullopt, std::nullopt, false, false, true}}}));
    const std::string question = LostUpdatesQuestion(asked_.at(0));
    EXPECT_NE(question.find("\nPort 6: it removed the port, you changed it.\n"), std::string::npos)
        << question;
    EXPECT_NE(question.find("Yes makes the port again with your settings"), std::string::npos);
    EXPECT_FALSE(registry_.KeyExists(Key(7)));
    EXPECT_EQ(Stored(2), kFixedTexts);
  }
};

TEST_F(KeyRemovedByAnother, NoLeavesItRemovedAndDropsTheEdit) {
  const SaveResult saved = SaveAnswering(LostUpdateAnswer::kKeepTheirs);
  ExpectAsked();
  EXPECT_TRUE(saved.Whole()) << DescribeSave(saved);
  EXPECT_FALSE(registry_.KeyExists(Key(6)));
  EXPECT_EQ(OnlyBackup().find("Port6"), std::string::npos);
  EXPECT_EQ(table_[6].pending(), Pending::kEmpty);
  EXPECT_FALSE(table_.AnyUnsaved());
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(2)});
}

// Without the right to make keys, No still saves the rest; Yes saves nothing and says why.
TEST_F(KeyRemovedByAnother, WithoutTheRightToMakeItOnlyYesIsRefused) {
  registry_.DenyAccess(kPorts, platform::kKeyCreateSubKey);
  EXPECT_TRUE(SaveAnswering(LostUpdateAnswer::kKeepTheirs).Whole());
  EXPECT_EQ(Stored(2), kFixedTexts);
  Applied(6);
  const SaveResult refused = SaveAnswering(LostUpdateAnswer::kWriteOurs);
  EXPECT_EQ(DescribeSave(refused),
            "Nothing was saved: a right is missing.\n"
            "Port 6: the right to make its registry key below "
            "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports.");
  EXPECT_FALSE(registry_.KeyExists(Key(6)));
  EXPECT_EQ(table_[6].pending(), Pending::kApplied) << "the edit kept";
}

TEST_F(KeyRemovedByAnother, YesMakesItAgainWithEveryValue) {
  const SaveResult saved = SaveAnswering(LostUpdateAnswer::kWriteOurs);
  ExpectAsked();
  EXPECT_TRUE(saved.Whole()) << DescribeSave(saved);
  Values six = kFixedTexts;
  six["Label"] = "Gone";
  EXPECT_EQ(Stored(6), six);
  EXPECT_FALSE(table_.AnyUnsaved());
  EXPECT_EQ(messages_.posted, (std::vector<Posted>{Announced(2), Announced(6)}));
}

// With the ports key gone too, Yes makes it again below the key above it.
TEST_F(SaveTest, WithoutPortsKeyEveryAppliedPortIsAskedAbout) {
  registry_.CreateKey("Software\\Orvane");
  Applied(1);
  Applied(40);
  EXPECT_TRUE(SaveAnswering(LostUpdateAnswer::kKeepTheirs).Whole());
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_.at(0).size(), 2u);
  EXPECT_FALSE(registry_.KeyExists(kPorts));
  EXPECT_TRUE(messages_.posted.empty());
  Applied(1);
  EXPECT_TRUE(SaveAnswering(LostUpdateAnswer::kWriteOurs).Whole());
  EXPECT_EQ(Stored(1), kFixedTexts);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(1)});
}

// A set that fails half-way through a port: the key and every value it held are still
// there, the values written stay written, and the port is announced, since its key
// changed. The message names each port of the save: written wholly, in part (which
// values) or not at all (and why). A retry writes only what was not written.
TEST_F(SaveTest, ASetThatFailsHalfWayLeavesEveryKeyAndTellsWhatBecameOfEachPort) {
  Values two = kFixedTexts;
  two["Com"] = "1";
  two["Driver"] = "BPQ";
  two["Label"] = "\xce\xa9mega";
  AddKey(2, two);
  registry_.SetRaw(Key(2), "Beacon", platform::kRegExpandSz, platform::StoredString("%T%"));
  PortRecord& port = Applied(2, {"Com", "Driver", "Label"});
  port.Com = "2";
  port.Driver = "AGW";
  port.Label = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本
  registry_.FailSetValue(Key(2), "Driver");   // the second value that it sets
  AddKey(3);
  Applied(3);
  AddKey(4, {{"Com", "1"}});
  registry_.FailSetValues(Key(4));
  Applied(4);

  const SaveResult saved = Save();

  EXPECT_EQ(DescribeSave(saved),
            "Port 2 was saved in part: the values \"Com\", \"Label\" were written; the value "
            "\"Driver\" could not be written.\n"
            "Port 3 was saved.\n"
            "Port 4 was not saved: the values \"Com\", \"Driver\", \"HexAddress\", "
            "\"BaudRate\", \"NumChannels\", \"Canal\", \"Paclen\", \"MaxFrame\", "
            "\"NumFwdChannels\", \"MaxBlock\", \"Disabled\", \"FwdPeriode\", \"Mode\", "
            "\"Label\" could not be written.");
  Values written = two;
  written["Com"] = "2";
  written["Label"] = "\xe6\x97\xa5\xe6\x9c\xac";
  EXPECT_EQ(Stored(2), written) << "every value still there";
  EXPECT_EQ(registry_.ReadValue(Key(2), "Beacon")->type, platform::kRegExpandSz);
  EXPECT_EQ(Stored(3), kFixedTexts);
  EXPECT_EQ(Stored(4), (Values{{"Com", "1"}}));
  EXPECT_EQ(messages_.posted, (std::vector<Posted>{Announced(2), Announced(3)}))
      << "a port written in part is announced";
  EXPECT_EQ(OnlyBackup(), "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[" + EditorPath(2) + "]\r\n"
                          "\"Com\"=\"1\"\r\n"
                          "\"Label\"=\"\xce\xa9mega\"\r\n\r\n"
                          "[" + EditorPath(3) + "]\r\n" + RemovedLines(kWriteOrder) + "\r\n")
      << "what was done, and only that";
  EXPECT_EQ(table_[2].pending(), Pending::kApplied);
  EXPECT_EQ(table_[2].Edited, (std::set<std::string, std::less<>>{"Driver"}));
  EXPECT_EQ(table_[3].pending(), Pending::kNone);
  EXPECT_EQ(table_[4].pending(), Pending::kApplied);

  registry_.DeleteTree(Key(2));  // the fault goes with the key
  AddKey(2, written);
  table_[4] = table_[6] = PortRecord{};
  messages_.posted.clear();
  backups_.files.clear();
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(registry_.ReadText(Key(2), "Driver"), "AGW");
  EXPECT_EQ(OnlyBackup(), "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[" + EditorPath(2) + "]\r\n"
                          "\"Driver\"=\"BPQ\"\r\n\r\n");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(2)});
  EXPECT_FALSE(table_.AnyUnsaved());
}

}  // namespace

// Only the values that the operator entered are written: every other value stays as
// stored, type and bytes, whatever form it has and whatever the record shows for it.
TEST_F(SaveTest, ValuesNotEnteredStayAsStoredTypeAndBytes) {
  const std::vector<std::tuple<std::string, uint32_t, std::string>> odd = {
      {"Disabled", platform::kRegSz, platform::StoredString("TRUE")},
      {"FwdPeriode", platform::kRegSz, platform::StoredString("%s%n/%s%n")},
      {"Canal", platform::kRegSz, platform::StoredString("")},
      {"Label", platform::kRegExpandSz, platform::StoredString("\xce\xa9mega \xe2\x98\x83")},
      {"Com", platform::kRegSz, std::string("A\0\0\0B\0\0\0", 8)},
      {"Paclen", platform::kRegDword, std::string("\x80\0\0\0", 4)},
      {"NumChannels", platform::kRegSz, std::string("7\0", 2)},  // no terminator
      {"Mode", platform::kRegSz, platform::StoredString("lrg")},
  };
  AddKey(2, {{"Driver", "DED"}, {"MaxBlock", "50"}});
  for (const auto& [name, type, bytes] : odd) registry_.SetRaw(Key(2), name, type, bytes);
  PortRecord& port = Applied(2, {"MaxBlock"});
  port.Driver = "DED";
  port.MaxBlock = "60";
  port.Disabled = "false";  // what an untouched tick box would give: not entered
  port.MultiChannel = "1";
  EXPECT_TRUE(Save().Whole());
  for (const auto& [name, type, bytes] : odd) {
    EXPECT_EQ(registry_.ReadValue(Key(2), name)->type, type) << name;
    EXPECT_EQ(registry_.ReadValue(Key(2), name)->bytes, bytes) << name;
  }
  EXPECT_EQ(registry_.ReadText(Key(2), "MaxBlock"), "60");
  EXPECT_EQ(registry_.ReadText(Key(2), "Driver"), "DED");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(2)});
  EXPECT_EQ(OnlyBackup(), "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports\\Port2]\r\n"
                          "\"MaxBlock\"=\"50\"\r\n"
                          // the values its key lacks are written too
                          "\"HexAddress\"=-\r\n\"BaudRate\"=-\r\n\"MaxFrame\"=-\r\n"
                          "\"NumFwdChannels\"=-\r\n\r\n");
}

// What another program changed while the tool was open stays as it left it: a value it
// changed that the operator did not enter, and a missing value that it adds while the
// save runs (the backup then matches what the save did).
TEST_F(SaveTest, WhatAnotherProgramChangedMeanwhileStays) {
  Values all_but_paclen = kFixedTexts;
  all_but_paclen.erase("Paclen");
  AddKey(4, all_but_paclen);
  PortRecord& port = Applied(4, {"Label"});
  port.Label = "mine";
  registry_.SetText(Key(4), "Com", "5");  // changed after the load
  backups_.while_writing = [&](const std::string&) { registry_.SetText(Key(4), "Paclen", "77"); };

  EXPECT_TRUE(Save().Whole());

  EXPECT_EQ(registry_.ReadText(Key(4), "Com"), "5");
  EXPECT_EQ(registry_.ReadText(Key(4), "Paclen"), "77");
  EXPECT_EQ(registry_.ReadText(Key(4), "Label"), "mine");
  EXPECT_EQ(OnlyBackup(), "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports\\Port4]\r\n"
                          "\"Label\"=\"Default\"\r\n\r\n")
      << "no \"Paclen\"=-: a restore must not remove the other program's value";
  EXPECT_EQ(backups_.files.size(), 1u) << "the first backup goes once the second is there";
}

// A port none of whose values would change is saved without a backup and without being
// announced: retyping what a field showed, or entering what the key holds already.
TEST_F(SaveTest, APortWhoseValuesWouldNotChangeIsNeitherWrittenNorBackedUpNorAnnounced) {
  Values stored = kFixedTexts;
  stored["MaxFrame"] = "4";
  AddKey(3, stored);
  Applied(3, {"MaxFrame", "Label"}).MaxFrame = "4";
  table_[3].Label = "Default";

  const SaveResult saved = SaveWith(&backups_);

  EXPECT_TRUE(saved.Whole());
  EXPECT_EQ(saved.backup_file, "");
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_TRUE(messages_.posted.empty());
  EXPECT_FALSE(table_.AnyUnsaved()) << "saved: nothing was left to write";
  EXPECT_EQ(Stored(3), stored);
}

// A save is a save: after a partial failure, a retry writes, backs up and announces only
// the ports that failed.
TEST_F(SaveTest, ARetryAfterAPartialFailureSavesOnlyThePortsThatFailed) {
  AddKey(1, {{"Paclen", "80"}});
  AddKey(2, {{"Paclen", "80"}});
  Applied(1, {"Paclen"}).Paclen = "128";
  Applied(2, {"Paclen"}).Paclen = "256";
  registry_.FailSetValues(Key(2));

  EXPECT_EQ(DescribeSave(Save()),
            "Port 1 was saved.\n"
            "Port 2 was not saved: the values \"Com\", \"Driver\", \"HexAddress\", "
            "\"BaudRate\", \"NumChannels\", \"Canal\", \"Paclen\", \"MaxFrame\", "
            "\"NumFwdChannels\", \"MaxBlock\", \"Disabled\", \"FwdPeriode\", \"Mode\", "
            "\"Label\" could not be written.");
  EXPECT_EQ(table_[1].pending(), Pending::kNone);
  EXPECT_EQ(table_[2].pending(), Pending::kApplied);

  registry_.DeleteTree(Key(2));  // the fault goes with the key
  AddKey(2, {{"Paclen", "80"}});
  registry_.SetText(Key(1), "Paclen", "99");  // port 1 is not written again
  backups_.now.second = 6;
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(registry_.ReadText(Key(1), "Paclen"), "99");
  EXPECT_EQ(registry_.ReadText(Key(2), "Paclen"), "256");
  EXPECT_EQ(messages_.posted, (std::vector<Posted>{Announced(1), Announced(2)}));
  EXPECT_FALSE(table_.AnyUnsaved());
  ASSERT_EQ(backups_.files.size(), 2u);
  const std::string second = Backup(std::prev(backups_.files.end())->first);
  EXPECT_EQ(second.find("Port1]"), std::string::npos) << second;
  EXPECT_NE(second.find("Port2]"), std::string::npos) << second;
}

// Keys are asked for the rights that the save uses, and no more: a port key that grants
// only query and set, under a ports key that grants only query, is saved.
TEST_F(SaveTest, KeysGrantingOnlyWhatTheSaveUsesAreSaved) {
  AddKey(4, {{"Driver", "BPQ"}});
  Applied(4).Driver = "AGW";
  const uint32_t all_but_query_and_set = platform::kKeyAllAccess & ~(platform::kKeyQueryValue |
                                                                      platform::kKeySetValue);
  registry_.DenyAccess(Key(4), all_but_query_and_set);
  registry_.DenyAccess(kPorts, all_but_query_and_set | platform::kKeySetValue);
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(registry_.ReadText(Key(4), "Driver"), "AGW");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(4)});
}

// --- The backup before every save, and new ports -------------------------------------

// Before the save changes anything, what it replaces is written to the backup as it
// stood, with its type and bytes, and the values it adds as values to remove: nothing
// else of the key, so that a restore undoes exactly the save.
TEST_F(SaveTest, TheBackupHoldsWhatTheSaveReplacesAsItStood) {
  AddKey(3, {{"Com", "1"}, {"Label", "C:\\BBS \"main\""}, {"Beacon", "CQ"}});
  registry_.SetRaw(Key(3), "Paclen", platform::kRegDword, "\x80\0\0\0"s);
  registry_.SetRaw(Key(3), "Path", platform::kRegExpandSz, platform::StoredString("%T%"));
  PortRecord& port = Applied(3, {"Driver", "Paclen", "Label"});
  port.Driver = "TCP";
  port.Paclen = "128";
  port.Label = "new";
  int written = 0;
  backups_.while_writing = [&](const std::string&) {
    ++written;
    EXPECT_EQ(registry_.ReadText(Key(3), "Label"), "C:\\BBS \"main\"") << "the backup comes first";
    EXPECT_FALSE(registry_.ReadValue(Key(3), "Driver").has_value());
  };

  const SaveResult saved = SaveWith(&backups_);

  EXPECT_EQ(written, 1);
  ASSERT_EQ(backups_.files.size(), 1u);
  EXPECT_EQ(saved.backup_file, backups_.path + "\\" + backups_.files.begin()->first);
  EXPECT_EQ(OnlyBackup(),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[" + EditorPath(3) + "]\r\n"
            "\"Paclen\"=dword:00000080\r\n"
            "\"Label\"=\"C:\\\\BBS \\\"main\\\"\"\r\n" +
                RemovedLines(WriteOrderWithout({"Com", "Paclen", "Label"})) + "\r\n");
  EXPECT_EQ(registry_.ReadText(Key(3), "Driver"), "TCP");
  EXPECT_EQ(registry_.ReadText(Key(3), "Com"), "1");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(3)});
}

// The other keys that the save changes: the values that an applied port's key lacks are
// marked as removed, a new port's key is marked as a key to remove. Ports that the save
// leaves as they are (not applied, or holding what would be written), and keys of no
// port in use, are not in it. On 32-bit Windows the path is the plain one.
class SaveOnWindows : public SaveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveOnWindows, TheBackupMarksWhatTheSaveAddsAsRemovedUnderThePathOfTheSystem) {
  const bool is_64_bit_windows = GetParam();
  backups_.is_64_bit_windows = is_64_bit_windows;
  AddKey(2, kFixedTexts);
  Applied(2);
  AddKey(5, {{"Paclen", "250"}, {"Com", "1"}});
  Applied(5, {});
  Values all_but_label = kFixedTexts;
  all_but_label.erase("Label");
  AddKey(6, all_but_label);
  Applied(6, {});
  AddKey(8, {{"Com", "3"}});
  Loaded(8);
  AppliedNew(7);
  AddKey(9, {{"Com", "4"}});

  EXPECT_TRUE(Save().Whole());

  ASSERT_EQ(backups_.files.size(), 1u);
  EXPECT_EQ(OnlyBackup(),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[" + EditorPath(5, is_64_bit_windows) + "]\r\n" +
                RemovedLines(WriteOrderWithout({"Com", "Paclen"})) +
                "\r\n"
                "[" + EditorPath(6, is_64_bit_windows) + "]\r\n" +
                RemovedLines({"Label"}) +
                "\r\n"
                "[-" + EditorPath(7, is_64_bit_windows) + "]\r\n"
                "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Bits, SaveOnWindows, ::testing::Bool(), Named("64Bit", "32Bit"));

// Ports that a save arranges, in a fresh fixture.
struct Arranged {
  const char* name;
  void (*arrange)(SaveTest&);
};

class SaveThatChangesNothing : public SaveTest, public ::testing::WithParamInterface<Arranged> {};

TEST_P(SaveThatChangesNothing, WritesNoBackupAndAnnouncesNothing) {
  registry_.CreateKey(kPorts);
  GetParam().arrange(*this);
  const SaveResult saved = SaveWith(&backups_);
  EXPECT_EQ(saved.backup_error, "");
  EXPECT_EQ(saved.backup_file, "");
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_TRUE(messages_.posted.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SaveThatChangesNothing,
    ::testing::Values(
        Arranged{"NoPortInUse", [](SaveTest& t) { t.AddKey(2, kFixedTexts); }},
        Arranged{"PortsWithEveryValueNoneApplied",
                 [](SaveTest& t) {
                   t.AddKey(2, kFixedTexts);
                   t.Loaded(2);
                 }},
        Arranged{"PortNotAppliedThatLacksValues",
                 [](SaveTest& t) {
                   t.AddKey(2, {{"Com", "1"}});
                   t.Loaded(2);
                 }},
        Arranged{"NewPortWhoseKeyAnotherProgramMadeFirst",
                 [](SaveTest& t) {
                   t.AddKey(7, {{"Driver", "XYZ"}});
                   t.AppliedNew(7);
                 }},
        Arranged{"AppliedPortWhoseValuesHoldWhatWouldBeWritten",
                 [](SaveTest& t) {
                   t.AddKey(8, kFixedTexts);
                   t.Applied(8);
                 }}),
    [](const ::testing::TestParamInfo<Arranged>& info) { return info.param.name; });

TEST_F(SaveTest, EachBackupIsANewFileAndTheNewestTwentyAreKept) {
  for (int hour = 0; hour < 20; ++hour) {
    char name[40];
    std::snprintf(name, sizeof name, "ports-20240517-%02d3005.reg", hour);
    backups_.files[name] = "older";
  }
  AddKey(3);
  Applied(3);
  const SaveResult saved = SaveWith(&backups_);
  const std::string name = saved.backup_file.substr(backups_.path.size() + 1);
  EXPECT_NE(backups_.files[name], "older");
  EXPECT_EQ(backups_.files["ports-20240517-093005.reg"], "older")
      << "never written over, though of this very second";
  EXPECT_EQ(backups_.files.size(), 20u);
  EXPECT_EQ(backups_.removed, std::vector<std::string>{"ports-20240517-003005.reg"});
}

// No backup, no save: the registry stays as it was, nothing is announced and every flag
// is kept; the operator may then save without a backup.
TEST_F(SaveTest, WhenNoBackupCanBeWrittenNothingIsSaved) {
  AddKey(3, {{"Com", "1"}});
  Applied(3);
  AddKey(5, {{"Com", "1"}});
  Loaded(5);
  AppliedNew(7).Driver = "AGW";
  backups_.write_failure = "There is not enough space on the disk.";

  const SaveResult refused = SaveWith(&backups_);

  EXPECT_EQ(refused.backup_error,
            "No backup of the ports could be written in "
            "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups\": There is not enough space "
            "on the disk.");
  EXPECT_TRUE(refused.ports.empty());
  EXPECT_EQ(refused.backup_file, "");
  EXPECT_EQ(Stored(3), (Values{{"Com", "1"}}));
  EXPECT_EQ(Stored(5), (Values{{"Com", "1"}}));
  EXPECT_FALSE(registry_.KeyExists(Key(7)));
  EXPECT_TRUE(messages_.posted.empty());
  EXPECT_EQ(table_[3].pending(), Pending::kApplied);
  EXPECT_EQ(table_[7].pending(), Pending::kAdded);
  EXPECT_TRUE(backups_.files.empty());

  const SaveResult without_backup = SaveWith(nullptr);
  EXPECT_EQ(without_backup.backup_error, "");
  EXPECT_TRUE(without_backup.Whole());
  Values seven = kFixedTexts;
  seven["Driver"] = "AGW";
  EXPECT_EQ(Stored(7), seven);
  EXPECT_EQ(Stored(3), kFixedTexts);
  EXPECT_EQ(messages_.posted, (std::vector<Posted>{Announced(3), Announced(7)}));
  EXPECT_FALSE(table_.AnyUnsaved());
  EXPECT_EQ(table_[7].pending(), Pending::kNone);
}

// A new port's key is made below the ports key, which is asked only for the rights that
// the save uses, with all fourteen values; the port is announced in its turn and is an
// ordinary port from then on.
TEST_F(SaveTest, ANewPortsKeyIsMadeWithItsFourteenValuesAndAnnounced) {
  AddKey(3);
  Applied(3);
  AddKey(12);
  Applied(12);
  PortRecord& seven = AppliedNew(7);
  seven.Driver = "AGW";
  seven.Label = "New one";
  seven.GatewayFlag = "W";
  registry_.DenyAccess(kPorts, platform::kKeyAllAccess &
                                   ~(platform::kKeyQueryValue | platform::kKeyCreateSubKey));

  EXPECT_TRUE(Save().Whole());

  Values expected = kFixedTexts;
  expected["Driver"] = "AGW";
  expected["Label"] = "New one";
  expected["Mode"] = "W";
  EXPECT_EQ(Stored(7), expected);
  EXPECT_EQ(table_[7].pending(), Pending::kNone);
  EXPECT_EQ(messages_.posted, (std::vector<Posted>{Announced(3), Announced(7), Announced(12)}));
}

// A key of the new port's name that another program made, before the save or while its
// backup was written: left exactly as it is, the port reported and not announced, and
// out of the backup.
class NewPortsKeyMadeByAnother : public SaveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewPortsKeyMadeByAnother, IsLeftAsItIsAndReported) {
  const bool while_backing_up = GetParam();
  AddKey(3);
  Applied(3);
  AppliedNew(7).Driver = "AGW";
  auto other_program = [this] { AddKey(7, {{"Driver", "XYZ"}}); };
  if (while_backing_up)
    backups_.while_writing = [&](const std::string&) { other_program(); };
  else
    other_program();

  EXPECT_EQ(DescribeSave(Save()),
            "Port 3 was saved.\n"
            "Port 7 was not saved: another program made its registry key meanwhile; it was "
            "left as it was.");
  EXPECT_EQ(Stored(7), (Values{{"Driver", "XYZ"}}));
  EXPECT_EQ(table_[7].pending(), Pending::kAdded);
  EXPECT_EQ(Stored(3), kFixedTexts);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(3)});
  // A key that the save does not touch is not in the backup: a restore must not
  // remove the other program's key (made after the backup: written again without it).
  const std::string backup = OnlyBackup();
  EXPECT_EQ(backup.find("Port7"), std::string::npos) << backup;
  EXPECT_NE(backup.find("Port3]"), std::string::npos) << backup;
}

INSTANTIATE_TEST_SUITE_P(Made, NewPortsKeyMadeByAnother, ::testing::Bool(),
                         Named("WhileTheBackupWasWritten", "BeforeTheSave"));

// A new port whose key cannot be made is reported with the reason; nothing of it is
// lost, and the existing port 3 is saved all the same, unless its own key is gone too.
struct UnmadeKey {
  const char* name;
  void (*arrange)(SaveTest&);
  const char* described;
  bool port_3_saved;
};

class NewPortsKeyNotMade : public SaveTest, public ::testing::WithParamInterface<UnmadeKey> {};

TEST_P(NewPortsKeyNotMade, IsReportedAndNothingIsLost) {
  AddKey(3);
  Applied(3);
  AppliedNew(7);
  GetParam().arrange(*this);

  EXPECT_EQ(DescribeSave(Save()), GetParam().described);

  EXPECT_FALSE(registry_.KeyExists(Key(7)));
  EXPECT_EQ(table_[7].pending(), Pending::kAdded);
  if (GetParam().port_3_saved) {
    EXPECT_EQ(Stored(3), kFixedTexts);
    EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(3)});
  } else {
    EXPECT_TRUE(messages_.posted.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NewPortsKeyNotMade,
    ::testing::Values(
        UnmadeKey{"MakingFails", [](SaveTest& t) { t.registry_.FailCreateKeys(kPorts); },
                  "Port 3 was saved.\n"
                  "Port 7 was not saved: its registry key could not be made (error 29).",
                  true},
        UnmadeKey{"PortsKeyMissingAndNotMade",
                  [](SaveTest& t) {
                    t.registry_.DeleteTree(kPorts);
                    t.registry_.FailCreateKeys("Software\\Orvane");
                  },
                  "Port 3 was not saved: its registry key could not be made (error 29).\n"
                  "Port 7 was not saved: its registry key could not be made (error 29).",
                  false}),
    [](const ::testing::TestParamInfo<UnmadeKey>& info) { return info.param.name; });

// The first port of a BBS freshly installed, with no ports key yet: the save makes the
// ports key, then the port's key with its fourteen values, and announces it; the backup
// removes the port's key again. Without the right to make it, nothing is written.
TEST_F(SaveTest, TheFirstPortOfANewBbsMakesThePortsKey) {
  registry_.DeleteTree(kPorts);
  registry_.CreateKey("Software\\Orvane\\Directories");
  AppliedNew(1);
  EXPECT_EQ(DescribeSave(Save()), "");
  EXPECT_EQ(Stored(1), kFixedTexts);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(1)});
  EXPECT_NE(OnlyBackup().find("[-HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports\\Port1]"),
            std::string::npos);
  EXPECT_EQ(table_[1].pending(), Pending::kNone);
}

TEST_F(SaveTest, WithoutTheRightToMakeTheMissingPortsKeyNothingIsWritten) {
  registry_.DeleteTree(kPorts);
  registry_.DenyAccess("Software\\Orvane", platform::kKeyCreateSubKey);
  AppliedNew(1);
  EXPECT_EQ(DescribeSave(Save()),
            "Nothing was saved: a right is missing.\n"
            "Port 1: the right to make its registry key below "
            "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports.");
  EXPECT_FALSE(registry_.KeyExists(kPorts));
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_TRUE(messages_.posted.empty());
  EXPECT_EQ(table_[1].pending(), Pending::kAdded);
}

// Once made, a new port's key is the port's own: a later save, after another port was
// written in part, writes it as an existing port and backs it up as such.
TEST_F(SaveTest, ANewPortMadeByAnEarlierSaveIsAnOrdinaryPortAfterwards) {
  AddKey(3);
  Applied(3);
  registry_.FailSetValue(Key(3), "Label");
  AppliedNew(7).Driver = "AGW";

  EXPECT_FALSE(Save().Whole());
  EXPECT_EQ(table_[3].Edited, (std::set<std::string, std::less<>>{"Label"}));
  EXPECT_EQ(table_[7].pending(), Pending::kNone);
  EXPECT_EQ(registry_.ReadText(Key(7), "Driver"), "AGW");

  registry_.DeleteTree(Key(3));  // the fault goes with the key
  AddKey(3);
  Applied(7, {"Driver"}).Driver = "BPQ";
  backups_.now.second = 6;
  backups_.files.clear();
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(registry_.ReadText(Key(7), "Driver"), "BPQ");
  // What the first save wrote and another program deleted since stays deleted.
  EXPECT_EQ(Stored(3), (Values{{"Label", "Default"}}));
  EXPECT_EQ(messages_.posted,
            (std::vector<Posted>{Announced(3), Announced(7), Announced(3), Announced(7)}));
  const std::string second_backup = OnlyBackup();
  EXPECT_NE(second_backup.find("[" + EditorPath(7) + "]\r\n\"Driver\"=\"AGW\"\r\n\r\n"),
            std::string::npos)
      << second_backup;
  EXPECT_EQ(second_backup.find("[-"), std::string::npos);
}

// ---------------------------------------------------------------- removed ports

PortRecord& Removed(SaveTest& test, int port) {
  PortRecord& record = test.Loaded(port);
  record.MarkRemoved();
  return record;
}

TEST_F(SaveTest, ARemovedPortsKeyIsDeletedAfterABackupOfTheWholeKey) {
  AddKey(5, {{"Driver", "BPQ"}, {"Label", "VHF"}});
  registry_.SetRaw(Key(5), "Extra", platform::kRegDword, std::string("\x2a\0\0\0", 4));
  AddKey(6, {{"Driver", "AGW"}});
  Removed(*this, 5);
  EXPECT_TRUE(Save().Whole());
  EXPECT_FALSE(registry_.KeyExists(Key(5)));
  EXPECT_TRUE(registry_.KeyExists(Key(6)));
  EXPECT_EQ(OnlyBackup(), "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[" + EditorPath(5) + "]\r\n"
                          "\"Driver\"=\"BPQ\"\r\n"
                          "\"Extra\"=dword:0000002a\r\n"
                          "\"Label\"=\"VHF\"\r\n\r\n")
      << "a restore makes the key again, every value with its type";
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(5)});
  EXPECT_EQ(table_[5], PortRecord{}) << "the entry is free";
  EXPECT_FALSE(table_.AnyUnsaved());
}

// A key that holds a key of its own is not deleted: the port is reported, and its
// removal dropped, so that the list shows it again as its key stands; every other edit
// is saved.
TEST_F(SaveTest, ARemovedPortsKeyThatHoldsAKeyIsLeftAndReported) {
  AddKey(5, {{"Driver", "BPQ"}});
  registry_.SetText(Key(5) + "\\Channels", "Note", "kept");
  AddKey(7, {{"Paclen", "128"}});
  Removed(*this, 5);
  Applied(7, {"Paclen"}).Paclen = "200";
  EXPECT_EQ(DescribeSave(Save()),
            "Port 5 was not removed: its registry key holds keys of its own; it was left as it "
            "is.\n"
            "Port 7 was saved.");
  EXPECT_EQ(registry_.ReadText(Key(5), "Driver"), "BPQ");
  EXPECT_EQ(registry_.ReadText(Key(5) + "\\Channels", "Note"), "kept");
  EXPECT_EQ(registry_.ReadText(Key(7), "Paclen"), "200");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(7)});
  EXPECT_EQ(table_[5].pending(), Pending::kEmpty);
  EXPECT_FALSE(table_.AnyUnsaved());
  EXPECT_EQ(OnlyBackup().find("Port5"), std::string::npos) << "nothing of port 5 was done";
}

// A key that another program gives a key of its own while the backup is written cannot
// be deleted: the port is reported, nothing of it is lost, and the backup of what was
// not done goes.
TEST_F(SaveTest, ARemovedPortsKeyThatCannotBeDeletedIsReported) {
  AddKey(5, {{"Driver", "BPQ"}});
  Removed(*this, 5);
  backups_.while_writing = [&](const std::string&) {
    registry_.SetText(Key(5) + "\\Channels", "Note", "theirs");
  };
  EXPECT_EQ(DescribeSave(Save()),
            "Port 5 was not removed: its registry key could not be deleted (access was denied).");
  EXPECT_EQ(registry_.ReadText(Key(5), "Driver"), "BPQ");
  EXPECT_EQ(registry_.ReadText(Key(5) + "\\Channels", "Note"), "theirs");
  EXPECT_TRUE(messages_.posted.empty());
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_EQ(table_[5].pending(), Pending::kRemoved);
}

// A key that another program deleted meanwhile leaves nothing to do, and no announcement.
TEST_F(SaveTest, ARemovedPortWhoseKeyIsGoneAlreadyIsSavedQuietly) {
  Removed(*this, 5);
  EXPECT_TRUE(Save().Whole());
  EXPECT_TRUE(messages_.posted.empty());
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_EQ(table_[5], PortRecord{});
}

// Gone while the backup is written (another program deleted it): nothing left to do,
// and the backup that would make it again goes.
TEST_F(SaveTest, ARemovedPortWhoseKeyGoesWhileTheBackupIsWrittenIsSavedQuietly) {
  AddKey(5, {{"Label", "Old"}});
  Removed(*this, 5).Loaded["Label"] = {platform::kRegSz, platform::StoredString("Old")};
  backups_.while_writing = [&](const std::string&) { registry_.DeleteTree(Key(5)); };
  EXPECT_TRUE(Save().Whole());
  EXPECT_TRUE(messages_.posted.empty());
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_EQ(table_[5], PortRecord{});
}

// Removed, then applied as new under the same number: the key is changed in place, never
// deleted (a handle opened on it before the save still reads it), to hold exactly the
// fourteen values; the backup sets back what it replaced and deleted, and removes what
// it added.
TEST_F(SaveTest, ARemovedPortAppliedAsNewAgainKeepsItsKeyWithExactlyItsValues) {
  AddKey(5, {{"Driver", "BPQ"}, {"Label", "Old"}, {"Other", "x"}, {"Com", "0"}});
  registry_.SetRaw(Key(5), "Paclen", platform::kRegDword, "\x80\0\0\0"s);
  Removed(*this, 5);
  PortRecord& again = AppliedNew(5);
  again.Driver = "TCP";
  again.Label = "New";
  platform::ScopedKey held(registry_);
  ASSERT_EQ(held.Open(platform::kHkeyLocalMachine, Key(5), platform::kKeyQueryValue), 0);
  messages_.held = 1;

  EXPECT_TRUE(Save().Whole());

  Values expected = kFixedTexts;
  expected["Driver"] = "TCP";
  expected["Label"] = "New";
  EXPECT_EQ(Stored(5), expected);
  EXPECT_EQ(Raw(5).size(), 14u) << "nothing beside its fourteen values";
  std::string driver;
  EXPECT_EQ(registry_.QueryValue(held.get(), "Driver", nullptr, &driver), 0)
      << "the key that was there before";
  EXPECT_EQ(driver, platform::StoredString("TCP"));
  EXPECT_EQ(OnlyBackup(), "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[" + EditorPath(5) + "]\r\n"
                          "\"Driver\"=\"BPQ\"\r\n"
                          "\"Paclen\"=dword:00000080\r\n"
                          "\"Label\"=\"Old\"\r\n"
                          "\"Other\"=\"x\"\r\n" +
                              RemovedLines(WriteOrderWithout({"Com", "Driver", "Paclen", "Label"})) +
                              "\r\n");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(5)}) << "announced once";
  EXPECT_FALSE(table_.AnyUnsaved());
  EXPECT_EQ(table_[5].Driver, "TCP");
}

// A value that the port must no longer hold, and that another program removes while the
// save runs (while the backup is written), is gone already: the port is saved whole.
TEST_F(SaveTest, AValueToDeleteThatAnotherProgramRemovedMeanwhileIsNoFailure) {
  AddKey(5, kFixedTexts);
  registry_.SetText(Key(5), "Other", "x");
  Removed(*this, 5);
  AppliedNew(5);
  backups_.while_writing = [&](const std::string&) {
    platform::ScopedKey key(registry_);
    key.Open(platform::kHkeyLocalMachine, Key(5), platform::kKeySetValue);
    registry_.DeleteValue(key.get(), "Other");
  };

  const SaveResult saved = Save();

  EXPECT_TRUE(saved.Whole()) << DescribeSave(saved);
  EXPECT_EQ(Stored(5), kFixedTexts);
  EXPECT_FALSE(table_.AnyUnsaved());
}

// With a registry that cannot make keys, and a value that cannot be set: the key was
// never deleted, so the port and every value it held are still there; the port is
// announced, and stays to be saved.
TEST_F(SaveTest, ARemovedPortAppliedAsNewAgainIsNeverLostWhenWritingFails) {
  AddKey(5, {{"Driver", "BPQ"}, {"Label", "\xce\xa9ld"}});
  Removed(*this, 5);
  AppliedNew(5).Driver = "TCP";
  registry_.FailCreateKeys(kPorts);
  registry_.FailSetValue(Key(5), "Label");

  const SaveResult saved = Save();

  EXPECT_EQ(DescribeSave(saved).rfind("Port 5 was saved in part: the values \"Com\", \"Driver\"", 0),
            0u)
      << DescribeSave(saved);
  EXPECT_NE(DescribeSave(saved).find("; the value \"Label\" could not be written."),
            std::string::npos);
  EXPECT_EQ(registry_.ReadText(Key(5), "Label"), "\xce\xa9ld");
  EXPECT_EQ(registry_.ReadText(Key(5), "Driver"), "TCP");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(5)});
  EXPECT_EQ(table_[5].pending(), Pending::kReplaced);
}

// Removed and applied as new, its key gone meanwhile: the key is made.
TEST_F(SaveTest, ARemovedPortAppliedAsNewAgainWhoseKeyIsGoneGetsItMade) {
  Removed(*this, 5);
  AppliedNew(5).Driver = "TCP";
  registry_.CreateKey(kPorts);
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(registry_.ReadText(Key(5), "Driver"), "TCP");
  EXPECT_NE(OnlyBackup().find("[-" + EditorPath(5) + "]"), std::string::npos);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(5)});
}

// ---------------------------------------------------------------- rights

// A right that the save needs is missing (checked before anything is written: the
// right to make keys below the ports key for a new port, to delete a removed port's key,
// to set values in an applied port's key, to read a key): nothing is written, backed up
// or announced, every edit stays, and the operator is told which port lacks which right.
struct RightCase {
  const char* name;
  void (*arrange)(SaveTest&);
  const char* described;
};

class SaveWithoutARight : public SaveTest, public ::testing::WithParamInterface<RightCase> {};

TEST_P(SaveWithoutARight, WritesNothingAndNamesTheRight) {
  AddKey(3, {{"Label", "\xce\xa9mega"}});
  Applied(3);
  AddKey(4, {{"Com", "1"}});
  Applied(4, {"Com"}).Com = "2";
  AddKey(5, {{"Driver", "BPQ"}});
  Removed(*this, 5);
  AppliedNew(7).Driver = "AGW";
  GetParam().arrange(*this);
  const auto three = Raw(3), four = Raw(4), five = Raw(5);
  std::vector<PortRecord> records;
  for (int port = 0; port < kPortCount; ++port) records.push_back(table_[port]);

  const SaveResult saved = Save();

  EXPECT_EQ(DescribeSave(saved), GetParam().described);
  EXPECT_FALSE(saved.missing_rights.empty());
  EXPECT_EQ(Raw(3), three);
  EXPECT_EQ(Raw(4), four);
  EXPECT_EQ(Raw(5), five);
  EXPECT_FALSE(registry_.KeyExists(Key(7)));
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_TRUE(messages_.posted.empty());
  for (int port = 0; port < kPortCount; ++port) EXPECT_EQ(table_[port], records[port]) << port;
}

INSTANTIATE_TEST_SUITE_P(
    Rights, SaveWithoutARight,
    ::testing::Values(
        RightCase{"Make",
                  [](SaveTest& t) { t.registry_.DenyAccess(kPorts, platform::kKeyCreateSubKey); },
                  "Nothing was saved: a right is missing.\n"
                  "Port 7: the right to make its registry key below "
                  "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports."},
        RightCase{"Delete",
                  [](SaveTest& t) { t.registry_.DenyAccess(t.Key(5), platform::kDelete); },
                  "Nothing was saved: a right is missing.\n"
                  "Port 5: the right to delete its registry key."},
        RightCase{"Set",
                  [](SaveTest& t) { t.registry_.DenyAccess(t.Key(4), platform::kKeySetValue); },
                  "Nothing was saved: a right is missing.\n"
                  "Port 4: the right to set values in its registry key."},
        RightCase{"Read",
                  [](SaveTest& t) { t.registry_.DenyAccess(t.Key(3), platform::kKeyQueryValue); },
                  "Nothing was saved: a right is missing.\n"
                  "Port 3: the right to read its registry key."},
        RightCase{"Every",
                  [](SaveTest& t) {
                    t.registry_.DenyAccess(kPorts, platform::kKeyCreateSubKey);
                    t.registry_.DenyAccess(t.Key(5), platform::kDelete);
                    t.registry_.DenyAccess(t.Key(4), platform::kKeySetValue);
                  },
                  "Nothing was saved: these rights are missing.\n"
                  "Port 4: the right to set values in its registry key.\n"
                  "Port 5: the right to delete its registry key.\n"
                  "Port 7: the right to make its registry key below "
                  "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports."}),
    [](const ::testing::TestParamInfo<RightCase>& info) { return info.param.name; });

// A right refused for a write that the save does not make is not missing: a port whose
// key holds what would be written already, and another port whose key is missing.
TEST_F(SaveTest, ARightForAWriteThatIsNotMadeIsNotMissing) {
  AddKey(3, kFixedTexts);
  Applied(3);
  registry_.DenyAccess(Key(3), platform::kKeySetValue);
  AddKey(8, {{"Com", "1"}});
  Applied(8, {"Com"}).Com = "2";
  EXPECT_TRUE(Save().Whole());
  EXPECT_EQ(registry_.ReadText(Key(8), "Com"), "2");
}

// ---------------------------------------------------------------- the operator's message

struct DoneCase {
  const char* name;
  KeyChange done;
  const char* line;
};

class SaveMessage : public ::testing::TestWithParam<DoneCase> {};

// Beside a port that was not saved, so that the message is given.
TEST_P(SaveMessage, SaysWhatBecameOfThePort) {
  KeyChange missing{1};
  missing.Fail(KeyFailure::kMissing);
  SaveResult saved;
  saved.ports = {missing, GetParam().done};
  EXPECT_EQ(DescribeSave(saved),
            std::string("Port 1 was not saved: its registry key is missing.\n") +
                GetParam().line);
}

KeyChange Done(int port, std::optional<KeyFailure> failure, int32_t result = 0) {
  KeyChange done{port};
  done.action = KeyChange::kEdit;
  done.state = KeyChange::kDone;
  if (failure) done.Fail(*failure, result);
  return done;
}

KeyChange InPart(bool made, std::vector<std::string> written, std::vector<std::string> unwritten,
                 std::vector<std::string> changed = {}) {
  KeyChange done = Done(4, std::nullopt);
  if (made) done.action = KeyChange::kMake;
  auto add = [&done](const std::vector<std::string>& names, ValueChange::State state) {
    for (const std::string& name : names) {
      done.Plan({name, platform::kRegSz, ""}, std::nullopt);
      done.values.back().state = state;
    }
  };
  add(written, ValueChange::kDone);
  add(unwritten, ValueChange::kFailed);
  add(changed, ValueChange::kChangedMeanwhile);
  return done;
}

KeyChange Removal(KeyChange done) {
  done.removal = true;
  done.action = KeyChange::kDelete;
  return done;
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SaveMessage,
    ::testing::Values(
        DoneCase{"Saved", Done(3, std::nullopt), "Port 3 was saved."},
        DoneCase{"KeyNotOpened", Done(9, KeyFailure::kNotOpened, 1018),
                 "Port 9 was not saved: its registry key could not be opened (error 1018)."},
        DoneCase{"KeyUnreadable", Done(9, KeyFailure::kUnreadable, 5),
                 "Port 9 was not saved: its registry key could not be read (access was "
                 "denied)."},
        DoneCase{"KeyNotMade", Done(20, KeyFailure::kNotMade, 29),
                 "Port 20 was not saved: its registry key could not be made (error 29)."},
        DoneCase{"PortsKeyMissing", Done(21, KeyFailure::kNotMade, 2),
                 "Port 21 was not saved: its registry key could not be made (the ports key is "
                 "missing)."},
        DoneCase{"KeyMadeByAnother", Done(23, KeyFailure::kMadeByAnother),
                 "Port 23 was not saved: another program made its registry key meanwhile; it "
                 "was left as it was."},
        DoneCase{"NoValueWritten", InPart(false, {}, {"Paclen", "Mode"}),
                 "Port 4 was not saved: the values \"Paclen\", \"Mode\" could not be written."},
        DoneCase{"SomeValuesWritten", InPart(false, {"Com"}, {"Paclen"}),
                 "Port 4 was saved in part: the value \"Com\" was written; the value "
                 "\"Paclen\" could not be written."},
        DoneCase{"KeyMadeWithoutValues", InPart(true, {}, {"Com", "Driver"}),
                 "Port 4 was saved in part: its registry key was made; the values \"Com\", "
                 "\"Driver\" could not be written."},
        DoneCase{"KeyMadeWithSomeValues", InPart(true, {"Com", "Driver"}, {"Label"}),
                 "Port 4 was saved in part: its registry key was made, the values \"Com\", "
                 "\"Driver\" were written; the value \"Label\" could not be written."},
        DoneCase{"Removed", Removal(Done(5, std::nullopt)), "Port 5 was removed."},
        DoneCase{"KeyWithKeysNotRemoved", Removal(Done(5, KeyFailure::kHasSubkeys)),
                 "Port 5 was not removed: its registry key holds keys of its own; it was left "
                 "as it is."},
        DoneCase{"KeyNotDeleted", Removal(Done(5, KeyFailure::kNotDeleted, 5)),
                 "Port 5 was not removed: its registry key could not be deleted (access was "
                 "denied)."}),
    [](const ::testing::TestParamInfo<DoneCase>& info) { return info.param.name; });

TEST(SaveMessageWhenAllIsSaved, IsEmpty) {
  KeyChange saved_port = Done(2, std::nullopt);
  SaveResult saved;
  saved.ports = {saved_port};
  EXPECT_EQ(DescribeSave(saved), "");
  EXPECT_EQ(DescribeSave(SaveResult{}), "");
}

// ---------------------------------------------------------------- lost updates

// Port 7 read with Paclen "128" (or without it) and Label "VHF"; the operator sets Paclen
// "250" and Label "New"; meanwhile another program does something to Paclen; then the
// save, and the operator's answer when the save asks.
struct LostUpdateCase {
  const char* name;
  bool loaded_with_paclen;
  std::optional<std::string> theirs;  // what the other program left; none: removed
  LostUpdateAnswer answer;
  bool asks;
  std::optional<std::string> paclen_after;
  const char* label_after;
  std::set<std::string, std::less<>> unsaved;
};

class LostUpdates : public SaveTest, public ::testing::WithParamInterface<LostUpdateCase> {};

TEST_P(LostUpdates, AreAskedAboutOnceAndTheAnswerDoesWhatItSays) {
  const LostUpdateCase& c = GetParam();
  AddKey(7, {{"Label", "VHF"}});
  PortRecord& port = Applied(7, {"Paclen", "Label"});
  port.Paclen = "250";
  port.Label = "New";
  port.Loaded["Label"] = {platform::kRegSz, platform::StoredString("VHF")};
  if (c.loaded_with_paclen) port.Loaded["Paclen"] = {platform::kRegSz, platform::StoredString("128")};
  if (c.theirs) registry_.SetText(Key(7), "Paclen", *c.theirs);
  AddKey(8, {{"Paclen", "99"}});  // another program's change to a port not applied
  table_[8].MarkRead();
  table_[8].Loaded["Paclen"] = {platform::kRegSz, platform::StoredString("80")};

  std::vector<std::vector<LostUpdate>> asked;
  const SaveResult saved = SavePorts(table_, registry_, messages_, kNotify, &backups_,
                                     [&](const std::vector<LostUpdate>& lost) {
                                       asked.push_back(lost);
                                       return c.answer;
                                     });

  if (c.asks) {
    ASSERT_EQ(asked.size(), 1u) << "asked once";
    EXPECT_EQ(asked[0], (std::vector<LostUpdate>{{7, "Paclen", c.theirs, "250"}}));
  } else {
    EXPECT_TRUE(asked.empty());
  }
  EXPECT_EQ(registry_.ReadText(Key(7), "Paclen"), c.paclen_after);
  EXPECT_EQ(registry_.ReadText(Key(7), "Label"), c.label_after);
  EXPECT_EQ(registry_.ReadText(Key(8), "Paclen"), "99") << "never the save's";
  const bool nothing = c.answer == LostUpdateAnswer::kSaveNothing && c.asks;
  EXPECT_EQ(saved.cancelled, nothing);
  EXPECT_EQ(backups_.files.empty(), nothing);
  EXPECT_EQ(messages_.posted.empty(), nothing);
  EXPECT_EQ(table_[7].Edited, c.unsaved);
  EXPECT_EQ(table_[7].pending(), c.unsaved.empty() ? Pending::kNone : Pending::kApplied);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LostUpdates,
    ::testing::Values(
        LostUpdateCase{"ChangedAndOursWritten", true, "200", LostUpdateAnswer::kWriteOurs, true,
                       "250", "New", {}},
        LostUpdateCase{"ChangedAndTheirsKept", true, "200", LostUpdateAnswer::kKeepTheirs, true,
                       "200", "New", {"Paclen"}},
        LostUpdateCase{"ChangedAndNothingSaved", true, "200", LostUpdateAnswer::kSaveNothing,
                       true, "200", "VHF", {"Label", "Paclen"}},
        LostUpdateCase{"RemovedAndTheirsKept", true, std::nullopt, LostUpdateAnswer::kKeepTheirs,
                       true, std::nullopt, "New", {"Paclen"}},
        LostUpdateCase{"AddedAndOursWritten", false, "200", LostUpdateAnswer::kWriteOurs, true,
                       "250", "New", {}},
        LostUpdateCase{"TheSameAsOursAsksNothing", true, "250", LostUpdateAnswer::kSaveNothing,
                       false, "250", "New", {}},
        LostUpdateCase{"UntouchedSinceReadAsksNothing", true, "128",
                       LostUpdateAnswer::kSaveNothing, false, "250", "New", {}}),
    [](const ::testing::TestParamInfo<LostUpdateCase>& info) { return info.param.name; });

// What the save wrote is what it compares with next time: a second save after a change
// of the operator's own asks nothing.
TEST_F(SaveTest, WhatTheSaveWroteIsWhatItComparesWithNextTime) {
  AddKey(7, {{"Paclen", "128"}});
  PortRecord& port = Applied(7, {"Paclen"});
  port.Paclen = "250";
  port.Loaded["Paclen"] = {platform::kRegSz, platform::StoredString("128")};
  auto never = [](const std::vector<LostUpdate>&) {
    ADD_FAILURE() << "asked";
    return LostUpdateAnswer::kSaveNothing;
  };
  ASSERT_TRUE(SavePorts(table_, registry_, messages_, kNotify, &backups_, never).Whole());
  Applied(7, {"Paclen"}).Paclen = "300";
  ASSERT_TRUE(SavePorts(table_, registry_, messages_, kNotify, &backups_, never).Whole());
  EXPECT_EQ(registry_.ReadText(Key(7), "Paclen"), "300");
}

TEST(LostUpdatesQuestion, ListsEachValueWithTheirsAndOurs) {
  EXPECT_EQ(LostUpdatesQuestion({{3, "Paclen", "128", "250"}, {7, "Label", std::nullopt, "Net"}}),
            "Another program changed these values since the tool read them:\n"
            "\nPort 3, Paclen: it wrote \"128\", you set \"250\"."
            "\nPort 7, Label: it removed it, you set \"Net\"."
            "\n\nWrite your values over them?\n\nYes writes yours. No leaves theirs and keeps "
            "your changes of them unsaved, and saves the rest. Cancel saves nothing.");
}
