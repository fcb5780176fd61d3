// Rules of the backups dialog that need no window: how a backup is listed, and what the
// operator is asked and told about a restore.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/backups.h"
#include "store/regfile_reader.h"

namespace backups {

// "2026-12-16 14:23:05": the local date and time in the backup's name.
std::string WrittenText(const platform::LocalTime& written);

// The ports a backup holds, ascending: "3, 5, 8 (new)", a port whose key the save made
// (the restore removes it) marked new; "cannot be restored" for a file that is refused.
std::string PortsText(const RegFileReading& reading);

// Why a file is refused: its name, the first bad line and what is wrong there.
std::string RefusalText(const std::string& file_name, const RegFileRefusal& refusal);

// Why a backup whose number is too long to place it among the others is not restored.
std::string UnorderedText(const std::string& file_name);

// What the dialog shows in place of the list when the backup folder cannot be listed:
// the folder, when known, and the system's reason.
std::string UnlistedText(const platform::BackupListing& listing);

// The question before a restore of the backup that holds `keys`: "(port 10)" for one
// port, "(ports 3 and 8 (new))" for more; `unsaved_edits`: applied edits that are not
// saved yet, which the restore drops.
std::string RestoreQuestion(const platform::BackupEntry& backup,
                            const std::vector<RegFilePortKey>& keys, bool unsaved_edits);

// What Restore, Enter or a double-click does for the selected backup.
enum class RestoreOffer {
  Ask,        // it would change something: the operator is asked
  SayWhyNot,  // it cannot be restored: Restore is disabled, Enter tells why in a box
  Nothing,    // it would change nothing: Restore is disabled, Enter does nothing
};
// The offer for a backup refused for `refusal` (empty: not refused) whose restore would
// make `changes` in the registry now.
RestoreOffer OfferOf(const std::string& refusal, const std::vector<std::string>& changes);

// A text as the change list shows it: a row for each of its lines that is not empty.
std::vector<std::string> LinesOf(std::string_view text);

}  // namespace backups
