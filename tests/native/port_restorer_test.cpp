// Putting back what one of the program's backups holds, on the memory registry: keys
// made again and removed, values set with their types and bytes, a backup of the present
// that undoes the restore, and ports that cannot be put back reported while the others
// go on.
#include "store/port_restorer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/backups_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_record.h"
#include "store/port_saver.h"
#include "store/regfile_reader.h"

namespace {

using namespace std::string_literals;
using platform::MemoryRegistry;
using Posted = std::vector<intptr_t>;

constexpr uint32_t kNotify = 0xC0DE;

class Recorder : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t message, uintptr_t, intptr_t lparam) override {
    EXPECT_EQ(message, kNotify);
    lparams.push_back(lparam);
  }
  Posted lparams;
};

std::string Key(int port) { return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port); }

// Every value of a key: name to type and bytes.
using Contents = std::map<std::string, std::pair<uint32_t, std::string>>;

class RestoreTest : public ::testing::Test {
 protected:
  Contents Read(int port) {
    Contents contents;
    platform::RegKey key = 0;
    if (registry_.OpenKey(platform::kHkeyLocalMachine, Key(port), platform::kKeyQueryValue,
                          &key) != platform::kErrorSuccess)
      return contents;
    std::vector<RegFileValue> values;
    int32_t result = 0;
    EXPECT_TRUE(ReadAllValues(registry_, key, &values, &result));
    registry_.CloseKey(key);
    for (const RegFileValue& value : values) contents[value.name] = {value.type, value.bytes};
    return contents;
  }
  RestoreResult Restore(const std::vector<RegFilePortKey>& keys) {
    return RestorePorts(keys, registry_, messages_, kNotify, backups_, "restored.reg");
  }
  // The keys of a backup file of the folder, read as the dialog reads them.
  std::vector<RegFilePortKey> KeysOf(const std::string& file) {
    const RegFileReading reading =
        ReadRegFile(backups_.files.at(file.substr(file.find_last_of('\\') + 1)),
                    EditorPortsKeyPath(true));
    EXPECT_FALSE(reading.refusal.has_value());
    return reading.keys;
  }
 public:
  static RegFilePortKey Set(int port, std::vector<RegFileValue> values,
                            std::vector<std::string> removed = {}) {
    return {port, {EditorPortKeyPath(port, true), false, std::move(values), std::move(removed)}};
  }
  static RegFilePortKey Remove(int port) {
    return {port, {EditorPortKeyPath(port, true), true, {}, {}}};
  }

 protected:
  // The text of a backup of the folder, from its first key on.
  std::string BackupText(const std::string& file) {
    const std::string& bytes = backups_.files.at(file.substr(file.find_last_of('\\') + 1));
    const std::string text = platform::Utf8FromUtf16(platform::Utf16FromLeBytes(bytes.substr(2)));
    return text.substr(text.find("\r\n\r\n") + 4);
  }

  MemoryRegistry registry_;
  Recorder messages_;
  platform::MemoryBackupFolder backups_;
};

const RegFileValue kDword{"Paclen", platform::kRegDword, "\x80\0\0\0"s};
const RegFileValue kExpand{"Beacon", platform::kRegExpandSz, platform::StoredString("%T%")};

