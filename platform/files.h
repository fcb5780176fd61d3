// Searching a folder for files, as FindFirstFile and FindNextFile do. Names are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileSearch {
 public:
  virtual ~FileSearch() = default;
  // The names (without folder) of the files that match `pattern`, a folder and a
  // file mask such as "C:\BBS\Drivers\???.dll" (see MatchesFileMask), in the order
  // the search delivers them; subfolders are left out, whatever their names. Empty when
  // the search does not start: nothing matches or the folder is missing.
  virtual std::vector<std::string> Find(const std::string& pattern) = 0;
};

// Whether an entry name matches a file mask as the Windows file search matches them:
// ASCII letters compared without case, "*" stands for any run of characters, "?" for
// one character (a whole UTF-8 sequence), or for nothing once the name has reached a
// "." or its end (so that "???.dll" also matches "ab.dll").
bool MatchesFileMask(std::string_view mask, std::string_view name);

// A search pattern cut after its last "\", "/" or ":": the folder, separator
// included, and the file mask.
struct FilePattern {
  std::string_view folder;
  std::string_view mask;
};
FilePattern SplitFilePattern(std::string_view pattern);

}  // namespace platform
