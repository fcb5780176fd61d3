#include "platform/files_memory.h"

namespace platform {

std::vector<std::string> MemoryFileSearch::Find(const std::string& pattern) {
  patterns_asked.push_back(pattern);
  auto found = entries.find(pattern);
  return found == entries.end() ? std::vector<std::string>{} : found->second;
}

}  // namespace platform
