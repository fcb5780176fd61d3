// The file search of the running system.
#pragma once

#include "platform/files.h"

namespace platform {

class Win32FileSearch : public FileSearch {
 public:
  std::vector<std::string> Find(const std::string& pattern) override;
};

}  // namespace platform