// What a save did, undone: a value it changed, one it added, a key it made, a key it
// deleted, a key it changed in place for a port removed and added again; then the
// restore undone by its own backup.
TEST_F(RestoreTest, ASavesBackupUndoesTheSaveAndTheRestoresBackupUndoesTheRestore) {
  registry_.SetText(Key(3), "Label", "\xce\xa9mega");  // Ωmega
  registry_.SetRaw(Key(3), kDword.name, kDword.type, kDword.bytes);
  registry_.SetRaw(Key(5), kExpand.name, kExpand.type, kExpand.bytes);
  registry_.SetText(Key(5), "Driver", "BPQ");
  registry_.SetText(Key(6), "Driver", "AGW");
  registry_.SetRaw(Key(6), kDword.name, kDword.type, kDword.bytes);
  const Contents three = Read(3), five = Read(5), six = Read(6);

  PortTable table;
  for (int port : {3, 5, 6}) table[port].MarkRead();
  table[3].MarkApplied();
  table[3].Label = "Changed";
  table[3].Edited = {"Label"};
  table[5].MarkRemoved();
  table[6].MarkRemoved();
  table[6].MarkApplied();  // added again
  table[6].Driver = "TCP";
  table[8].MarkApplied();  // new
  Recorder save_messages;
  const SaveResult saved = SavePorts(table, registry_, save_messages, kNotify, &backups_);
  ASSERT_TRUE(saved.Whole());
  const Contents three_saved = Read(3), six_saved = Read(6), eight_saved = Read(8);

  const RestoreResult restored = Restore(KeysOf(saved.backup_file));
  EXPECT_EQ(DescribeRestore(restored), "");
  EXPECT_EQ(DescribePutBack(restored), "Ports 3, 5, 6 and 8 were put back from the backup.");
  EXPECT_EQ(Read(3), three) << "every value as it was, type and bytes";
  EXPECT_EQ(Read(5), five) << "the deleted key made again";
  EXPECT_EQ(Read(6), six) << "the key changed in place, back as it was";
  EXPECT_FALSE(registry_.KeyExists(Key(8))) << "the key the save made is gone";
  EXPECT_EQ(messages_.lparams, (Posted{4, 6, 7, 9}));

  const RestoreResult undone = Restore(KeysOf(restored.backup_file));
  EXPECT_EQ(DescribePutBack(undone), "Ports 3, 5, 6 and 8 were put back from the backup.");
  EXPECT_EQ(Read(3), three_saved);
  EXPECT_FALSE(registry_.KeyExists(Key(5)));
  EXPECT_EQ(Read(6), six_saved);
  EXPECT_EQ(Read(8), eight_saved);
}

// A key of many values, named in the backup in other letters: the preview and the
// restore find each value by its name at once, and call the registry a few times per
// value. A search per value took minutes for this; the bound is generous.
TEST_F(RestoreTest, AKeyOfManyValuesIsPreviewedAndRestoredInLinearTime) {
  constexpr int kValues = 16000;
  RegFilePortKey file = Set(7, {});
  for (int n = 0; n < kValues; ++n) {
    registry_.SetText(Key(7), "Value" + std::to_string(n), "a");
    file.key.values.push_back(
        {"VALUE" + std::to_string(n), platform::kRegSz, platform::StoredString("b")});
  }
  int calls = 0;
  registry_.OnEachCall([&calls] { ++calls; });
  const auto start = std::chrono::steady_clock::now();
  const RestorePreview preview = PreviewRestore({file}, registry_);
  const RestoreResult restored =
      RestorePorts({file}, registry_, messages_, kNotify, backups_, "", &preview);
  const auto took = std::chrono::steady_clock::now() - start;
  registry_.OnEachCall({});
  EXPECT_EQ(preview.lines.size(), static_cast<size_t>(kValues));
  EXPECT_EQ(preview.lines.front(), "Port 7  VALUE0  a -> b");
  EXPECT_TRUE(restored.Whole()) << DescribeRestore(restored);
  EXPECT_EQ(registry_.ReadText(Key(7), "Value15999"), "b");
  // The preview reads the key whole; the restore reads it whole, then compares each value
  // just before it sets it.
  EXPECT_LE(calls, 4 * kValues + 20);
  EXPECT_LT(took, std::chrono::seconds(30)) << "a generous bound, under the sanitizers";
}

// Only what the file names is touched: a value it does not name, and another port's
// key, stay as they are; a value it removes that is missing already is no failure.
TEST_F(RestoreTest, TouchesNothingTheFileDoesNotName) {
  registry_.SetText(Key(2), "Label", "kept");
  registry_.SetText(Key(2), "Paclen", "128");
  registry_.SetText(Key(4), "Label", "other port");
  const RestoreResult result = Restore({Set(2, {kDword}, {"Canal"})});
  EXPECT_EQ(DescribePutBack(result), "Port 2 was put back from the backup.");
  EXPECT_EQ(Read(2), (Contents{{"Label", {platform::kRegSz, platform::StoredString("kept")}},
                               {"Paclen", {kDword.type, kDword.bytes}}}));
  EXPECT_EQ(registry_.ReadText(Key(4), "Label"), "other port");
}

