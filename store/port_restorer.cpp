#include "store/port_restorer.h"

#include <algorithm>

#include "platform/text.h"
#include "store/port_loader.h"
#include "store/port_keys.h"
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
  std::vector<PortInFile> ports;
  for (const RegFilePortKey& key : keys) {
    auto found = std::find_if(ports.begin(), ports.end(),
                              [&](const PortInFile& port) { return port.port == key.port; });
    if (found == ports.end()) found = ports.insert(ports.end(), PortInFile{key.port, {}});
    found->keys.push_back(&key.key);
  }
  std::sort(ports.begin(), ports.end(),
            [](const PortInFile& a, const PortInFile& b) { return a.port < b.port; });
  return ports;
}

// A port's key: whether it exists, and its values.
struct KeyState {
  bool exists;
  std::vector<RegFileValue> values;
  bool link = false;  // it is a link to another key, which is left as it is
};

bool Named(const RegFileValue& value, std::string_view name) {
  return platform::SameRegistryName(value.name, name);
}

// The key as the registry editor leaves it after the file's keys, in their order: a key
// to remove goes with all it holds; a key to set is made when missing, each value set
// in place of the one of its name, each value removed deleted.
KeyState AfterFile(KeyState state, const PortInFile& port) {
  for (const RegFileKey* key : port.keys) {
    if (key->removed) {
      state = {false, {}};
      continue;
    }
    state.exists = true;
    for (const RegFileValue& value : key->values) {
      auto same = std::find_if(state.values.begin(), state.values.end(),
                               [&](const RegFileValue& held) { return Named(held, value.name); });
      if (same != state.values.end())
        *same = value;
      else
        state.values.push_back(value);
    }
    for (const std::string& name : key->removed_values)
      std::erase_if(state.values, [&](const RegFileValue& held) { return Named(held, name); });
  }
  return state;
}

// What puts a port's key as the file leaves it, from the key as it stands.
KeyChange PlanPort(Registry& registry, const PortsKey& ports, const PortInFile& port) {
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
    change.action = KeyChange::kMake;
    for (const RegFileValue& value : after.values) change.Plan(value, std::nullopt);
  } else if (exists) {
    if (HasSubkey(registry, change.key->get()))
      change.Fail(KeyFailure::kHasSubkeys);
    else
      change.action = KeyChange::kDelete;
  }
  CheckRights(ports, change);
  return change;
}

// A port's key as it stands, read only.
KeyState PresentKey(Registry& registry, int port) {
  platform::ScopedKey key(registry);
  const std::string path = std::string(kPortsKeyPath) + "\\" + PortKeyName(port);
  KeyState state{false, {}};
  int32_t result = 0;
  const int32_t opened = key.Open(platform::kHkeyLocalMachine, path, platform::kKeyQueryValue);
  if (opened == platform::kErrorSuccess)
    state.exists = ReadAllValues(registry, key.get(), &state.values, &result);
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
  for (const RegFileValue& value : after.values) {
    const std::optional<RegFileValue> present = FindValue(now.values, value.name);
    if (!present || !SameValue(*present, value))
      lines.push_back(Text<TextId::ValueChange>(port, value.name, Shown(present), Shown(value)));
  }
  for (const RegFileValue& value : now.values) {
    if (!FindValue(after.values, value.name))
      lines.push_back(
          Text<TextId::ValueChange>(port, value.name, Shown(value), Shown(std::nullopt)));
  }
}

constexpr DoneWords kPutBack{TextId::PortPutBack,    TextId::PortPutBackInPart,
                             TextId::PortNotPutBack, TextId::PortAlreadyHeld,
                             TextId::NothingRestoredRightMissing,
                             TextId::NothingRestoredRightsMissing};

}  // namespace

RestoreResult RestorePorts(const std::vector<RegFilePortKey>& keys, Registry& registry,
                           platform::WindowMessages& messages, uint32_t notify_message,
                           platform::BackupFolder& backups,
                           const std::string& restored_backup) {
  const std::vector<PortInFile> ports_in_file = GroupByPort(keys);
  const bool may_make = std::any_of(ports_in_file.begin(), ports_in_file.end(),
                                    [](const PortInFile& port) { return port.Stays(); });
  PortsKey ports(registry, may_make);
  std::vector<KeyChange> changes;
  for (const PortInFile& port : ports_in_file) changes.push_back(PlanPort(registry, ports, port));
  return CarryOut(std::move(changes), ports, registry, &backups, {restored_backup}, messages,
                  notify_message);
}

std::vector<std::string> ChangesOfRestore(const std::vector<RegFilePortKey>& keys,
                                          Registry& registry) {
  std::vector<std::string> lines;
  for (const PortInFile& port : GroupByPort(keys)) {
    const KeyState now = PresentKey(registry, port.port);
    if (now.link) {
      lines.push_back(Text<TextId::PortKeyIsLink>(port.port));
      continue;
    }
    const KeyState after = AfterFile(now, port);
    if (now.exists && !after.exists)
      lines.push_back(Text<TextId::PortKeyRemoved>(port.port));
    else if (!now.exists && after.exists)
      lines.push_back(Text<TextId::PortKeyMadeAgain>(port.port));
    if (after.exists) AddValueChanges(port.port, now, after, lines);
  }
  return lines;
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
