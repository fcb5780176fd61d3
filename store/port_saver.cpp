#include "store/port_saver.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "store/change_backup.h"
#include "store/change_report.h"
#include "store/change_writer.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "store/port_record.h"
#include "texts/texts.h"

using platform::Registry;
using texts::Text;
using texts::TextId;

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

// A port whose key another program removed since the tool read it: made again with
// every value, once the operator agrees.
void PlanMadeAgain(const PortRecord& record, KeyChange& change) {
  change.made_again = true;
  PlanMade(FourteenValues(record), change);
}

// An applied port: the values entered that differ from the key's, and those it lacked
// when the tool read it (a value that another program deleted since is its change, left
// as it is). A key that another program removed is made again, when the operator agrees.
KeyChange PlanApplied(Registry& registry, const PortsKey& ports, int port,
                      const PortRecord& record) {
  KeyChange change{port};
  const KeyRead read = OpenPortKey(registry, ports, platform::kKeyQueryValue,
                                   platform::kKeySetValue, Right::kSetValues, change);
  if (read == KeyRead::kAbsent) PlanMadeAgain(record, change);
  if (read != KeyRead::kOpen) return change;
  for (const PortValue& value : kPortValues) {
    const bool entered = record.Edited.contains(value.name);
    std::optional<RegFileValue> prior = FindValue(change.present, value.name);
    if (!entered && (prior || record.Loaded.contains(value.name))) continue;
    RegFileValue written = StringValue(value.name, WrittenText(record, value));
    if (prior && SameValue(*prior, written)) continue;  // no change
    change.Plan(std::move(written), std::move(prior), !entered);
  }
  if (!change.values.empty()) change.action = KeyChange::kEdit;
  return change;
}

// An applied new port: its key made with every value (the ports key first, when it is
// missing). `replacing`: the port was removed first, and a key of its name is its own,
// changed in place to hold exactly those.
KeyChange PlanNew(Registry& registry, const PortsKey& ports, int port, const PortRecord& record,
                  bool replacing) {
  KeyChange change{port};
  const std::vector<RegFileValue> values = FourteenValues(record);
  const uint32_t write = replacing ? platform::kKeySetValue : 0u;
  const KeyRead read = OpenPortKey(registry, ports, platform::kKeyQueryValue, write,
                                   Right::kSetValues, change);
  if (read == KeyRead::kFailed) return change;
  if (read == KeyRead::kOpen) {
    change.whole = replacing;
    if (replacing)
      PlanExactValues(values, change);
    else
      change.Fail(KeyFailure::kMadeByAnother);
    return change;
  }
  if (ports.result() != platform::kErrorSuccess && ports.result() != platform::kErrorFileNotFound) {
    change.Fail(KeyFailure::kNotMade, ports.result());
    return change;
  }
  PlanMade(values, change);
  return change;
}

// A removed port: its key deleted, unless it holds keys of its own. A key that is gone
// already leaves nothing to do.
KeyChange PlanRemoval(Registry& registry, const PortsKey& ports, int port) {
  KeyChange change{port, true, true};
  const KeyRead read =
      OpenPortKey(registry, ports, platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys,
                  platform::kDelete, Right::kDelete, change);
  if (read == KeyRead::kOpen) PlanDeleted(registry, change);
  return change;
}

// What the save does to each port that the operator touched, in ascending order.
std::vector<KeyChange> PlanSave(const PortTable& table, Registry& registry,
                                const PortsKey& ports) {
  std::vector<KeyChange> changes;
  for (int port = 1; port < kPortCount; ++port) {
    const PortRecord& record = table[port];
    switch (record.pending()) {
      case Pending::kEmpty:
      case Pending::kNone:
        continue;  // untouched: never written
      case Pending::kApplied:
        changes.push_back(PlanApplied(registry, ports, port, record));
        break;
      case Pending::kAdded:
        changes.push_back(PlanNew(registry, ports, port, record, false));
        break;
      case Pending::kRemoved:
        changes.push_back(PlanRemoval(registry, ports, port));
        break;
      case Pending::kReplaced:
        changes.push_back(PlanNew(registry, ports, port, record, true));
        break;
    }
    // A key to make again needs its right only once the operator agrees (CheckMadeAgain).
    if (!changes.back().made_again) CheckRights(ports, changes.back());
  }
  return changes;
}

