#include "platform/files_win32.h"

#include "platform/wide.h"

namespace platform {

DWORD ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  const std::wstring everything = Wide(folder) + L"*";
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(everything.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : code;
  }
  do {
    // cFileName is always terminated within its MAX_PATH units.
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries->push_back({Utf8FromWide(name), is_folder});
  } while (FindNextFileW(search, &entry));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code == ERROR_NO_MORE_FILES) return ERROR_SUCCESS;
  entries->clear();
  return code;
}

// The folder is listed whole and its files' names filtered here: Wine's own matching
// takes each "?" for exactly one character, so that "???.dll" would miss "ab.dll".
std::vector<std::string> Win32FileSearch::Find(const std::string& pattern) {
  const FilePattern parts = SplitFilePattern(pattern);
  std::vector<FolderEntry> entries;
  ListFolder(std::string(parts.folder), &entries);
  std::vector<std::string> names;
  for (FolderEntry& entry : entries) {
    if (!entry.is_folder && MatchesFileMask(parts.mask, entry.name))
      names.push_back(std::move(entry.name));
  }
  return names;
}

}  // namespace platform
