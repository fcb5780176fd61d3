#include "platform/files_win32.h"

#include <windows.h>

namespace platform {

// The folder is listed whole and its names filtered here: Wine's own matching takes
// each "?" for exactly one character, so that "???.dll" would miss "ab.dll".
std::vector<std::string> Win32FileSearch::Find(const std::string& pattern) {
  const FilePattern parts = SplitFilePattern(pattern);
  const std::string everything = std::string(parts.folder) + "*";
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(everything.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // cFileName is always terminated within its MAX_PATH bytes.
    if (MatchesFileMask(parts.mask, entry.cFileName)) names.emplace_back(entry.cFileName);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace platform