// Whether the save may make a key: a new port's, or an applied port's that another
// program removed.
bool AnyAppliedPort(const PortTable& table) {
  for (int port = 1; port < kPortCount; ++port) {
    if (table[port].Applied()) return true;
  }
  return false;
}

bool AnyRefused(const std::vector<KeyChange>& changes) {
  return std::any_of(changes.begin(), changes.end(),
                     [](const KeyChange& change) { return change.state == KeyChange::kRefused; });
}

// --- Another program's changes, and the operator's answers ---------------------------

std::optional<std::string> Shown(const std::optional<RegFileValue>& value) {
  if (!value) return std::nullopt;
  return ShownForm(value->type, value->bytes);
}

// What the operator's changes were made against: for each value that the save writes for
// the operator, the value as the tool read it, or as the operator saw it when agreeing to
// write over it; for a removed port, its key's values likewise.
class Agreed {
 public:
  explicit Agreed(const PortTable& table) : table_(table) {}

  std::optional<RegFileValue> Value(int port, const std::string& name) const {
    if (auto agreed = values_.find({port, name}); agreed != values_.end()) return agreed->second;
    const auto loaded = table_[port].Loaded.find(name);
    if (loaded == table_[port].Loaded.end()) return std::nullopt;
    return RegFileValue{name, loaded->second.type, loaded->second.bytes};
  }
  std::vector<RegFileValue> Key(int port) const {
    if (auto agreed = keys_.find(port); agreed != keys_.end()) return agreed->second;
    std::vector<RegFileValue> values;
    for (const auto& [name, loaded] : table_[port].Loaded)
      values.push_back({name, loaded.type, loaded.bytes});
    return values;
  }
  void AgreeTo(int port, const std::string& name, std::optional<RegFileValue> value) {
    values_.insert_or_assign(std::pair{port, name}, std::move(value));
  }
  void AgreeTo(int port, std::vector<RegFileValue> key) {
    keys_.insert_or_assign(port, std::move(key));
  }
  // A port whose key another program removed, to be made again.
  void AgreeToMakeAgain(int port) { made_again_.insert(port); }
  bool AgreedToMakeAgain(int port) const { return made_again_.contains(port); }

 private:
  const PortTable& table_;
  std::map<std::pair<int, std::string>, std::optional<RegFileValue>> values_;
  std::map<int, std::vector<RegFileValue>> keys_;
  std::set<int> made_again_;
};

// Whether the save asks about a change of this port before writing: an applied port's
// values, a removed port's key and the key of a port removed and added again are
// compared with what the tool read; a new port's key is the operator's own (made, never
// edited).
bool ComparedWithWhatWasRead(const KeyChange& change) {
  return change.action == KeyChange::kEdit || (change.whole && change.action == KeyChange::kDelete);
}

// A lost update for each value of a key that the operator's change replaces whole (a
// removed port's, say) that differs from `agreed`.
void AddRemovalLosses(const KeyChange& change, const std::vector<RegFileValue>& now,
                      const std::vector<RegFileValue>& agreed, bool meanwhile,
                      std::vector<LostUpdate>& lost) {
  for (const RegFileValue& value : now) {
    if (!SameValue(FindValue(agreed, value.name), value))
      lost.push_back({change.port, value.name, Shown(value), std::nullopt, true, meanwhile});
  }
  for (const RegFileValue& value : agreed) {
    if (!FindValue(now, value.name))
      lost.push_back({change.port, value.name, std::nullopt, std::nullopt, true, meanwhile});
  }
}

LostUpdate LostValue(const KeyChange& change, const ValueChange& value,
                     const std::optional<RegFileValue>& theirs, bool meanwhile) {
  std::optional<std::string> ours;
  if (value.target) ours = platform::TextOfStoredString(value.target->bytes);
  return {change.port, value.name, Shown(theirs), ours, false, meanwhile};
}

