// The writer of the save and the restore: one round of writes over the planned changes of
// port keys, each value compared with what was read before it is set, and the end of the
// writes (backup matched, old backups pruned, keys closed, ports announced).
//
// The save and the restore take these steps in this order: no step while a right is
// missing (MissingRights); a backup that undoes what is about to be done
// (ChangeBackup::Cover, and nothing done when it cannot be written); one round of writes,
// or more when the operator agrees to write over what another program changed meanwhile,
// each round covered by the backup first; then Finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/key_changes.h"

class ChangeBackup;

// One round of writes: each key planned is made, deleted when it still holds what it
// held when it was read, or changed, each value set or deleted only when it still holds
// what it held when it was read (else kChangedMeanwhile); a key made is read back after.
void WriteRound(platform::Registry& registry, PortsKey& ports, std::vector<KeyChange>& changes);

// Values still planned, when the backup that would cover them cannot be written, stay
// unwritten: withheld, as the operator's choice to save without them would.
void WithholdPlanned(std::vector<KeyChange>& changes);

// Once the writes are done: the backup written again to match what was done (removed
// when nothing was), the oldest backups pruned when something was written (never
// `kept`), every key closed, and `notify_message` broadcast with wParam 0 and lParam
// port + 1 for each port whose key changed, wholly or in part, ascending. The changes
// then go to `result`.
void Finish(std::vector<KeyChange> changes, PortsKey& ports, ChangeBackup& backup,
            platform::BackupFolder* backups, const std::vector<std::string>& kept,
            platform::WindowMessages& messages, uint32_t notify_message, ChangeResult& result);