// Only what differs from the present is written (a value that cannot be set is not set
// at all when it holds the backup's bytes already), and a port that needs nothing is
// neither written, backed up nor announced.
TEST_F(RestoreTest, WritesOnlyWhatDiffersFromThePresent) {
  registry_.SetText(Key(2), "Label", "\xce\xa9mega");
  registry_.SetText(Key(2), "Com", "1");
  registry_.FailSetValue(Key(2), "Label");
  registry_.SetText(Key(4), "Label", "same");
  const RestoreResult result =
      Restore({Set(2, {{"Label", platform::kRegSz, platform::StoredString("\xce\xa9mega")},
                       {"Com", platform::kRegSz, platform::StoredString("2")}}),
               Set(4, {{"Label", platform::kRegSz, platform::StoredString("same")}})});
  EXPECT_EQ(DescribeRestore(result), "");
  EXPECT_EQ(DescribePutBack(result), "Port 2 was put back from the backup.");
  EXPECT_EQ(registry_.ReadText(Key(2), "Com"), "2");
  EXPECT_EQ(messages_.lparams, Posted{3});
  EXPECT_EQ(BackupText(result.backup_file),
            "[" + EditorPortKeyPath(2, true) + "]\r\n\"Com\"=\"1\"\r\n\r\n");
}

// A restore that would change nothing (the registry holds what the backup holds) says
// so: no backup, no announcement, nothing written.
TEST_F(RestoreTest, ARestoreThatWouldChangeNothingWritesNothing) {
  registry_.SetRaw(Key(3), kDword.name, kDword.type, kDword.bytes);
  registry_.SetText(Key(3), "Other", "x");
  registry_.FailSetValues(Key(3));
  const RestoreResult result =
      Restore({Remove(7), Set(3, {kDword}, {"Canal"}), Remove(3), Set(3, {kDword}),
               Set(3, {{"Other", platform::kRegSz, platform::StoredString("x")}})});
  EXPECT_TRUE(ChangedNothing(result));
  EXPECT_EQ(DescribeRestore(result), "");
  EXPECT_EQ(DescribePutBack(result), "");
  EXPECT_EQ(result.backup_file, "");
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_TRUE(messages_.lparams.empty());
  EXPECT_FALSE(registry_.KeyExists(Key(7)));
}

// A backup that removes a key and then sets it ([-K] then [K] with values, as the backup
// of a save that removed the port) changes an existing key in place: it ends with exactly
// those values, and is never deleted, so that a set that fails leaves the key with every
// value it held that was not replaced yet. The restore's own backup puts it back.
TEST_F(RestoreTest, AKeyRemovedThenSetIsChangedInPlaceAndNeverDeleted) {
  registry_.SetText(Key(4), "Label", "\xe6\x97\xa5\xe6\x9c\xac");  // 日本
  registry_.SetText(Key(4), "Driver", "TCP");
  registry_.SetText(Key(4), "Com", "0");
  registry_.SetText(Key(4) + "\\Channels", "Note", "kept");
  const Contents before = Read(4);
  registry_.FailSetValue(Key(4), "Label");  // set after "Driver"

  const RestoreResult result =
      Restore({Remove(4), Set(4, {{"Driver", platform::kRegSz, platform::StoredString("BPQ")},
                                  kExpand,
                                  {"Label", platform::kRegSz, platform::StoredString("VHF")}})});

  EXPECT_EQ(DescribeRestore(result),
            "Port 4 was put back in part: the values \"Driver\", \"Beacon\", \"Com\" were "
            "written; the value \"Label\" could not be written.");
  EXPECT_EQ(DescribePutBack(result), "");
  EXPECT_TRUE(registry_.KeyExists(Key(4)));
  EXPECT_EQ(Read(4), (Contents{{"Driver", {platform::kRegSz, platform::StoredString("BPQ")}},
                               {"Beacon", {kExpand.type, kExpand.bytes}},
                               {"Label", before.at("Label")}}));
  EXPECT_EQ(registry_.ReadText(Key(4) + "\\Channels", "Note"), "kept");
  EXPECT_EQ(messages_.lparams, Posted{5}) << "put back in part: announced";

  registry_.DeleteTree(Key(4) + "\\Channels");
  const RestoreResult undone = Restore(KeysOf(result.backup_file));
  EXPECT_EQ(Read(4), before) << "its backup undoes what was done";
}

