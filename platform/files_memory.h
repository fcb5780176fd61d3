// A file search over folders held in memory, for tests: each folder lists its entry
// names in the order the search delivers them, and every pattern asked is recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class MemoryFileSearch : public FileSearch {
 public:
  // Keyed by the folder as it stands in a pattern, separator included
  // ("C:\BBS\Drivers\"), compared exactly.
  std::map<std::string, std::vector<std::string>> folders;
  std::vector<std::string> patterns_asked;

  std::vector<std::string> Find(const std::string& pattern) override;
};

}  // namespace platform
