#include "store/port_restorer.h"

#include <algorithm>
#include <optional>

#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_record.h"

using platform::kErrorSuccess;
using platform::Registry;
using platform::ScopedKey;

namespace {

// The keys of the file that name one port, in the file's order.
struct PortInFile {
  int port;
  std::vector<const RegFileKey*> keys;
  bool removes_key = false;  // one of them removes the key
};

std::vector<PortInFile> GroupByPort(const std::vector<RegFilePortKey>& keys) {
  std::vector<PortInFile> ports;
  for (const RegFilePortKey& key : keys) {
    auto found = std::find_if(ports.begin(), ports.end(),
                              [&](const PortInFile& port) { return port.port == key.port; });
    if (found == ports.end()) found = ports.insert(ports.end(), PortInFile{key.port, {}});
    found->keys.push_back(&key.key);
    found->removes_key = found->removes_key || key.key.removed;
  }
  std::sort(ports.begin(), ports.end(),
            [](const PortInFile& a, const PortInFile& b) { return a.port < b.port; });
  return ports;
}

std::string PortKeyPath(int port) { return std::string(kPortsKeyPath) + "\\" + PortKeyName(port); }

std::string WithCode(const std::string& what, int32_t result) {
  if (result == platform::kErrorAccessDenied) return what + " (access was denied)";
  return what + " (error " + std::to_string(result) + ")";
}

// A port's key as it stands before the restore.
struct PresentKey {
  bool exists = false;
  bool has_subkey = false;
  std::vector<RegFileValue> values;
  std::optional<std::string> unreadable;  // why it cannot be read
};

PresentKey ReadPresent(Registry& registry, int port) {
  PresentKey present;
  ScopedKey key(registry);
  int32_t result = key.Open(platform::kHkeyLocalMachine, PortKeyPath(port).c_str(),
                            platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys);
  if (result == platform::kErrorFileNotFound) return present;
  present.exists = true;
  if (result == kErrorSuccess && ReadAllValues(registry, key.get(), &present.values, &result)) {
    present.has_subkey = HasSubkey(registry, key.get());
    return present;
  }
  present.unreadable = WithCode("its registry key could not be read", result);
  return present;
}

// Why a port cannot be restored at all, found before anything is written.
std::optional<std::string> Unrestorable(const PortInFile& port, const PresentKey& present) {
  if (present.unreadable) return present.unreadable;
  if (port.removes_key && present.has_subkey)
    return "its registry key holds keys of its own; it was left as it is";
  return std::nullopt;
}

// What puts a port's key back as it stands now, once the file's keys are carried out.
std::vector<RegFileKey> UndoOf(const PortInFile& port, const PresentKey& present,
                               bool is_64_bit_windows) {
  const std::string path = EditorPortKeyPath(port.port, is_64_bit_windows);
  if (!present.exists) return {RegFileKey{path, true, {}, {}}};
  if (port.removes_key)
    return {RegFileKey{path, true, {}, {}}, RegFileKey{path, false, present.values, {}}};
  // Each value the file sets or removes, once, as it stands now.
  std::vector<std::string> touched;
  auto touch = [&touched](const std::string& name) {
    if (std::none_of(touched.begin(), touched.end(), [&](const std::string& other) {
          return platform::EqualsIgnoringAsciiCase(other, name);
        }))
      touched.push_back(name);
  };
  for (const RegFileKey* key : port.keys) {
    for (const RegFileValue& value : key->values) touch(value.name);
    for (const std::string& name : key->removed_values) touch(name);
  }
  RegFileKey undo{path, false, {}, {}};
  for (const std::string& name : touched) {
    if (auto now = FindValue(present.values, name))
      undo.values.push_back(std::move(*now));
    else
      undo.removed_values.push_back(name);
  }
  return {undo};
}

// Deletes a port's key; a key that is gone already is no failure.
std::optional<std::string> DeletePortKey(Registry& registry, int port) {
  ScopedKey ports(registry);
  int32_t result = ports.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
  if (result == platform::kErrorFileNotFound) return std::nullopt;
  if (result == kErrorSuccess) result = registry.DeleteKey(ports.get(), PortKeyName(port).c_str());
  if (result == kErrorSuccess || result == platform::kErrorFileNotFound) return std::nullopt;
  return WithCode("its registry key could not be deleted", result);
}

// Makes a port's key when it is missing, sets the file's values and deletes those it
// removes.
std::optional<std::string> SetPortKey(Registry& registry, int port, const RegFileKey& file_key) {
  platform::RegKey key = 0;
  bool created = false;
  if (int32_t result = registry.CreateKey(platform::kHkeyLocalMachine, PortKeyPath(port).c_str(),
                                          platform::kKeySetValue, &key, &created);
      result != kErrorSuccess)
    return WithCode("its registry key could not be made", result);
  std::string failed;
  for (const RegFileValue& value : file_key.values) {
    if (registry.SetValue(key, value.name.c_str(), value.type, value.bytes) != kErrorSuccess)
      failed += (failed.empty() ? "\"" : ", \"") + value.name + "\"";
  }
  for (const std::string& name : file_key.removed_values) {
    const int32_t result = registry.DeleteValue(key, name.c_str());
    if (result != kErrorSuccess && result != platform::kErrorFileNotFound)
      failed += (failed.empty() ? "\"" : ", \"") + name + "\"";
  }
  registry.CloseKey(key);
  if (failed.empty()) return std::nullopt;
  return "the values " + failed + " could not be put back";
}

std::optional<std::string> RestorePort(Registry& registry, const PortInFile& port) {
  for (const RegFileKey* key : port.keys) {
    auto failure = key->removed ? DeletePortKey(registry, port.port)
                                : SetPortKey(registry, port.port, *key);
    if (failure) return failure;
  }
  return std::nullopt;
}

}  // namespace

