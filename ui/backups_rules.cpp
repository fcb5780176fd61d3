#include "ui/backups_rules.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace backups {

std::string WrittenText(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

std::string PortsText(const RegFileReading& reading) {
  if (reading.refusal) return kCannotBeRestored;
  struct Listed {
    int port;
    bool made_by_the_save;
  };
  std::vector<Listed> ports;
  for (const RegFilePortKey& key : reading.keys) {
    auto listed = std::find_if(ports.begin(), ports.end(),
                               [&](const Listed& port) { return port.port == key.port; });
    if (listed == ports.end()) {
      ports.push_back({key.port, key.key.removed});
    } else if (!key.key.removed) {
      listed->made_by_the_save = false;  // removed and made again: it stood before
    }
  }
  std::sort(ports.begin(), ports.end(),
            [](const Listed& a, const Listed& b) { return a.port < b.port; });
  std::string text;
  for (const Listed& port : ports) {
    if (!text.empty()) text += ", ";
    text += std::to_string(port.port) + (port.made_by_the_save ? " (new)" : "");
  }
  return text;
}

std::string RefusalText(const std::string& file_name, const RegFileRefusal& refusal) {
  return "\"" + file_name + "\" is not a backup that this program can restore.\n\nLine " +
         std::to_string(refusal.line) + ": " + refusal.reason + ".\n\nNothing was changed.";
}

std::string UnorderedText(const std::string& file_name) {
  return "\"" + file_name + "\" cannot be restored: its number is too long to tell its place "
         "among the backups.\n\nNothing was changed.";
}

std::string UnlistedText(const platform::BackupListing& listing) {
  std::string text = "The backup folder";
  if (!listing.folder.empty()) text += " \"" + listing.folder + "\"";
  text += " cannot be listed: " + listing.error;
  if (text.back() != '.') text += '.';
  return text;
}

std::string RestoreQuestion(const platform::BackupEntry& backup, const std::string& ports,
                            bool unsaved_edits) {
  std::string text = "Restore the ports as they were before the save of " +
                     WrittenText(backup.written) + " (ports " + ports + ")?\n\n"
                     "Their present settings are backed up first.";
  if (unsaved_edits) text += "\n\nThe edits you applied and did not save are dropped.";
  return text;
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    if (end > 0) lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace backups
