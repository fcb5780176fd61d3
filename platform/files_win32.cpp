#include "platform/files_win32.h"

#include "platform/wide.h"

namespace platform {

// The folder is listed whole and its names filtered here: Wine's own matching takes
// each "?" for exactly one character, so that "???.dll" would miss "ab.dll".
std::vector<std::string> Win32FileSearch::Find(const std::string& pattern) {
  const FilePattern parts = SplitFilePattern(pattern);
  const std::wstring everything = Wide(parts.folder) + L"*";
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(everything.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // cFileName is always terminated within its MAX_PATH units.
    std::string name = Utf8FromWide(entry.cFileName);
    if (MatchesFileMask(parts.mask, name)) names.push_back(std::move(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace platform
