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
  //
  // Both must be real folders. A link to another place (a junction, a symbolic link, any
  // reparse point) in place of either, which another program of the user may put there
  // while the tool runs with higher rights, is never followed: this and every function
  // below fail then, with LinkedFolderReason, and nothing is read, written or deleted
  // through it. Each function checks again, since a link may be put there at any time.
  virtual bool MakeFolder(std::string* path, std::string* error) = 0;
  // The names of the folder's files that match `mask` (see MatchesFileMask), never
  // those of its folders; false, with the system's reason in *error, when the folder
  // cannot be listed (it has not been made, it is a file, it may not be read).
  virtual bool List(const std::string& mask, std::vector<std::string>* names,
                    std::string* error) = 0;
  // Creates the file `name` in the folder, holding `bytes`, and never in place of
  // another: kExists when an entry has that name. kFailed, with the system's reason in
  // *error, when it cannot be written whole; then nothing of it is left.
  virtual FileCreation CreateNew(const std::string& name, const std::string& bytes,
                                 std::string* error) = 0;
  // Deletes the file `name` of the folder; false when it cannot, or when it is a link
  // to another place, which is left as it is.
  virtual bool Remove(const std::string& name) = 0;
  // The whole contents of the file `name` of the folder; false, with the system's reason
  // in *error, when it cannot be read (or is larger than any backup: kLargestBackup), or
  // with LinkedFileReason when it is a link to another place.
  virtual bool Read(const std::string& name, std::string* bytes, std::string* error) = 0;
  // Opens the folder in the system's file manager; false, with the reason, when it
  // cannot.
  virtual bool Show(std::string* error) = 0;
};

// Why `folder` (the backup folder, or the program's folder that holds it) is not used:
// it is a link to another place.
std::string LinkedFolderReason(const std::string& folder);
// Why the file `name` of the backup folder is neither read nor deleted: it is a link to
// another place.
std::string LinkedFileReason(const std::string& name);

inline constexpr std::size_t kLargestBackup = 16 * 1024 * 1024;

inline constexpr int kKeptBackups = 20;

struct BackupWritten {
  std::string file;   // the full name of the file written
  std::string error;  // why no file was written, for the operator; empty once written
  std::string old_left;  // RewriteBackup: the full name of the old file, when it could not go
};

// The backups' names: "ports-NNNNNN-YYYYMMDD-HHMMSS.reg", a sequence number of six digits
// at least, then the local date and time of the writing, as in
// "ports-000042-20250317-142305.reg". The number is one above the highest among the
// folder's backups, so that the order of the numbers is the order of the writing
// whatever the clock did meanwhile (the hour repeated when daylight saving time ends, a
// clock set back). Names of the earlier form, "ports-YYYYMMDD-HHMMSS.reg" and
// "ports-YYYYMMDD-HHMMSS-N.reg" (N counting the backups of the same second), count as
// older than every numbered one, and among themselves go by their date, time and N.
//
// Only a file whose name holds a real date and time (from the year 1601, where the
// system's clock begins) is a backup; a folder never is, whatever its name. Numbers are
// read up to kLargestSequence (18 digits). A number so high that the names tried after
// it (kMostNamesTried) would pass that is not continued, and never written: the next
// number comes from the others, and such a backup, which the program did not write,
// counts as older than every backup numbered below it. A name of the numbered form
// whose number is longer still cannot be ordered at all: it is listed last, as one that
// cannot be restored, and never counted, numbered after or deleted. Other files of the
// folder are never touched.
inline constexpr long long kLargestSequence = 999'999'999'999'999'999;
inline constexpr int kMostNamesTried = 1000;  // names that other entries hold, before giving up

// A backup of the folder, and the local date and time in its name.
struct BackupEntry {
  std::string name;
  LocalTime written;
  // False for a name whose number is too long to place it among the others: it cannot
  // be restored.
  bool ordered = true;
  bool operator==(const BackupEntry&) const = default;
};

struct BackupListing {
  std::string folder;                 // its full name, whenever it is known
  std::vector<BackupEntry> backups;   // newest first, those that cannot be ordered last
  std::string error;                  // why the folder cannot be listed; empty when listed
};
// Makes the folder when it is missing (MakeFolder), and lists its backups.
BackupListing ListBackups(BackupFolder& folder);

// Writes `text` to a new file of the folder, named as above, never in place of an entry
// of the same name (the next number is taken), and never under a name that would not be
// read back as a backup. Deletes nothing: PruneBackups, once the backup was used. A
// folder that cannot be listed is written nothing: the error says why.
BackupWritten WriteBackup(BackupFolder& folder, const std::string& text);

// For a backup written before the changes it describes changed: writes `text` to a new
// backup as WriteBackup does, and only once that is written whole deletes `old_file`
// (the full name that WriteBackup gave); when it cannot, old_left names it. When the new
// file cannot be written, the old one stays and the error says why.
BackupWritten RewriteBackup(BackupFolder& folder, const std::string& old_file,
                            const std::string& text);

// Deletes the oldest backups beyond the newest kKeptBackups of those not named in `kept`
// (a backup being restored, say): never `written` (the name of the one just written),
// never one of `kept`. For a save or restore that wrote something: one that wrote
// nothing leaves the folder as it was.
void PruneBackups(BackupFolder& folder, const std::string& written,
                  const std::vector<std::string>& kept = {});

}  // namespace platform