RestoreResult RestorePorts(const std::vector<RegFilePortKey>& keys, Registry& registry,
                           platform::WindowMessages& messages, uint32_t notify_message,
                           platform::BackupFolder& backups,
                           const std::string& restored_backup) {
  RestoreResult result;
  std::vector<PortInFile> restorable;
  std::vector<RegFileKey> undo;
  for (const PortInFile& port : GroupByPort(keys)) {
    const PresentKey present = ReadPresent(registry, port.port);
    if (auto why = Unrestorable(port, present)) {
      result.failed.push_back({port.port, *why});
      continue;
    }
    for (RegFileKey& key : UndoOf(port, present, backups.Is64BitWindows()))
      undo.push_back(std::move(key));
    restorable.push_back(port);
  }
  if (!undo.empty()) {
    const platform::BackupWritten backup = platform::WriteBackup(backups, RegFileText(undo), {restored_backup});
    if (!backup.error.empty()) return RestoreResult{backup.error, {}, {}, {}};
    result.backup_file = backup.file;
  }
  for (const PortInFile& port : restorable) {
    if (auto failure = RestorePort(registry, port))
      result.failed.push_back({port.port, *failure});
    else
      result.restored.push_back(port.port);
  }
  std::sort(result.failed.begin(), result.failed.end(),
            [](const PortNotRestored& a, const PortNotRestored& b) { return a.port < b.port; });
  for (int port : result.restored) messages.Broadcast(notify_message, 0, port + 1);
  return result;
}

std::string DescribeRestore(const RestoreResult& result) {
  auto ports = [](const std::vector<int>& numbers) {
    std::string text;
    for (int port : numbers) text += (text.empty() ? "" : ", ") + std::to_string(port);
    return text;
  };
  std::string text = result.restored.empty() ? "No port was put back."
                                             : "Put back: port" +
                                                   std::string(result.restored.size() > 1 ? "s " : " ") +
                                                   ports(result.restored) + ".";
  for (const PortNotRestored& failure : result.failed)
    text += "\nNot put back: port " + std::to_string(failure.port) + ": " + failure.reason + ".";
  return text;
}
