// Another program writes the port keys at every step of a save and of a restore: before
// the keys are read, while a question is up, while the backup is written, between two
// ports, just before a value is set or a key deleted, before the backup is corrected.
// Whatever the step, no value that it wrote is written over without a question that
// named it, no edit is dropped unsaved, every port whose key changed is announced, and
// the backup left in the folder puts back exactly what the save or restore did, or the
// operator was told otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backups_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "shared/pending_names.h"
#include "store/port_keys.h"
#include "store/port_record.h"
#include "store/port_restorer.h"
#include "store/port_saver.h"
#include "store/regfile_reader.h"

namespace {

using platform::MemoryRegistry;
using platform::StoredValue;

constexpr uint32_t kNotify = 0xC0DE;

std::string Key(int port) { return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port); }

class Recorder : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t, uintptr_t, intptr_t lparam) override { ports.insert(int(lparam) - 1); }
  std::set<int> ports;
};

// Every port key and its values, as stored: type and text.
using Keys = std::map<int, std::map<std::string, std::string>>;

std::string Stored(uint32_t type, const std::string& bytes) {
  return std::to_string(type) + ":" + platform::TextOfStoredString(bytes);
}

Keys Snapshot(MemoryRegistry& registry) {
  Keys keys;
  for (int port = 1; port < kPortCount; ++port) {
    platform::RegKey key = 0;
    if (registry.OpenKey(platform::kHkeyLocalMachine, Key(port), platform::kKeyQueryValue, &key))
      continue;
    std::vector<RegFileValue> values;
    int32_t result = 0;
    EXPECT_TRUE(ReadAllValues(registry, key, &values, &result));
    registry.CloseKey(key);
    auto& held = keys[port];
    for (const RegFileValue& value : values) held[value.name] = Stored(value.type, value.bytes);
  }
  return keys;
}

std::string TextOf(const std::optional<StoredValue>& value) {
  return value ? platform::TextOfStoredString(value->bytes) : "(none)";
}

// What another program does: a value set or deleted, a key made, or a key deleted and
// made again, in the registry, and the same done to a snapshot. `Acts` says whether it
// does it to a registry as it stands.
struct OtherWrite {
  enum When {
    kAlways,
    kOnlyANewKey,  // a program that makes a port key, when there is none
    kOnlyInAKey,   // a program that writes in a port key once there is one (one just made)
  };
  const char* name;
  int port;
  const char* value;
  const char* text;  // none: the value deleted
  // What the save and the restore write there: a text, "(none)" for the value deleted,
  // "-" for the key deleted; none when they write nothing there.
  const char* saved;
  const char* restored;
  When when = kAlways;
  bool remade = false;  // the key deleted and made again, holding only this value

  bool Acts(const MemoryRegistry& registry) const {
    if (when == kOnlyANewKey) return !registry.KeyExists(Key(port));
    if (when == kOnlyInAKey) return registry.KeyExists(Key(port));
    return true;
  }
  // Whether the save or restore has written there already (`ours`): the other program's
  // write then comes after it, as a later change of its own.
  bool After(const MemoryRegistry& registry, const char* ours) const {
    if (ours == nullptr) return false;
    if (std::string(ours) == "-") return !registry.KeyExists(Key(port));
    return TextOf(registry.ReadValue(Key(port), value)) == ours;
  }
  // What the other program left there, as TextOf shows it.
  std::string Theirs() const { return text ? text : "(none)"; }
  void Do(MemoryRegistry& registry) const {
    if (remade) registry.DeleteTree(Key(port));
    if (text)
      registry.SetText(Key(port), value, text);
    else
      registry.RemoveValue(Key(port), value);
  }
  void Do(Keys& keys) const {
    if (remade) keys[port].clear();
    if (text)
      keys[port][value] = Stored(platform::kRegSz, platform::StoredString(text));
    else if (keys.contains(port))
      keys[port].erase(value);
  }
};

