// The backup folder of the running system: %LOCALAPPDATA%\Orvane\Backups.
#pragma once

#include <string>

#include "platform/backups.h"

namespace platform {

class Win32BackupFolder : public BackupFolder {
 public:
  bool Is64BitWindows() override;
  LocalTime Now() override;
  bool MakeFolder(std::string* path, std::string* error) override;
  std::vector<std::string> List(const std::string& mask) override;
  FileCreation CreateNew(const std::string& name, const std::string& bytes,
                         std::string* error) override;
  bool Remove(const std::string& name) override;

 private:
  std::string folder_;  // as MakeFolder found it last
};

}  // namespace platform
