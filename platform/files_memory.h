// A file search over folders held in memory, for tests: each folder lists its entry
// names in the order the search delivers them, files and subfolders alike, as the
// system's search does; every pattern asked is recorded.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class MemoryFileSearch : public FileSearch {
 public:
  // Keyed by the folder as it stands in a pattern, separator included
  // ("C:\BBS\Drivers\"), compared exactly.
  std::map<std::string, std::vector<std::string>> folders;
  // Which of a folder's entries are folders themselves, keyed as `folders` is.
  std::map<std::string, std::set<std::string>> subfolders;
  std::vector<std::string> patterns_asked;

  std::vector<std::string> Find(const std::string& pattern) override;
};

}  // namespace platform
