#include "store/port_saver.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "store/port_keys.h"
#include "store/port_record.h"
#include "store/regfile.h"
#include "platform/text.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

namespace {

PortSaveFailure KeyFailure(int port, int32_t result) {
  SaveFailureReason reason = SaveFailureReason::kKeyNotOpened;
  if (result == platform::kErrorFileNotFound) reason = SaveFailureReason::kKeyMissing;
  if (result == platform::kErrorAccessDenied) reason = SaveFailureReason::kAccessDenied;
  return PortSaveFailure{port, reason, result, {}};
}

// Whether a stored value is already the string that the save would write.
bool Holds(const RegFileValue& stored, const std::string& text) {
  return stored.type == platform::kRegSz && stored.bytes == platform::StoredString(text);
}

// A value that the save writes, and what it replaces.
struct PlannedValue {
  const PortValue* value;
  std::string text;                   // written
  std::optional<RegFileValue> prior;  // as stored before; none: the key lacks it
  bool entered;                       // the operator's (or fixed); else the key lacked it
};

// What the save does to one port, as found when its key was read.
struct PortPlan {
  enum Kind {
    kApplied,    // an applied port: the values entered and those missing
    kCompleted,  // a port not applied that lacks values: the missing ones
    kNew,        // an applied new port: its key made, with every value
    kRemoval,    // a removed port: its key deleted
  } kind;
  int port;
  std::vector<PlannedValue> values;
  bool key_found = false;                  // kNew: a key of that name exists already;
                                           // kRemoval: the key exists
  std::optional<PortSaveFailure> failure;  // found while reading: nothing is written
  std::vector<RegFileValue> whole_key;     // kRemoval: every value of the key
};

// What the save did to one port: the values it wrote, each with what it replaced, and
// whether it made the key.
struct PortDone {
  int port;
  bool made_key = false;
  std::vector<PlannedValue> written;
  std::optional<std::vector<RegFileValue>> removed_key;  // the values of a key it deleted
};

// The value as it stands in an open key now; none when the key lacks it.
std::optional<RegFileValue> ValueNow(Registry& registry, RegKey key, std::string_view name) {
  RegFileValue value{std::string(name), platform::kRegNone, {}};
  if (registry.QueryValue(key, value.name.c_str(), &value.type, &value.bytes) != kErrorSuccess)
    return std::nullopt;
  return value;
}

// A new port's key; `replacing`: the key of that name is deleted first, by the port's
// removal.
PortPlan PlanNewPort(Registry& registry, RegKey ports, int32_t ports_result, int port,
                     const PortRecord& record, bool replacing) {
  PortPlan plan{PortPlan::kNew, port, {}, false, std::nullopt};
  for (const PortValue& value : kPortValues)
    plan.values.push_back({&value, WrittenText(record, value), std::nullopt, true});
  if (ports_result != kErrorSuccess) {
    plan.failure = PortSaveFailure{port, SaveFailureReason::kKeyNotCreated, ports_result, {}};
    return plan;
  }
  ScopedKey found(registry);
  plan.key_found = !replacing && found.Open(ports, PortKeyName(port).c_str(),
                                            platform::kKeyQueryValue) == kErrorSuccess;
  return plan;
}

// A removed port's key, read whole so that its backup can make it again. A key that is
// gone already leaves nothing to do.
PortPlan PlanRemoval(Registry& registry, RegKey ports, int32_t ports_result, int port) {
  PortPlan plan{PortPlan::kRemoval, port, {}, false, std::nullopt};
  ScopedKey key(registry);
  int32_t result = ports_result;
  if (result == kErrorSuccess)
    result = key.Open(ports, PortKeyName(port).c_str(),
                      platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys);
  if (result == platform::kErrorFileNotFound) return plan;
  if (result == kErrorSuccess && HasSubkey(registry, key.get()))
    plan.failure = PortSaveFailure{port, SaveFailureReason::kKeyHasSubkeys, kErrorSuccess, {}};
  else if (result != kErrorSuccess || !ReadAllValues(registry, key.get(), &plan.whole_key, &result))
    plan.failure = KeyFailure(port, result);
  plan.key_found = true;
  if (plan.failure) plan.failure->removal = true;
  return plan;
}

// Reads the key of a port in use, below the ports key (`ports` when it could be opened,
// `ports_result` its result), and says what the save does to it; nothing when nothing.
std::optional<PortPlan> PlanPort(Registry& registry, RegKey ports, int32_t ports_result,
                                 int port, const PortRecord& record) {
  if (record.Changed && record.New)
    return PlanNewPort(registry, ports, ports_result, port, record, record.Removed);
  PortPlan plan{record.Changed ? PortPlan::kApplied : PortPlan::kCompleted, port, {}, false,
                std::nullopt};
  ScopedKey key(registry);
  int32_t result = ports_result;
  if (result == kErrorSuccess) result = key.Open(ports, PortKeyName(port).c_str(), platform::kKeyQueryValue);
  std::vector<RegFileValue> stored;
  if (result != kErrorSuccess || !ReadAllValues(registry, key.get(), &stored, &result)) {
    if (!record.Changed) return std::nullopt;
    plan.failure = KeyFailure(port, result);
    return plan;
  }
  for (const PortValue& value : kPortValues) {
    const bool entered = record.Changed && record.Edited.contains(value.name);
    std::optional<RegFileValue> prior = FindValue(stored, value.name);
    if (prior && !entered) continue;
    std::string text = WrittenText(record, value);
    if (prior && Holds(*prior, text)) continue;  // no change
    plan.values.push_back({&value, std::move(text), std::move(prior), entered});
  }
  if (plan.kind == PortPlan::kCompleted && plan.values.empty()) return std::nullopt;
  return plan;
}

// What puts a port's key back as it was before the values were written: a key the save
// made is removed; otherwise each value goes back to what it replaced, or is removed.
RegFileKey BackupKey(int port, bool made_key, const std::vector<PlannedValue>& values,
                     bool is_64_bit_windows) {
  RegFileKey key{EditorPortKeyPath(port, is_64_bit_windows), made_key, {}, {}};
  if (made_key) return key;
  for (const PlannedValue& planned : values) {
    if (planned.prior)
      key.values.push_back(*planned.prior);
    else
      key.removed_values.emplace_back(planned.value->name);
  }
  return key;
}

// What makes a deleted key again, with every value it held.
RegFileKey RemovedKeyBackup(int port, std::vector<RegFileValue> values, bool is_64_bit_windows) {
  return RegFileKey{EditorPortKeyPath(port, is_64_bit_windows), false, std::move(values), {}};
}

// The keys of a backup in the order that undoes the save: a port whose key is deleted
// and made anew has its new key removed before the old one is made again.
class UndoOrder {
 public:
  void Add(int port, RegFileKey key) {
    const bool after_removal = !keys_.empty() && ports_.back() == port;
    keys_.insert(after_removal ? keys_.end() - 1 : keys_.end(), std::move(key));
    ports_.push_back(port);
  }
  std::vector<RegFileKey> Keys() && { return std::move(keys_); }

