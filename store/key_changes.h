// How the save and the restore change port keys. Each port's change is planned from its
// key as it stands, read through a handle opened once with the rights that the change
// needs; every right of every change is checked before anything is written; a backup
// that undoes exactly what is about to be done is written first; the keys are then
// changed in place (a key that must exist afterwards is never deleted), each value only
// when it still holds what it held when it was read (compare, then set), and the ports
// whose keys changed are announced once every key is closed.
//
// One description serves each key's change from its plan to its report: a KeyChange and
// its ValueChanges, each in one explicit state. The writer carries them out
// (store/change_writer.h), the backups are written from them (store/change_backup.h), and
// the operator is told from them (store/change_report.h).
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
#include "texts/texts.h"

// A right that a change needs.
enum class Right {
  kRead,       // to read the port's key (the backup holds what it replaces)
  kSetValues,  // to set and delete values in the port's key
  kDelete,     // to delete the port's key
  kMakeKeys,   // to make keys below the ports key (and the ports key, when it is missing)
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
  kLink,           // the key is a link to another key, which the tool never follows
  kPortsKeyLink,   // the ports key is a link to another key, likewise
  kUnreadable,     // its values could not be read, so no backup could hold them
  kHasSubkeys,     // a key to delete holds keys of its own: it is left as it is
  kNotMade,        // the key could not be made
  kMadeByAnother,  // a key to make was made by another program meanwhile: left as it is
  kRemovedByAnother,  // a key to change was removed by another program meanwhile: left so
  kNotDeleted,     // the key could not be deleted
};

// One value that a change sets or deletes, and what became of it.
struct ValueChange {
  enum State {
    kPlanned,           // to be written
    kDone,              // written
    kHeldAlready,       // the key held the target by the time it was to be written
    kFailed,            // the registry refused the write
    kChangedMeanwhile,  // another program changed it since it was read: not written
    kLeft,              // a value filled in that another program added meanwhile: its stays
    kWithheld,          // the operator chose to leave another program's value: not written
  };

  std::string name;
  std::optional<RegFileValue> target;    // none: the value is deleted
  std::optional<RegFileValue> expected;  // the value when the key was last read; none: absent
  std::optional<RegFileValue> found;     // kChangedMeanwhile: what it held instead
  // A value that the key lacked and that the change only fills in: when another program
  // adds it meanwhile, its value is left without a word.
  bool fill_in = false;
  State state = kPlanned;
};

// What a change does to one port's key, from its plan to what became of it.
struct KeyChange {
  enum Action { kNone, kEdit, kMake, kDelete };
  enum State {
    kPlanned,           // to be carried out
    kRefused,           // a right that the action needs is missing: `missing`
    kFailed,            // nothing was done: `failure`, `result`
    kDone,              // carried out; each value's state says what became of it
    kChangedMeanwhile,  // a key to delete that another program changed since it was read
    kWithheld,          // a key to delete that the operator chose to keep
  };

  int port = 0;
  bool removal = false;  // the operator removed the port (the save's words for it)
  // The change is of the key whole (a removal, or a port removed and added again): what
  // another program changed in any of its values since the tool read it is its concern.
  bool whole = false;
  // The port's key was removed by another program since the tool read it: it is made
  // again only once the operator agrees.
  bool made_again = false;
  Action action = kNone;
  State state = kPlanned;
  std::vector<ValueChange> values;    // kEdit, kMake: written in this order
  std::vector<RegFileValue> present;  // every value of the key when it was last read
  std::vector<RegFileValue> found;    // kChangedMeanwhile: what the key held instead
  std::optional<KeyFailure> failure;  // kFailed
  int32_t result = 0;                 // the registry's result for the failure
  std::optional<Right> missing;       // kRefused
  // The key, open with the rights to read it and, unless refused, to carry out the action
  // (`access`); a key made is open to read and set its values.
  std::shared_ptr<platform::ScopedKey> key;
  uint32_t access = 0;
  std::optional<Right> write_refused;  // the right to write that the key was not opened with

  void Fail(KeyFailure why, int32_t code = 0);
  // A value to set; `expected` is what the key holds now (none: it lacks it).
  void Plan(RegFileValue target, std::optional<RegFileValue> expected, bool fill_in = false);
  // A value to delete.
  void PlanDeletion(const RegFileValue& expected);
  bool Made() const { return action == kMake && state == kDone; }
  bool Deleted() const { return action == kDelete && state == kDone; }
  // Whether the key changed: made, deleted, or a value written.
  bool Changed() const;
  // Whether nothing failed, and nothing was left changed by another program.
  bool Whole() const;
  // The names of the values in this state, in order.
  std::vector<std::string> Names(ValueChange::State state) const;
};

