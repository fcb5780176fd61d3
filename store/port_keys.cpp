/*
 * Builds the names and paths of port keys and reads their values whole, for callers that back up,
 * compare or restore them. ReadPortKeyAsStored opens a key and fills it through ReadAllValues,
 * which repeats its pass when the values shift under the enumeration. FindValue and ValueIndex
 * then look values up by name, both giving the first match.
 */
#include "store/port_keys.h"

#include <set>

#include "store/port_record.h"

std::string PortKeyName(int port) { return "Port" + std::to_string(port); }

std::string EditorPortsKeyPath(bool is_64_bit_windows) {
  std::string path = kPortsKeyPath;
  // Inserted right after the first backslash, so Wow6432Node becomes the second part of the path,
  // below SOFTWARE.
  if (is_64_bit_windows) path.insert(path.find('\\') + 1, "Wow6432Node\\");
  return "HKEY_LOCAL_MACHINE\\" + path;
}

std::string EditorPortKeyPath(int port, bool is_64_bit_windows) {
  return EditorPortsKeyPath(is_64_bit_windows) + "\\" + PortKeyName(port);
}

int32_t ReadPortKeyAsStored(platform::Registry& registry, int port, bool is_64_bit_windows,
                            RegFileKey* key) {
  *key = {EditorPortKeyPath(port, is_64_bit_windows), false, {}, {}};
  platform::ScopedKey open(registry);
  // The key is opened by kPortsKeyPath; the editor's path, set above even when the opening fails,
  // only goes into `key`.
  const std::string path = std::string(kPortsKeyPath) + "\\" + PortKeyName(port);
  if (const int32_t result = open.Open(platform::kHkeyLocalMachine, path, platform::kKeyQueryValue);
      result != platform::kErrorSuccess)
    return result;
  int32_t result = platform::kErrorSuccess;
  return ReadAllValues(registry, open.get(), &key->values, &result) ? platform::kErrorSuccess
                                                                    : result;
}

namespace {

// One pass over the key's values, to their end or an error (*result says which); false
// when a value came twice: another program added or removed one meanwhile, which moves
// the values after it under the enumeration.
bool ReadValuesOnce(platform::Registry& registry, platform::RegKey key,
                    std::vector<RegFileValue>* values, int32_t* result) {
  std::set<std::string> met;
  for (uint32_t index = 0;; ++index) {
    RegFileValue value;
    *result = registry.EnumValue(key, index, &value.name, &value.type, &value.bytes);
    // The end and an error both return true, because another pass would not help; the caller tells
    // them apart by *result.
    if (*result == platform::kErrorNoMoreItems) return true;
    if (*result != platform::kErrorSuccess) return true;
    // After A and B are read, a value added in front of them moves B to index 2, where it is met
    // again.
    if (!met.insert(value.name).second) return false;
    values->push_back(std::move(value));
  }
}

}  // namespace

bool ReadAllValues(platform::Registry& registry, platform::RegKey key,
                   std::vector<RegFileValue>* values, int32_t* result) {
  const size_t kept = values->size();
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Drops what the pass before collected but keeps what the caller's vector already held.
    values->resize(kept);
    if (ReadValuesOnce(registry, key, values, result)) break;
  }
  if (*result == platform::kErrorNoMoreItems) return true;
  return *result == platform::kErrorSuccess;
}

std::optional<RegFileValue> FindValue(const std::vector<RegFileValue>& values,
                                      std::string_view name) {
  for (const RegFileValue& value : values) {
    if (platform::SameRegistryName(value.name, name)) return value;
  }
  return std::nullopt;
}

// Keeps a reference to `values` and stores positions in it, so the vector must not change while
// the index is in use.
ValueIndex::ValueIndex(const std::vector<RegFileValue>& values) : values_(values) {
  positions_.reserve(values.size());
  for (size_t at = 0; at < values.size(); ++at)
    positions_.emplace(platform::RegistryNameKey(values[at].name), at);  // the first stays
}

const RegFileValue* ValueIndex::Find(std::string_view name) const {
  const auto found = positions_.find(platform::RegistryNameKey(name));
  return found == positions_.end() ? nullptr : &values_[found->second];
}

// Unlike the pointer from Find, the copy stays valid after the vector is gone.
std::optional<RegFileValue> ValueIndex::Copy(std::string_view name) const {
  const RegFileValue* value = Find(name);
  return value ? std::optional(*value) : std::nullopt;
}

bool HasSubkey(platform::Registry& registry, platform::RegKey key) {
  std::string name;
  const int32_t result = registry.EnumKey(key, 0, &name);
  // kErrorMoreData also proves that a subkey exists, only its name did not fit. Any other error
  // counts as no subkey.
  return result == platform::kErrorSuccess || result == platform::kErrorMoreData;
}