const std::vector<OtherWrite> kOtherWrites = {
    {"EditedValue", 3, "Paclen", "199", "250", "80"},
    {"AnotherEditedValue", 3, "Label", "Theirs", "New", "Back"},
    {"UntouchedValue", 3, "MaxFrame", "7", nullptr, nullptr},
    {"DeletedValue", 3, "MaxFrame", nullptr, nullptr, nullptr},
    {"DeletedEditedValue", 3, "Paclen", nullptr, "250", "80"},
    {"KeyMadeAgain", 3, "Paclen", "199", "250", "80", OtherWrite::kAlways, true},
    {"ValueTheKeyLacked", 4, "Mode", "B", "G", nullptr},
    {"RemovedPortsValue", 5, "Label", "Still here", "-", "-"},
    {"RemovedPortsAddedValue", 5, "Extra", "Theirs", "-", "-"},
    {"RemovedPortMadeAgain", 5, "Label", "Made again", "-", "-", OtherWrite::kAlways, true},
    {"NewPortsKey", 6, "Label", "Made by another", nullptr, nullptr, OtherWrite::kOnlyANewKey},
    {"MadeKeysValue", 6, "Label", "Made by another", "Ours", "Again", OtherWrite::kOnlyInAKey},
    {"MadeKeysAddedValue", 6, "Extra", "Theirs", nullptr, nullptr, OtherWrite::kOnlyInAKey},
    {"ReaddedPortsValue", 7, "Label", "Theirs", "Readded", nullptr},
    {"ReaddedPortsOtherValue", 7, "Extra", "Changed", "(none)", nullptr},
    {"ReaddedPortsAddedValue", 7, "Other", "Theirs", nullptr, nullptr},
};

// Calls the hook's `at`-th registry call (counted from 1) the other program writes;
// counts every call.
class OtherProgram {
 public:
  // `restoring`: the restore runs meanwhile, else the save.
  OtherProgram(MemoryRegistry& registry, const OtherWrite* write, int at, bool restoring = false)
      : registry_(registry), write_(write), at_(at) {
    registry_.OnEachCall([this, restoring] {
      if (write_ != nullptr && write_->remade && !wrote_ && registry_.IsOpen(Key(write_->port)))
        held_ = true;
      if (++calls_ != at_ || write_ == nullptr || !write_->Acts(registry_)) return;
      after_ = write_->After(registry_, restoring ? write_->restored : write_->saved);
      met_deleted_ = registry_.CallsOnDeletedKeys();
      write_->Do(registry_);
      wrote_ = true;
    });
  }
  ~OtherProgram() { registry_.OnEachCall({}); }
  int Calls() const { return calls_; }
  bool Wrote() const { return wrote_; }
  // Whether it wrote after the save or restore had written there; a key made again,
  // once the save or restore was done with the key it had open (it never met it deleted).
  bool After() const {
    if (wrote_ && write_->remade && held_ && registry_.CallsOnDeletedKeys() == met_deleted_)
      return true;
    return after_;
  }

 private:
  MemoryRegistry& registry_;
  const OtherWrite* write_;
  int at_;
  int calls_ = 0;
  bool wrote_ = false;
  bool after_ = false;
  int met_deleted_ = 0;
  bool held_ = false;  // the key it made again had been open in the save or restore
};

// --- The save -------------------------------------------------------------------------

// Port 3 applied (Paclen and Label changed), port 4 applied (Com changed; its key lacks
// Mode, which the save fills in), port 5 removed, port 6 new, port 7 removed and added
// again. `alone`: port 6 alone, with no ports key, which the save makes first.
class SaveUnderWrites {
 public:
  explicit SaveUnderWrites(bool alone = false) {
    table_[6].MarkApplied();  // on a number not listed: new
    table_[6].Label = "Ours";
    if (alone) return;
    const std::map<std::string, std::string> port3 = {
        {"Paclen", "128"}, {"Label", "VHF"}, {"MaxFrame", "3"}, {"Com", "1"}};
    for (const auto& [name, text] : port3) Load(3, name, text);
    Load(4, "Com", "1");
    Load(5, "Label", "Old");
    Load(5, "Com", "2");
    Load(7, "Label", "Seven");
    Load(7, "Extra", "Kept");
    PortRecord& p3 = table_[3];
    p3.MarkApplied();
    p3.Edited = {"Paclen", "Label"};
    p3.Paclen = "250";
    p3.Label = "New";
    p3.MaxFrame = "3";
    p3.Com = "1";
    table_[4].MarkApplied();
    table_[4].Edited = {"Com"};
    table_[4].Com = "2";
    table_[5].MarkRemoved();
    PortRecord& p7 = table_[7];  // removed, then added again: its key ends with its values
    p7.MarkRemoved();
    p7.MarkApplied();
    p7.Label = "Readded";
  }

