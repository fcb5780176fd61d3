// The folder that keeps a backup of the port keys from before each save
// (%LOCALAPPDATA%\Orvane\Backups), behind an interface so that tests can hold it in
// memory; and the rules for naming and keeping its files, written once over it.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct LocalTime {
  int year, month, day, hour, minute, second;
};

enum class FileCreation { kCreated, kExists, kFailed };

class BackupFolder {
 public:
  virtual ~BackupFolder() = default;

  // Whether this is 64-bit Windows (the program 64-bit, or 32-bit under WOW64): its
  // registry editor shows the keys of the 32-bit view below SOFTWARE\Wow6432Node.
  virtual bool Is64BitWindows() = 0;
  virtual LocalTime Now() = 0;

  // Makes the folder, and the program's folder that holds it, when they are missing.
  // *path receives the folder's full name whenever it is known; false, with the
  // system's reason in *error, when it is not or the folder cannot be made.
  virtual bool MakeFolder(std::string* path, std::string* error) = 0;
  // The names of the folder's entries that match `mask` (see MatchesFileMask).
  virtual std::vector<std::string> List(const std::string& mask) = 0;
  // Creates the file `name` in the folder, holding `bytes`, and never in place of
  // another: kExists when an entry has that name. kFailed, with the system's reason in
  // *error, when it cannot be written whole; then nothing of it is left.
  virtual FileCreation CreateNew(const std::string& name, const std::string& bytes,
                                 std::string* error) = 0;
  // Deletes the file `name` of the folder; false when it cannot.
  virtual bool Remove(const std::string& name) = 0;
};

inline constexpr int kKeptBackups = 20;

struct BackupWritten {
  std::string file;   // the full name of the file written
  std::string error;  // why no file was written, for the operator; empty once written
};

// Writes `text` to a new file of the folder, named by the local date and time
// "ports-YYYYMMDD-HHMMSS.reg" or, when an entry has that name, "ports-...-2.reg",
// "-3" and so on; then deletes the oldest backups beyond the newest kKeptBackups, by
// the time in their names, never the one just written. Other files are left alone.
BackupWritten WriteBackup(BackupFolder& folder, const std::string& text);

// Writes `text` in place of the backup `old_file` (a full name that WriteBackup gave).
BackupWritten RewriteBackup(BackupFolder& folder, const std::string& old_file,
                            const std::string& text);

}  // namespace platform