// Before writing: the operator's values, and removed ports' keys, that another program
// changed from what the operator's change was made against.
std::vector<LostUpdate> LossesBeforeWriting(const std::vector<KeyChange>& changes,
                                            const Agreed& agreed) {
  std::vector<LostUpdate> lost;
  for (const KeyChange& change : changes) {
    if (change.state != KeyChange::kPlanned) continue;
    if (change.made_again) {
      if (!agreed.AgreedToMakeAgain(change.port))
        lost.push_back({change.port, {}, std::nullopt, std::nullopt, false, false, true});
      continue;
    }
    if (!ComparedWithWhatWasRead(change)) continue;
    if (change.whole) {
      AddRemovalLosses(change, change.present, agreed.Key(change.port), false, lost);
      continue;
    }
    for (const ValueChange& value : change.values) {
      if (value.state != ValueChange::kPlanned || value.fill_in) continue;
      if (!SameValue(value.expected, agreed.Value(change.port, value.name)))
        lost.push_back(LostValue(change, value, value.expected, false));
    }
  }
  return lost;
}

// While the save wrote: what the compare found changed since the last read.
std::vector<LostUpdate> LossesWhileWriting(const std::vector<KeyChange>& changes) {
  std::vector<LostUpdate> lost;
  for (const KeyChange& change : changes) {
    if (change.state == KeyChange::kChangedMeanwhile) {
      AddRemovalLosses(change, change.found, change.present, true, lost);
      continue;
    }
    for (const ValueChange& value : change.values) {
      if (value.state == ValueChange::kChangedMeanwhile)
        lost.push_back(LostValue(change, value, value.found, true));
    }
  }
  return lost;
}

bool Lists(const std::vector<LostUpdate>& lost, int port, const std::string& name) {
  return std::any_of(lost.begin(), lost.end(), [&](const LostUpdate& update) {
    return update.port == port && (update.removal || update.value_name == name);
  });
}

// Carries out the operator's answer for what `lost` lists: kWriteOurs makes what another
// program left there the value written over (agreed), the other answers withhold it.
// True when something is to be written.
bool Answer(std::vector<KeyChange>& changes, const std::vector<LostUpdate>& lost,
            LostUpdateAnswer answer, Agreed& agreed) {
  const bool write = answer == LostUpdateAnswer::kWriteOurs;
  bool planned = false;
  for (KeyChange& change : changes) {
    if (change.made_again && Lists(lost, change.port, {})) {
      if (write) agreed.AgreeToMakeAgain(change.port);
      else change.state = KeyChange::kWithheld;
      planned |= write;
      continue;
    }
    if (change.whole && Lists(lost, change.port, {})) {
      const bool meanwhile = change.state == KeyChange::kChangedMeanwhile;
      std::vector<RegFileValue> theirs = meanwhile ? change.found : change.present;
      if (write) {
        agreed.AgreeTo(change.port, theirs);
        change.present = std::move(theirs);
        change.state = KeyChange::kPlanned;
        planned = true;
      } else {
        change.state = KeyChange::kWithheld;
      }
      continue;
    }
    for (ValueChange& value : change.values) {
      const bool meanwhile = value.state == ValueChange::kChangedMeanwhile;
      if (!meanwhile && value.state != ValueChange::kPlanned) continue;
      if (!Lists(lost, change.port, value.name)) continue;
      if (!write) {
        value.state = ValueChange::kWithheld;
        continue;
      }
      if (meanwhile) value.expected = value.found;
      agreed.AgreeTo(change.port, value.name, value.expected);
      value.state = ValueChange::kPlanned;
      planned = true;
    }
  }
  return planned;
}

// The keys read again after a question: each value still planned is compared with the
// key as it now stands; a key to end with exactly the port's values is planned anew.
void ReadAgainAfterQuestion(Registry& registry, const PortsKey& ports, const PortTable& table,
                            std::vector<KeyChange>& changes) {
  for (KeyChange& change : changes) {
    if (change.state != KeyChange::kPlanned || !ReadAgain(registry, ports, change)) continue;
    if (change.whole && change.action != KeyChange::kDelete) {
      change.values.clear();
      PlanExactValues(FourteenValues(table[change.port]), change);
      continue;
    }
    for (ValueChange& value : change.values) {
      if (value.state != ValueChange::kPlanned) continue;
      value.expected = FindValue(change.present, value.name);
      if (SameValue(value.expected, value.target))
        value.state = ValueChange::kHeldAlready;
      else if (value.fill_in && value.expected)
        value.state = ValueChange::kLeft;
    }
  }
}