  SaveResult Save(LostUpdateAnswer answer) {
    return SavePorts(table_, registry_, messages_, kNotify, &backups_,
                     [&](const std::vector<LostUpdate>& lost) {
                       asked_.insert(asked_.end(), lost.begin(), lost.end());
                       return answer;
                     });
  }

  // Whether a question named this value of the port with what the other program left
  // ("(none)": it removed it), or named the port's key removed.
  bool Asked(int port, const std::string& name, const std::string& theirs) const {
    for (const LostUpdate& update : asked_) {
      if (update.port != port) continue;
      if (update.key_removed) return true;
      if (update.value_name == name && update.theirs.value_or("(none)") == theirs) return true;
    }
    return false;
  }

  MemoryRegistry registry_;
  PortTable table_;
  Recorder messages_;
  platform::MemoryBackupFolder backups_;
  std::vector<LostUpdate> asked_;

 private:
  void Load(int port, const std::string& name, const std::string& text) {
    registry_.SetText(Key(port), name, text);
    table_[port].MarkRead();
    table_[port].Loaded[name] = {platform::kRegSz, platform::StoredString(text)};
  }
};

// The ports that the backups of the folder would put back, restored on `registry`.
void RestoreEveryBackup(MemoryRegistry& registry, platform::MemoryBackupFolder& folder) {
  const std::map<std::string, std::string> files = folder.files;
  for (const auto& [name, bytes] : files) {
    const RegFileReading reading = ReadRegFile(bytes, EditorPortsKeyPath(true));
    ASSERT_FALSE(reading.refusal.has_value()) << name;
    Recorder quiet;
    platform::MemoryBackupFolder elsewhere;
    const RestoreResult restored =
        RestorePorts(reading.keys, registry, quiet, kNotify, elsewhere, name);
    EXPECT_TRUE(restored.Whole()) << DescribeRestore(restored);
  }
}

struct SaveStep {
  const OtherWrite* write;
  LostUpdateAnswer answer;
};

// Every step of the save, for each kind of write and each answer.
std::vector<std::pair<SaveStep, int>> EverySaveStep(bool alone) {
  std::vector<std::pair<SaveStep, int>> steps;
  for (const OtherWrite& write : kOtherWrites) {
    if (alone && write.port != 6) continue;
    for (LostUpdateAnswer answer : {LostUpdateAnswer::kWriteOurs, LostUpdateAnswer::kKeepTheirs}) {
      SaveUnderWrites counting(alone);
      int calls = 0;
      {
        OtherProgram none(counting.registry_, nullptr, 0);
        counting.Save(answer);
        calls = none.Calls();
      }
      for (int at = 1; at <= calls + 1; ++at) steps.push_back({{&write, answer}, at});
    }
  }
  return steps;
}

// Whether the change wrote the value (or deleted the key) after its compare found it
// holding what was read, which was not what the other program wrote.
bool WrittenAfterComparingWith(const ChangeResult& saved, const OtherWrite& write) {
  auto shown = [](const std::optional<RegFileValue>& value) {
    return value ? platform::TextOfStoredString(value->bytes) : "(none)";
  };
  for (const KeyChange& change : saved.ports) {
    if (change.port != write.port) continue;
    if (change.Deleted()) return shown(FindValue(change.present, write.value)) != write.Theirs();
    for (const ValueChange& value : change.values) {
      if (value.name != write.value || value.state != ValueChange::kDone) continue;
      return shown(value.expected) != write.Theirs();
    }
  }
  return false;
}

// The backups restored leave the keys as the other program left them: `theirs`, where a
// write of the other program's after the save's or restore's own there is undone with
// it, or left when the backup does not name it. A key that another program made again
// after the save or restore was done with it is not the backup's to know; nor is a value
// that another program adds to a key that the save or restore made, once it has read it
// back whole, when only the closing of the keys remains (a call for each, counted in
// `closing`).
void ExpectUndone(const Keys& undone, const Keys& before, const Keys& theirs,
                  const OtherWrite& write, bool later, int& closing) {
  if (later && write.remade) return;
  if (undone == theirs) return;
  // A later write of a value that the backup does not name stays, as the backup leaves it.
  Keys with_theirs = before;
  write.Do(with_theirs);
  if (later && undone == with_theirs) return;
  constexpr int kClosingCalls = 6;  // the keys of ports 3 to 7, and the ports key
  if (write.when == OtherWrite::kOnlyInAKey && undone == before && ++closing <= kClosingCalls)
    return;
  ADD_FAILURE() << "the backups put back " << ::testing::PrintToString(undone) << " for "
                << ::testing::PrintToString(theirs);
}

