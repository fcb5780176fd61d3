// The backup folder of the running system: %LOCALAPPDATA%\Orvane\Backups, any of its
// folders' names in any script. Until MakeFolder has made it, there is no folder: List
// and CreateNew fail with the reason and Remove deletes nothing. A name
// with a folder in it is refused: nothing is written or deleted outside the folder.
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
  std::string folder_;  // as MakeFolder last made it; empty before, or when it failed
};

}  // namespace platform
