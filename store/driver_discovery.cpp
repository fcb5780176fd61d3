/*
 * Lists driver types by taking a folder from the registry, making a search pattern of it and
 * reshaping the names found. DiscoverDriverTypes runs these steps in turn and stops before the
 * search when there is no pattern. The first name is reshaped by another rule than the rest, so
 * the order of the search results matters.
 */
#include "store/driver_discovery.h"

#include <cstdint>

#include "platform/text.h"

namespace {

// Ends the name at its first "." after the dots it begins with.
std::string CutAtFirstDot(std::string name) {
  // Leading dots are skipped in the search for the cut: "..A.DLL" becomes "..A", and a name of
  // dots alone stays whole.
  const std::size_t start = name.find_first_not_of('.');
  if (start == std::string::npos) return name;
  const std::size_t dot = name.find('.', start);
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

std::string DriverTypeFromFirstEntry(std::string_view entry_name) {
  return CutAtFirstDot(platform::UpperAscii(entry_name));
}

std::optional<std::string> DriverTypeFromLaterEntry(std::string_view entry_name) {
  if (entry_name == "..") return std::nullopt;
  std::string name = platform::UpperAscii(entry_name);
  const std::size_t underscore = name.find('_');
  // The tail is taken before the cut and keeps its underscore: "A_B.DLL" becomes "_B". As the
  // first entry, the same name would give "A_B".
  if (underscore != std::string::npos) name.erase(0, underscore);
  return CutAtFirstDot(std::move(name));
}

std::vector<std::string> DriverTypesFromEntries(const std::vector<std::string>& entry_names) {
  std::vector<std::string> types;
  if (entry_names.empty()) return types;
  types.push_back(DriverTypeFromFirstEntry(entry_names.front()));
  for (auto name = entry_names.begin() + 1; name != entry_names.end(); ++name) {
    if (auto type = DriverTypeFromLaterEntry(*name)) types.push_back(std::move(*type));
  }
  return types;
}

std::optional<std::string> DriverSearchPattern(std::string_view folder) {
  if (folder.empty()) return std::nullopt;
  std::string pattern(folder);
  pattern += folder.back() == '\\' ? "???.dll" : "\\???.dll";
  // The limit counts UTF-16 units, not the UTF-8 bytes of the pattern; 259 units and the
  // terminator still fit.
  if (platform::Utf16FromUtf8(pattern).size() + 1 > kMaxPath) return std::nullopt;
  return pattern;
}

std::string ReadDriverFolder(platform::Registry& registry) {
  constexpr uint32_t kAccess = platform::kKeyQueryValue;  // read: nothing is set here
  platform::RegKey key = 0;
  // The second key is tried when the first does not open, not when it opens but lacks the value.
  if (registry.OpenKey(platform::kHkeyLocalMachine, "Software\\Orvane\\Directories", kAccess,
                       &key) != platform::kErrorSuccess &&
      registry.OpenKey(platform::kHkeyLocalMachine, "Software\\Orvane\\Folders", kAccess,
                       &key) != platform::kErrorSuccess) {
    return {};
  }
  uint32_t type = platform::kRegNone;
  std::string bytes;
  const int32_t result = registry.QueryValue(key, "Drivers", &type, &bytes);
  // Closed before the result is tested, so that a failed query leaves no key open.
  registry.CloseKey(key);
  if (result != platform::kErrorSuccess) return {};
  // A value stored without terminator ends where its bytes end.
  if (type == platform::kRegSz || type == platform::kRegExpandSz)
    return platform::TextOfStoredString(bytes);
  return bytes.substr(0, bytes.find('\0'));
}

std::vector<std::string> DiscoverDriverTypes(platform::Registry& registry,
                                             platform::FileSearch& files) {
  const std::optional<std::string> pattern = DriverSearchPattern(ReadDriverFolder(registry));
  if (!pattern) return {};
  return DriverTypesFromEntries(files.Find(*pattern));
}