void SaveAtEveryStep(bool alone) {
  std::map<std::pair<std::string, LostUpdateAnswer>, int> in_the_set_calls;
  std::map<std::pair<const OtherWrite*, LostUpdateAnswer>, int> closing;
  for (const auto& [step, at] : EverySaveStep(alone)) {
    const OtherWrite& write = *step.write;
    SCOPED_TRACE(std::string(write.name) + " at call " + std::to_string(at) +
                 (step.answer == LostUpdateAnswer::kWriteOurs ? ", Yes" : ", No"));
    SaveUnderWrites save(alone);
    const Keys before = Snapshot(save.registry_);
    SaveResult saved;
    bool wrote = false, later = false;
    {
      OtherProgram other(save.registry_, &write, at);
      saved = save.Save(step.answer);
      wrote = other.Wrote();
      later = other.After();
    }
    const Keys after = Snapshot(save.registry_);
    // What the registry would hold had the save done nothing; a write of the other
    // program's after the save's own is undone with the save's.
    Keys theirs = before;
    if (wrote && !later) write.Do(theirs);

    // Nothing written over unasked, but in the one call that sets the value (or deletes
    // the key) right after the compare: there the save has compared it with what it read,
    // found it unchanged, and writes.
    if (wrote && !later) {
      const std::optional<StoredValue> now = save.registry_.ReadValue(Key(write.port), write.value);
      if (TextOf(now) != write.Theirs() && !save.Asked(write.port, write.value, write.Theirs())) {
        const bool in_the_set = WrittenAfterComparingWith(saved, write);
        EXPECT_TRUE(in_the_set) << write.value << " now holds " << TextOf(now);
        // A key to delete is compared by reading it whole: its values and the end.
        const int window = write.saved && std::string(write.saved) == "-" ? 4 : 1;
        if (in_the_set && ++in_the_set_calls[{write.name, step.answer}] > window)
          ADD_FAILURE() << "a wider window than between the compare and the write";
        continue;
      }
    }
    // No edit dropped: an edited value not written stays an unsaved edit.
    const std::map<std::string, std::string> edits = {{"Paclen", "250"}, {"Label", "New"}};
    if (alone && TextOf(save.registry_.ReadValue(Key(6), "Label")) != "Ours" && !later) {
      EXPECT_TRUE(save.table_[6].Applied()) << "port 6's edit lost";
    }
    if (!alone) {
      for (const auto& [name, ours] : edits) {
        const bool written = TextOf(save.registry_.ReadValue(Key(3), name)) == ours;
        if (!written && !(later && write.port == 3 && (name == write.value || write.remade))) {
          EXPECT_TRUE(save.table_[3].Edited.contains(name)) << name << " lost";
        }
      }
      if (after.contains(5) && after.at(5).contains("Com")) {
        EXPECT_EQ(save.table_[5].pending(), Pending::kRemoved) << "removal lost";
      }
      // Port 7, removed and added again, is saved holding its values, or stays to be saved.
      if (save.table_[7].Applied()) {
        EXPECT_EQ(save.table_[7].pending(), Pending::kReplaced) << "port 7's edit lost";
      } else if (!(later && write.port == 7)) {
        EXPECT_EQ(TextOf(save.registry_.ReadValue(Key(7), "Label")), "Readded");
      }
    }
    // Every port whose key changed is announced, and only those.
    for (int port : {3, 4, 5, 6, 7}) {
      const bool changed = after.contains(port) != theirs.contains(port) ||
                           (after.contains(port) && after.at(port) != theirs.at(port));
      if (changed) {
        EXPECT_TRUE(save.messages_.ports.contains(port)) << "port " << port;
      }
    }
    for (const KeyChange& change : saved.ports)
      EXPECT_EQ(save.messages_.ports.contains(change.port), change.Changed()) << change.port;
    // The backup puts back what the save did, and nothing of the other program's.
    if (!saved.backup_warning.empty()) {
      ADD_FAILURE() << "the backup could always be written here: " << saved.backup_warning;
      continue;
    }
    RestoreEveryBackup(save.registry_, save.backups_);
    ExpectUndone(Snapshot(save.registry_), before, theirs, write, later,
                 closing[{step.write, step.answer}]);
  }
}

TEST(SaveWhileAnotherProgramWrites, NothingIsWrittenOverUnaskedAndTheBackupIsTrue) {
  SaveAtEveryStep(false);
}

