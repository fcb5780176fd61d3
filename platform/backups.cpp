#include "platform/backups.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace platform {
namespace {

constexpr char kBackupMask[] = "ports-*.reg";
constexpr int kMostNamesPerSecond = 1000;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Where a backup stands among the others: the date and time of its name, then its
// number within that second (1 for the name without one).
struct BackupOrder {
  std::string stamp;  // "YYYYMMDD-HHMMSS"
  long number;
  auto operator<=>(const BackupOrder&) const = default;
};

// The order of a name that this program gives its backups; nothing for any other name.
std::optional<BackupOrder> OrderOf(std::string_view name) {
  constexpr std::string_view kPrefix = "ports-", kSuffix = ".reg";
  if (name.size() < kPrefix.size() + 15 + kSuffix.size() ||
      !EqualsIgnoringCase(name.substr(0, kPrefix.size()), kPrefix) ||
      !EqualsIgnoringCase(name.substr(name.size() - kSuffix.size()), kSuffix))
    return std::nullopt;
  std::string_view rest = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::string_view stamp = rest.substr(0, 15);
  if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9, 6)))
    return std::nullopt;
  rest.remove_prefix(15);
  if (rest.empty()) return BackupOrder{std::string(stamp), 1};
  if (rest.front() != '-' || !AllDigits(rest.substr(1)) || rest.size() > 7) return std::nullopt;
  return BackupOrder{std::string(stamp), std::stol(std::string(rest.substr(1)))};
}

std::string NameFor(const LocalTime& t, int number) {
  char name[64];
  std::snprintf(name, sizeof name, "ports-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string text = name;
  if (number > 1) text += "-" + std::to_string(number);
  return text + ".reg";
}

std::string Failure(const std::string& folder, const std::string& reason) {
  std::string text = "No backup of the ports could be written";
  if (!folder.empty()) text += " in \"" + folder + "\"";
  text += ": " + reason;
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// Deletes the oldest backups so that `kept` and the newest others make kKeptBackups.
void Prune(BackupFolder& folder, const std::string& kept) {
  std::vector<std::pair<BackupOrder, std::string>> others;
  for (const std::string& name : folder.List(kBackupMask)) {
    if (name == kept) continue;
    if (auto order = OrderOf(name)) others.emplace_back(*order, name);
  }
  std::sort(others.begin(), others.end());
  const size_t room = kKeptBackups - 1;
  for (size_t i = 0; i + room < others.size(); ++i) folder.Remove(others[i].second);
}

}  // namespace

BackupWritten WriteBackup(BackupFolder& folder, const std::string& text) {
  std::string path, reason;
  if (!folder.MakeFolder(&path, &reason)) return {{}, Failure(path, reason)};
  const LocalTime now = folder.Now();
  for (int number = 1; number <= kMostNamesPerSecond; ++number) {
    const std::string name = NameFor(now, number);
    switch (folder.CreateNew(name, text, &reason)) {
      case FileCreation::kCreated:
        Prune(folder, name);
        return {path + "\\" + name, {}};
      case FileCreation::kExists:
        continue;
      case FileCreation::kFailed:
        return {{}, Failure(path, reason)};
    }
  }
  return {{}, Failure(path, "every name for the time " + NameFor(now, 1) + " is taken")};
}

BackupWritten RewriteBackup(BackupFolder& folder, const std::string& old_file,
                            const std::string& text) {
  BackupWritten written = WriteBackup(folder, text);
  if (written.error.empty()) folder.Remove(old_file.substr(old_file.find_last_of('\\') + 1));
  return written;
}

}  // namespace platform
