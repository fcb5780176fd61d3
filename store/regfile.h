// Files in the registry editor's own format (.reg): opened with a double-click, or given
// to `reg import` or `regedit /S`, such a file puts the keys and values back as it
// describes them, deletes the values and keys that it marks as removed, and leaves
// every other value of those keys alone. One limit: given the bytes of a string type
// (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) that do not end in a zero UTF-16 unit, Wine's
// registry editor adds one, and spoils an odd count of them; the file has no other form
// for such values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegFileValue {
  std::string name;   // UTF-8; empty: the key's default value
  uint32_t type;      // a registry type
  std::string bytes;  // exactly as stored: a string type's as UTF-16LE
  bool operator==(const RegFileValue&) const = default;
};

struct RegFileKey {
  std::string path;  // full, as the registry editor names it: "HKEY_LOCAL_MACHINE\..."
  bool removed;      // the key goes, with all it holds; nothing else is said of it
  std::vector<RegFileValue> values;         // set as they are
  std::vector<std::string> removed_values;  // deleted (UTF-8 names, empty: the default)
  bool operator==(const RegFileKey&) const = default;
};

// The bytes of a file describing `keys` in their order, in the form that the registry
// editor writes: "Windows Registry Editor Version 5.00", UTF-16LE with its byte-order
// mark, CR LF line ends.
std::string RegFileText(const std::vector<RegFileKey>& keys);
