/*
 * Answers a search from the maps: the pattern is recorded and split, its folder looked up, and the
 * entries filtered in their listed order.
 */
#include "platform/files_memory.h"

namespace platform {

std::vector<std::string> MemoryFileSearch::Find(const std::string& pattern) {
  patterns_asked.push_back(pattern);
  const FilePattern parts = SplitFilePattern(pattern);
  std::vector<std::string> names;
  auto folder = folders.find(std::string(parts.folder));
  if (folder == folders.end()) return names;
  const auto subfolders_there = subfolders.find(folder->first);
  const auto is_subfolder = [&](const std::string& name) {
    // A folder without an entry in subfolders has none, so each of its names counts as a file.
    return subfolders_there != subfolders.end() && subfolders_there->second.contains(name);
  };
  for (const std::string& name : folder->second) {
    if (!is_subfolder(name) && MatchesFileMask(parts.mask, name)) names.push_back(name);
  }
  return names;
}

}  // namespace platform
