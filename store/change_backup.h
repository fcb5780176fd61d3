// The backup that a save or a restore writes before it changes the port keys, kept true
// to what it does: it undoes exactly what was done, or the operator is told which ports a
// file left in the folder would restore wrongly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/backups.h"
#include "store/key_changes.h"
#include "store/regfile.h"

// A backup's name in its folder, from the full name that the folder gave it.
std::string BackupFileName(const std::string& file);

// The backup written before the changes, kept true to them: written again before each
// round that plans more, and at the end to match what was done. A backup is replaced
// only once its successor is written whole; when that fails, the operator is told which
// ports the one left would restore wrongly. Without a folder, it does nothing.
class ChangeBackup {
 public:
  explicit ChangeBackup(platform::BackupFolder* folder) : folder_(folder) {}

  // Before a round of writes: a backup that undoes what was done and what is planned.
  // False, with the reason, when it could not be written (nothing more may be written).
  bool Cover(const std::vector<KeyChange>& changes, std::string* error);

  // After the last round: the backup undoes exactly what was done, or the operator is
  // told (result.backup_warning) what each file left would do wrong.
  void Match(const std::vector<KeyChange>& changes, ChangeResult& result);

 private:
  // Writes `keys` as the backup in place of the one before, which goes once the new one
  // is written; with no keys, the one before goes.
  bool Write(const std::vector<RegFileKey>& keys, std::string* error);

  platform::BackupFolder* folder_;
  std::string file_;              // the full name of the backup written, if any
  std::vector<RegFileKey> keys_;  // what it holds
  // Every backup replaced that could not be deleted, with what it holds.
  std::vector<std::pair<std::string, std::vector<RegFileKey>>> left_;
};
