// The file search of the running system.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win32.h"

namespace platform {

class Win32FileSearch : public FileSearch {
 public:
  std::vector<std::string> Find(const std::string& pattern) override;
};

// An entry of a folder as the search gives it.
struct FolderEntry {
  std::string name;
  bool is_folder;
};

// Every entry of the folder whose name, separator included, is `folder` ("C:\BBS\"),
// but "." and ".."; ERROR_SUCCESS, or the system's code of why the folder cannot be
// listed (it is missing, it is a file, it may not be read), with *entries then empty.
DWORD ListFolder(const std::string& folder, std::vector<FolderEntry>* entries);

}  // namespace platform
