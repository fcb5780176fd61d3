// Putting back what one of the program's backups holds, on the memory registry: keys
// made again and removed, values set with their types and bytes, a backup of the present
// that undoes the restore, and ports that cannot be put back reported while the others
// go on.
#include "store/port_restorer.h"

#include <gtest/gtest.h>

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
    if (registry_.OpenKey(platform::kHkeyLocalMachine, Key(port).c_str(), platform::kKeyQueryValue,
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
  static RegFilePortKey Set(int port, std::vector<RegFileValue> values,
                            std::vector<std::string> removed = {}) {
    return {port, {EditorPortKeyPath(port, true), false, std::move(values), std::move(removed)}};
  }
  static RegFilePortKey Remove(int port) {
    return {port, {EditorPortKeyPath(port, true), true, {}, {}}};
  }

  MemoryRegistry registry_;
  Recorder messages_;
  platform::MemoryBackupFolder backups_;
};

const RegFileValue kDword{"Paclen", platform::kRegDword, "\x80\0\0\0"s};
const RegFileValue kExpand{"Beacon", platform::kRegExpandSz, platform::StoredString("%T%")};

// What a save did, undone: a value it changed, one it added, a key it made, a key it
// deleted; then the restore undone by its own backup.
TEST_F(RestoreTest, ASavesBackupUndoesTheSaveAndTheRestoresBackupUndoesTheRestore) {
  registry_.SetText(Key(3), "Label", "\xce\xa9mega");  // Ωmega
  registry_.SetRaw(Key(3), kDword.name, kDword.type, kDword.bytes);
  registry_.SetRaw(Key(5), kExpand.name, kExpand.type, kExpand.bytes);
  registry_.SetText(Key(5), "Driver", "BPQ");
  const Contents three = Read(3), five = Read(5);

  PortTable table;
  table[3].InUse = table[3].Changed = true;
  table[3].Label = "Changed";
  table[3].Edited = {"Label"};
  table[5].InUse = table[5].Removed = true;
  table[8].InUse = table[8].Changed = table[8].New = true;
  Recorder save_messages;
  const SaveResult saved = SavePorts(table, registry_, save_messages, kNotify, &backups_);
  ASSERT_TRUE(saved.failures.empty());
  const Contents three_saved = Read(3), eight_saved = Read(8);

  const RestoreResult restored = Restore(KeysOf(saved.backup_file));
  EXPECT_EQ(restored.restored, (std::vector<int>{3, 5, 8}));
  EXPECT_TRUE(restored.failed.empty());
  EXPECT_EQ(Read(3), three) << "every value as it was, type and bytes";
  EXPECT_EQ(Read(5), five) << "the deleted key made again";
  EXPECT_FALSE(registry_.KeyExists(Key(8))) << "the key the save made is gone";
  EXPECT_EQ(messages_.lparams, (Posted{4, 6, 9}));

  const RestoreResult undone = Restore(KeysOf(restored.backup_file));
  EXPECT_EQ(undone.restored, (std::vector<int>{3, 5, 8}));
  EXPECT_EQ(Read(3), three_saved);
  EXPECT_FALSE(registry_.KeyExists(Key(5)));
  EXPECT_EQ(Read(8), eight_saved);
}

// Only what the file names is touched: a value it does not name, and another port's
// key, stay as they are; a value it removes that is missing already is no failure.
TEST_F(RestoreTest, TouchesNothingTheFileDoesNotName) {
  registry_.SetText(Key(2), "Label", "kept");
  registry_.SetText(Key(2), "Paclen", "128");
  registry_.SetText(Key(4), "Label", "other port");
  const RestoreResult result = Restore({Set(2, {kDword}, {"Canal"})});
  EXPECT_EQ(result.restored, std::vector<int>{2});
  EXPECT_EQ(Read(2), (Contents{{"Label", {platform::kRegSz, platform::StoredString("kept")}},
                               {"Paclen", {kDword.type, kDword.bytes}}}));
  EXPECT_EQ(registry_.ReadText(Key(4), "Label"), "other port");
}

// A key that holds a key of its own is not removed, and nothing of its port is done;
// a value that cannot be set is reported by name; the other ports are put back.
TEST_F(RestoreTest, PortsThatCannotBePutBackAreReportedAndTheOthersGoOn) {
  registry_.SetText(Key(3) + "\\Channels", "Note", "x");
  registry_.SetText(Key(3), "Label", "three");
  registry_.CreateKey(Key(6));
  registry_.FailSetValue(Key(6), "Label");
  const RestoreResult result = Restore({Remove(3), Set(3, {kDword}),
                                        Set(6, {{"Label", platform::kRegSz, platform::StoredString("x")}}),
                                        Set(9, {kExpand})});
  EXPECT_EQ(result.restored, std::vector<int>{9});
  EXPECT_EQ(DescribeRestore(result),
            "Put back: port 9.\n"
            "Not put back: port 3: its registry key holds keys of its own; it was left as it is.\n"
            "Not put back: port 6: the values \"Label\" could not be put back.");
  EXPECT_EQ(registry_.ReadText(Key(3), "Label"), "three");
  EXPECT_FALSE(registry_.ReadValue(Key(3), "Paclen").has_value());
  EXPECT_EQ(Read(9), (Contents{{"Beacon", {kExpand.type, kExpand.bytes}}}));
  EXPECT_EQ(messages_.lparams, Posted{10});
}

TEST_F(RestoreTest, WithoutABackupOfThePresentNothingIsRestored) {
  registry_.SetText(Key(2), "Label", "kept");
  backups_.write_failure = "The disk is full";
  const RestoreResult result = Restore({Remove(2)});
  EXPECT_NE(result.backup_error.find("The disk is full"), std::string::npos) << result.backup_error;
  EXPECT_TRUE(result.restored.empty());
  EXPECT_EQ(registry_.ReadText(Key(2), "Label"), "kept");
  EXPECT_TRUE(messages_.lparams.empty());
}

}  // namespace
