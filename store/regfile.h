// Files in the registry editor's own format (.reg): opened with a double-click, or given
// to `reg import` or `regedit /S`, such a file puts the keys and values back as it
// describes them, deletes the values and keys that it marks as removed, and leaves
// every other value of those keys alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegFileValue {
  std::string name;   // empty: the key's default value
  uint32_t type;      // a registry type
  std::string bytes;  // as the ANSI registry functions give them
};

struct RegFileKey {
  std::string path;  // full, as the registry editor names it: "HKEY_LOCAL_MACHINE\..."
  bool removed;      // the key goes, with all it holds; nothing else is said of it
  std::vector<RegFileValue> values;         // set as they are
  std::vector<std::string> removed_values;  // deleted
};

// The text of a file describing `keys` in their order, with Windows line ends.
std::string RegFileText(const std::vector<RegFileKey>& keys);