 private:
  std::vector<RegFileKey> keys_;
  std::vector<int> ports_;
};

// The backup of what the save is about to do.
std::vector<RegFileKey> PlannedBackup(const std::vector<PortPlan>& plans, bool is_64_bit_windows) {
  UndoOrder keys;
  for (const PortPlan& plan : plans) {
    if (plan.failure) continue;
    if (plan.kind == PortPlan::kRemoval) {
      if (plan.key_found) keys.Add(plan.port, RemovedKeyBackup(plan.port, plan.whole_key, is_64_bit_windows));
      continue;
    }
    if (plan.values.empty() || plan.key_found) continue;
    keys.Add(plan.port, BackupKey(plan.port, plan.kind == PortPlan::kNew, plan.values, is_64_bit_windows));
  }
  return std::move(keys).Keys();
}

// The backup of what the save did.
std::vector<RegFileKey> DoneBackup(const std::vector<PortDone>& done, bool is_64_bit_windows) {
  UndoOrder keys;
  for (const PortDone& port : done) {
    if (port.removed_key)
      keys.Add(port.port, RemovedKeyBackup(port.port, *port.removed_key, is_64_bit_windows));
    if (!port.made_key && port.written.empty()) continue;
    keys.Add(port.port, BackupKey(port.port, port.made_key, port.written, is_64_bit_windows));
  }
  return std::move(keys).Keys();
}

// Sets the planned values in the open key, each checked against what the key holds now:
// a missing value that another program added meanwhile is left to it, a value that holds
// the text already is not written. Gives the names of those that could not be set.
std::vector<std::string> WriteValues(Registry& registry, RegKey key, const PortPlan& plan,
                                     PortDone& done) {
  std::vector<std::string> failed;
  for (PlannedValue planned : plan.values) {
    const std::string name(planned.value->name);
    if (plan.kind != PortPlan::kNew) {
      planned.prior = ValueNow(registry, key, name);
      if (planned.prior && (!planned.entered || Holds(*planned.prior, planned.text))) continue;
    }
    if (registry.SetString(key, name.c_str(), planned.text) != kErrorSuccess)
      failed.push_back(name);
    else
      done.written.push_back(std::move(planned));
  }
  return failed;
}

std::optional<PortSaveFailure> ValuesFailure(int port, std::vector<std::string> failed) {
  if (failed.empty()) return std::nullopt;
  return PortSaveFailure{port, SaveFailureReason::kValueNotSet, platform::kErrorWriteFault,
                         std::move(failed)};
}

// The ports key, opened to make keys below it when the first new port needs it.
class PortsKeyForNewPorts {
 public:
  explicit PortsKeyForNewPorts(Registry& registry) : key_(registry) {}
  int32_t Open() {
    if (!tried_) result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath,
                                     platform::kKeyCreateSubKey);
    tried_ = true;
    return result_;
  }
  RegKey get() const { return key_.get(); }

