#include "store/port_restorer.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/text.h"
#include "store/change_backup.h"
#include "store/change_report.h"
#include "store/change_writer.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "texts/texts.h"

using platform::Registry;
using texts::Text;
using texts::TextId;

namespace {

// The keys of the file that name one port, in the file's order.
struct PortInFile {
  int port;
  std::vector<const RegFileKey*> keys;
  // Whether the key exists once the file is carried out: its last key is not one to remove.
  bool Stays() const { return !keys.back()->removed; }
};

std::vector<PortInFile> GroupByPort(const std::vector<RegFilePortKey>& keys) {
  std::vector<PortInFile> by_number(kPortCount);
  for (const RegFilePortKey& key : keys) {
    PortInFile& port = by_number.at(key.port);
    port.port = key.port;
    port.keys.push_back(&key.key);
  }
  std::erase_if(by_number, [](const PortInFile& port) { return port.keys.empty(); });
  return by_number;
}

using KeyState = PortKeyState;

// A key's values as the file's keys set and remove them one after the other, each found
// by its name at once: a value set in place of the one of its name, a new one after the
// others.
class HeldValues {
 public:
  explicit HeldValues(std::vector<RegFileValue> values) {
    for (RegFileValue& value : values) Set(std::move(value));
  }
  void Set(RegFileValue value) {
    auto [at, added] = positions_.try_emplace(platform::RegistryNameKey(value.name), slots_.size());
    if (added)
      slots_.emplace_back(std::move(value));
    else
      slots_[at->second] = std::move(value);
  }
  void Remove(std::string_view name) {
    const auto at = positions_.find(platform::RegistryNameKey(name));
    if (at == positions_.end()) return;
    slots_[at->second].reset();
    positions_.erase(at);
  }
  void Clear() {
    slots_.clear();
    positions_.clear();
  }
  std::vector<RegFileValue> Take() {
    std::vector<RegFileValue> values;
    values.reserve(positions_.size());
    for (std::optional<RegFileValue>& slot : slots_) {
      if (slot) values.push_back(std::move(*slot));
    }
    return values;
  }

 private:
  std::vector<std::optional<RegFileValue>> slots_;  // in order; none: removed
  std::unordered_map<std::u16string, size_t> positions_;
};

// The key as the registry editor leaves it after the file's keys, in their order: a key
// to remove goes with all it holds; a key to set is made when missing, each value set
// in place of the one of its name, each value removed deleted.
KeyState AfterFile(KeyState state, const PortInFile& port) {
  HeldValues held(std::move(state.values));
  for (const RegFileKey* key : port.keys) {
    if (key->removed) {
      state.exists = false;
      held.Clear();
      continue;
    }
    state.exists = true;
    for (const RegFileValue& value : key->values) held.Set(value);
    for (const std::string& name : key->removed_values) held.Remove(name);
  }
  state.values = held.Take();
  return state;
}

// What another program changed since the preview read the key is left as it is: a key
// that it made or removed, a key to delete that it changed, each value to write that it
// set, added or deleted. A key that the preview could not read has nothing to compare.
void LeaveChangesSincePreview(const PreviewedKey& seen, bool exists, KeyChange& change) {
  if (!seen.read || change.action == KeyChange::kNone) return;
  if (exists != seen.exists)
    return change.Fail(exists ? KeyFailure::kMadeByAnother : KeyFailure::kRemovedByAnother);
  if (change.action == KeyChange::kDelete) {
    if (SameValues(change.present, seen.values)) return;
    change.state = KeyChange::kChangedMeanwhile;
    change.found = change.present;
    return;
  }
  const ValueIndex previewed(seen.values);
  for (ValueChange& value : change.values) {
    if (SameValue(value.expected, previewed.Copy(value.name))) continue;
    value.state = ValueChange::kChangedMeanwhile;
    value.found = value.expected;
  }
}

// What puts a port's key as the file leaves it, from the key as it stands; with `seen`,
// leaving what changed since the preview.
KeyChange PlanPort(Registry& registry, const PortsKey& ports, const PortInFile& port,
                   const PreviewedKey* seen) {
  KeyChange change{port.port};
  const KeyRead read =
      port.Stays()
          ? OpenPortKey(registry, ports, platform::kKeyQueryValue, platform::kKeySetValue,
                        Right::kSetValues, change)
          : OpenPortKey(registry, ports,
                        platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys,
                        platform::kDelete, Right::kDelete, change);
  if (read == KeyRead::kFailed) return change;
  const bool exists = read == KeyRead::kOpen;
  const KeyState after = AfterFile({exists, change.present}, port);
  if (after.exists && exists) {
    PlanExactValues(after.values, change);
  } else if (after.exists) {
    PlanMade(after.values, change);
  } else if (exists) {
    PlanDeleted(registry, change);
  }
  if (seen != nullptr && change.state == KeyChange::kPlanned)
    LeaveChangesSincePreview(*seen, exists, change);
  CheckRights(ports, change);
  return change;
}

// A port's key as it stands, read only.
PreviewedKey PresentKey(Registry& registry, int port) {
  platform::ScopedKey key(registry);
  const std::string path = std::string(kPortsKeyPath) + "\\" + PortKeyName(port);
  PreviewedKey state{port, false, false, {}};
  const int32_t opened = key.Open(platform::kHkeyLocalMachine, path, platform::kKeyQueryValue);
  int32_t result = opened;
  if (opened == platform::kErrorSuccess)
    state.read = state.exists = ReadAllValues(registry, key.get(), &state.values, &result);
  else
    state.read = opened == platform::kErrorFileNotFound;
  state.link = opened == platform::kErrorStoppedOnSymlink;
  return state;
}

std::string TypeName(uint32_t type) {
  switch (type) {
    case platform::kRegSz: return {};
    case platform::kRegExpandSz: return "REG_EXPAND_SZ";
    case platform::kRegBinary: return "REG_BINARY";
    case platform::kRegDword: return "REG_DWORD";
    case platform::kRegDwordBigEndian: return "REG_DWORD_BIG_ENDIAN";
    case platform::kRegMultiSz: return "REG_MULTI_SZ";
    case platform::kRegQword: return "REG_QWORD";
  }
  return Text<TextId::TypeNumber>(type);
}

// A value as the list shows it, with its type when it is not a text; "(none)" when absent.
std::string Shown(const std::optional<RegFileValue>& value) {
  if (!value) return Text<TextId::NoValue>();
  const std::string type = TypeName(value->type);
  const std::string text = ShownForm(value->type, value->bytes);
  return type.empty() ? text : Text<TextId::ValueOfType>(text, type);
}

// A line for each value of `port` that differs between `now` and `after`.
void AddValueChanges(int port, const KeyState& now, const KeyState& after,
                     std::vector<std::string>& lines) {
  const ValueIndex in_now(now.values), in_after(after.values);
  for (const RegFileValue& value : after.values) {
    const std::optional<RegFileValue> present = in_now.Copy(value.name);
    if (!present || !SameValue(*present, value))
      lines.push_back(Text<TextId::ValueChange>(port, value.name, Shown(present), Shown(value)));
  }
  for (const RegFileValue& value : now.values) {
    if (!in_after.Find(value.name))
      lines.push_back(
          Text<TextId::ValueChange>(port, value.name, Shown(value), Shown(std::nullopt)));
  }
}

// The key that the preview read of this port; null when it has none.
const PreviewedKey* Seen(const RestorePreview* preview, int port) {
  if (preview == nullptr) return nullptr;
  for (const PreviewedKey& key : preview->keys) {
    if (key.port == port) return &key;
  }
  return nullptr;
}

constexpr DoneWords kPutBack{TextId::PortPutBack,    TextId::PortPutBackInPart,
                             TextId::PortNotPutBack, TextId::PortAlreadyHeld,
                             TextId::NothingRestoredRightMissing,
                             TextId::NothingRestoredRightsMissing};

}  // namespace

