// The console program's commands that read the ports: what each writes on standard
// output (data only) and on standard error (the operator's messages), and its exit code.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

struct CommandOutput {
  int exit_code = 0;
  std::string data;     // UTF-8, CR LF line ends: for standard output
  std::string message;  // for standard error, in the operator's language; empty: none
  // export: the keys as the registry editor writes them (UTF-16LE with its mark), for a
  // file; `data` holds the same text.
  std::string regfile;
};

// One line per port in number order: the number, the driver type and the label, between
// tabs. No ports key: no line. A ports key that cannot be read is refused.
CommandOutput ListPorts(platform::Registry& registry);

// One "Name=Value" line per value of the port's key, in the registry's order, each value
// as stored (the key's default value named @). A port that does not exist, or whose key
// cannot be read, is refused.
CommandOutput ShowPort(platform::Registry& registry, int port);

// The keys of `ports` (ascending; every port when empty) as a backup holds them, paths as
// the registry editor of this machine names them. When a port named does not exist or
// cannot be read, nothing is given and the command is refused.
CommandOutput ExportPorts(platform::Registry& registry, const std::vector<int>& ports,
                          bool is_64_bit_windows);
