/*
 * Plans changes to port keys and records each outcome in a KeyChange. PortsKey opens the parent
 * key first; OpenPortKey then opens a port's key below it and fills `present`, from which
 * PlanExactValues works out the edits, while PlanMade serves a key that is absent. CheckRights
 * comes after the planning, since it judges the chosen action, and MissingRights gathers the
 * refusals. The only registry write here is the making of a missing ports key, in ForMaking;
 * planned values are merely recorded.
 */
#include "store/key_changes.h"

#include <algorithm>

#include "store/port_keys.h"
#include "store/port_record.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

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

// Having no `target` is what marks a deletion; `expected` keeps the full value, not just its name,
// for the comparison before writing.
void KeyChange::PlanDeletion(const RegFileValue& expected) {
  ValueChange value;
  value.name = expected.name;
  value.expected = expected;
  values.push_back(std::move(value));
}

// A made or deleted key counts whatever its values' states; an edit counts only when a value was
// written, so one whose values were all kHeldAlready changed nothing.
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

// Two absent values are the same; an absent one differs from any present one, even one without
// bytes.
bool SameValue(const std::optional<RegFileValue>& a, const std::optional<RegFileValue>& b) {
  if (!a || !b) return !a && !b;
  return SameValue(*a, *b);
}

// Equal sizes and every value of `a` found in `b` suffice, as names are unique within a key.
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
    // Only a refusal goes on to the read-only opening below, which leaves `can_make_` false.
    if (result_ != platform::kErrorAccessDenied) return;
  }
  result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
}

// The ports key is missing: the nearest key above it that exists must let it be made.
void PortsKey::OpenNearestAbove() {
  const std::string_view path = kPortsKeyPath;
  // Climbs one path component at a time: for A\B\C with only A present, A\B is tried, then A,
  // leaving `from_above_` as B\C. Any result but not found ends the climb; a refusal there leaves
  // `can_make_` false.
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
    // Adopting the new key and setting `result_` makes this happen once: later calls hand out the
    // same key.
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
    // The write rights alone may be what is refused, so reading is tried by itself; the lack is
    // only noted, since the port may need no change.
    if (result == platform::kErrorAccessDenied && write != 0) {
      result = key->Open(ports.get(), name, read);
      if (result == kErrorSuccess) change.write_refused = write_right;
    }
  }
  // Also reached when the ports key itself is missing, as its result is carried down.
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

int32_t Reopen(Registry& registry, const PortsKey& ports, KeyChange& change) {
  auto key = std::make_shared<ScopedKey>(registry);
  const int32_t result = key->Open(ports.get(), PortKeyName(change.port), change.access);
  // On failure the change keeps its old handle.
  if (result == kErrorSuccess) change.key = std::move(key);
  return result;
}

bool ReadKeyNow(Registry& registry, const PortsKey& ports, KeyChange& change,
                std::vector<RegFileValue>* values, int32_t* result) {
  if (ReadAllValues(registry, change.key->get(), values, result)) return true;
  // Only a deleted key gets a second try, and just one: if the reopened key cannot be read either,
  // the call fails.
  if (*result != platform::kErrorKeyDeleted) return false;
  values->clear();
  *result = Reopen(registry, ports, change);
  return *result == kErrorSuccess && ReadAllValues(registry, change.key->get(), values, result);
}

bool ReadAgain(Registry& registry, const PortsKey& ports, KeyChange& change) {
  if (!change.key) return false;
  // Read aside, so that a failed read leaves `present` untouched.
  std::vector<RegFileValue> values;
  int32_t result = kErrorSuccess;
  if (!ReadKeyNow(registry, ports, change, &values, &result)) return false;
  change.present = std::move(values);
  return true;
}

// With A=1 and B=2 present and a target of A=1 and C=3, this plans C to be set, expecting it
// absent, then B to be deleted; A is skipped.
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

// `change.key` must be open. When subkeys are found the state becomes kFailed, so CheckRights
// passes over the change.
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
  // kNone asks for no right, so a key opened only to read is not refused when it already holds its
  // target.
  if (change.action == KeyChange::kEdit || change.action == KeyChange::kDelete)
    missing = change.write_refused;
  if (!missing) return;
  change.state = KeyChange::kRefused;
  change.missing = missing;
}

bool ChangeResult::Whole() const {
  return !Refused() && std::all_of(ports.begin(), ports.end(),
                                   [](const KeyChange& change) { return change.Whole(); });
}

std::vector<MissingRight> MissingRights(const std::vector<KeyChange>& changes) {
  std::vector<MissingRight> missing;
  for (const KeyChange& change : changes) {
    // The dereference relies on `missing` being set together with kRefused, as OpenPortKey and
    // CheckRights do.
    if (change.state == KeyChange::kRefused) missing.push_back({change.port, *change.missing});
  }
  return missing;
}
