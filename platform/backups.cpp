#include "platform/backups.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/text.h"
#include "texts/texts.h"

namespace platform {
using texts::Text;
using texts::TextId;

namespace {

constexpr char kBackupMask[] = "ports-*.reg";
constexpr std::string_view kPrefix = "ports-", kSuffix = ".reg";
constexpr size_t kSequenceDigits = 18;  // those of kLargestSequence
constexpr int kEarliestYear = 1601;     // where the system's clock begins
// The highest number continued, whose next kMostNamesTried names are all read back; the
// program writes no higher one, so that its own backups never leave the order.
constexpr long long kLastContinued = kLargestSequence - kMostNamesTried;

bool IsNumber(std::string_view text, size_t fewest_digits, size_t most_digits) {
  return text.size() >= fewest_digits && text.size() <= most_digits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int NumberAt(std::string_view digits, size_t at, size_t length) {
  int number = 0;
  for (char c : digits.substr(at, length)) number = number * 10 + (c - '0');
  return number;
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

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsRealTime(const LocalTime& t) {
  return t.year >= kEarliestYear && t.year <= 9999 && t.month >= 1 && t.month <= 12 &&
         t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// The date and time of a name's "YYYYMMDD" and "HHMMSS"; nothing when they are not a
// real date and time.
std::optional<LocalTime> TimeOf(std::string_view date, std::string_view time) {
  if (!IsNumber(date, 8, 8) || !IsNumber(time, 6, 6)) return std::nullopt;
  const LocalTime t{NumberAt(date, 0, 4), NumberAt(date, 4, 2), NumberAt(date, 6, 2),
                    NumberAt(time, 0, 2), NumberAt(time, 2, 2), NumberAt(time, 4, 2)};
  if (!IsRealTime(t)) return std::nullopt;
  return t;
}

// Where a backup stands among the others: every name of the earlier form first, then
// the numbers that are not continued, then the numbered; the numbered by their number,
// the earlier form by the date and time in its names and its count within that second.
enum class Standing { kEarlierForm, kNotContinued, kNumbered };
struct BackupOrder {
  Standing standing;
  long long sequence;    // numbered: the sequence number
  std::string stamp;     // "YYYYMMDDHHMMSS", of either form
  long count_in_second;  // the earlier form: 1 for the name without a count
  auto operator<=>(const BackupOrder&) const = default;
};

struct Backup {
  std::string name;
  LocalTime written;
  std::optional<BackupOrder> order;  // none: a number too long to hold
  bool operator<(const Backup& other) const {
    return std::tie(order, name) < std::tie(other.order, other.name);
  }
};

// The numbered form's order, of a number of any count of digits; none when it is too
// long to hold.
std::optional<BackupOrder> NumberedOrder(std::string_view digits, std::string stamp) {
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > kSequenceDigits) return std::nullopt;
  const long long sequence = digits.empty() ? 0 : std::stoll(std::string(digits));
  const bool continued = sequence <= kLastContinued;
  return BackupOrder{continued ? Standing::kNumbered : Standing::kNotContinued, sequence,
                     std::move(stamp), 0};
}

// The backup of a name of either form, with a real date and time; nothing for any
// other name.
std::optional<Backup> BackupNamed(const std::string& name) {
  const std::string_view whole = name;
  if (whole.size() <= kPrefix.size() + kSuffix.size() ||
      !EqualsIgnoringAsciiCase(whole.substr(0, kPrefix.size()), kPrefix) ||
      !EqualsIgnoringAsciiCase(whole.substr(whole.size() - kSuffix.size()), kSuffix))
    return std::nullopt;
  const std::vector<std::string_view> parts = SplitAtDashes(
      whole.substr(kPrefix.size(), whole.size() - kPrefix.size() - kSuffix.size()));
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const bool numbered = parts.size() == 3 && IsNumber(parts[0], 1, whole.size()) &&
                        IsNumber(parts[1], 8, 8) && IsNumber(parts[2], 6, 6);
  const size_t date = numbered ? 1 : 0;
  const std::optional<LocalTime> written = TimeOf(parts[date], parts[date + 1]);
  if (!written) return std::nullopt;
  std::string stamp = std::string(parts[date]) + std::string(parts[date + 1]);
  if (numbered) {
    std::optional<BackupOrder> order = NumberedOrder(parts[0], std::move(stamp));
    return Backup{name, *written, std::move(order)};
  }
  long count = 1;  // date-time
  if (parts.size() == 3) {  // date-time-N
    if (!IsNumber(parts[2], 1, 6)) return std::nullopt;
    count = std::stol(std::string(parts[2]));
  }
  return Backup{name, *written, BackupOrder{Standing::kEarlierForm, 0, std::move(stamp), count}};
}

struct FolderBackups {
  bool listed = false;
  std::string error;             // why the folder cannot be listed
  std::vector<Backup> ordered;   // oldest first
  std::vector<Backup> unordered; // by name
};

// The folder's backups.
FolderBackups BackupsOf(BackupFolder& folder) {
  FolderBackups backups;
  std::vector<std::string> names;
  backups.listed = folder.List(kBackupMask, &names, &backups.error);
  for (const std::string& name : names) {
    if (std::optional<Backup> backup = BackupNamed(name))
      (backup->order ? backups.ordered : backups.unordered).push_back(std::move(*backup));
  }
  std::sort(backups.ordered.begin(), backups.ordered.end());
  std::sort(backups.unordered.begin(), backups.unordered.end());
  return backups;
}

long long NextSequence(const std::vector<Backup>& backups) {
  long long highest = 0;
  for (const Backup& backup : backups)
    if (backup.order->standing == Standing::kNumbered)
      highest = std::max(highest, backup.order->sequence);
  return highest + 1;
}

std::string NameFor(long long sequence, const LocalTime& t) {
  char name[96];
  std::snprintf(name, sizeof name, "ports-%06lld-%04d%02d%02d-%02d%02d%02d.reg", sequence, t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return name;
}

std::string Failure(const std::string& folder, const std::string& reason) {
  std::string text = folder.empty() ? Text<TextId::NoBackupWritten>(reason)
                                    : Text<TextId::NoBackupWrittenIn>(folder, reason);
  if (text.back() != '.') text += '.';
  return text;
}

// Writes `text` to a new backup file, numbered after the folder's backups, and names it
// in *name; deletes nothing.
BackupWritten CreateBackup(BackupFolder& folder, const std::string& text, std::string* name) {
  std::string path, reason;
  if (!folder.MakeFolder(&path, &reason)) return {{}, Failure(path, reason)};
  const FolderBackups present = BackupsOf(folder);
  if (!present.listed) return {{}, Failure(path, present.error)};
  const LocalTime now = folder.Now();
  const long long first = NextSequence(present.ordered);
  if (first > kLastContinued)
    return {{}, Failure(path, Text<TextId::NoBackupNumberLeft>(kLastContinued))};
  const long long last = std::min(first + kMostNamesTried - 1, kLastContinued);
  for (long long sequence = first; sequence <= last; ++sequence) {
    *name = NameFor(sequence, now);
    if (!BackupNamed(*name))
      return {{}, Failure(path, Text<TextId::NameNotReadBack>(*name))};
    switch (folder.CreateNew(*name, text, &reason)) {
      case FileCreation::kCreated:
        return {path + "\\" + *name, {}};
      case FileCreation::kExists:
        continue;
      case FileCreation::kFailed:
        return {{}, Failure(path, reason)};
    }
  }
  return {{}, Failure(path, Text<TextId::EveryNameTaken>(NameFor(first, now)))};
}

// Deletes the oldest backups so that `written` and the newest of the others make
// kKeptBackups; those named in `kept`, and those that cannot be ordered, are neither
// deleted nor counted.
void Prune(BackupFolder& folder, const std::string& written, const std::vector<std::string>& kept) {
  std::vector<Backup> others = BackupsOf(folder).ordered;
  std::erase_if(others, [&](const Backup& backup) {
    return backup.name == written || std::find(kept.begin(), kept.end(), backup.name) != kept.end();
  });
  const size_t room = kKeptBackups - 1;
  for (size_t i = 0; i + room < others.size(); ++i) folder.Remove(others[i].name);
}

}  // namespace

std::string LinkedFolderReason(const std::string& folder) {
  return Text<TextId::FolderIsLink>(folder);
}

std::string LinkedFileReason(const std::string& name) {
  return Text<TextId::FileIsLink>(name);
}

BackupListing ListBackups(BackupFolder& folder) {
  BackupListing listing;
  if (!folder.MakeFolder(&listing.folder, &listing.error)) return listing;
  const FolderBackups present = BackupsOf(folder);
  if (!present.listed) {
    listing.error = present.error;
    return listing;
  }
  for (auto backup = present.ordered.rbegin(); backup != present.ordered.rend(); ++backup)
    listing.backups.push_back({backup->name, backup->written, true});
  for (const Backup& backup : present.unordered)
    listing.backups.push_back({backup.name, backup.written, false});
  return listing;
}

BackupWritten WriteBackup(BackupFolder& folder, const std::string& text) {
  std::string name;
  return CreateBackup(folder, text, &name);
}

BackupWritten RewriteBackup(BackupFolder& folder, const std::string& old_file,
                            const std::string& text) {
  std::string name;
  BackupWritten written = CreateBackup(folder, text, &name);
  if (!written.error.empty()) return written;
  if (!folder.Remove(old_file.substr(old_file.find_last_of('\\') + 1))) written.old_left = old_file;
  return written;
}

void PruneBackups(BackupFolder& folder, const std::string& written,
                  const std::vector<std::string>& kept) {
  Prune(folder, written, kept);
}

}  // namespace platform
