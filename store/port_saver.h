// Writes the port table back to the registry when the main window closes, after a
// backup of every port key that it changes, and tells the programs on the desktop which
// ports were applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/port_record.h"

enum class SaveFailureReason {
  kKeyMissing,        // the port's key (or the ports key) does not exist
  kAccessDenied,      // the key exists but may not be written
  kKeyNotOpened,      // the key could not be opened for another reason
  kValueNotSet,       // the key was opened but some values could not be set
  kKeyNotCreated,     // a new port's key could not be made
  kKeyMadeByAnother,  // a new port's key was made by another program meanwhile
  kKeyHasSubkeys,     // a removed port's key holds keys of its own: it is left as it is
  kKeyNotRemoved,     // a removed port's key could not be deleted
};

// An applied port that could not be written whole, or a removed port whose key stays.
struct PortSaveFailure {
  int port;
  SaveFailureReason reason;
  int32_t result;                   // the registry's result code
  std::vector<std::string> values;  // kValueNotSet: the values that could not be set
  bool removal = false;             // the port was to be removed
};

struct SaveResult {
  // Not empty when no backup could be written: then nothing was saved, and this says
  // why, for the operator.
  std::string backup_error;
  std::string backup_file;                // the backup written before the save, if any
  std::vector<PortSaveFailure> failures;  // ascending by port
};

// Visits the ports 1 to 99 whose entry of `table` is in use and writes only what
// changes:
//  - an applied port (Changed) gets the values that the operator changed (Edited) and
//    those its key lacks, from its record, with the fixed texts for empty fields;
//  - an applied new port (Changed and New) gets its key made below the ports key, with
//    every value. A key of that name that exists already was made by another program:
//    it is left as it is and the port reported;
//  - a removed port (Removed) gets its key deleted, when that key holds no key of its
//    own; a key that holds one is left as it is and the port reported. A removed port
//    that was applied as new again gets its key deleted, then made anew;
//  - any other port gets only the values its key lacks;
//  - a value that already holds exactly what would be written (a string of that text)
//    is not written; every value not named above stays exactly as stored, type and
//    bytes, also when another program changed it meanwhile, and a missing value that
//    another program adds meanwhile is left as it is.
// Every key is read first. Then, with `backups` (null: no backup), the values about to
// change are written to a new backup file as they stand, those the save adds marked as
// removed, a new port's key as a key to remove and a removed port's key whole with every
// value, so that restoring the file undoes
// exactly what the save does; when that file cannot be written, nothing is changed and
// backup_error says why. When what the save actually did differs from its plan (a value
// or key appeared meanwhile, a value could not be set), the backup is written again to
// match it. Once every key is closed, `notify_message` is broadcast with wParam 0 and
// lParam port + 1 for each applied port written whole with at least one value changed,
// and each removed port whose key was deleted, in ascending order.
// An applied port written whole (or with nothing to change) is saved: its Changed, New
// and Edited are cleared; a removed port's entry is emptied. Goes on past failures and returns the applied ports that
// could not be written whole: they stay unsaved, so that a retry writes only them. A
// key that cannot be read is not written either: it could not be put back.
SaveResult SavePorts(PortTable& table, platform::Registry& registry,
                     platform::WindowMessages& messages, uint32_t notify_message,
                     platform::BackupFolder* backups);

// One error text naming every failed port and why, a line per port; empty for none.
std::string DescribeSaveFailures(const std::vector<PortSaveFailure>& failures);
