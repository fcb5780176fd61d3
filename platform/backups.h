// The folder that keeps a backup of the port keys from before each save
// (%LOCALAPPDATA%\Orvane\Backups), behind an interface so that tests can hold it in
// memory; and the rules for naming and keeping its files, written once over it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LocalTime {
  int year, month, day, hour, minute, second;
  bool operator==(const LocalTime&) const = default;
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
  // The whole contents of the file `name` of the folder; false, with the system's reason
  // in *error, when it cannot be read (or is larger than any backup: kLargestBackup).
  virtual bool Read(const std::string& name, std::string* bytes, std::string* error) = 0;
  // Opens the folder in the system's file manager; false, with the reason, when it
  // cannot.
  virtual bool Show(std::string* error) = 0;
};

inline constexpr std::size_t kLargestBackup = 16 * 1024 * 1024;

inline constexpr int kKeptBackups = 20;

struct BackupWritten {
  std::string file;   // the full name of the file written
  std::string error;  // why no file was written, for the operator; empty once written
};

// The backups' names: "ports-NNNNNN-YYYYMMDD-HHMMSS.reg", a sequence number of six digits
// at least, then the local date and time of the writing, as in
// "ports-000042-20250317-142305.reg". The number is one above the highest among the
// folder's backups, so that the order of the numbers is the order of the writing
// whatever the clock did meanwhile (the hour repeated when daylight saving time ends, a
// clock set back). Names of the earlier form, "ports-YYYYMMDD-HHMMSS.reg" and
// "ports-YYYYMMDD-HHMMSS-N.reg" (N counting the backups of the same second), count as
// older than every numbered one, and among themselves go by their date, time and N.
// Other files of the folder are never touched.

// A backup of the folder, and the local date and time in its name.
struct BackupEntry {
  std::string name;
  LocalTime written;
  bool operator==(const BackupEntry&) const = default;
};
// The folder's backups, newest first (after MakeFolder, which makes the folder known).
std::vector<BackupEntry> ListBackups(BackupFolder& folder);

// Writes `text` to a new file of the folder, named as above, never in place of an entry
// of the same name (the next number is taken); then deletes the oldest backups beyond the
// newest kKeptBackups of those not named in `kept` (a backup being restored, say): never
// the one just written, never one of `kept`.
BackupWritten WriteBackup(BackupFolder& folder, const std::string& text,
                          const std::vector<std::string>& kept = {});

// For a backup written before the save's plan changed: writes `text` to a new backup as
// WriteBackup does, then deletes `old_file` (the full name that WriteBackup gave), and
// only then the oldest backups beyond kKeptBackups, so that as many are kept as before
// (`kept` as for WriteBackup). When the new file cannot be written, the old one stays and
// the error says why.
BackupWritten RewriteBackup(BackupFolder& folder, const std::string& old_file,
                            const std::string& text, const std::vector<std::string>& kept = {});

}  // namespace platform
