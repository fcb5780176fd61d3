#include "store/key_changes.h"

#include <algorithm>

#include "platform/text.h"
#include "store/change_backup.h"
#include "store/change_report.h"
#include "store/port_keys.h"
#include "store/port_record.h"
#include "texts/texts.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;
using texts::Text;
using texts::TextId;

// --- One key's change ----------------------------------------------------------------

void KeyChange::Fail(KeyFailure why, int32_t code) {
  state = kFailed;
  failure = why;
  result = code;
}

void KeyChange::Plan(RegFileValue target, std::optional<RegFileValue> expected, bool fill_in) {
  ValueChange value;
  value.name = target.name;
  value.target = std::move(target);
  value.expected = std::move(expected);
  value.fill_in = fill_in;
  values.push_back(std::move(value));
}

void KeyChange::PlanDeletion(const RegFileValue& expected) {
  ValueChange value;
  value.name = expected.name;
  value.expected = expected;
  values.push_back(std::move(value));
}

bool KeyChange::Changed() const {
  if (Made() || Deleted()) return true;
  return state == kDone && !Names(ValueChange::kDone).empty();
}

bool KeyChange::Whole() const {
  if (state == kFailed || state == kRefused || state == kChangedMeanwhile) return false;
  return std::none_of(values.begin(), values.end(), [](const ValueChange& value) {
    return value.state == ValueChange::kFailed || value.state == ValueChange::kChangedMeanwhile;
  });
}

std::vector<std::string> KeyChange::Names(ValueChange::State wanted) const {
  std::vector<std::string> names;
  for (const ValueChange& value : values) {
    if (value.state == wanted) names.push_back(value.name);
  }
  return names;
}

bool SameValue(const RegFileValue& a, const RegFileValue& b) {
  return a.type == b.type && a.bytes == b.bytes;
}

bool SameValue(const std::optional<RegFileValue>& a, const std::optional<RegFileValue>& b) {
  if (!a || !b) return !a && !b;
  return SameValue(*a, *b);
}

bool SameValues(const std::vector<RegFileValue>& a, const std::vector<RegFileValue>& b) {
  if (a.size() != b.size()) return false;
  const ValueIndex in_b(b);
  return std::all_of(a.begin(), a.end(), [&](const RegFileValue& value) {
    const RegFileValue* other = in_b.Find(value.name);
    return other != nullptr && SameValue(*other, value);
  });
}

// --- Planning ----------------------------------------------------------------------

PortsKey::PortsKey(Registry& registry, bool may_make)
    : registry_(registry), key_(registry), above_(registry) {
  if (may_make) {
    result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath,
                        platform::kKeyQueryValue | platform::kKeyCreateSubKey);
    can_make_ = result_ == kErrorSuccess;
    if (result_ == platform::kErrorFileNotFound) OpenNearestAbove();
    if (result_ != platform::kErrorAccessDenied) return;
  }
  result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
}

// The ports key is missing: the nearest key above it that exists must let it be made.
void PortsKey::OpenNearestAbove() {
  const std::string_view path = kPortsKeyPath;
  for (size_t at = path.rfind('\\'); at != std::string_view::npos && at > 0;
       at = path.rfind('\\', at - 1)) {
    const int32_t opened =
        above_.Open(platform::kHkeyLocalMachine, path.substr(0, at), platform::kKeyCreateSubKey);
    if (opened == platform::kErrorFileNotFound) continue;
    can_make_ = opened == kErrorSuccess;
    from_above_ = std::string(path.substr(at + 1));
    return;
  }
}

int32_t PortsKey::ForMaking(RegKey* key) {
  if (result_ == platform::kErrorFileNotFound && can_make_) {
    RegKey made = 0;
    bool created = false;
    const int32_t result = registry_.CreateKey(above_.get(), from_above_,
                                               platform::kKeyCreateSubKey, &made, &created);
    if (result != kErrorSuccess) return result;
    key_.Adopt(made);
    above_.Close();
    result_ = kErrorSuccess;
  }
  *key = key_.get();
  return result_;
}

void PortsKey::Close() {
  key_.Close();
  above_.Close();
}

