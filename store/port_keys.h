// The port keys as the save and the restore reach them: their names and paths, and what
// they hold, read whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_names.h"  // how the names of port keys and values compare
#include "store/regfile.h"

// "Port7" for port 7.
std::string PortKeyName(int port);
// The ports key as the registry editor of this machine names it: on 64-bit Windows the
// keys of the 32-bit view stand below SOFTWARE\Wow6432Node.
std::string EditorPortsKeyPath(bool is_64_bit_windows);
std::string EditorPortKeyPath(int port, bool is_64_bit_windows);

// A port's key as a backup holds it: its path as the registry editor of this machine
// names it, and every value in the registry's order. The registry's result:
// kErrorFileNotFound when there is no such port.
int32_t ReadPortKeyAsStored(platform::Registry& registry, int port, bool is_64_bit_windows,
                            RegFileKey* key);

// Every value of an open key; false, with the registry's result, when it cannot be read
// whole.
bool ReadAllValues(platform::Registry& registry, platform::RegKey key,
                   std::vector<RegFileValue>* values, int32_t* result);
// The value of this name among `values` (names compared as the registry compares
// them), or none.
std::optional<RegFileValue> FindValue(const std::vector<RegFileValue>& values,
                                      std::string_view name);
// The values of a key, each found by its name at once (names compared as the registry
// compares them): for keys of many values, where FindValue would grow with the square.
// `values` must outlive it, unchanged.
class ValueIndex {
 public:
  explicit ValueIndex(const std::vector<RegFileValue>& values);
  const RegFileValue* Find(std::string_view name) const;
  std::optional<RegFileValue> Copy(std::string_view name) const;

 private:
  const std::vector<RegFileValue>& values_;
  std::unordered_map<std::u16string, size_t> positions_;  // by RegistryNameKey
};

// Whether an open key holds a key of its own.
bool HasSubkey(platform::Registry& registry, platform::RegKey key);
