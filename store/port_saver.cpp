#include "store/port_saver.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "store/port_record.h"

using platform::Registry;

namespace {

RegFileValue StringValue(std::string_view name, const std::string& text) {
  return {std::string(name), platform::kRegSz, platform::StoredString(text)};
}

// Every value of a port, as the save writes it.
std::vector<RegFileValue> FourteenValues(const PortRecord& record) {
  std::vector<RegFileValue> values;
  for (const PortValue& value : kPortValues)
    values.push_back(StringValue(value.name, WrittenText(record, value)));
  return values;
}

// An applied port: the values entered that differ from the key's, and those it lacks.
KeyChange PlanApplied(Registry& registry, const PortsKey& ports, int port,
                      const PortRecord& record) {
  KeyChange change{port};
  const KeyRead read = OpenPortKey(registry, ports, platform::kKeyQueryValue,
                                   platform::kKeySetValue, Right::kSetValues, change);
  if (read == KeyRead::kAbsent) change.failure = KeyFailure::kMissing;
  if (read != KeyRead::kOpen) return change;
  for (const PortValue& value : kPortValues) {
    const bool entered = record.Edited.contains(value.name);
    const std::optional<RegFileValue> prior = FindValue(change.present, value.name);
    if (prior && !entered) continue;
    const RegFileValue written = StringValue(value.name, WrittenText(record, value));
    if (prior && SameValue(*prior, written)) continue;  // no change
    change.sets.push_back({written, !entered});
  }
  if (!change.sets.empty()) change.action = KeyChange::kEdit;
  return change;
}

// An applied new port: its key made with every value. `replacing`: the port was removed
// first, and a key of its name is its own, changed in place to hold exactly those.
KeyChange PlanNew(Registry& registry, const PortsKey& ports, int port, const PortRecord& record,
                  bool replacing) {
  KeyChange change{port};
  const std::vector<RegFileValue> values = FourteenValues(record);
  const uint32_t write = replacing ? platform::kKeySetValue : 0u;
  const KeyRead read = OpenPortKey(registry, ports, platform::kKeyQueryValue, write,
                                   Right::kSetValues, change);
  if (read == KeyRead::kFailed) return change;
  if (read == KeyRead::kOpen) {
    if (replacing)
      PlanExactValues(values, change);
    else
      change.failure = KeyFailure::kMadeByAnother;
    return change;
  }
  if (ports.result() != platform::kErrorSuccess) {
    change.failure = KeyFailure::kNotMade;
    change.result = ports.result();
    return change;
  }
  change.action = KeyChange::kMake;
  for (const RegFileValue& value : values) change.sets.push_back({value, false});
  return change;
}

// A removed port: its key deleted, unless it holds keys of its own. A key that is gone
// already leaves nothing to do.
KeyChange PlanRemoval(Registry& registry, const PortsKey& ports, int port) {
  KeyChange change{port, true};
  const KeyRead read =
      OpenPortKey(registry, ports, platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys,
                  platform::kDelete, Right::kDelete, change);
  if (read != KeyRead::kOpen) return change;
  if (HasSubkey(registry, change.key->get()))
    change.failure = KeyFailure::kHasSubkeys;
  else
    change.action = KeyChange::kDelete;
  return change;
}

// What the save does to each port that the operator touched, in ascending order.
std::vector<KeyChange> PlanSave(const PortTable& table, Registry& registry,
                                const PortsKey& ports) {
  std::vector<KeyChange> changes;
  for (int port = 1; port < kPortCount; ++port) {
    const PortRecord& record = table[port];
    if (!record.InUse) continue;
    const bool applied_new = record.Changed && record.New;
    if (applied_new)
      changes.push_back(PlanNew(registry, ports, port, record, record.Removed));
    else if (record.Removed)
      changes.push_back(PlanRemoval(registry, ports, port));
    else if (record.Changed)
      changes.push_back(PlanApplied(registry, ports, port, record));
    else
      continue;  // untouched: never written
    CheckRights(ports, changes.back());
  }
  return changes;
}

bool AnyNewPort(const PortTable& table) {
  for (int port = 1; port < kPortCount; ++port) {
    if (table[port].InUse && table[port].Changed && table[port].New) return true;
  }
  return false;
}

// What the tool now knows a port's key to hold: the values it wrote, and none of those it
// deleted.
void NoteWritten(PortRecord& record, const KeyChange& change, const KeyDone& done) {
  for (const ValueDone& written : done.written) {
    const auto set = std::find_if(change.sets.begin(), change.sets.end(), [&](const ValueToSet& s) {
      return platform::SameRegistryName(s.value.name, written.name);
    });
    if (set == change.sets.end()) {
      record.Loaded.erase(written.name);
      continue;
    }
    record.Loaded.insert_or_assign(set->value.name, LoadedValue{set->value.type, set->value.bytes});
  }
}

// A port written whole is saved. One written in part keeps unsaved only the values
// entered that could not be written (those its key lacks are found lacking again), and
// is an ordinary port once its key exists; a removed port applied as new again stays
// so, to end again with exactly its values. Values `withheld` (left to another program
// that changed them) stay unsaved edits either way.
void MarkSaved(PortRecord& record, const KeyChange& change, const KeyDone& done,
               const std::set<std::string, std::less<>>& withheld) {
  if (done.Whole() && change.removal) {
    record = PortRecord{};
    return;
  }
  if (!done.Changed() && !done.Whole()) return;  // nothing written: every edit stays
  NoteWritten(record, change, done);
  std::set<std::string, std::less<>> unsaved = withheld;
  for (const std::string& name : done.unwritten) {
    for (const ValueToSet& set : change.sets) {
      if (set.value.name == name && !set.only_if_missing) unsaved.insert(name);
    }
  }
  if (done.made && !record.Removed) record.New = false;
  if (unsaved.empty() && done.Whole()) record.Changed = record.New = record.Removed = false;
  record.Edited = std::move(unsaved);
}

// The values of an applied port that the operator changed and that another program
// changed too since the tool read them (set, added or removed), holding now something
// else than what the operator set.
void FindLostUpdates(const KeyChange& change, const PortRecord& record,
                     std::vector<LostUpdate>& lost) {
  if (!record.Changed || record.New || record.Removed || change.action != KeyChange::kEdit)
    return;
  for (const ValueToSet& set : change.sets) {
    if (set.only_if_missing) continue;  // not the operator's: only a value the key lacks
    const std::string& name = set.value.name;
    const std::optional<RegFileValue> present = FindValue(change.present, name);
    const auto loaded = record.Loaded.find(name);
    const bool as_read = loaded == record.Loaded.end()
                             ? !present
                             : present && LoadedValue{present->type, present->bytes} == loaded->second;
    if (as_read) continue;
    std::optional<std::string> theirs;
    if (present) theirs = ShownForm(present->type, present->bytes);
    lost.push_back({change.port, name, theirs, platform::TextOfStoredString(set.value.bytes)});
  }
}

using Withheld = std::map<int, std::set<std::string, std::less<>>>;

// Takes the values of the lost updates out of the changes, so that the other program's
// stay; gives them by port.
Withheld WithholdLostUpdates(std::vector<KeyChange>& changes, const std::vector<LostUpdate>& lost) {
  Withheld withheld;
  for (const LostUpdate& update : lost) {
    for (KeyChange& change : changes) {
      if (change.port != update.port) continue;
      std::erase_if(change.sets, [&](const ValueToSet& set) { return set.value.name == update.value_name; });
      if (change.sets.empty() && change.deletions.empty()) change.action = KeyChange::kNone;
    }
    withheld[update.port].insert(update.value_name);
  }
  return withheld;
}

bool AnyRightMissing(const std::vector<KeyChange>& changes) {
  return std::any_of(changes.begin(), changes.end(),
                     [](const KeyChange& change) { return change.missing.has_value(); });
}

}  // namespace