// The ports key, opened once for all the changes: to read the port keys below it and,
// when `may_make`, with the right to make keys too. When that right is refused, it is
// opened to read, and a change that makes a key lacks kMakeKeys. When the ports key is
// missing, the nearest key above it is opened with the right to make it.
class PortsKey {
 public:
  PortsKey(platform::Registry& registry, bool may_make);
  platform::RegKey get() const { return key_.get(); }
  int32_t result() const { return result_; }  // kErrorFileNotFound: it does not exist
  // Whether a key can be made below it, as far as its rights tell: the ports key was
  // opened with the right, or, missing, may be made with it.
  bool MayMake() const { return can_make_; }
  // The key to make port keys below; when the ports key does not exist, it is made
  // first. Its result is that of making it.
  int32_t ForMaking(platform::RegKey* key);
  void Close();

 private:
  void OpenNearestAbove();

  platform::Registry& registry_;
  platform::ScopedKey key_;
  platform::ScopedKey above_;  // the nearest key above a missing ports key
  std::string from_above_;     // the ports key's path below `above_`
  int32_t result_;
  bool can_make_ = false;
};

// Opens a port's key below the ports key with the rights `read` and `write` (written
// `write_right` for the operator), and reads every value of it into change.present.
// When `write` alone is refused, the key is opened to read, and change.write_refused
// says what the change lacks once it is known to write (CheckRights).
enum class KeyRead { kOpen, kAbsent, kFailed };  // kFailed: change.state says why
KeyRead OpenPortKey(platform::Registry& registry, const PortsKey& ports, uint32_t read,
                    uint32_t write, Right write_right, KeyChange& change);

// The change's key, deleted by another program, opened again by its name with the same
// rights: when another program made it again, the change goes on in the new key. The
// registry's result; kErrorFileNotFound when the key is gone.
int32_t Reopen(platform::Registry& registry, const PortsKey& ports, KeyChange& change);

// Every value of the change's key as it stands, read in the key that holds the port's
// name now. False, with the registry's result, when none can be read.
bool ReadKeyNow(platform::Registry& registry, const PortsKey& ports, KeyChange& change,
                std::vector<RegFileValue>* values, int32_t* result);

// Reads the change's key again into its `present`; false when it has no key open or the
// key cannot be read, which keeps what was read before. A key that another program
// deleted and made again is read in its new form (the change goes on in it); one that
// is gone for good gives false.
bool ReadAgain(platform::Registry& registry, const PortsKey& ports, KeyChange& change);

// Plans a key that exists to end with exactly the values `target`: those that differ
// are set, those that it holds beyond them deleted. kNone when it holds them already.
void PlanExactValues(const std::vector<RegFileValue>& target, KeyChange& change);

// Plans a missing key to be made holding `values`.
void PlanMade(const std::vector<RegFileValue>& values, KeyChange& change);

// Plans the change's key, open with the right to list its keys, to be deleted, unless it
// holds keys of its own: then it is left as it is (kHasSubkeys).
void PlanDeleted(platform::Registry& registry, KeyChange& change);

// Refuses the change (kRefused) when its action needs a right that was refused.
void CheckRights(const PortsKey& ports, KeyChange& change);

// Whether a value holds exactly these type and bytes.
bool SameValue(const RegFileValue& a, const RegFileValue& b);
bool SameValue(const std::optional<RegFileValue>& a, const std::optional<RegFileValue>& b);
// Whether two keys hold the same values (in any order).
bool SameValues(const std::vector<RegFileValue>& a, const std::vector<RegFileValue>& b);

struct ChangeResult {
  // Not empty: rights that the changes need are missing; nothing was written or backed up.
  std::vector<MissingRight> missing_rights;
  // Not empty when no backup could be written before the first write: then nothing was
  // changed, and this says why, for the operator.
  std::string backup_error;
  std::string backup_file;  // the backup that undoes what was done, if any
  // Not empty when the backup folder does not hold the truth about this change (the
  // backup could not be corrected to what was done, or removed when nothing was), for
  // the operator.
  std::string backup_warning;
  std::vector<KeyChange> ports;  // every port of the changes, ascending
  bool cancelled = false;        // the operator chose to change nothing after all

  bool Refused() const {
    return !missing_rights.empty() || !backup_error.empty() || cancelled;
  }
  bool Whole() const;  // every port done wholly
};

// The rights that the changes lack: when any is missing, nothing may be done.
std::vector<MissingRight> MissingRights(const std::vector<KeyChange>& changes);
