#include "store/key_changes.h"

#include <algorithm>

#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_record.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

// --- Planning ----------------------------------------------------------------------

PortsKey::PortsKey(Registry& registry, bool may_make) : registry_(registry), key_(registry) {
  if (may_make) {
    result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath,
                        platform::kKeyQueryValue | platform::kKeyCreateSubKey);
    can_make_ = result_ == kErrorSuccess;
    if (result_ != platform::kErrorAccessDenied) return;
  }
  result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
}

int32_t PortsKey::ForMaking(RegKey* key) {
  if (result_ == platform::kErrorFileNotFound) {
    RegKey made = 0;
    bool created = false;
    const int32_t result = registry_.CreateKey(platform::kHkeyLocalMachine, kPortsKeyPath,
                                               platform::kKeyCreateSubKey, &made, &created);
    if (result != kErrorSuccess) return result;
    key_.Adopt(made);
    result_ = kErrorSuccess;
    can_make_ = true;
  }
  *key = key_.get();
  return result_;
}

KeyRead OpenPortKey(Registry& registry, const PortsKey& ports, uint32_t read, uint32_t write,
                    Right write_right, KeyChange& change) {
  auto key = std::make_unique<ScopedKey>(registry);
  int32_t result = ports.result();
  const std::string name = PortKeyName(change.port);
  if (result == kErrorSuccess) {
    result = key->Open(ports.get(), name, read | write);
    if (result == platform::kErrorAccessDenied && write != 0) {
      result = key->Open(ports.get(), name, read);
      if (result == kErrorSuccess) change.write_refused = write_right;
    }
  }
  if (result == platform::kErrorFileNotFound) return KeyRead::kAbsent;
  if (result == platform::kErrorAccessDenied) {
    change.missing = Right::kRead;
    return KeyRead::kFailed;
  }
  if (result != kErrorSuccess) {
    change.failure = KeyFailure::kNotOpened;
  } else if (!ReadAllValues(registry, key->get(), &change.present, &result)) {
    change.failure = KeyFailure::kUnreadable;
  } else {
    change.key = std::move(key);
    return KeyRead::kOpen;
  }
  change.result = result;
  return KeyRead::kFailed;
}

void ReadAgain(std::vector<KeyChange>& changes, Registry& registry) {
  for (KeyChange& change : changes) {
    if (!change.key) continue;
    std::vector<RegFileValue> values;
    int32_t result = kErrorSuccess;
    if (ReadAllValues(registry, change.key->get(), &values, &result))
      change.present = std::move(values);
  }
}

bool SameValue(const RegFileValue& a, const RegFileValue& b) {
  return a.type == b.type && a.bytes == b.bytes;
}

void PlanExactValues(const std::vector<RegFileValue>& target, KeyChange& change) {
  for (const RegFileValue& value : target) {
    const std::optional<RegFileValue> now = FindValue(change.present, value.name);
    if (!now || !SameValue(*now, value)) change.sets.push_back({value, false});
  }
  for (const RegFileValue& value : change.present) {
    if (!FindValue(target, value.name)) change.deletions.push_back(value.name);
  }
  change.action =
      change.sets.empty() && change.deletions.empty() ? KeyChange::kNone : KeyChange::kEdit;
}

void CheckRights(const PortsKey& ports, KeyChange& change) {
  if (change.failure || change.missing) return;
  if (change.action == KeyChange::kMake && ports.MakingRefused()) change.missing = Right::kMakeKeys;
  if (change.action == KeyChange::kEdit || change.action == KeyChange::kDelete)
    change.missing = change.write_refused;
}

// --- Backups -----------------------------------------------------------------------

