#include "platform/backups.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace platform {
namespace {

constexpr char kBackupMask[] = "ports-*.reg";
constexpr std::string_view kPrefix = "ports-", kSuffix = ".reg";
constexpr int kMostNamesTried = 1000;  // names that other entries hold, before giving up

bool IsNumber(std::string_view text, size_t fewest_digits, size_t most_digits) {
  return text.size() >= fewest_digits && text.size() <= most_digits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> SplitAtDashes(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t dash; (dash = text.find('-')) != std::string_view::npos;) {
    parts.push_back(text.substr(0, dash));
    text.remove_prefix(dash + 1);
  }
  parts.push_back(text);
  return parts;
}

// Where a backup stands among the others: every name of the earlier form before every
// numbered one; the numbered by their number, the others by the date and time in their
// names and their count within that second.
struct BackupOrder {
  bool numbered;
  long long sequence;    // numbered: the sequence number
  std::string stamp;     // "YYYYMMDDHHMMSS", of either form
  long count_in_second;  // the earlier form: 1 for the name without a count
  auto operator<=>(const BackupOrder&) const = default;
};

// The order of a name of either form; nothing for any other name.
std::optional<BackupOrder> OrderOf(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() ||
      !EqualsIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix) ||
      !EqualsIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()), kSuffix))
    return std::nullopt;
  const std::vector<std::string_view> parts =
      SplitAtDashes(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
  auto is_stamp = [&](size_t date) {
    return IsNumber(parts[date], 8, 8) && IsNumber(parts[date + 1], 6, 6);
  };
  if (parts.size() == 3 && IsNumber(parts[0], 1, 18) && is_stamp(1))  // NNNNNN-date-time
    return BackupOrder{true, std::stoll(std::string(parts[0])),
                       std::string(parts[1]) + std::string(parts[2]), 0};
  if (parts.size() < 2 || parts.size() > 3 || !is_stamp(0)) return std::nullopt;
  const std::string stamp = std::string(parts[0]) + std::string(parts[1]);
  if (parts.size() == 2) return BackupOrder{false, 0, stamp, 1};  // date-time
  if (!IsNumber(parts[2], 1, 6)) return std::nullopt;             // date-time-N
  return BackupOrder{false, 0, stamp, std::stol(std::string(parts[2]))};
}

struct Backup {
  BackupOrder order;
  std::string name;
  bool operator<(const Backup& other) const { return order < other.order; }
};

// The folder's backups, oldest first.
std::vector<Backup> BackupsOf(BackupFolder& folder) {
  std::vector<Backup> backups;
  for (const std::string& name : folder.List(kBackupMask)) {
    if (auto order = OrderOf(name)) backups.push_back({*order, name});
  }
  std::sort(backups.begin(), backups.end());
  return backups;
}

long long NextSequence(const std::vector<Backup>& backups) {
  long long highest = 0;
  for (const Backup& backup : backups)
    if (backup.order.numbered) highest = std::max(highest, backup.order.sequence);
  return highest + 1;
}

std::string NameFor(long long sequence, const LocalTime& t) {
  char name[96];
  std::snprintf(name, sizeof name, "ports-%06lld-%04d%02d%02d-%02d%02d%02d.reg", sequence, t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return name;
}

std::string Failure(const std::string& folder, const std::string& reason) {
  std::string text = "No backup of the ports could be written";
  if (!folder.empty()) text += " in \"" + folder + "\"";
  text += ": " + reason;
  if (text.back() != '.') text += '.';
  return text;
}

// Writes `text` to a new backup file, numbered after the folder's backups, and names it
// in *name; deletes nothing.
BackupWritten CreateBackup(BackupFolder& folder, const std::string& text, std::string* name) {
  std::string path, reason;
  if (!folder.MakeFolder(&path, &reason)) return {{}, Failure(path, reason)};
  const LocalTime now = folder.Now();
  const long long first = NextSequence(BackupsOf(folder));
  for (long long sequence = first; sequence < first + kMostNamesTried; ++sequence) {
    *name = NameFor(sequence, now);
    switch (folder.CreateNew(*name, text, &reason)) {
      case FileCreation::kCreated:
        return {path + "\\" + *name, {}};
      case FileCreation::kExists:
        continue;
      case FileCreation::kFailed:
        return {{}, Failure(path, reason)};
    }
  }
  return {{}, Failure(path, "every name from " + NameFor(first, now) + " on is taken")};
}

// Deletes the oldest backups so that `written` and the newest of the others make
// kKeptBackups; those named in `kept` are neither deleted nor counted.
void Prune(BackupFolder& folder, const std::string& written, const std::vector<std::string>& kept) {
  std::vector<Backup> others = BackupsOf(folder);
  std::erase_if(others, [&](const Backup& backup) {
    return backup.name == written || std::find(kept.begin(), kept.end(), backup.name) != kept.end();
  });
  const size_t room = kKeptBackups - 1;
  for (size_t i = 0; i + room < others.size(); ++i) folder.Remove(others[i].name);
}

}  // namespace

std::vector<BackupEntry> ListBackups(BackupFolder& folder) {
  std::vector<BackupEntry> entries;
  const std::vector<Backup> backups = BackupsOf(folder);
  for (auto backup = backups.rbegin(); backup != backups.rend(); ++backup) {
    const std::string& s = backup->order.stamp;
    auto number = [&s](size_t at, size_t length) { return std::stoi(s.substr(at, length)); };
    entries.push_back({backup->name,
                       {number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2),
                        number(12, 2)}});
  }
  return entries;
}

BackupWritten WriteBackup(BackupFolder& folder, const std::string& text,
                          const std::vector<std::string>& kept) {
  std::string name;
  BackupWritten written = CreateBackup(folder, text, &name);
  if (written.error.empty()) Prune(folder, name, kept);
  return written;
}

BackupWritten RewriteBackup(BackupFolder& folder, const std::string& old_file,
                            const std::string& text, const std::vector<std::string>& kept) {
  std::string name;
  BackupWritten written = CreateBackup(folder, text, &name);
  if (!written.error.empty()) return written;
  folder.Remove(old_file.substr(old_file.find_last_of('\\') + 1));
  Prune(folder, name, kept);
  return written;
}

}  // namespace platform