// The registry takes "Ã¤" and "Ã" for one value name, as it takes "a" and "A": a
// backup that names the value in the other spelling changes it, and the backup of that
// restore puts back what it held instead of deleting it.
TEST_F(RestoreTest, AValueNamedInTheOtherCaseBeyondAsciiIsChangedNotAdded) {
  const std::string held_name = "\xc3\x84", named = "\xc3\xa4";  // Ã, Ã¤
  registry_.SetText(Key(3), held_name, "held");
  const std::vector<RegFilePortKey> backup = {
      Set(3, {{named, platform::kRegSz, platform::StoredString("restored")}})};
  EXPECT_EQ(ChangesOfRestore(backup, registry_),
            std::vector<std::string>{"Port 3  " + named + "  held -> restored"});

  const RestoreResult result = Restore(backup);
  EXPECT_EQ(DescribePutBack(result), "Port 3 was put back from the backup.");
  EXPECT_EQ(Read(3),
            (Contents{{held_name, {platform::kRegSz, platform::StoredString("restored")}}}));
  EXPECT_EQ(BackupText(result.backup_file),
            "[" + EditorPortKeyPath(3, true) + "]\r\n\"" + held_name + "\"=\"held\"\r\n\r\n")
      << "the undo sets the value back, and deletes nothing";

  Restore(KeysOf(result.backup_file));
  EXPECT_EQ(Read(3), (Contents{{held_name, {platform::kRegSz, platform::StoredString("held")}}}));
}

// Each right that the restore needs is checked before anything is written: the right to
// make keys below the ports key, to delete a key, to set values in a key. One missing:
// nothing is written, backed up or announced, and the operator is told which.
struct RightCase {
  const char* name;
  const char* denied_key;  // below the ports key; empty: the ports key
  uint32_t right;
  const char* described;
};

class RestoreWithoutARight : public RestoreTest,
                             public ::testing::WithParamInterface<RightCase> {};

