// Keeps the port table true to the registry while the tool is open: when another program
// adds, removes or changes a port key, the ports the operator has not touched are read
// again, and those the operator applied or removed are kept as the operator left them and
// told, for the save to decide.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_watch.h"
#include "platform/registry.h"
#include "store/port_record.h"

// A port whose key another program added, removed or changed.
struct PortChanged {
  enum Kind { kAdded, kRemoved, kChanged };
  int port;
  Kind kind;
  bool operator==(const PortChanged&) const = default;
};

// What one look at the registry found.
struct PortsFollowed {
  // Ports not touched here whose key another program added, removed or changed: their
  // entries now hold the key as it stands (an empty entry for a key gone).
  std::vector<PortChanged> reloaded;
  // Ports applied or removed here whose key another program changed since it was read
  // or written here, told for the first time: their entries stay as the operator left them.
  std::vector<int> newly_marked;
  // Those of them whose key another program removed.
  std::set<int> removed;
  // Every port applied or removed here that another program has changed and that is
  // still not saved: the ports whose rows carry a mark.
  std::set<int> marked;
};

class PortFollower {
 public:
  // Reads every port key again and brings `table` up to date as described above. The
  // port `skipped` (the one open in the editor, or 0) is neither read again nor marked
  // until a later look. When the ports key cannot be read, nothing is changed.
  PortsFollowed Follow(platform::Registry& registry, PortTable& table, int skipped);
  // Forgets what was told, once the table was loaded anew.
  void Forget() { told_.clear(); }

 private:
  // A port key's values as stored, or none when there is no key.
  using KeyState = std::optional<std::map<std::string, LoadedValue, std::less<>>>;
  // The operator's ports that were told, with their key as it stood then.
  std::map<int, KeyState> told_;
};

// The status bar's line for what a look found: "Port 7 was changed by another program",
// "2 ports changed by another program", "Port 7 was changed by another program since your
// edit" for a port the operator edited; empty when nothing was found.
std::string DescribeFollowed(const PortsFollowed& followed);

// The status bar's line once the watch of the ports key stopped: "Changes by other programs
// are no longer followed: HKLM\Software\Orvane\Ports cannot be watched (error 1450)".
std::string DescribeWatchStopped(const platform::WatchFailure& failure);
