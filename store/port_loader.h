// The port loader: reads the ports from the registry, over several threads where that
// is faster, and fills the port table and the port list with them.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// One port key as it was read: the port's number and its record.
struct PortRead {
  int number;
  PortRecord record;
};

// The ports as they were read, not listed yet.
struct PortsRead {
  PortsFound found{PortsFound::kNoPort};
  std::vector<PortRead> ports;  // in the order of their keys
  std::exception_ptr error;     // an error that escaped the reading, after these ports
};

// Reads every port key (Port1 to Port99) found under the ports key, each port marked read
// with every value, each text taken whole, as stored; a value not stored as a string is
// shown as well as it can be (a number in decimal). Other subkeys, and keys that cannot be
// opened, are skipped without a word. Every key is closed by the time it returns. A key
// added or removed below the ports key meanwhile (the count of its subkeys differs before
// and after, or a port is met twice) makes it read them all again, a few times at most;
// then the last reading is kept. No port comes twice.
PortsRead ReadPorts(platform::Registry& registry);

// Puts the ports read into their entries of the table (a port's entry replaced whole)
// and lists each once: caption the port number, then its driver and its label. A ports key
// that is missing or cannot be read leaves the list and the table as they are. An
// error that escaped the reading is thrown once the ports read before it are listed;
// an error of the list leaves the ports listed until then in place.
PortsFound ListPorts(PortsRead read, PortTable& table, PortList& list);

// Reads the ports on the calling thread and lists them.
PortsFound LoadPorts(platform::Registry& registry, PortTable& ports, PortList& list);

// The ports read as ReadPorts reads them, by two readers that share the keys out, each
// through key handles of its own: one on a thread of its own from the moment this is
// made, while the caller goes on (the main window is made and shown meanwhile), the
// other the caller, once it has the time. The ports come in the order of their keys all
// the same; when the keys changed meanwhile, the caller reads them again as ReadPorts
// does.
class PortsReading {
 public:
  explicit PortsReading(platform::Registry& registry);
  // Stops the reader at its next key and waits for it.
  ~PortsReading();
  PortsReading(const PortsReading&) = delete;
  PortsReading& operator=(const PortsReading&) = delete;

  // Reads along until the keys end, then waits for the other reader; what was read.
  // Once only.
  PortsRead Take();

  class Readers;

 private:
  std::unique_ptr<Readers> readers_;
  int32_t opened_ = 0;  // the other reader's opening of the ports key, which counts
  std::thread thread_;
};

// How a stored value is shown: a string (of either string type) up to its first
// terminator, a number stored as a number in decimal, other bytes that are plain ASCII
// text (up to trailing terminators) as that text; else the empty text.
std::string ShownForm(uint32_t type, const std::string& bytes);

// Where the ports are kept, as the operator reads it.
inline constexpr char kPortsKeyShown[] = "HKLM\\Software\\Orvane\\Ports";

// Why no port is listed, for the status bar: where the loader looked and what it
// found there. Empty when ports were found.
std::string DescribeNoPorts(const PortsFound& found);
// A registry result as the status bar gives it: "access denied", or "error 1018".
std::string DescribeRegistryError(int32_t error);

// The port number of a port key's name: "Port" (any letter case) followed by 1 to 99
// in decimal without leading zeros; nothing for any other name.
std::optional<int> PortNumberOfKeyName(std::string_view name);