// The questions before anything is written, until nothing new is found; false when the
// operator chose to save nothing.
bool AskBeforeWriting(std::vector<KeyChange>& changes, const PortTable& table,
                      Registry& registry, const PortsKey& ports, const AskAboutLostUpdates& ask,
                      Agreed& agreed) {
  for (;;) {
    const std::vector<LostUpdate> lost = LossesBeforeWriting(changes, agreed);
    if (lost.empty() || !ask) return true;
    const LostUpdateAnswer answer = ask(lost);
    if (answer == LostUpdateAnswer::kSaveNothing) return false;
    Answer(changes, lost, answer, agreed);
    ReadAgainAfterQuestion(registry, ports, table, changes);  // the operator may have taken a while
  }
}

// After a round of writes: what was found changed meanwhile is asked about; without
// `ask`, the operator's values are written over it. True when something is planned
// again, for another round.
bool AskWhileWriting(std::vector<KeyChange>& changes, const AskAboutLostUpdates& ask,
                     Agreed& agreed) {
  const std::vector<LostUpdate> lost = LossesWhileWriting(changes);
  if (lost.empty()) return false;
  return Answer(changes, lost, ask ? ask(lost) : LostUpdateAnswer::kWriteOurs, agreed);
}

// Rounds after which values that another program keeps changing are left to it.
constexpr int kMostRounds = 8;

// The rounds of writes, each covered by the backup first, for as long as the operator
// agrees to write over what another program changed meanwhile.
void WriteInRounds(std::vector<KeyChange>& changes, Registry& registry, PortsKey& ports,
                   ChangeBackup& backup, const AskAboutLostUpdates& ask, Agreed& agreed,
                   SaveResult& saved) {
  for (int round = 1;; ++round) {
    WriteRound(registry, ports, changes);
    if (round == kMostRounds || !AskWhileWriting(changes, ask, agreed)) return;
    std::string error;
    if (!backup.Cover(changes, &error)) {
      WithholdPlanned(changes);
      saved.backup_warning = Text<TextId::SomeValuesNotBackedUp>(error);
      return;
    }
  }
}

// --- What the save did -----------------------------------------------------------------

// What the tool now knows a port's key to hold: the values it wrote or found holding
// what it would write, and none of those it deleted.
void NoteWritten(PortRecord& record, const KeyChange& change) {
  for (const ValueChange& value : change.values) {
    if (value.state != ValueChange::kDone && value.state != ValueChange::kHeldAlready) continue;
    if (value.target)
      record.Loaded.insert_or_assign(value.target->name,
                                     LoadedValue{value.target->type, value.target->bytes});
    else
      record.Loaded.erase(value.name);
  }
}

// A port written whole is saved. One written in part keeps unsaved only the values
// entered that could not be written, or that were left to another program that changed
// them (those its key lacks are found lacking again), and is an ordinary port once its
// key exists; a removed port applied as new again stays so, to end again with exactly
// its values. A removal that was not carried out stays unsaved.
void NoteSaved(PortRecord& record, const KeyChange& change) {
  // A port left removed at the operator's word; a removal that cannot be carried out
  // while the key holds keys of its own, so that the port is listed again as it stands.
  const bool dropped = (change.made_again && change.state == KeyChange::kWithheld) ||
                       change.failure == KeyFailure::kHasSubkeys;
  if (change.removal || dropped) {
    if (change.state == KeyChange::kDone || dropped) record.Forget();
    return;
  }
  if (!change.Changed() && change.state != KeyChange::kDone) return;  // every edit stays
  if (change.Made()) record.Loaded.clear();  // the key made holds nothing else of before
  NoteWritten(record, change);
  std::set<std::string, std::less<>> unsaved;
  for (const ValueChange& value : change.values) {
    const bool written =
        value.state == ValueChange::kDone || value.state == ValueChange::kHeldAlready;
    if (!written && !value.fill_in) unsaved.insert(value.name);
  }
  record.MarkSaved(change.Made(), unsaved.empty() && change.Whole());
  record.Edited = std::move(unsaved);
}

// The keys to make again that the operator agreed to, checked for the right to make them.
void CheckMadeAgain(const PortsKey& ports, std::vector<KeyChange>& changes) {
  for (KeyChange& change : changes) {
    if (change.made_again) CheckRights(ports, change);
  }
}

}  // namespace