namespace {

// What the change would have done once carried out whole.
KeyDone Expected(const KeyChange& change) {
  KeyDone done{change.port, change.removal};
  if (change.failure) return done;
  if (change.action == KeyChange::kDelete) done.deleted = change.present;
  done.made = change.action == KeyChange::kMake;
  for (const ValueToSet& set : change.sets)
    done.written.push_back({set.value.name, done.made ? std::nullopt
                                                      : FindValue(change.present, set.value.name)});
  for (const std::string& name : change.deletions)
    done.written.push_back({name, FindValue(change.present, name)});
  return done;
}

// What puts a port's key back as it was before `done`: a key made is removed, a key
// deleted is made with every value, and each value goes back to what it replaced, or
// is removed.
std::optional<RegFileKey> Undo(const KeyDone& done, bool is_64_bit_windows) {
  RegFileKey key{EditorPortKeyPath(done.port, is_64_bit_windows), done.made, {}, {}};
  if (done.deleted) key.values = *done.deleted;
  if (!done.made) {
    for (const ValueDone& value : done.written) {
      if (value.prior)
        key.values.push_back(*value.prior);
      else
        key.removed_values.push_back(value.name);
    }
  }
  if (!done.Changed()) return std::nullopt;
  return key;
}

std::string UndoText(const std::vector<KeyDone>& done, bool is_64_bit_windows) {
  std::vector<RegFileKey> keys;
  for (const KeyDone& port : done) {
    if (auto key = Undo(port, is_64_bit_windows)) keys.push_back(std::move(*key));
  }
  return keys.empty() ? std::string() : RegFileText(keys);
}

// When the changes did other than planned, the backup is written again to match what
// they did, so that a restore undoes exactly that; with nothing done, it goes.
void MatchBackupToWhatWasDone(platform::BackupFolder& backups, const std::string& planned_text,
                              const std::vector<std::string>& kept, ChangeResult& result) {
  const std::string text = UndoText(result.ports, backups.Is64BitWindows());
  if (text.empty()) {
    backups.Remove(result.backup_file.substr(result.backup_file.find_last_of('\\') + 1));
    result.backup_file.clear();
    return;
  }
  if (text == planned_text) return;
  platform::BackupWritten again =
      platform::RewriteBackup(backups, result.backup_file, text, kept);
  if (again.error.empty()) result.backup_file = again.file;  // else the first one stays
}

// --- Carrying out ------------------------------------------------------------------

// The value as it stands in an open key now; none when the key lacks it.
std::optional<RegFileValue> ValueNow(Registry& registry, RegKey key, const std::string& name) {
  RegFileValue value{name, platform::kRegNone, {}};
  if (registry.QueryValue(key, name, &value.type, &value.bytes) != kErrorSuccess)
    return std::nullopt;
  return value;
}

// In a key that existed, what a value held before it was set: as the key was read, but
// for a value it lacked, which is looked up again, so that another program that adds
// it meanwhile (while the backup is written, say) keeps it.
std::optional<RegFileValue> PriorValue(Registry& registry, RegKey key, const KeyChange& change,
                                       const ValueToSet& set) {
  if (set.only_if_missing) return ValueNow(registry, key, set.value.name);
  return FindValue(change.present, set.value.name);
}

// Sets the planned values, then deletes the planned ones. In a key that existed, a
// value that holds it already is not set again, one the key lacked that another program
// added is left to it, one that is gone already is not deleted.
void WriteValues(Registry& registry, RegKey key, const KeyChange& change, bool existed,
                 KeyDone& done) {
  for (const ValueToSet& set : change.sets) {
    std::optional<RegFileValue> prior;
    if (existed) {
      prior = PriorValue(registry, key, change, set);
      if (prior && (set.only_if_missing || SameValue(*prior, set.value))) continue;
    }
    if (registry.SetValue(key, set.value.name, set.value.type, set.value.bytes) == kErrorSuccess)
      done.written.push_back({set.value.name, std::move(prior)});
    else
      done.unwritten.push_back(set.value.name);
  }
  for (const std::string& name : change.deletions) {
    std::optional<RegFileValue> prior = FindValue(change.present, name);
    const int32_t result = registry.DeleteValue(key, name);
    if (result == kErrorSuccess)
      done.written.push_back({name, std::move(prior)});
    else if (result != platform::kErrorFileNotFound)  // else gone already
      done.unwritten.push_back(name);
  }
}

void MakeKey(Registry& registry, PortsKey& ports, const KeyChange& change, KeyDone& done) {
  RegKey parent = 0, made = 0;
  bool created = false;
  int32_t result = ports.ForMaking(&parent);
  if (result == kErrorSuccess)
    result = registry.CreateKey(parent, PortKeyName(change.port), platform::kKeySetValue, &made,
                                &created);
  if (result != kErrorSuccess) {
    done.failure = KeyFailure::kNotMade;
    done.result = result;
    return;
  }
  ScopedKey key(registry);
  key.Adopt(made);
  if (!created) {
    done.failure = KeyFailure::kMadeByAnother;
    return;
  }
  done.made = true;
  WriteValues(registry, key.get(), change, false, done);
}

// Deletes the key; the backup holds what it held when it was read. A key that is gone
// already leaves nothing to do.
void DeleteKey(Registry& registry, const PortsKey& ports, const KeyChange& change,
               KeyDone& done) {
  const int32_t result = registry.DeleteKey(ports.get(), PortKeyName(change.port));
  if (result == platform::kErrorFileNotFound) return;
  if (result != kErrorSuccess) {
    done.failure = KeyFailure::kNotDeleted;
    done.result = result;
    return;
  }
  done.deleted = change.present;
}

KeyDone Carry(Registry& registry, PortsKey& ports, const KeyChange& change) {
  KeyDone done{change.port, change.removal};
  done.failure = change.failure;
  done.result = change.result;
  if (change.failure) return done;
  switch (change.action) {
    case KeyChange::kNone:
      break;
    case KeyChange::kEdit:
      WriteValues(registry, change.key->get(), change, true, done);
      break;
    case KeyChange::kMake:
      MakeKey(registry, ports, change, done);
      break;
    case KeyChange::kDelete:
      DeleteKey(registry, ports, change, done);
      break;
  }
  return done;
}

}  // namespace

bool ChangeResult::Whole() const {
  return !Refused() &&
         std::all_of(ports.begin(), ports.end(), [](const KeyDone& done) { return done.Whole(); });
}

