// The console program's command line: which command, on which ports, into which file;
// and the exit codes that tell a script how it went.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum ExitCode {
  kExitDone = 0,      // done, also when there was nothing to do
  kExitRefused = 1,   // refused, nothing written
  kExitUnusable = 2,  // the command line or the file cannot be used
};

struct ConsoleCommand {
  enum Kind { kHelp, kList, kShow, kExport };
  Kind kind = kHelp;
  std::vector<int> ports;              // ascending, each once
  std::optional<std::string> to_file;  // export --to FILE
};

// The command that the arguments ask for (the program's name left out), or, when they
// cannot be used, why (for the operator).
struct ParsedCommandLine {
  std::optional<ConsoleCommand> command;
  std::string error;
};
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
