#include "platform/backups_memory.h"

#include "platform/files.h"

namespace platform {

bool MemoryBackupFolder::MakeFolder(std::string* folder, std::string* error) {
  *folder = path;
  if (folder_failure.empty()) return true;
  *error = folder_failure;
  return false;
}

bool MemoryBackupFolder::List(const std::string& mask, std::vector<std::string>* names,
                              std::string* error) {
  names->clear();
  if (!list_failure.empty()) {
    *error = list_failure;
    return false;
  }
  for (const auto& [name, bytes] : files) {
    if (MatchesFileMask(mask, name)) names->push_back(name);
  }
  return true;
}

FileCreation MemoryBackupFolder::CreateNew(const std::string& name, const std::string& bytes,
                                           std::string* error) {
  if (while_writing) while_writing(name);
  if (files.count(name) || folders.count(name)) return FileCreation::kExists;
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
  if (undeletable.contains(name) || files.erase(name) == 0) return false;
  removed.push_back(name);
  return true;
}

}  // namespace platform
