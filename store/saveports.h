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

enum class SaveFailureReason {
  kKeyMissing,        // the port's key (or the ports key) does not exist
  kAccessDenied,      // the key exists but may not be written
  kKeyNotOpened,      // the key could not be opened for another reason
  kValueNotSet,       // the key was opened but some values could not be set
  kKeyNotCreated,     // a new port's key could not be made
  kKeyMadeByAnother,  // a new port's key was made by another program meanwhile
};

// An applied port that could not be written whole.
struct PortSaveFailure {
  int port;
  SaveFailureReason reason;
  int32_t result;                   // the registry's result code
  std::vector<std::string> values;  // kValueNotSet: the values that could not be set
};

struct SaveResult {
  // Not empty when no backup could be written: then nothing was saved, and this says
  // why, for the operator.
  std::string backup_error;
  std::string backup_file;                // the backup written before the save, if any
  std::vector<PortSaveFailure> failures;  // ascending by port
};

// When ConfigModified is set, visits the ports 1 to 99 whose entry is in use:
//  - an applied port (Changed) whose key exists gets all fourteen values from its record,
//    with the fixed texts for empty fields and "Mode" composed in ModeText;
//  - an applied new port (Changed and NewPorts) gets its key made below the ports key,
//    with the same fourteen values; NewPorts is cleared once the key is made. A key of
//    that name that exists already was made by another program: it is left as it is
//    and the port reported;
//  - any other port keeps the values it has and only gets the missing ones, with the
//    fixed texts;
//  - a value that the loader could not take as text (PortKeptValues) is left as it is
//    stored.
// Every key is read whole first. Then, with `backups` (null: no backup), every key that
// the save is about to change is written to a new backup file as it stands, the values
// that the save adds marked as removed and a new port's key as a key to remove, so that
// the file puts the keys back as they were; when that file cannot be written, nothing is
// changed and backup_error says why. Then the keys are written; once they are all
// closed, NotifyMessage is broadcast with wParam 0 and lParam port + 1 for each applied
// port written whole, in ascending order.
// Goes on past failures and returns the applied ports that could not be written whole;
// those ports are not announced. Clears no other flag. A key that cannot be read is not
// written either: it could not be put back.
SaveResult SavePorts(platform::Registry& registry, platform::WindowMessages& messages,
                     platform::BackupFolder* backups);

// One error text naming every failed port and why, a line per port; empty for none.
std::string DescribeSaveFailures(const std::vector<PortSaveFailure>& failures);
