// Puts back the port keys that one of the program's backups holds, after a backup of
// what it is about to change, and tells the programs on the desktop which ports changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/key_changes.h"
#include "store/regfile_reader.h"

using RestoreResult = ChangeResult;

// A port's key as the preview of a restore read it.
struct PreviewedKey {
  int port;
  bool read;    // false: it could not be read, and nothing is known of it
  bool exists;  // it existed, holding `values`
  std::vector<RegFileValue> values;
  bool link = false;  // it is a link to another key, which is never followed
};

// What restoring a backup would change, and the keys that this was told from.
struct RestorePreview {
  std::vector<std::string> lines;  // see ChangesOfRestore
  std::vector<PreviewedKey> keys;  // each port of the backup, ascending
};

// Makes each port key that `keys` (read and checked by ReadRegFile) name end as the
// registry editor would leave it after carrying out the file in its order, in the
// 32-bit view, writing only what differs from the present and in place: a key that
// exists afterwards is never deleted (for a key removed and then set, the key ends with
// exactly the values set), its differing values set with their types and bytes and
// those it must no longer hold deleted; a missing key is made; a key is deleted only
// when it must not exist afterwards, and not when it holds a key of its own (reported).
// Values and keys the file does not name are not touched. Every key is opened once with
// the rights its change needs; when any is missing, nothing is written, backed up or
// announced (missing_rights). A port with nothing to change is neither written, backed
// up nor announced. The backup of the present (see ChangeBackup) never prunes
// `restored_backup`, the name in the folder of the backup being restored, so that a
// restore that fails half-way can be tried again from it.
// With `preview`, the one that the operator confirmed the restore from: what another
// program changed since it was read is left as it is and told, as what changes between
// the restore's own read and its write is: a key that it made or removed meanwhile (never
// edited, deleted or made again), a key to delete that it changed, and each value to set
// or delete that it set, added or deleted. Ports that it did not touch are put back.
RestoreResult RestorePorts(const std::vector<RegFilePortKey>& keys, platform::Registry& registry,
                           platform::WindowMessages& messages, uint32_t notify_message,
                           platform::BackupFolder& backups,
                           const std::string& restored_backup,
                           const RestorePreview* preview = nullptr);

// What restoring `keys` would change now, compared with the registry as it stands, port
// by port: "Port 7  removed", "Port 4  made again", and a line for each value the restore
// would set or remove, "Port 10  Paclen  123 -> 250" ("(none)" for a value that is not
// there; a value not stored as a text is shown as the list shows it, with its type).
// Only reads; empty when the restore would change nothing. Grows linearly with the
// values of the keys and of the file.
std::vector<std::string> ChangesOfRestore(const std::vector<RegFilePortKey>& keys,
                                          platform::Registry& registry);
// The same lines, with the keys as they were read for them, for the restore to compare.
RestorePreview PreviewRestore(const std::vector<RegFilePortKey>& keys,
                              platform::Registry& registry);

// A port's key as the file's keys, carried out in their order as the registry editor
// carries them out, leave it from how it stands (`exists`, holding `values`): a key
// to remove goes with all it holds; a key to set is made when missing, each value set in
// place of the one of its name (a new one after the others), each value removed deleted.
struct PortKeyState {
  bool exists;
  std::vector<RegFileValue> values;
};
PortKeyState KeyAfterFile(const std::vector<RegFilePortKey>& keys, int port, PortKeyState now);

// Whether the restore found the registry holding what the backup holds already, and so
// changed nothing.
bool ChangedNothing(const RestoreResult& result);

// For the status bar: "Port 7 was put back from the backup.", "Ports 3 and 7 were put
// back from the backup."; the ports put back whole. Empty when none.
std::string DescribePutBack(const RestoreResult& result);

// What the operator is told when the restore did not put everything back: the rights
// missing ("Nothing was restored: ..."), or a line for each port of the restore, put back
// wholly, in part (which values) or not at all (and why). Empty when all was put back.
std::string DescribeRestore(const RestoreResult& result);
