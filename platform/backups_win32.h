// The backup folder of the running system: Orvane\Backups in the user's local application
// data folder as the system knows it (not as LOCALAPPDATA says), any of its folders'
// names in any script. Until MakeFolder has made it, there is no folder: List and
// CreateNew fail with the reason and Remove deletes nothing. A name with a folder in it
// is refused: nothing is written or deleted outside the folder.
//
// Each function opens the program's folder and the backup folder as themselves, checks
// that neither is a link nor reached through one, and holds them open without leave to
// delete them until it returns: Windows then lets no other program rename or replace
// them meanwhile. A file is read or deleted through a handle of its own, checked the same
// way, and created never through a link that stands at its name.
#pragma once

#include <string>

#include "platform/backups.h"

namespace platform {

class Win32BackupFolder : public BackupFolder {
 public:
  bool Is64BitWindows() override;
  LocalTime Now() override;
  bool MakeFolder(std::string* path, std::string* error) override;
  bool List(const std::string& mask, std::vector<std::string>* names,
            std::string* error) override;
  FileCreation CreateNew(const std::string& name, const std::string& bytes,
                         std::string* error) override;
  bool Remove(const std::string& name) override;
  bool Read(const std::string& name, std::string* bytes, std::string* error) override;
  bool Show(std::string* error) override;

 private:
  // The local application data folder, and the backup folder in it, once MakeFolder has
  // made them; empty before, or when it failed.
  std::string base_, folder_;
};

}  // namespace platform