KeyRead OpenPortKey(Registry& registry, const PortsKey& ports, uint32_t read, uint32_t write,
                    Right write_right, KeyChange& change) {
  auto key = std::make_shared<ScopedKey>(registry);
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
    change.state = KeyChange::kRefused;
    change.missing = Right::kRead;
    return KeyRead::kFailed;
  }
  if (result == platform::kErrorStoppedOnSymlink) {
    change.Fail(ports.result() == platform::kErrorStoppedOnSymlink ? KeyFailure::kPortsKeyLink
                                                                  : KeyFailure::kLink);
  } else if (result != kErrorSuccess) {
    change.Fail(KeyFailure::kNotOpened, result);
  } else if (!ReadAllValues(registry, key->get(), &change.present, &result)) {
    change.Fail(KeyFailure::kUnreadable, result);
  } else {
    change.key = std::move(key);
    change.access = change.write_refused ? read : read | write;
    return KeyRead::kOpen;
  }
  return KeyRead::kFailed;
}

namespace {

// The change's key, deleted by another program, opened again by its name with the same
// rights: when another program made it again, the change goes on in the new key. The
// registry's result; kErrorFileNotFound when the key is gone.
int32_t Reopen(Registry& registry, const PortsKey& ports, KeyChange& change) {
  auto key = std::make_shared<ScopedKey>(registry);
  const int32_t result = key->Open(ports.get(), PortKeyName(change.port), change.access);
  if (result == kErrorSuccess) change.key = std::move(key);
  return result;
}

// Every value of the change's key as it stands, read in the key that holds the port's
// name now. False, with the registry's result, when none can be read.
bool ReadKeyNow(Registry& registry, const PortsKey& ports, KeyChange& change,
                std::vector<RegFileValue>* values, int32_t* result) {
  if (ReadAllValues(registry, change.key->get(), values, result)) return true;
  if (*result != platform::kErrorKeyDeleted) return false;
  values->clear();
  *result = Reopen(registry, ports, change);
  return *result == kErrorSuccess && ReadAllValues(registry, change.key->get(), values, result);
}

}  // namespace

bool ReadAgain(Registry& registry, const PortsKey& ports, KeyChange& change) {
  if (!change.key) return false;
  std::vector<RegFileValue> values;
  int32_t result = kErrorSuccess;
  if (!ReadKeyNow(registry, ports, change, &values, &result)) return false;
  change.present = std::move(values);
  return true;
}

void PlanExactValues(const std::vector<RegFileValue>& target, KeyChange& change) {
  const ValueIndex present(change.present), targeted(target);
  for (const RegFileValue& value : target) {
    std::optional<RegFileValue> now = present.Copy(value.name);
    if (!SameValue(now, value)) change.Plan(value, std::move(now));
  }
  for (const RegFileValue& value : change.present) {
    if (!targeted.Find(value.name)) change.PlanDeletion(value);
  }
  change.action = change.values.empty() ? KeyChange::kNone : KeyChange::kEdit;
}

void PlanMade(const std::vector<RegFileValue>& values, KeyChange& change) {
  change.action = KeyChange::kMake;
  for (const RegFileValue& value : values) change.Plan(value, std::nullopt);
}

void PlanDeleted(Registry& registry, KeyChange& change) {
  if (HasSubkey(registry, change.key->get()))
    change.Fail(KeyFailure::kHasSubkeys);
  else
    change.action = KeyChange::kDelete;
}

void CheckRights(const PortsKey& ports, KeyChange& change) {
  if (change.state != KeyChange::kPlanned) return;
  std::optional<Right> missing;
  if (change.action == KeyChange::kMake && !ports.MayMake()) missing = Right::kMakeKeys;
  if (change.action == KeyChange::kEdit || change.action == KeyChange::kDelete)
    missing = change.write_refused;
  if (!missing) return;
  change.state = KeyChange::kRefused;
  change.missing = missing;
}