// The ports key made first, then port 6's key in it: what another program writes in
// either meanwhile is compared with like any other value.
TEST(SaveWhileAnotherProgramWrites, WithoutPortsKeyANewPortIsWrittenAsCarefully) {
  SaveAtEveryStep(true);
}

// When the backup cannot be corrected (the disk full by then), the operator is told which
// ports the one left would put back wrongly.
TEST(SaveWhileAnotherProgramWrites, ABackupThatCannotBeCorrectedIsToldWithThePortsItWouldSpoil) {
  SaveUnderWrites save;
  const OtherWrite& edited = kOtherWrites[0];
  // The other program writes as the first backup is written; then the disk is full.
  int writes = 0;
  save.backups_.while_writing = [&](const std::string&) {
    if (++writes == 1)
      edited.Do(save.registry_);
    else
      save.backups_.write_failure = "There is not enough space on the disk.";
  };
  const SaveResult saved = save.Save(LostUpdateAnswer::kKeepTheirs);
  EXPECT_EQ(save.registry_.ReadText(Key(3), "Paclen"), "199") << "theirs, as answered";
  EXPECT_NE(saved.backup_warning.find("Restoring it would put back port 3 wrongly"),
            std::string::npos)
      << saved.backup_warning;
  EXPECT_NE(saved.backup_warning.find("There is not enough space on the disk."), std::string::npos);
}

// Another program writes Paclen again as each backup is written, the operator answers Yes
// each time, no backup replaced can be deleted and the last correction fails: every file
// left in the folder that would not put back what the save did is named to the operator.
TEST(SaveWhileAnotherProgramWrites, EveryBackupLeftThatWouldRestoreWronglyIsNamed) {
  SaveUnderWrites save;
  const Keys before = Snapshot(save.registry_);
  const std::vector<const char*> theirs = {"199", "200"};
  size_t writes = 0;
  save.backups_.while_writing = [&](const std::string& name) {
    save.backups_.undeletable.insert(name);
    if (writes < theirs.size()) save.registry_.SetText(Key(3), "Paclen", theirs[writes]);
    // The backup before the last round is written; the correction after it is not.
    if (++writes == theirs.size() + 2) save.backups_.write_failure = "The disk is full.";
  };
  const SaveResult saved = save.Save(LostUpdateAnswer::kWriteOurs);
  EXPECT_EQ(save.registry_.ReadText(Key(3), "Paclen"), "250");
  ASSERT_GE(save.backups_.files.size(), 3u) << "each one left";
  Keys truth = before;
  truth[3]["Paclen"] = Stored(platform::kRegSz, platform::StoredString(theirs.back()));
  for (const auto& [name, bytes] : save.backups_.files) {
    MemoryRegistry restored;
    for (const auto& [port, values] : Snapshot(save.registry_)) {
      for (const auto& [value, stored] : values) {
        restored.SetText(Key(port), value, stored.substr(stored.find(':') + 1));
      }
    }
    platform::MemoryBackupFolder single;
    single.files[name] = bytes;
    RestoreEveryBackup(restored, single);
    if (Snapshot(restored) != truth) {
      EXPECT_NE(saved.backup_warning.find(name), std::string::npos)
          << name << " would restore wrongly and is not named: " << saved.backup_warning;
    }
  }
}

// A backup of a save that in the end did nothing, and that cannot be deleted, is told.
TEST(SaveWhileAnotherProgramWrites, ABackupLeftOfASaveThatDidNothingIsTold) {
  platform::MemoryBackupFolder backups;
  MemoryRegistry registry;
  PortTable table;
  for (const PortValue& value : kPortValues) {
    const std::string text = value.name == "Paclen" ? "128" : std::string(value.when_empty);
    registry.SetText(Key(7), value.name, text);
    table[7].Loaded[std::string(value.name)] = {platform::kRegSz, platform::StoredString(text)};
  }
  table[7].MarkRead();
  table[7].MarkApplied();
  table[7].Edited = {"Paclen"};
  table[7].Paclen = "250";
  backups.while_writing = [&](const std::string& name) {
    registry.SetText(Key(7), "Paclen", "199");
    backups.undeletable.insert(name);
  };
  Recorder messages;
  const SaveResult saved = SavePorts(table, registry, messages, kNotify, &backups,
                                     [](const std::vector<LostUpdate>&) {
                                       return LostUpdateAnswer::kKeepTheirs;
                                     });
  EXPECT_EQ(registry.ReadText(Key(7), "Paclen"), "199");
  EXPECT_TRUE(messages.ports.empty());
  EXPECT_NE(saved.backup_warning.find("could not be deleted"), std::string::npos)
      << saved.backup_warning;
  EXPECT_EQ(table[7].pending(), Pending::kApplied) << "the edit stays unsaved";
}

