// A backup folder held in memory, for tests: its files by name, the folders it holds, a
// clock and the kind of Windows that the test sets, and failures on demand.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/backups.h"

namespace platform {

class MemoryBackupFolder : public BackupFolder {
 public:
  bool is_64_bit_windows = true;
  LocalTime now{2024, 5, 17, 9, 30, 5};
  std::string path = "C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups";
  // When not empty: making the folder, listing it, or writing a file, fails with this
  // reason.
  std::string folder_failure;
  std::string list_failure;
  std::string write_failure;
  // When not empty: the full name of the folder, or of the program's folder above it,
  // that is a link to another place. As on Windows, every use of the folder then fails
  // with LinkedFolderReason, and nothing is read, written or deleted.
  std::string linked_folder;
  // Runs as a file is written, before it is in the folder: what another program
  // might do meanwhile.
  std::function<void(const std::string& name)> while_writing;
  // Files that cannot be deleted.
  std::set<std::string> undeletable;

  std::map<std::string, std::string> files;  // name to bytes
  std::set<std::string> folders;              // names of the folders within it
  // Names of entries that are links to files elsewhere: listed as files are, never read
  // or deleted.
  std::set<std::string> linked_files;
  std::vector<std::string> removed;          // in the order of their removal

  bool Is64BitWindows() override { return is_64_bit_windows; }
  LocalTime Now() override { return now; }
  bool MakeFolder(std::string* folder, std::string* error) override;
  bool List(const std::string& mask, std::vector<std::string>* names,
            std::string* error) override;
  FileCreation CreateNew(const std::string& name, const std::string& bytes,
                         std::string* error) override;
  bool Remove(const std::string& name) override;
  bool Read(const std::string& name, std::string* bytes, std::string* error) override;
  bool Show(std::string* error) override;

  int shown = 0;  // how often the folder was opened in the file manager

 private:
  // Whether the folder is a link, with the reason in *error then.
  bool Linked(std::string* error) const;
};

}  // namespace platform
