/*
 * Plays the backup folder from plain fields: a test sets the state and the failures beforehand,
 * then looks at `files`, `removed` and `shown`. Whatever would touch the folder asks Linked first
 * or before changing anything, so a link's reason wins over the other failure texts. No disk is
 * involved.
 */
#include "platform/backups_memory.h"

#include "platform/files.h"

namespace platform {

bool MemoryBackupFolder::Linked(std::string* error) const {
  if (linked_folder.empty()) return false;
  *error = LinkedFolderReason(linked_folder);
  return true;
}

bool MemoryBackupFolder::MakeFolder(std::string* folder, std::string* error) {
  *folder = path;
  if (Linked(error)) return false;
  if (folder_failure.empty()) return true;
  *error = folder_failure;
  return false;
}

bool MemoryBackupFolder::List(const std::string& mask, std::vector<std::string>* names,
                              std::string* error) {
  names->clear();
  if (Linked(error)) return false;
  if (!list_failure.empty()) {
    *error = list_failure;
    return false;
  }
  for (const auto& [name, bytes] : files) {
    if (MatchesFileMask(mask, name)) names->push_back(name);
  }
  // Appended after the plain files, so the names as a whole are not in sorted order.
  for (const std::string& name : linked_files) {
    if (MatchesFileMask(mask, name)) names->push_back(name);
  }
  return true;
}

FileCreation MemoryBackupFolder::CreateNew(const std::string& name, const std::string& bytes,
                                           std::string* error) {
  // Runs before the checks, so they see what it did: if it adds `name` to `files`, the result is
  // kExists.
  if (while_writing) while_writing(name);
  if (Linked(error)) return FileCreation::kFailed;
  // A taken name is reported even when write_failure is set.
  if (files.count(name) || folders.count(name) || linked_files.count(name))
    return FileCreation::kExists;
  if (!write_failure.empty()) {
    *error = write_failure;
    return FileCreation::kFailed;
  }
  files[name] = bytes;
  return FileCreation::kCreated;
}

bool MemoryBackupFolder::Read(const std::string& name, std::string* bytes,
                              std::string* error) {
  if (Linked(error)) return false;
  if (linked_files.count(name)) {
    *error = LinkedFileReason(name);
    return false;
  }
  auto file = files.find(name);
  if (file == files.end()) {
    *error = "The system cannot find the file specified";
    return false;
  }
  *bytes = file->second;
  return true;
}

bool MemoryBackupFolder::Show(std::string* error) {
  if (Linked(error)) return false;
  ++shown;
  return true;
}

bool MemoryBackupFolder::Remove(const std::string& name) {
  std::string linked;
  // The erase comes last, so a refused file stays in `files`. A name held only by linked_files
  // erases nothing and gives false.
  if (undeletable.contains(name) || Linked(&linked) || files.erase(name) == 0) return false;
  removed.push_back(name);
  return true;
}

}  // namespace platform