namespace {

// --- Carrying out ------------------------------------------------------------------

// The change's key was deleted under it: the change goes on in the key that another
// program made again in its place, if any, where what it wrote or found there is to be
// compared again. False when the key is gone, or is a link now: the change then fails.
bool GoOnInKeyMadeAgain(Registry& registry, const PortsKey& ports, KeyChange& change) {
  const int32_t result = Reopen(registry, ports, change);
  if (result == platform::kErrorStoppedOnSymlink) change.Fail(KeyFailure::kLink);
  if (result != kErrorSuccess) return false;
  for (ValueChange& value : change.values) {
    if (value.state == ValueChange::kDone || value.state == ValueChange::kHeldAlready)
      value.state = ValueChange::kPlanned;
  }
  return true;
}

// Compare, then set: in the key it found or made, the value is written only while it
// holds what it held when it was read (nothing, in a key made). One read just before the
// write; the registry offers no narrower way. False when the key is gone; a key made
// again leaves the value planned, to be compared in it.
bool WriteValue(Registry& registry, const PortsKey& ports, KeyChange& change, ValueChange& value) {
  RegFileValue now{value.name, platform::kRegNone, {}};
  int32_t result = registry.QueryValue(change.key->get(), value.name, &now.type, &now.bytes);
  if (result == platform::kErrorKeyDeleted) return GoOnInKeyMadeAgain(registry, ports, change);
  const std::optional<RegFileValue> held =
      result == kErrorSuccess ? std::optional(std::move(now)) : std::nullopt;
  if (SameValue(held, value.target)) {
    value.state = ValueChange::kHeldAlready;
    return true;
  }
  if (!SameValue(held, value.expected)) {
    value.state = value.fill_in ? ValueChange::kLeft : ValueChange::kChangedMeanwhile;
    value.found = held;
    return true;
  }
  const RegKey key = change.key->get();
  if (value.target)
    result = registry.SetValue(key, value.name, value.target->type, value.target->bytes);
  else
    result = registry.DeleteValue(key, value.name);
  if (result == platform::kErrorKeyDeleted) return GoOnInKeyMadeAgain(registry, ports, change);
  if (result == kErrorSuccess)
    value.state = ValueChange::kDone;
  else if (!value.target && result == platform::kErrorFileNotFound)
    value.state = ValueChange::kHeldAlready;  // gone already
  else
    value.state = ValueChange::kFailed;
  return true;
}

// Every value still planned; a key that another program deleted meanwhile, and did not
// make again, fails the change: nothing of it stands. In a key made again, what was
// written is compared and written again, a few times at most.
void WriteValues(Registry& registry, const PortsKey& ports, KeyChange& change) {
  auto planned = [](const ValueChange& value) { return value.state == ValueChange::kPlanned; };
  for (int pass = 0; pass < 4 && std::any_of(change.values.begin(), change.values.end(), planned);
       ++pass) {
    for (ValueChange& value : change.values) {
      if (planned(value) && !WriteValue(registry, ports, change, value)) {
        if (change.state != KeyChange::kFailed) change.Fail(KeyFailure::kMissing);
        return;
      }
    }
  }
  for (ValueChange& value : change.values) {
    if (planned(value)) value.state = ValueChange::kFailed;
  }
}

void MakeKey(Registry& registry, PortsKey& ports, KeyChange& change) {
  RegKey parent = 0, made = 0;
  bool created = false;
  constexpr uint32_t kAccess = platform::kKeyQueryValue | platform::kKeySetValue;
  int32_t result = ports.ForMaking(&parent);
  if (result == platform::kErrorStoppedOnSymlink) return change.Fail(KeyFailure::kPortsKeyLink);
  if (result == kErrorSuccess)
    result = registry.CreateKey(parent, PortKeyName(change.port), kAccess, &made, &created);
  if (result == platform::kErrorStoppedOnSymlink) return change.Fail(KeyFailure::kLink);
  if (result != kErrorSuccess) return change.Fail(KeyFailure::kNotMade, result);
  change.key = std::make_shared<ScopedKey>(registry);
  change.key->Adopt(made);
  change.access = kAccess;
  if (!created) return change.Fail(KeyFailure::kMadeByAnother);
  change.state = KeyChange::kDone;
  WriteValues(registry, ports, change);
}

// Deletes the key when it still holds what it held when it was read: the backup holds
// that. A key that is gone already leaves nothing to do; one that another program made
// again is changed: it is that key that is compared, and asked about.
void DeleteKey(Registry& registry, const PortsKey& ports, KeyChange& change) {
  auto gone_already = [&change] {
    change.action = KeyChange::kNone;
    change.state = KeyChange::kDone;
  };
  std::vector<RegFileValue> now;
  int32_t result = kErrorSuccess;
  if (!ReadKeyNow(registry, ports, change, &now, &result)) {
    if (result == platform::kErrorFileNotFound) return gone_already();
    if (result == platform::kErrorStoppedOnSymlink) return change.Fail(KeyFailure::kLink);
    return change.Fail(KeyFailure::kUnreadable, result);
  }
  if (!SameValues(now, change.present)) {
    change.state = KeyChange::kChangedMeanwhile;
    change.found = std::move(now);
    return;
  }
  result = registry.DeleteKey(ports.get(), PortKeyName(change.port));
  if (result == platform::kErrorFileNotFound) return gone_already();
  if (result == platform::kErrorStoppedOnSymlink) return change.Fail(KeyFailure::kLink);
  if (result != kErrorSuccess) return change.Fail(KeyFailure::kNotDeleted, result);
  change.state = KeyChange::kDone;
}

// One round: every key planned is changed, and every value planned of a key changed.
void Carry(Registry& registry, PortsKey& ports, KeyChange& change) {
  const bool planned = change.state == KeyChange::kPlanned;
  if (!planned && change.state != KeyChange::kDone) return;
  switch (change.action) {
    case KeyChange::kNone:
      change.state = KeyChange::kDone;
      break;
    case KeyChange::kEdit:
      change.state = KeyChange::kDone;
      WriteValues(registry, ports, change);
      break;
    case KeyChange::kMake:
      if (planned)
        MakeKey(registry, ports, change);
      else
        WriteValues(registry, ports, change);
      break;
    case KeyChange::kDelete:
      if (planned) DeleteKey(registry, ports, change);
      break;
  }
}

// A key made is read again after its round, so that its backup takes nothing of what
// another program wrote in it meanwhile.
void ReadMadeKeys(Registry& registry, const PortsKey& ports, std::vector<KeyChange>& changes) {
  for (KeyChange& change : changes) {
    if (change.Made()) ReadAgain(registry, ports, change);
  }
}

bool AnyChanged(const std::vector<KeyChange>& changes) {
  return std::any_of(changes.begin(), changes.end(),
                     [](const KeyChange& change) { return change.Changed(); });
}

}  // namespace

