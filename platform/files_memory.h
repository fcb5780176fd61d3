// A file search with answers given in advance, for tests: each pattern maps to the
// entry names that the search delivers for it; every pattern asked is recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class MemoryFileSearch : public FileSearch {
 public:
  // Patterns compare exactly; a pattern without entries finds nothing.
  std::map<std::string, std::vector<std::string>> entries;
  std::vector<std::string> patterns_asked;

  std::vector<std::string> Find(const std::string& pattern) override;
};

}  // namespace platform
