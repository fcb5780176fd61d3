// Writes the ports that the operator applied, added or removed back to the registry when
// the main window closes, after a backup of every port key that it changes, and tells
// the programs on the desktop which ports changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/key_changes.h"
#include "store/port_record.h"

using SaveResult = ChangeResult;

// A value that the operator changed and that another program changed too since the tool
// read it: what the other program left there (none: it removed the value) and what the
// operator set (none: the operator's change deletes it). For a port that the operator
// removed, each value of its key that another program changed.
struct LostUpdate {
  int port;
  std::string value_name;
  std::optional<std::string> theirs;  // as it is shown
  std::optional<std::string> ours;
  bool removal = false;    // the operator removed the port
  bool meanwhile = false;  // found while the save was writing, after the question before it
  bool key_removed = false;  // another program removed the port's key; the operator changed it
  bool operator==(const LostUpdate&) const = default;
};

// What to do with the values of the lost updates: write the operator's over them, leave
// the other program's (the operator's edits of them stay unsaved while the rest is
// saved), or save nothing of them.
enum class LostUpdateAnswer { kWriteOurs, kKeepTheirs, kSaveNothing };
using AskAboutLostUpdates = std::function<LostUpdateAnswer(const std::vector<LostUpdate>&)>;

// Visits the ports 1 to 99 that the operator touched, and writes only what changes;
// a port that the operator did not apply, add or remove is not written at all:
//  - an applied port (Pending::kApplied) gets the values that the operator changed
//    (Edited) and those its key lacks, from its record, with the fixed texts for empty
//    fields;
//  - an applied new port (kAdded) gets its key made below the ports key (made first when
//    missing), with every value. A key of that name that exists already was made by
//    another program: it is left as it is and the port reported;
//  - a removed port (kRemoved) gets its key deleted, when that key holds no key of its
//    own; a key that holds one is left as it is and the port reported. A removed port
//    that was applied as new again (kReplaced) keeps its key, changed in place to hold
//    exactly its fourteen values (made when missing);
//  - a value that already holds exactly what would be written (a string of that text)
//    is not written; every value not named above stays exactly as stored, type and
//    bytes, also when another program changed it meanwhile, and a missing value that
//    another program adds meanwhile is left as it is.
// Every key that the save writes is opened once, with the rights to read it and to
// write it, and read; when any right is missing, nothing is written, backed up or
// announced (missing_rights). A key that is missing is no missing right: that port is
// reported and the others go on. See store/key_changes.h (Finish) and ChangeBackup for
// the backup and the announcements.
// A port written whole (or with nothing to change) is saved: its entry is kNone with
// Edited cleared, a removed port's entry emptied. A port written in part keeps as unsaved
// only what was not written (its written values leave Edited), so that a retry writes
// only the rest; a port not written at all keeps every edit.
// No value that another program wrote after the tool read it is written over unasked.
// Before anything is written, each value that the operator changed is compared with the
// value as the tool read it (the record's Loaded), and a removed port's key with what it
// held: where another program changed it (set, added or removed it) and it does not hold
// what the operator set, `ask` is asked, once for all such values (without `ask`, the
// operator's values are written). With kWriteOurs those values are written; with
// kKeepTheirs they are not and stay unsaved edits (a removed port stays listed as
// removed, its key kept); with kSaveNothing nothing is written and the result is
// `cancelled`. The keys are then read again, and what changed while the question was up
// is asked about the same way, each value once, until nothing new is found. At the
// writing, each value is compared once more just before it is set (and a key just before
// it is deleted): what another program changed in between is asked about after that round
// (meanwhile), kWriteOurs writing it in another round, and the other answers leaving it
// unsaved. A value that the key lacked and that the save only fills in is left to another
// program that adds it meanwhile, without a question. What is written becomes the
// record's Loaded.
SaveResult SavePorts(PortTable& table, platform::Registry& registry,
                     platform::WindowMessages& messages, uint32_t notify_message,
                     platform::BackupFolder* backups, const AskAboutLostUpdates& ask = {});

// Why the port's key cannot be removed as it stands, for the operator: it holds keys of
// its own, which the save never deletes. Empty when it can be, or when there is no key.
std::string WhyNotRemovable(platform::Registry& registry, int port);

// The question about lost updates: a line for each value, with what the other program
// left and what the operator set; the same question, in its words, for what was found
// while the save was writing.
std::string LostUpdatesQuestion(const std::vector<LostUpdate>& lost);

// What the operator is told when the save did not save everything: the rights missing
// ("Nothing was saved: ..."), or a line for each port of the save, written wholly, in part
// (which values) or not at all (and why). Empty when everything was saved.
std::string DescribeSave(const SaveResult& saved);
