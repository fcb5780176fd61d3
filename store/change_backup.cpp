#include "store/change_backup.h"

#include <algorithm>
#include <optional>

#include "platform/registry_names.h"
#include "store/change_report.h"
#include "store/port_keys.h"
#include "texts/texts.h"

using texts::Text;
using texts::TextId;

std::string BackupFileName(const std::string& file) {
  return file.substr(file.find_last_of('\\') + 1);
}

namespace {


// Whether a backup is to undo what is in this state: what was done and, `with_planned`,
// what is about to be.
bool Undoes(bool done, bool planned, bool with_planned) {
  return done || (with_planned && planned);
}

// Whether a key made holds no value but those the change wrote into it, over nothing, as
// it was last read: then removing it undoes the change, and takes nothing of another
// program's but what it wrote there after the change (as any later change of a value
// that a backup puts back).
bool HoldsOnlyItsOwn(const KeyChange& change) {
  return std::all_of(change.present.begin(), change.present.end(), [&](const RegFileValue& held) {
    return std::any_of(change.values.begin(), change.values.end(), [&](const ValueChange& value) {
      return value.state == ValueChange::kDone && !value.expected &&
             platform::SameRegistryName(value.name, held.name);
    });
  });
}

// What puts a port's key back as it was before its change: a key made is removed (or,
// when another program wrote in it too, each value written is removed, or put back to
// what it held), a key deleted is made with every value, and each value goes back to
// what it held, or is removed.
std::optional<RegFileKey> Undo(const KeyChange& change, bool with_planned, bool is_64_bit_windows) {
  const bool undone = Undoes(change.state == KeyChange::kDone,
                             change.state == KeyChange::kPlanned, with_planned);
  if (!undone || change.action == KeyChange::kNone) return std::nullopt;
  RegFileKey key{EditorPortKeyPath(change.port, is_64_bit_windows), false, {}, {}};
  if (change.action == KeyChange::kMake && HoldsOnlyItsOwn(change)) {
    key.removed = true;
    return key;
  }
  if (change.action == KeyChange::kDelete) {
    key.values = change.present;
    return key;
  }
  for (const ValueChange& value : change.values) {
    if (!Undoes(value.state == ValueChange::kDone, value.state == ValueChange::kPlanned,
                with_planned))
      continue;
    if (value.expected)
      key.values.push_back(*value.expected);
    else
      key.removed_values.push_back(value.name);
  }
  if (key.values.empty() && key.removed_values.empty()) return std::nullopt;
  return key;
}

std::vector<RegFileKey> UndoKeys(const std::vector<KeyChange>& changes, bool with_planned,
                                 bool is_64_bit_windows) {
  std::vector<RegFileKey> keys;
  for (const KeyChange& change : changes) {
    if (auto key = Undo(change, with_planned, is_64_bit_windows)) keys.push_back(std::move(*key));
  }
  return keys;
}

// The ports whose key a restore of `written` would put back otherwise than `truth` says.
std::vector<int> WronglyRestored(const std::vector<KeyChange>& changes,
                                 const std::vector<RegFileKey>& written,
                                 const std::vector<RegFileKey>& truth) {
  std::vector<int> ports;
  for (const KeyChange& change : changes) {
    auto of_port = [&](const std::vector<RegFileKey>& keys) -> std::optional<RegFileKey> {
      for (const RegFileKey& key : keys) {
        if (key.path.ends_with("\\" + PortKeyName(change.port))) return key;
      }
      return std::nullopt;
    };
    if (of_port(written) != of_port(truth)) ports.push_back(change.port);
  }
  return ports;
}

// What the operator is told of a backup `file` that holds `keys` where `truth` undoes
// what was done.
std::string Lie(const std::vector<KeyChange>& changes, const std::string& file,
                const std::vector<RegFileKey>& keys, const std::vector<RegFileKey>& truth,
                const std::string& why) {
  const std::vector<int> wrong = WronglyRestored(changes, keys, truth);
  std::string text = Text<TextId::BackupDoesNotMatch>(BackupFileName(file), why);
  if (text.back() != '.') text += '.';
  return text + ' ' +
         (wrong.size() == 1 ? Text<TextId::WouldRestorePortWrongly>(PortNumberList(wrong))
                            : Text<TextId::WouldRestorePortsWrongly>(PortNumberList(wrong)));
}

}  // namespace

bool ChangeBackup::Cover(const std::vector<KeyChange>& changes, std::string* error) {
  if (folder_ == nullptr) return true;
  return Write(UndoKeys(changes, true, folder_->Is64BitWindows()), error);
}

void ChangeBackup::Match(const std::vector<KeyChange>& changes, ChangeResult& result) {
  if (folder_ == nullptr) return;
  const std::vector<RegFileKey> truth = UndoKeys(changes, false, folder_->Is64BitWindows());
  std::string error;
  const bool matched = Write(truth, &error);
  result.backup_file = file_;
  std::vector<std::string> lies;
  if (!matched) lies.push_back(Lie(changes, file_, keys_, truth, error));
  for (const auto& [file, keys] : left_) {
    if (keys != truth)
      lies.push_back(Lie(changes, file, keys, truth, Text<TextId::BackupNotDeleted>()));
  }
  for (const std::string& lie : lies) {
    if (!result.backup_warning.empty()) result.backup_warning += '\n';
    result.backup_warning += lie;
  }
}

bool ChangeBackup::Write(const std::vector<RegFileKey>& keys, std::string* error) {
  if (keys == keys_) return true;
  if (keys.empty()) {
    if (!folder_->Remove(BackupFileName(file_))) {
      *error = Text<TextId::BackupNotDeleted>();
      return false;
    }
    file_.clear();
    keys_.clear();
    return true;
  }
  const platform::BackupWritten written =
      file_.empty() ? platform::WriteBackup(*folder_, RegFileText(keys))
                    : platform::RewriteBackup(*folder_, file_, RegFileText(keys));
  if (!written.error.empty()) {
    *error = written.error;
    return false;
  }
  if (!written.old_left.empty()) left_.emplace_back(written.old_left, keys_);
  file_ = written.file;
  keys_ = keys;
  return true;
}
