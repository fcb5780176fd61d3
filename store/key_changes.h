// How the save and the restore change port keys. Each port's change is planned from its
// key as it stands, read through a handle opened once with the rights that the change
// needs; every right of every change is checked before anything is written; a backup
// that undoes exactly what is done is written first; the keys are then changed in place
// (a key that must exist afterwards is never deleted), and the ports whose keys changed
// are announced once every key is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/regfile.h"

// A right that a change needs.
enum class Right {
  kRead,       // to read the port's key (the backup holds what it replaces)
  kSetValues,  // to set and delete values in the port's key
  kDelete,     // to delete the port's key
  kMakeKeys,   // to make keys below the ports key
};

// A right that the registry refuses to a port's change.
struct MissingRight {
  int port;
  Right right;
  bool operator==(const MissingRight&) const = default;
};

// Why nothing was done to a port's key.
enum class KeyFailure {
  kMissing,        // the key does not exist (another program removed it)
  kNotOpened,      // the key could not be opened, for another reason than a right
  kUnreadable,     // its values could not be read, so no backup could hold them
  kHasSubkeys,     // a key to delete holds keys of its own: it is left as it is
  kNotMade,        // the key could not be made
  kMadeByAnother,  // a key to make was made by another program meanwhile: left as it is
  kNotDeleted,     // the key could not be deleted
};

// A value that a change sets.
struct ValueToSet {
  RegFileValue value;
  // A value that the key lacked: left to another program that adds it meanwhile.
  bool only_if_missing = false;
};

// What a change does to one port's key, as planned from the key when it was read.
struct KeyChange {
  enum Action { kNone, kEdit, kMake, kDelete };

  int port = 0;
  bool removal = false;  // the operator removed the port (the save's words for it)
  Action action = kNone;
  std::vector<ValueToSet> sets;        // kEdit, kMake: set in this order
  std::vector<std::string> deletions;  // kEdit: deleted after the sets
  std::vector<RegFileValue> present;   // every value of the key when it was read
  std::optional<KeyFailure> failure;   // found when it was read: nothing is done
  int32_t result = 0;                  // the registry's result for the failure
  std::optional<Right> missing;        // a right that the action needs and lacks
  // The key, open with the rights to read it and, unless refused, to carry out the action.
  std::unique_ptr<platform::ScopedKey> key;
  std::optional<Right> write_refused;  // the right to write that the key was not opened with
};

// A value that a change set or deleted, and what it replaced.
struct ValueDone {
  std::string name;
  std::optional<RegFileValue> prior;  // none: the key lacked it
};

// What a change did to one port's key.
struct KeyDone {
  int port = 0;
  bool removal = false;
  bool made = false;                                    // the key was made
  std::optional<std::vector<RegFileValue>> deleted;     // the key was deleted, with these
  std::vector<ValueDone> written;                       // values set or deleted, in order
  std::vector<std::string> unwritten;                   // values that could not be
  std::optional<KeyFailure> failure;                    // nothing was done, and why
  int32_t result = 0;

  bool Changed() const { return made || deleted.has_value() || !written.empty(); }
  bool Whole() const { return !failure && unwritten.empty(); }
};

// The ports key, opened once for all the changes: to read the port keys below it and,
// when `may_make`, with the right to make keys too. When that right is refused, it is
// opened to read, and a change that makes a key lacks kMakeKeys.
class PortsKey {
 public:
  PortsKey(platform::Registry& registry, bool may_make);
  platform::RegKey get() const { return key_.get(); }
  int32_t result() const { return result_; }  // kErrorFileNotFound: it does not exist
  bool MakingRefused() const { return result_ == platform::kErrorSuccess && !can_make_; }
  // The key to make port keys below; when the ports key does not exist, it is made
  // first. Its result is that of making it.
  int32_t ForMaking(platform::RegKey* key);
  void Close() { key_.Close(); }

 private:
  platform::Registry& registry_;
  platform::ScopedKey key_;
  int32_t result_;
  bool can_make_ = false;
};

// Opens a port's key below the ports key with the rights `read` and `write` (written
// `write_right` for the operator), and reads every value of it into change.present.
// When `write` alone is refused, the key is opened to read, and change.write_refused
// says what the change lacks once it is known to write (CheckRights).
enum class KeyRead { kOpen, kAbsent, kFailed };  // kFailed: change.failure or .missing
KeyRead OpenPortKey(platform::Registry& registry, const PortsKey& ports, uint32_t read,
                    uint32_t write, Right write_right, KeyChange& change);

// Reads every open key of the changes again into its `present`: for changes planned a
// while before they are carried out (the operator was asked meanwhile). A key that
// cannot be read keeps what was read before.
void ReadAgain(std::vector<KeyChange>& changes, platform::Registry& registry);

// Plans a key that exists to end with exactly the values `target`: those that differ
// are set, those that it holds beyond them deleted. kNone when it holds them already.
void PlanExactValues(const std::vector<RegFileValue>& target, KeyChange& change);

// Sets change.missing when its action needs a right that was refused.
void CheckRights(const PortsKey& ports, KeyChange& change);

// Whether a value holds exactly these type and bytes.
bool SameValue(const RegFileValue& a, const RegFileValue& b);

struct ChangeResult {
  // Not empty: rights that the changes need are missing; nothing was written or backed up.
  std::vector<MissingRight> missing_rights;
  // Not empty when no backup could be written: then nothing was changed, and this says
  // why, for the operator.
  std::string backup_error;
  std::string backup_file;     // the backup written before the changes, if any
  std::vector<KeyDone> ports;  // every port of the changes, ascending
  bool cancelled = false;      // the operator chose to change nothing after all

  bool Refused() const {
    return !missing_rights.empty() || !backup_error.empty() || cancelled;
  }
  bool Whole() const;  // every port done wholly
};

// Carries out `changes` (ascending by port, each planned and checked). When a right is
// missing, nothing is done. Otherwise, with `backups` (null: no backup), what the changes
// are about to do is undone by a new backup file, never pruning `kept`; when it cannot be
// written, nothing is done. Then each key is changed: its values set and deleted (each
// checked against what the key held when it was read, so that no value is read twice;
// a value it lacked is looked up again before it is set), or the key made, or the key
// deleted.
// When that differs from the plan, the backup is written again to match it (removed when
// nothing was done). Once every key is closed, `notify_message` is broadcast with wParam 0
// and lParam port + 1 for each port whose key changed, wholly or in part, ascending.
ChangeResult CarryOut(std::vector<KeyChange>& changes, PortsKey& ports,
                      platform::Registry& registry, platform::BackupFolder* backups,
                      const std::vector<std::string>& kept, platform::WindowMessages& messages,
                      uint32_t notify_message);

// The words of the operator's messages about what was done to the ports.
struct DoneWords {
  std::string_view done;          // "was saved"
  std::string_view done_in_part;  // "was saved in part"
  std::string_view not_done;      // "was not saved"
  std::string_view unchanged;     // a port that needed nothing: "was saved"
};

// What the operator is told when the changes did not all go through: the rights missing
// ("<nothing_done>: these rights are missing." and a line per port), or a line for each
// port, done wholly, in part (which values) or not at all (and why): "Port 3 was saved.",
// "Port 5 was saved in part: ...", "Port 7 was not saved: ...", in the words of `words`
// (`removal_words` for a port that the operator removed). Empty when all went through;
// a backup that could not be written is the caller's to tell.
std::string DescribeResult(const ChangeResult& result, std::string_view nothing_done,
                           const DoneWords& words, const DoneWords& removal_words);
