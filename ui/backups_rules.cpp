#include "ui/backups_rules.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "texts/texts.h"

using texts::Text;
using texts::TextId;

namespace backups {

std::string WrittenText(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

std::string PortsText(const RegFileReading& reading) {
  if (reading.refusal) return Text<TextId::CannotBeRestored>();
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
    const std::string shown = port.made_by_the_save ? Text<TextId::NewPortInBackup>(port.port)
                                                    : std::to_string(port.port);
    text = text.empty() ? shown : Text<TextId::ListNext>(text, shown);
  }
  return text;
}

std::string RefusalText(const std::string& file_name, const RegFileRefusal& refusal) {
  return Text<TextId::NotARestorableBackup>(file_name, refusal.line, refusal.reason);
}

std::string UnorderedText(const std::string& file_name) {
  return Text<TextId::NumberTooLong>(file_name);
}

std::string UnlistedText(const platform::BackupListing& listing) {
  std::string text = listing.folder.empty()
                         ? Text<TextId::FolderNotListed>(listing.error)
                         : Text<TextId::FolderNamedNotListed>(listing.folder, listing.error);
  if (text.back() != '.') text += '.';
  return text;
}

std::string RestoreQuestion(const platform::BackupEntry& backup, const std::string& ports,
                            bool unsaved_edits) {
  const std::string written = WrittenText(backup.written);
  if (unsaved_edits) return Text<TextId::RestoreQuestionDroppingEdits>(written, ports);
  return Text<TextId::RestoreQuestion>(written, ports);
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