SaveResult SavePorts(PortTable& table, Registry& registry, platform::WindowMessages& messages,
                     uint32_t notify_message, platform::BackupFolder* backups,
                     const AskAboutLostUpdates& ask) {
  PortsKey ports(registry, AnyNewPort(table));
  std::vector<KeyChange> changes = PlanSave(table, registry, ports);
  std::vector<LostUpdate> lost;
  for (const KeyChange& change : changes) FindLostUpdates(change, table[change.port], lost);
  Withheld withheld;
  if (!lost.empty() && ask && !AnyRightMissing(changes)) {
    switch (ask(lost)) {
      case LostUpdateAnswer::kSaveNothing: {
        SaveResult cancelled;
        cancelled.cancelled = true;
        return cancelled;
      }
      case LostUpdateAnswer::kKeepTheirs:
        withheld = WithholdLostUpdates(changes, lost);
        break;
      case LostUpdateAnswer::kWriteOurs:
        break;
    }
    ReadAgain(changes, registry);  // the operator may have taken a while to answer
  }
  SaveResult saved =
      CarryOut(changes, ports, registry, backups, {}, messages, notify_message);
  if (saved.Refused()) return saved;
  for (size_t i = 0; i < changes.size(); ++i) {
    const int port = changes[i].port;
    MarkSaved(table[port], changes[i], saved.ports[i], withheld[port]);
  }
  return saved;
}

std::string LostUpdatesQuestion(const std::vector<LostUpdate>& lost) {
  std::string text = "Another program changed these values since the tool read them:\n";
  for (const LostUpdate& update : lost) {
    text += "\nPort " + std::to_string(update.port) + ", " + update.value_name + ": ";
    text += update.theirs ? "it wrote \"" + *update.theirs + "\"" : std::string("it removed it");
    text += ", you set \"" + update.ours + "\".";
  }
  return text +
         "\n\nWrite your values over them?\n\nYes writes yours. No leaves theirs and keeps "
         "your changes of them unsaved, and saves the rest. Cancel saves nothing.";
}

std::string DescribeSave(const SaveResult& saved) {
  constexpr DoneWords kSaved{"was saved", "was saved in part", "was not saved", "was saved"};
  constexpr DoneWords kRemoved{"was removed", "was removed in part", "was not removed",
                               "was removed"};
  return DescribeResult(saved, "Nothing was saved", kSaved, kRemoved);
}