// A save that writes nothing prunes nothing: the twenty backups before it stay.
TEST(SaveWhileAnotherProgramWrites, ASaveThatWritesNothingPrunesNoBackup) {
  SaveUnderWrites save;
  for (int n = 1; n <= platform::kKeptBackups; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "ports-%06d-20240101-000000.reg", n);
    save.backups_.files[name] = "older";
  }
  const std::map<std::string, std::string> older = save.backups_.files;
  save.registry_.FailSetValues(Key(3));
  save.registry_.FailSetValues(Key(4));
  save.registry_.FailSetValues(Key(7));
  save.registry_.FailCreateKeys(kPortsKeyPath);
  save.registry_.SetText(Key(5), "Label", "Changed");  // the removal asked about, and kept
  save.Save(LostUpdateAnswer::kKeepTheirs);
  for (const auto& [name, bytes] : older) EXPECT_TRUE(save.backups_.files.contains(name)) << name;
  EXPECT_EQ(save.backups_.files.size(), older.size()) << "its own backup gone too";
  EXPECT_TRUE(save.messages_.ports.empty());
}

// --- The restore ---------------------------------------------------------------------

// A backup that puts back port 3's Paclen and Label, removes port 5's key and makes
// port 6's again; another program writes meanwhile.
std::vector<RegFilePortKey> BackupToRestore() {
  auto text = [](const char* name, const char* value) {
    return RegFileValue{name, platform::kRegSz, platform::StoredString(value)};
  };
  return {{3, {EditorPortKeyPath(3, true), false, {text("Paclen", "80"), text("Label", "Back")}, {}}},
          {5, {EditorPortKeyPath(5, true), true, {}, {}}},
          {6, {EditorPortKeyPath(6, true), false, {text("Label", "Again")}, {}}}};
}

TEST(RestoreWhileAnotherProgramWrites, LeavesWhatItWroteAndSaysSo) {
  const std::vector<RegFilePortKey> file = BackupToRestore();
  int calls = 0;
  {
    SaveUnderWrites counting;
    OtherProgram none(counting.registry_, nullptr, 0);
    RestorePorts(file, counting.registry_, counting.messages_, kNotify, counting.backups_, "");
    calls = none.Calls();
  }
  std::map<std::string, int> in_the_write_calls;
  std::map<const OtherWrite*, int> closing;
  for (const OtherWrite& write : kOtherWrites) {
    for (int at = 1; at <= calls + 1; ++at) {
      SCOPED_TRACE(std::string(write.name) + " at call " + std::to_string(at));
      SaveUnderWrites restore;  // the same keys, restored instead
      const Keys before = Snapshot(restore.registry_);
      RestoreResult restored;
      bool wrote = false, later = false;
      {
        OtherProgram other(restore.registry_, &write, at, true);
        restored = RestorePorts(file, restore.registry_, restore.messages_, kNotify,
                                restore.backups_, "");
        wrote = other.Wrote();
        later = other.After();
      }
      if (!wrote) continue;
      // What the other program wrote after the restore read the key is never written
      // over: the restore's own backup, which holds what it read, undoes it to theirs
      // (checked below).
      // What the restore left is told.
      const std::string told = DescribeRestore(restored);
      for (const KeyChange& change : restored.ports) {
        if (!change.Whole()) {
          EXPECT_NE(told.find("Port " + std::to_string(change.port)), std::string::npos) << told;
        }
      }
      // The restore's own backup undoes what it did.
      Keys theirs = before;
      if (!later) write.Do(theirs);
      const bool in_the_write = !later && WrittenAfterComparingWith(restored, write);
      RestoreEveryBackup(restore.registry_, restore.backups_);
      const Keys undone = Snapshot(restore.registry_);
      if (in_the_write && undone != theirs) {
        // Only in the call that writes right after the compare, as for the save.
        const int window = write.restored && std::string(write.restored) == "-" ? 4 : 1;
        if (++in_the_write_calls[write.name] > window)
          ADD_FAILURE() << "a wider window than between the compare and the write";
        continue;
      }
      ExpectUndone(undone, before, theirs, write, later, closing[&write]);
    }
  }
}

