#include "platform/files_memory.h"

namespace platform {

std::vector<std::string> MemoryFileSearch::Find(const std::string& pattern) {
  patterns_asked.push_back(pattern);
  const FilePattern parts = SplitFilePattern(pattern);
  std::vector<std::string> names;
  auto folder = folders.find(std::string(parts.folder));
  if (folder == folders.end()) return names;
  for (const std::string& name : folder->second) {
    if (MatchesFileMask(parts.mask, name)) names.push_back(name);
  }
  return names;
}

}  // namespace platform
