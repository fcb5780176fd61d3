/*
 * Compares a fresh reading of the port keys with the table, key by key in stored form, and sorts
 * the differences by whether the operator has unsaved work on the port. Follow overwrites
 * untouched entries and leaves the others alone, remembering in told_ which state of the key was
 * already reported. DescribeFollowed then condenses one look into a single status line.
 */
#include "store/port_follower.h"

#include "store/port_list.h"
#include "store/port_loader.h"
#include "texts/texts.h"

using texts::Text;
using texts::TextId;

PortsFollowed PortFollower::Follow(platform::Registry& registry, PortTable& table, int skipped) {
  PortsFollowed followed;
  PortTable found;
  NoPortList no_list;
  // Loads into a table of its own, so an error thrown while reading leaves `table` untouched. A
  // missing ports key is not kKeyUnreadable: the look goes on, and every port counts as having no
  // key.
  const PortsFound outcome = LoadPorts(registry, found, no_list);
  if (outcome.outcome == PortsFound::kKeyUnreadable) return followed;
  // No key (nullopt) and a key without values (an empty map) are different states.
  auto state = [](const PortRecord& record, bool has_key) -> KeyState {
    if (!has_key) return std::nullopt;
    return record.Loaded;
  };
  for (int port = 1; port < kPortCount; ++port) {
    if (port == skipped) continue;
    PortRecord& record = table[port];
    const KeyState now = state(found[port], found[port].HoldsPort());
    const KeyState known = state(record, record.HasKey());  // as this tool last read or wrote it
    if (!record.Unsaved()) {  // not the operator's
      told_.erase(port);
      if (now == known) continue;
      const PortChanged::Kind kind = !known ? PortChanged::kAdded
                                     : !now ? PortChanged::kRemoved
                                            : PortChanged::kChanged;
      record = found[port];
      followed.reloaded.push_back({port, kind});
      continue;
    }
    // The key again holds what this tool last knew, so there is no conflict left and the mark
    // goes.
    if (now == known) {
      told_.erase(port);
      continue;
    }
    // Told once for each new state. If the tool knew 250 and another program writes 236, that is
    // told; a later look that still finds 236 is silent; 200 would be told again.
    const auto told = told_.find(port);
    if (told == told_.end() || told->second != now) {
      followed.newly_marked.push_back(port);
      if (!now) followed.removed.insert(port);
    }
    told_[port] = now;
  }
  for (const auto& [port, key] : told_) followed.marked.insert(port);
  return followed;
}

namespace {

std::string ChangedByAnother(const PortChanged& change) {
  switch (change.kind) {
    case PortChanged::kAdded:
      return Text<TextId::PortAddedByAnother>(change.port);
    case PortChanged::kRemoved:
      return Text<TextId::PortRemovedByAnother>(change.port);
    case PortChanged::kChanged:
      break;
  }
  return Text<TextId::PortChangedByAnother>(change.port);
}

}  // namespace

std::string DescribeFollowed(const PortsFollowed& followed) {
  const size_t reloaded = followed.reloaded.size();
  const size_t marked = followed.newly_marked.size();
  if (reloaded == 1 && marked == 0) return ChangedByAnother(followed.reloaded.front());
  if (reloaded == 0 && marked == 1) {
    const int port = followed.newly_marked.front();
    return followed.removed.contains(port) ? Text<TextId::PortRemovedSinceEdit>(port)
                                           : Text<TextId::PortChangedSinceEdit>(port);
  }
  // The mixed case falls through to the last line, which counts both kinds together: two reloaded
  // and one newly marked give 3.
  if (reloaded == 0 && marked > 1) return Text<TextId::EditedPortsChanged>(marked);
  if (reloaded + marked == 0) return {};
  return Text<TextId::PortsChangedByAnother>(reloaded + marked);
}

std::string DescribeWatchStopped(const platform::WatchFailure& failure) {
  const std::string key = failure.path.empty() ? "HKLM" : "HKLM\\" + failure.path;
  return Text<TextId::WatchStopped>(key, DescribeRegistryError(failure.error));
}