// --- The restore after its preview -----------------------------------------------------

// A backup that puts back port 3's Paclen and Label, port 4 whole (removed, then set: it
// ends with Com alone), removes port 5's key and makes port 6's again.
std::vector<RegFilePortKey> BackupPreviewed() {
  std::vector<RegFilePortKey> keys = BackupToRestore();
  const RegFileValue com{"Com", platform::kRegSz, platform::StoredString("3")};
  keys.insert(keys.begin() + 1, {{4, {EditorPortKeyPath(4, true), true, {}, {}}},
                                 {4, {EditorPortKeyPath(4, true), false, {com}, {}}}});
  return keys;
}

void DeleteValue(MemoryRegistry& registry, int port, const char* name) {
  platform::RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(platform::kHkeyLocalMachine, Key(port), platform::kKeySetValue, &key),
            platform::kErrorSuccess);
  EXPECT_EQ(registry.DeleteValue(key, name), platform::kErrorSuccess);
  registry.CloseKey(key);
}

// What another program does between the preview and the restore, to a value (or, with
// none, to the whole key) that the restore would change.
struct ChangeAfterPreview {
  const char* name;
  int port;
  const char* value;
  std::function<void(MemoryRegistry&)> act;
};

const std::vector<ChangeAfterPreview> kChangesAfterPreview = {
    {"ValueSet", 3, "Paclen", [](MemoryRegistry& r) { r.SetText(Key(3), "Paclen", "199"); }},
    {"ValueDeleted", 3, "Paclen", [](MemoryRegistry& r) { DeleteValue(r, 3, "Paclen"); }},
    {"ValueAdded", 4, "Extra", [](MemoryRegistry& r) { r.SetText(Key(4), "Extra", "x"); }},
    {"KeyToRemoveWritten", 5, nullptr, [](MemoryRegistry& r) { r.SetText(Key(5), "Label", "New"); }},
    {"KeyMade", 6, nullptr, [](MemoryRegistry& r) { r.SetText(Key(6), "Label", "Theirs"); }},
    {"KeyRemoved", 3, nullptr, [](MemoryRegistry& r) { r.DeleteTree(Key(3)); }},
};

// What the registry holds of the value, or of the whole key, that the change touched.
std::string HeldAt(const Keys& keys, const ChangeAfterPreview& change) {
  if (!keys.contains(change.port)) return "(no key)";
  const auto& values = keys.at(change.port);
  if (change.value == nullptr) return ::testing::PrintToString(values);
  return values.contains(change.value) ? values.at(change.value) : "(none)";
}

RestoreResult RestoreAfterPreview(SaveUnderWrites& restore, const std::vector<RegFilePortKey>& file,
                                  const RestorePreview& preview) {
  return RestorePorts(file, restore.registry_, restore.messages_, kNotify, restore.backups_, "",
                      &preview);
}