 private:
  ScopedKey key_;
  bool tried_ = false;
  int32_t result_ = kErrorSuccess;
};

// Makes a new port's key and writes it.
std::optional<PortSaveFailure> SaveNewPort(Registry& registry, PortsKeyForNewPorts& ports,
                                           const PortPlan& plan, PortRecord& record,
                                           PortDone& done) {
  const int port = plan.port;
  if (int32_t result = ports.Open(); result != kErrorSuccess)
    return PortSaveFailure{port, SaveFailureReason::kKeyNotCreated, result, {}};
  RegKey made = 0;
  bool created = false;
  if (int32_t result = registry.CreateKey(ports.get(), PortKeyName(port).c_str(),
                                          platform::kKeySetValue, &made, &created);
      result != kErrorSuccess)
    return PortSaveFailure{port, SaveFailureReason::kKeyNotCreated, result, {}};
  if (!created) {
    registry.CloseKey(made);
    return PortSaveFailure{port, SaveFailureReason::kKeyMadeByAnother, kErrorSuccess, {}};
  }
  record.New = false;  // from now on an ordinary port whose key exists
  done.made_key = true;
  std::vector<std::string> failed = WriteValues(registry, made, plan, done);
  registry.CloseKey(made);
  return ValuesFailure(port, std::move(failed));
}

// Writes an existing port's key, opened with the rights that are used.
std::optional<PortSaveFailure> SaveExistingPort(Registry& registry, RegKey ports,
                                                const PortPlan& plan, PortDone& done) {
  ScopedKey key(registry);
  if (int32_t result = key.Open(ports, PortKeyName(plan.port).c_str(),
                                platform::kKeyQueryValue | platform::kKeySetValue);
      result != kErrorSuccess)
    return KeyFailure(plan.port, result);
  return ValuesFailure(plan.port, WriteValues(registry, key.get(), plan, done));
}

