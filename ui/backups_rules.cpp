/*
 * Turns what was read of the backup folder into the texts that the backups dialog shows, and
 * decides what it offers for the selected backup. The functions keep no state: each works from its
 * arguments alone. The list's ports and the restore question both go through PortsShown, so a port
 * is named alike in both.
 */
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

namespace {

// Each port that a backup's keys hold, ascending, as the operator reads it: "8 (new)"
// for a port whose key the save made (the restore removes it).
std::vector<std::string> PortsShown(const std::vector<RegFilePortKey>& keys) {
  struct Listed {
    int port;
    bool made_by_the_save;
  };
  std::vector<Listed> ports;
  for (const RegFilePortKey& key : keys) {
    auto listed = std::find_if(ports.begin(), ports.end(),
                               [&](const Listed& port) { return port.port == key.port; });
    // One entry per port, however many keys name it. The mark can only be cleared after the first
    // key: 8 removed and then 8 with values gives "8", while 8 only removed gives "8 (new)".
    if (listed == ports.end()) {
      ports.push_back({key.port, key.key.removed});
    } else if (!key.key.removed) {
      listed->made_by_the_save = false;  // removed and made again: it stood before
    }
  }
  // Sorted as numbers, before they become text, so that 9 comes before 10.
  std::sort(ports.begin(), ports.end(),
            [](const Listed& a, const Listed& b) { return a.port < b.port; });
  std::vector<std::string> shown;
  for (const Listed& port : ports) {
    shown.push_back(port.made_by_the_save ? Text<TextId::NewPortInBackup>(port.port)
                                          : std::to_string(port.port));
  }
  return shown;
}

}  // namespace

std::string PortsText(const RegFileReading& reading) {
  if (reading.refusal) return Text<TextId::CannotBeRestored>();
  std::string text;
  for (const std::string& shown : PortsShown(reading.keys))
    text = text.empty() ? shown : Text<TextId::ListNext>(text, shown);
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

std::string RestoreQuestion(const platform::BackupEntry& backup,
                            const std::vector<RegFilePortKey>& keys, bool unsaved_edits) {
  const std::vector<std::string> ports = PortsShown(keys);
  // Counts ports, not keys: two keys of port 10 still ask about one port.
  const bool one = ports.size() == 1;
  const TextId question =
      unsaved_edits ? (one ? TextId::RestoreQuestionOfPortDroppingEdits
                           : TextId::RestoreQuestionDroppingEdits)
                    : (one ? TextId::RestoreQuestionOfPort : TextId::RestoreQuestion);
  return texts::TextOf(question, WrittenText(backup.written), texts::ListOf(ports));
}

RestoreOffer OfferOf(const std::string& refusal, const std::vector<std::string>& changes) {
  // The refusal is tested first, since a refused backup comes with no changes and would otherwise
  // pass for one that changes nothing.
  if (!refusal.empty()) return RestoreOffer::SayWhyNot;
  return changes.empty() ? RestoreOffer::Nothing : RestoreOffer::Ask;
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // Without a newline, find gives npos, which min cuts to the text's length; the second min
    // keeps remove_prefix within the text after the last line. "a\n\nb" gives "a" and "b".
    const size_t end = std::min(text.find('\n'), text.size());
    if (end > 0) lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace backups