bool ChangeResult::Whole() const {
  return !Refused() && std::all_of(ports.begin(), ports.end(),
                                   [](const KeyChange& change) { return change.Whole(); });
}

std::vector<MissingRight> MissingRights(const std::vector<KeyChange>& changes) {
  std::vector<MissingRight> missing;
  for (const KeyChange& change : changes) {
    if (change.state == KeyChange::kRefused) missing.push_back({change.port, *change.missing});
  }
  return missing;
}

void WriteRound(Registry& registry, PortsKey& ports, std::vector<KeyChange>& changes) {
  for (KeyChange& change : changes) Carry(registry, ports, change);
  ReadMadeKeys(registry, ports, changes);
}

void WithholdPlanned(std::vector<KeyChange>& changes) {
  for (KeyChange& change : changes) {
    for (ValueChange& value : change.values) {
      if (value.state == ValueChange::kPlanned) value.state = ValueChange::kWithheld;
    }
  }
}

void Finish(std::vector<KeyChange> changes, PortsKey& ports, ChangeBackup& backup,
            platform::BackupFolder* backups, const std::vector<std::string>& kept,
            platform::WindowMessages& messages, uint32_t notify_message, ChangeResult& result) {
  backup.Match(changes, result);
  if (backups != nullptr && AnyChanged(changes))
    platform::PruneBackups(*backups, BackupFileName(result.backup_file), kept);
  for (KeyChange& change : changes) change.key.reset();
  ports.Close();  // every key closed before the announcements
  for (const KeyChange& change : changes) {
    if (change.Changed()) messages.Broadcast(notify_message, 0, change.port + 1);
  }
  result.ports = std::move(changes);
}
