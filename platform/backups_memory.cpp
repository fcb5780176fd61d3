#include "platform/backups_memory.h"

#include "platform/files.h"

namespace platform {

bool MemoryBackupFolder::MakeFolder(std::string* folder, std::string* error) {
  *folder = path;
  if (folder_failure.empty()) return true;
  *error = folder_failure;
  return false;
}

std::vector<std::string> MemoryBackupFolder::List(const std::string& mask) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    if (MatchesFileMask(mask, name)) names.push_back(name);
  }
  return names;
}

FileCreation MemoryBackupFolder::CreateNew(const std::string& name, const std::string& bytes,
                                           std::string* error) {
  if (while_writing) while_writing(name);
  if (files.count(name)) return FileCreation::kExists;
  if (!write_failure.empty()) {
    *error = write_failure;
    return FileCreation::kFailed;
  }
  files[name] = bytes;
  return FileCreation::kCreated;
}

bool MemoryBackupFolder::Read(const std::string& name, std::string* bytes,
                              std::string* error) {
  auto file = files.find(name);
  if (file == files.end()) {
    *error = "The system cannot find the file specified";
    return false;
  }
  *bytes = file->second;
  return true;
}

bool MemoryBackupFolder::Show(std::string*) {
  ++shown;
  return true;
}

bool MemoryBackupFolder::Remove(const std::string& name) {
  if (files.erase(name) == 0) return false;
  removed.push_back(name);
  return true;
}

}  // namespace platform