TEST_P(RestoreWithoutARight, WritesNothingAndNamesTheRight) {
  registry_.SetText(Key(2), "Label", "\xce\xa9mega");
  registry_.SetText(Key(3), "Label", "three");
  const Contents two = Read(2), three = Read(3);
  const std::string denied = std::string(kPortsKeyPath) +
                             (*GetParam().denied_key ? "\\" : "") + GetParam().denied_key;
  registry_.DenyAccess(denied, GetParam().right);

  const RestoreResult result =
      Restore({Set(2, {kDword}), Remove(3), Set(9, {kExpand})});

  EXPECT_EQ(DescribeRestore(result), GetParam().described);
  EXPECT_FALSE(result.missing_rights.empty());
  EXPECT_EQ(Read(2), two);
  EXPECT_EQ(Read(3), three);
  EXPECT_FALSE(registry_.KeyExists(Key(9)));
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_TRUE(messages_.lparams.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rights, RestoreWithoutARight,
    ::testing::Values(RightCase{"Make", "", platform::kKeyCreateSubKey,
                                "Nothing was restored: a right is missing.\n"
                                "Port 9: the right to make its registry key below "
                                "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports."},
                      RightCase{"Delete", "Port3", platform::kDelete,
                                "Nothing was restored: a right is missing.\n"
                                "Port 3: the right to delete its registry key."},
                      RightCase{"Set", "Port2", platform::kKeySetValue,
                                "Nothing was restored: a right is missing.\n"
                                "Port 2: the right to set values in its registry key."}),
    [](const ::testing::TestParamInfo<RightCase>& info) { return info.param.name; });

// A key that holds a key of its own is not removed, and nothing of its port is done; a
// key that cannot be made, and values that cannot be set, are reported by name; the
// other ports are put back. A port whose key changed is announced, also in part.
TEST_F(RestoreTest, PortsThatCannotBePutBackAreReportedAndTheOthersGoOn) {
  registry_.SetText(Key(3) + "\\Channels", "Note", "x");
  registry_.SetText(Key(3), "Label", "three");
  registry_.SetText(Key(6), "Com", "1");
  registry_.FailSetValue(Key(6), "Label");
  registry_.SetText(Key(7), "Com", "1");
  registry_.FailSetValues(Key(7));
  registry_.SetText(Key(2), "Com", "1");
  const RestoreResult result = Restore(
      {Remove(3), Set(6, {{"Com", platform::kRegSz, platform::StoredString("2")},
                          {"Label", platform::kRegSz, platform::StoredString("x")}}),
       Set(7, {kDword}), Set(9, {kExpand}), Set(2, {{"Com", platform::kRegSz, platform::StoredString("1")}})});
  EXPECT_EQ(DescribeRestore(result),
            "Port 2 already held what the backup holds.\n"
            "Port 3 was not put back: its registry key holds keys of its own; it was left as it "
            "is.\n"
            "Port 6 was put back in part: the value \"Com\" was written; the value \"Label\" "
            "could not be written.\n"
            "Port 7 was not put back: the value \"Paclen\" could not be written.\n"
            "Port 9 was put back.");
  EXPECT_EQ(DescribePutBack(result), "Port 9 was put back from the backup.");
  EXPECT_EQ(registry_.ReadText(Key(3), "Label"), "three");
  EXPECT_EQ(registry_.ReadText(Key(6), "Com"), "2");
  EXPECT_EQ(Read(9), (Contents{{"Beacon", {kExpand.type, kExpand.bytes}}}));
  EXPECT_EQ(messages_.lparams, (Posted{7, 10}));
}

// A key that cannot be made is reported, and the other ports are put back.
TEST_F(RestoreTest, AKeyThatCannotBeMadeIsReported) {
  registry_.SetText(Key(2), "Com", "1");
  registry_.FailCreateKeys(kPortsKeyPath);
  const RestoreResult result =
      Restore({Set(2, {{"Com", platform::kRegSz, platform::StoredString("2")}}), Set(9, {kExpand})});
  EXPECT_EQ(DescribeRestore(result),
            "Port 2 was put back.\n"
            "Port 9 was not put back: its registry key could not be made (error 29).");
  EXPECT_FALSE(registry_.KeyExists(Key(9)));
  EXPECT_EQ(registry_.ReadText(Key(2), "Com"), "2");
  EXPECT_EQ(messages_.lparams, Posted{3});
  EXPECT_EQ(BackupText(result.backup_file),
            "[" + EditorPortKeyPath(2, true) + "]\r\n\"Com\"=\"1\"\r\n\r\n")
      << "what was done, and only that";
}

// Without the ports key, a key to set is made with it.
TEST_F(RestoreTest, WithoutThePortsKeyItIsMadeForTheKeysToSet) {
  registry_.CreateKey("Software\\Orvane");
  const RestoreResult result = Restore({Set(9, {kExpand}), Remove(4)});
  EXPECT_EQ(DescribePutBack(result), "Port 9 was put back from the backup.");
  EXPECT_EQ(Read(9), (Contents{{"Beacon", {kExpand.type, kExpand.bytes}}}));
}

TEST_F(RestoreTest, WithoutABackupOfThePresentNothingIsRestored) {
  registry_.SetText(Key(2), "Label", "kept");
  backups_.write_failure = "The disk is full";
  const RestoreResult result = Restore({Remove(2)});
  EXPECT_NE(result.backup_error.find("The disk is full"), std::string::npos) << result.backup_error;
  EXPECT_TRUE(result.ports.empty());
  EXPECT_EQ(registry_.ReadText(Key(2), "Label"), "kept");
  EXPECT_TRUE(messages_.lparams.empty());
}

TEST(RestoreStatus, NamesThePortsPutBack) {
  auto put_back = [](std::vector<int> ports) {
    RestoreResult result;
    for (int port : ports) {
      KeyChange done{port};
      done.action = KeyChange::kMake;
      done.state = KeyChange::kDone;
      result.ports.push_back(done);
    }
    return DescribePutBack(result);
  };
  EXPECT_EQ(put_back({}), "");
  EXPECT_EQ(put_back({7}), "Port 7 was put back from the backup.");
  EXPECT_EQ(put_back({3, 7}), "Ports 3 and 7 were put back from the backup.");
  EXPECT_EQ(put_back({3, 5, 7}), "Ports 3, 5 and 7 were put back from the backup.");
}

// What Restore would change, read before it does, against the registry as it stands:
// (registry now, backup's keys) -> lines. Nothing is written.
struct PreviewCase {
  const char* name;
  std::function<void(MemoryRegistry&)> now;
  std::vector<RegFilePortKey> keys;
  std::vector<std::string> lines;
};

const RegFileValue kText{"Paclen", platform::kRegSz, platform::StoredString("250")};

std::vector<PreviewCase> PreviewCases() {
  using R = RestoreTest;
  auto paclen = [](const char* text) {
    return [text](MemoryRegistry& r) { r.SetText(Key(10), "Paclen", text); };
  };
  return {
      {"AValueChanged", paclen("123"), {R::Set(10, {kText})}, {"Port 10  Paclen  123 -> 250"}},
      {"AValueAsItIs", paclen("250"), {R::Set(10, {kText})}, {}},
      {"AValueSet", [](MemoryRegistry& r) { r.SetText(Key(10), "Driver", "TCP"); },
       {R::Set(10, {kText})}, {"Port 10  Paclen  (none) -> 250"}},
      {"AValueRemoved", paclen("123"), {R::Set(10, {}, {"Paclen"})},
       {"Port 10  Paclen  123 -> (none)"}},
      {"AKeyRemoved", paclen("123"), {R::Remove(10)}, {"Port 10  removed"}},
      {"AKeyAlreadyGone", [](MemoryRegistry&) {}, {R::Remove(10)}, {}},
      {"AKeyMadeAgain", [](MemoryRegistry&) {}, {R::Set(4, {kText})},
       {"Port 4  made again", "Port 4  Paclen  (none) -> 250"}},
      {"ATextOutsideTheCodePage",
       [](MemoryRegistry& r) { r.SetText(Key(3), "Label", "\xce\xa9mega"); },
       {R::Set(3, {{"Label", platform::kRegSz, platform::StoredString("\xe6\x97\xa5")}})},
       {"Port 3  Label  \xce\xa9mega -> \xe6\x97\xa5"}},
      {"AnOddTypeShownWithIt",
       [](MemoryRegistry& r) { r.SetRaw(Key(10), kDword.name, kDword.type, kDword.bytes); },
       {R::Set(10, {kText})}, {"Port 10  Paclen  128 (REG_DWORD) -> 250"}},
      {"PortsInOrder", paclen("123"), {R::Set(10, {kText}), R::Remove(2)},
       {"Port 10  Paclen  123 -> 250"}},  // port 2 has no key: nothing to remove
  };
}

class RestorePreview : public RestoreTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(RestorePreview, ListsWhatRestoreWouldChangeNow) {
  GetParam().now(registry_);
  const Contents before = Read(10);
  EXPECT_EQ(ChangesOfRestore(GetParam().keys, registry_), GetParam().lines);
  EXPECT_EQ(Read(10), before) << "the preview writes nothing";
  EXPECT_EQ(registry_.OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestorePreview, ::testing::ValuesIn(PreviewCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