ChangeResult CarryOut(std::vector<KeyChange>& changes, PortsKey& ports, Registry& registry,
                      platform::BackupFolder* backups, const std::vector<std::string>& kept,
                      platform::WindowMessages& messages, uint32_t notify_message) {
  ChangeResult result;
  for (const KeyChange& change : changes) {
    if (change.missing) result.missing_rights.push_back({change.port, *change.missing});
  }
  if (!result.missing_rights.empty()) return result;

  std::string planned_text;
  if (backups != nullptr) {
    std::vector<KeyDone> expected;
    for (const KeyChange& change : changes) expected.push_back(Expected(change));
    planned_text = UndoText(expected, backups->Is64BitWindows());
    if (!planned_text.empty()) {
      platform::BackupWritten backup = platform::WriteBackup(*backups, planned_text, kept);
      if (!backup.error.empty()) {
        result.backup_error = backup.error;
        return result;
      }
      result.backup_file = backup.file;
    }
  }

  for (const KeyChange& change : changes) result.ports.push_back(Carry(registry, ports, change));
  if (!result.backup_file.empty())
    MatchBackupToWhatWasDone(*backups, planned_text, kept, result);

  for (KeyChange& change : changes) change.key.reset();
  ports.Close();  // every key closed before the announcements
  for (const KeyDone& done : result.ports) {
    if (done.Changed()) messages.Broadcast(notify_message, 0, done.port + 1);
  }
  return result;
}

// --- The operator's messages -------------------------------------------------------

namespace {

std::string WithCode(const std::string& what, int32_t result) {
  if (result == platform::kErrorAccessDenied) return what + " (access was denied)";
  return what + " (error " + std::to_string(result) + ")";
}

std::string Reason(KeyFailure failure, int32_t result) {
  switch (failure) {
    case KeyFailure::kMissing:
      return "its registry key is missing";
    case KeyFailure::kNotOpened:
      return WithCode("its registry key could not be opened", result);
    case KeyFailure::kUnreadable:
      return WithCode("its registry key could not be read", result);
    case KeyFailure::kHasSubkeys:
      return "its registry key holds keys of its own; it was left as it is";
    case KeyFailure::kNotMade:
      if (result == platform::kErrorFileNotFound)
        return "its registry key could not be made (the ports key is missing)";
      return WithCode("its registry key could not be made", result);
    case KeyFailure::kMadeByAnother:
      return "another program made its registry key meanwhile; it was left as it was";
    case KeyFailure::kNotDeleted:
      return WithCode("its registry key could not be deleted", result);
  }
  return {};
}

// "the value "Com"", "the values "Com", "Driver"".
std::string ValueNames(const std::vector<std::string>& names) {
  std::string text = names.size() == 1 ? "the value " : "the values ";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
  return text;
}

std::string WhatWasWritten(const KeyDone& done) {
  std::vector<std::string> names;
  for (const ValueDone& value : done.written) names.push_back(value.name);
  const std::string values =
      ValueNames(names) + (names.size() == 1 ? " was written" : " were written");
  if (!done.made) return values;
  return "its registry key was made" + (names.empty() ? std::string() : ", " + values);
}

std::string RightText(Right right) {
  switch (right) {
    case Right::kRead:
      return "the right to read its registry key";
    case Right::kSetValues:
      return "the right to set values in its registry key";
    case Right::kDelete:
      return "the right to delete its registry key";
    case Right::kMakeKeys:
      return std::string("the right to make its registry key below HKEY_LOCAL_MACHINE\\") +
             kPortsKeyPath;
  }
  return {};
}

}  // namespace

namespace {

std::string DescribeDone(const KeyDone& done, const DoneWords& words) {
  const std::string port = "Port " + std::to_string(done.port) + " ";
  if (done.failure)
    return port + std::string(words.not_done) + ": " + Reason(*done.failure, done.result) + ".";
  if (done.unwritten.empty())
    return port + std::string(done.Changed() ? words.done : words.unchanged) + ".";
  const std::string unwritten = ValueNames(done.unwritten) + " could not be written";
  if (!done.Changed()) return port + std::string(words.not_done) + ": " + unwritten + ".";
  return port + std::string(words.done_in_part) + ": " + WhatWasWritten(done) + "; " +
         unwritten + ".";
}

std::string DescribeMissingRights(std::string_view nothing_done,
                                  const std::vector<MissingRight>& missing) {
  std::string text = std::string(nothing_done) + ": " +
                     (missing.size() == 1 ? "a right is missing." : "these rights are missing.");
  for (const MissingRight& right : missing)
    text += "\nPort " + std::to_string(right.port) + ": " + RightText(right.right) + ".";
  return text;
}

}  // namespace

std::string DescribeResult(const ChangeResult& result, std::string_view nothing_done,
                           const DoneWords& words, const DoneWords& removal_words) {
  if (!result.missing_rights.empty())
    return DescribeMissingRights(nothing_done, result.missing_rights);
  if (result.Whole()) return {};
  std::string text;
  for (const KeyDone& done : result.ports) {
    if (!text.empty()) text += '\n';
    text += DescribeDone(done, done.removal ? removal_words : words);
  }
  return text;
}