// Another program changes what the preview showed, then writes again at any call of the
// restore: what it changed after the preview is left as it is and the port named as not
// put back wholly, the status line names only the ports put back whole, and the restore's
// own backup undoes exactly what it did.
TEST(RestoreWhileAnotherProgramWrites, WhatChangedAfterThePreviewIsLeftAndTold) {
  const std::vector<RegFilePortKey> file = BackupPreviewed();
  std::map<std::string, int> in_the_write_calls;
  std::map<std::pair<const ChangeAfterPreview*, const OtherWrite*>, int> closing;
  for (const ChangeAfterPreview& change : kChangesAfterPreview) {
    int calls = 0;
    {
      SaveUnderWrites counting;
      const RestorePreview preview = PreviewRestore(file, counting.registry_);
      change.act(counting.registry_);
      OtherProgram none(counting.registry_, nullptr, 0);
      RestoreAfterPreview(counting, file, preview);
      calls = none.Calls();
    }
    for (const OtherWrite* write : [] {
           std::vector<const OtherWrite*> writes = {nullptr};
           for (const OtherWrite& write : kOtherWrites) writes.push_back(&write);
           return writes;
         }()) {
      for (int at = 1; at <= (write ? calls + 1 : 1); ++at) {
        SCOPED_TRACE(std::string(change.name) + ", then " + (write ? write->name : "nothing") +
                     " at call " + std::to_string(at));
        SaveUnderWrites restore;
        const RestorePreview preview = PreviewRestore(file, restore.registry_);
        ASSERT_FALSE(preview.lines.empty());
        change.act(restore.registry_);
        const Keys before = Snapshot(restore.registry_);
        RestoreResult restored;
        bool wrote = false, later = false;
        {
          OtherProgram other(restore.registry_, write, at, true);
          restored = RestoreAfterPreview(restore, file, preview);
          wrote = other.Wrote();
          later = other.After();
        }
        Keys theirs = before;
        if (wrote && !later) write->Do(theirs);
        const Keys after = Snapshot(restore.registry_);

        // Nothing that the other program changed after the preview is written over (a
        // write of its own there after the restore's is its own later change).
        if (!(later && write->port == change.port)) {
          EXPECT_EQ(HeldAt(after, change), HeldAt(theirs, change));
        }
        // The port is named as not put back wholly, and the status line leaves it out.
        const auto done = std::find_if(restored.ports.begin(), restored.ports.end(),
                                       [&](const KeyChange& c) { return c.port == change.port; });
        ASSERT_NE(done, restored.ports.end());
        EXPECT_FALSE(done->Whole());
        const std::string told = DescribeRestore(restored);
        for (const KeyChange& port : restored.ports) {
          if (!port.Whole()) {
            EXPECT_NE(told.find("Port " + std::to_string(port.port)), std::string::npos) << told;
          }
        }
        const std::string status = DescribePutBack(restored);
        EXPECT_EQ(status.find(std::to_string(change.port)), std::string::npos) << status;
        for (const KeyChange& port : restored.ports) {
          if (port.Changed()) {
            EXPECT_TRUE(restore.messages_.ports.contains(port.port)) << port.port;
          }
        }

        // The restore's own backup undoes what it did, and only that.
        const bool in_the_write = !later && write && WrittenAfterComparingWith(restored, *write);
        ASSERT_TRUE(restored.backup_warning.empty()) << restored.backup_warning;
        RestoreEveryBackup(restore.registry_, restore.backups_);
        const Keys undone = Snapshot(restore.registry_);
        if (undone == theirs) continue;
        if (in_the_write) {
          // Only in the call that writes right after the compare.
          const int window = write->restored && std::string(write->restored) == "-" ? 4 : 1;
          if (++in_the_write_calls[std::string(change.name) + write->name] > window)
            ADD_FAILURE() << "a wider window than between the compare and the write";
          continue;
        }
        if (write == nullptr) {
          ADD_FAILURE() << ::testing::PrintToString(undone);
          continue;
        }
        ExpectUndone(undone, before, theirs, *write, later, closing[{&change, write}]);
      }
    }
  }
}

// What the operator is told of a restore after another program changed Paclen and made
// port 6 since the preview: Label is put back, Paclen and port 6 left, and named.
TEST(RestoreWhileAnotherProgramWrites, TheWordsForWhatChangedAfterThePreview) {
  SaveUnderWrites restore;
  const std::vector<RegFilePortKey> file = BackupToRestore();
  const RestorePreview preview = PreviewRestore(file, restore.registry_);
  EXPECT_EQ(preview.lines, (std::vector<std::string>{"Port 3  Label  VHF -> Back",
                                                     "Port 3  Paclen  128 -> 80",
                                                     "Port 5  removed", "Port 6  made again",
                                                     "Port 6  Label  (none) -> Again"}));
  restore.registry_.SetText(Key(3), "Paclen", "199");
  restore.registry_.SetText(Key(6), "Label", "Theirs");
  const RestoreResult restored = RestoreAfterPreview(restore, file, preview);
  EXPECT_EQ(restore.registry_.ReadText(Key(3), "Paclen"), "199");
  EXPECT_EQ(restore.registry_.ReadText(Key(3), "Label"), "Back");
  EXPECT_FALSE(restore.registry_.KeyExists(Key(5)));
  EXPECT_EQ(restore.registry_.ReadText(Key(6), "Label"), "Theirs");
  EXPECT_EQ(DescribePutBack(restored), "Port 5 was put back from the backup.");
  EXPECT_EQ(DescribeRestore(restored),
            "Port 3 was put back in part: the value \"Label\" was written; the value \"Paclen\" "
            "was changed by another program meanwhile and was left as it is.\n"
            "Port 5 was put back.\n"
            "Port 6 was not put back: another program made its registry key meanwhile; it was "
            "left as it was.");
  EXPECT_EQ(restore.messages_.ports, (std::set<int>{3, 5}));
}

}  // namespace
