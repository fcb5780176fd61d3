// The port loader: fills the port table and the port list from the registry, once at
// start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "store/port_list.h"
#include "store/port_record.h"

// What the loader found where the ports are kept.
struct PortsFound {
  enum Outcome {
    kPorts,          // at least one port was loaded
    kNoPort,         // the ports key holds no port key that could be read
    kKeyMissing,     // there is no ports key
    kKeyUnreadable,  // the ports key cannot be read: `error` says why
  } outcome;
  int32_t error = 0;  // the registry's result code for kKeyUnreadable
};

// Loads every port key (Port1 to Port99) found under the ports key into its entry of
// `ports`, sets its InUse, and lists it: caption the port number, then its driver and its
// label. Every text is taken whole, as stored; a value not stored as a string is shown
// as well as it can be (a number in decimal). Other subkeys, and keys that cannot
// be opened, are skipped without a word. A missing ports key leaves the list and the table as they are. An error that escapes
// leaves the ports loaded until then in place; every key is closed either way.
PortsFound LoadPorts(platform::Registry& registry, PortTable& ports, PortList& list);

// How a stored value is shown: a string (of either string type) up to its first
// terminator, a number stored as a number in decimal, other bytes that are plain ASCII
// text (up to trailing terminators) as that text; else the empty text.
std::string ShownForm(uint32_t type, const std::string& bytes);

// Where the ports are kept, as the operator reads it.
inline constexpr char kPortsKeyShown[] = "HKLM\\Software\\Orvane\\Ports";

// Why no port is listed, for the status bar: where the loader looked and what it
// found there. Empty when ports were found.
std::string DescribeNoPorts(const PortsFound& found);

// The port number of a port key's name: "Port" (any letter case) followed by 1 to 99
// in decimal without leading zeros; nothing for any other name.
std::optional<int> PortNumberOfKeyName(std::string_view name);