// Deletes a removed port's key, read again just before, so that the backup holds what
// was deleted.
std::optional<PortSaveFailure> RemovePort(Registry& registry, RegKey ports, const PortPlan& plan,
                                          PortDone& done) {
  if (!plan.key_found) return std::nullopt;  // gone already
  auto failure = [&plan](SaveFailureReason reason, int32_t result) {
    PortSaveFailure failed{plan.port, reason, result, {}};
    failed.removal = true;
    return failed;
  };
  const std::string name = PortKeyName(plan.port);
  std::vector<RegFileValue> values;
  {
    ScopedKey key(registry);
    int32_t result = key.Open(ports, name.c_str(), platform::kKeyQueryValue);
    if (result == platform::kErrorFileNotFound) return std::nullopt;
    if (result != kErrorSuccess || !ReadAllValues(registry, key.get(), &values, &result))
      return failure(SaveFailureReason::kKeyNotRemoved, result);
  }
  const int32_t result = registry.DeleteKey(ports, name.c_str());
  if (result == platform::kErrorFileNotFound) return std::nullopt;
  if (result != kErrorSuccess) return failure(SaveFailureReason::kKeyNotRemoved, result);
  done.removed_key = std::move(values);
  return std::nullopt;
}

// Carries out one port's plan.
std::optional<PortSaveFailure> SavePort(Registry& registry, RegKey ports,
                                        PortsKeyForNewPorts& new_ports, const PortPlan& plan,
                                        PortRecord& record, PortDone& done) {
  if (plan.failure) return plan.failure;
  if (plan.kind == PortPlan::kRemoval) return RemovePort(registry, ports, plan, done);
  if (plan.kind == PortPlan::kNew) return SaveNewPort(registry, new_ports, plan, record, done);
  if (plan.values.empty()) return std::nullopt;  // applied, and nothing changes
  return SaveExistingPort(registry, ports, plan, done);
}

// An applied port written whole is saved: no longer an unsaved edit. A removed port
// whose key is gone leaves an empty entry, unless it was applied as new again.
void MarkSaved(PortRecord& record, PortPlan::Kind kind) {
  if (kind == PortPlan::kRemoval) {
    record.Removed = false;
    if (!(record.Changed && record.New)) record = PortRecord{};
    return;
  }
  record.Changed = false;
  record.New = false;
  record.Edited.clear();
}

// When the save did other than it planned, the backup is written again to match what it
// did, so that a restore undoes exactly that; with nothing done, it goes.
void MatchBackupToWhatWasDone(platform::BackupFolder& backups, const std::string& planned_text,
                              const std::vector<PortDone>& done, SaveResult& saved) {
  const std::vector<RegFileKey> keys = DoneBackup(done, backups.Is64BitWindows());
  if (keys.empty()) {
    backups.Remove(saved.backup_file.substr(saved.backup_file.find_last_of('\\') + 1));
    saved.backup_file.clear();
    return;
  }
  const std::string text = RegFileText(keys);
  if (text == planned_text) return;
  platform::BackupWritten again = platform::RewriteBackup(backups, saved.backup_file, text);
  if (again.error.empty()) saved.backup_file = again.file;  // else the first one stays
}

std::string Reason(const PortSaveFailure& failure) {
  switch (failure.reason) {
    case SaveFailureReason::kKeyMissing:
      return "the registry key is missing";
    case SaveFailureReason::kAccessDenied:
      return "access to the registry key was denied";
    case SaveFailureReason::kKeyNotOpened:
      return "the registry key could not be opened (error " + std::to_string(failure.result) +
             ")";
    case SaveFailureReason::kKeyNotCreated:
      if (failure.result == platform::kErrorAccessDenied)
        return "its registry key could not be created (access was denied)";
      if (failure.result == platform::kErrorFileNotFound)
        return "its registry key could not be created (the ports key is missing)";
      return "its registry key could not be created (error " + std::to_string(failure.result) +
             ")";
    case SaveFailureReason::kKeyMadeByAnother:
      return "another program made its registry key meanwhile; it was left as it was";
    case SaveFailureReason::kKeyHasSubkeys:
      return "its registry key holds keys of its own; it was left as it is";
    case SaveFailureReason::kKeyNotRemoved:
      if (failure.result == platform::kErrorAccessDenied)
        return "its registry key could not be deleted (access was denied)";
      return "its registry key could not be deleted (error " + std::to_string(failure.result) +
             ")";
    case SaveFailureReason::kValueNotSet:
      break;
  }
  std::string names;
  for (const std::string& name : failure.values) {
    if (!names.empty()) names += ", ";
    names += "\"" + name + "\"";
  }
  return (failure.values.size() == 1 ? "the value " : "the values ") + names +
         " could not be set";
}