RestoreResult RestorePorts(const std::vector<RegFilePortKey>& keys, Registry& registry,
                           platform::WindowMessages& messages, uint32_t notify_message,
                           platform::BackupFolder& backups,
                           const std::string& restored_backup, const RestorePreview* preview) {
  const std::vector<PortInFile> ports_in_file = GroupByPort(keys);
  const bool may_make = std::any_of(ports_in_file.begin(), ports_in_file.end(),
                                    [](const PortInFile& port) { return port.Stays(); });
  PortsKey ports(registry, may_make);
  std::vector<KeyChange> changes;
  for (const PortInFile& port : ports_in_file)
    changes.push_back(PlanPort(registry, ports, port, Seen(preview, port.port)));
  RestoreResult result;
  result.missing_rights = MissingRights(changes);
  if (!result.missing_rights.empty()) return result;
  ChangeBackup backup(&backups);
  if (!backup.Cover(changes, &result.backup_error)) return result;
  WriteRound(registry, ports, changes);
  Finish(std::move(changes), ports, backup, &backups, {restored_backup}, messages, notify_message,
         result);
  return result;
}

RestorePreview PreviewRestore(const std::vector<RegFilePortKey>& keys, Registry& registry) {
  RestorePreview preview;
  for (const PortInFile& port : GroupByPort(keys)) {
    PreviewedKey seen = PresentKey(registry, port.port);
    if (seen.link) {
      preview.lines.push_back(Text<TextId::PortKeyIsLink>(port.port));
      preview.keys.push_back(std::move(seen));
      continue;
    }
    const KeyState now{seen.exists, std::move(seen.values)};
    const KeyState after = AfterFile(now, port);
    if (now.exists && !after.exists)
      preview.lines.push_back(Text<TextId::PortKeyRemoved>(port.port));
    else if (!now.exists && after.exists)
      preview.lines.push_back(Text<TextId::PortKeyMadeAgain>(port.port));
    if (after.exists) AddValueChanges(port.port, now, after, preview.lines);
    seen.values = now.values;
    preview.keys.push_back(std::move(seen));
  }
  return preview;
}

std::vector<std::string> ChangesOfRestore(const std::vector<RegFilePortKey>& keys,
                                          Registry& registry) {
  return PreviewRestore(keys, registry).lines;
}

PortKeyState KeyAfterFile(const std::vector<RegFilePortKey>& keys, int port, PortKeyState now) {
  PortInFile in_file{port, {}};
  for (const RegFilePortKey& key : keys) {
    if (key.port == port) in_file.keys.push_back(&key.key);
  }
  if (in_file.keys.empty()) return now;
  return AfterFile(std::move(now), in_file);
}

bool ChangedNothing(const RestoreResult& result) {
  return result.Whole() && std::none_of(result.ports.begin(), result.ports.end(),
                                        [](const KeyChange& done) { return done.Changed(); });
}

std::string DescribePutBack(const RestoreResult& result) {
  std::vector<int> ports;
  for (const KeyChange& done : result.ports) {
    if (done.Whole() && done.Changed()) ports.push_back(done.port);
  }
  if (ports.empty()) return {};
  return ports.size() == 1 ? Text<TextId::PortPutBackFromBackup>(ports.front())
                           : Text<TextId::PortsPutBackFromBackup>(PortNumberList(ports));
}

std::string DescribeRestore(const RestoreResult& result) {
  return DescribeResult(result, kPutBack, kPutBack);
}
