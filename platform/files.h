// Searching a folder for files, as FindFirstFileA and FindNextFileA do.
#pragma once

#include <string>
#include <vector>

namespace platform {

class FileSearch {
 public:
  virtual ~FileSearch() = default;
  // The names (without folder) of the entries that match `pattern`, a folder and a
  // file pattern such as "C:\BBS\Drivers\???.dll", in the order the search delivers
  // them. Letter case is ignored and a "?" before the "." may also stand for nothing.
  // Empty when the search does not start: nothing matches or the folder is missing.
  virtual std::vector<std::string> Find(const std::string& pattern) = 0;
};

}  // namespace platform