// What the save does to every port in use, in ascending order; a removed port that was
// applied as new again has two plans, its key's removal first.
std::vector<PortPlan> PlanAll(const PortTable& table, Registry& registry, RegKey ports,
                              int32_t ports_result) {
  std::vector<PortPlan> plans;
  for (int port = 1; port < kPortCount; ++port) {
    const PortRecord& record = table[port];
    if (!record.InUse) continue;
    if (record.Removed) {
      plans.push_back(PlanRemoval(registry, ports, ports_result, port));
      if (!(record.Changed && record.New)) continue;
    }
    if (auto plan = PlanPort(registry, ports, ports_result, port, record))
      plans.push_back(std::move(*plan));
  }
  return plans;
}

}  // namespace

SaveResult SavePorts(PortTable& table, Registry& registry, platform::WindowMessages& messages,
                     uint32_t notify_message, platform::BackupFolder* backups) {
  SaveResult saved;

  std::vector<int> announced;
  {
    ScopedKey ports(registry);
    const int32_t ports_result =
        ports.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
    const std::vector<PortPlan> plans = PlanAll(table, registry, ports.get(), ports_result);

    std::string backup_text;
    if (backups != nullptr) {
      const std::vector<RegFileKey> keys = PlannedBackup(plans, backups->Is64BitWindows());
      if (!keys.empty()) {
        backup_text = RegFileText(keys);
        platform::BackupWritten backup = platform::WriteBackup(*backups, backup_text);
        if (!backup.error.empty()) return SaveResult{backup.error, {}, {}};
        saved.backup_file = backup.file;
      }
    }

    PortsKeyForNewPorts new_ports(registry);
    std::vector<PortDone> done;
    for (const PortPlan& plan : plans) {
      const bool failed_before = !saved.failures.empty() && saved.failures.back().port == plan.port;
      if (failed_before) continue;  // its key's removal failed: no new key in its place
      PortDone& port_done = done.emplace_back(PortDone{plan.port, false, {}, std::nullopt});
      std::optional<PortSaveFailure> failure =
          SavePort(registry, ports.get(), new_ports, plan, table[plan.port], port_done);
      if (plan.kind == PortPlan::kCompleted) continue;  // only applied ports are reported
      if (failure) {
        saved.failures.push_back(std::move(*failure));
        continue;
      }
      MarkSaved(table[plan.port], plan.kind);
      const bool changed = port_done.made_key || !port_done.written.empty() || port_done.removed_key;
      if (changed && (announced.empty() || announced.back() != plan.port))
        announced.push_back(plan.port);
    }
    if (!saved.backup_file.empty())
      MatchBackupToWhatWasDone(*backups, backup_text, done, saved);
  }  // every key closed before the announcements
  for (int port : announced) messages.Broadcast(notify_message, 0, port + 1);
  return saved;
}

std::string DescribeSaveFailures(const std::vector<PortSaveFailure>& failures) {
  std::string text;
  for (const PortSaveFailure& failure : failures) {
    if (!text.empty()) text += "\n";
    text += failure.removal ? "Could not remove port " : "Could not save port ";
    text += std::to_string(failure.port) + ": " + Reason(failure) + ".";
  }
  return text;
}
