#include "store/change_writer.h"

#include <algorithm>

#include "store/change_backup.h"
#include "store/port_keys.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

namespace {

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