SaveResult SavePorts(PortTable& table, Registry& registry, platform::WindowMessages& messages,
                     uint32_t notify_message, platform::BackupFolder* backups,
                     const AskAboutLostUpdates& ask) {
  PortsKey ports(registry, AnyAppliedPort(table));
  std::vector<KeyChange> changes = PlanSave(table, registry, ports);
  Agreed agreed(table);
  if (!AnyRefused(changes) && !AskBeforeWriting(changes, table, registry, ports, ask, agreed)) {
    SaveResult cancelled;
    cancelled.cancelled = true;
    return cancelled;
  }
  CheckMadeAgain(ports, changes);
  SaveResult saved;
  saved.missing_rights = MissingRights(changes);
  if (!saved.missing_rights.empty()) return saved;
  ChangeBackup backup(backups);
  if (!backup.Cover(changes, &saved.backup_error)) return saved;
  WriteInRounds(changes, registry, ports, backup, ask, agreed, saved);
  Finish(std::move(changes), ports, backup, backups, {}, messages, notify_message, saved);
  for (const KeyChange& change : saved.ports) NoteSaved(table[change.port], change);
  return saved;
}

std::string WhyNotRemovable(Registry& registry, int port) {
  platform::ScopedKey key(registry);
  const std::string path = std::string(kPortsKeyPath) + "\\" + PortKeyName(port);
  if (key.Open(platform::kHkeyLocalMachine, path, platform::kKeyEnumerateSubKeys) !=
          platform::kErrorSuccess ||
      !HasSubkey(registry, key.get()))
    return {};
  return Text<TextId::PortCannotBeRemoved>(port);
}

namespace {

// "Port 3, Label: it wrote "Theirs", you set "Ours"."
std::string LostUpdateLine(const LostUpdate& update) {
  if (update.key_removed) return Text<TextId::LostPort>(update.port);
  const std::string theirs =
      update.theirs ? Text<TextId::TheyWrote>(*update.theirs) : Text<TextId::TheyRemovedIt>();
  const std::string ours = update.removal ? Text<TextId::YouRemovedThePort>()
                           : update.ours  ? Text<TextId::YouSet>(*update.ours)
                                          : Text<TextId::YouRemovedIt>();
  return Text<TextId::LostValue>(update.port, update.value_name, theirs, ours);
}

}  // namespace

std::string LostUpdatesQuestion(const std::vector<LostUpdate>& lost) {
  auto any = [&lost](bool LostUpdate::*flag) {
    return std::any_of(lost.begin(), lost.end(),
                       [flag](const LostUpdate& update) { return update.*flag; });
  };
  const bool meanwhile = any(&LostUpdate::meanwhile), removals = any(&LostUpdate::removal);
  const std::string made_again =
      any(&LostUpdate::key_removed) ? "\n\n" + Text<TextId::LostAnswersMadeAgain>() : "";
  std::string text = meanwhile ? Text<TextId::LostWhileSaving>() : Text<TextId::LostSinceRead>();
  text += '\n';
  for (const LostUpdate& update : lost) text += '\n' + LostUpdateLine(update);
  text += "\n\n";
  text += removals ? Text<TextId::WriteOverAndRemoveQuestion>() : Text<TextId::WriteOverQuestion>();
  text += "\n\n";
  if (removals)
    return text + (meanwhile ? Text<TextId::LostAnswersWithRemovalsMeanwhile>()
                             : Text<TextId::LostAnswersWithRemovals>()) + made_again;
  return text + (meanwhile ? Text<TextId::LostAnswersMeanwhile>() : Text<TextId::LostAnswers>()) +
         made_again;
}

std::string DescribeSave(const SaveResult& saved) {
  constexpr DoneWords kSaved{TextId::PortSaved,    TextId::PortSavedInPart,
                             TextId::PortNotSaved, TextId::PortSaved,
                             TextId::NothingSavedRightMissing, TextId::NothingSavedRightsMissing};
  constexpr DoneWords kRemoved{TextId::PortRemoved,    TextId::PortRemovedInPart,
                               TextId::PortNotRemoved, TextId::PortRemoved,
                               TextId::NothingSavedRightMissing, TextId::NothingSavedRightsMissing};
  return DescribeResult(saved, kSaved, kRemoved);
}
