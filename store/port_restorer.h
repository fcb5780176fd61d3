// Puts back the port keys that one of the program's backups holds, after a backup of
// what it is about to change, and tells the programs on the desktop which ports changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/regfile_reader.h"

struct PortNotRestored {
  int port;
  std::string reason;  // for the operator
};

struct RestoreResult {
  // Not empty when no backup of the present keys could be written: then nothing was
  // restored, and this says why.
  std::string backup_error;
  std::string backup_file;              // the backup of the present keys, if one was needed
  std::vector<int> restored;            // ports put back as the file holds them, ascending
  std::vector<PortNotRestored> failed;  // ports not put back whole, ascending
};

// Carries out `keys` (read and checked by ReadRegFile) on the ports key, in the 32-bit
// view, in the file's order, as the registry editor would: a key to remove is deleted,
// unless it holds a key of its own; a key to set is made when missing, its values set
// with their types and bytes, the values the file removes deleted; nothing else is
// touched. First a backup of the present state of everything it changes is written to
// `backups`, so that restoring that backup undoes the restore; when it cannot be
// written, nothing is changed. Writing it never prunes `restored_backup`, the name in
// the folder of the backup being restored, so that a restore that fails half-way can
// be tried again from it. Once every key is closed, `notify_message` is broadcast
// with wParam 0 and lParam port + 1 for each port restored, in ascending order. A port
// whose key cannot be put back whole is reported and the others go on.
RestoreResult RestorePorts(const std::vector<RegFilePortKey>& keys, platform::Registry& registry,
                           platform::WindowMessages& messages, uint32_t notify_message,
                           platform::BackupFolder& backups,
                           const std::string& restored_backup);

// What the operator is told after a restore that did not put back every port: which
// were put back and which not, and why.
std::string DescribeRestore(const RestoreResult& result);
