/*
 * Turns the console program's arguments into one command, or into a text saying why they cannot be
 * used. A request for help is looked for first, then the command's name, then the rest from left
 * to right, stopping at the first argument that does not fit. Nothing here touches the registry or
 * a file.
 */
#include "console/command_line.h"

#include <algorithm>

#include "store/port_record.h"
#include "texts/texts.h"

using texts::Text;
using texts::TextId;

namespace {

bool AsksForHelp(const std::string& argument) {
  return argument == "help" || argument == "/?" || argument == "-?" || argument == "--help" ||
         argument == "-h";
}

std::optional<ConsoleCommand::Kind> KindOf(const std::string& name) {
  if (name == "list") return ConsoleCommand::kList;
  if (name == "show") return ConsoleCommand::kShow;
  if (name == "export") return ConsoleCommand::kExport;
  return std::nullopt;
}

ParsedCommandLine Unusable(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Unusable(Text<TextId::ConsoleUsage>());
  // Help wins wherever it stands, even after an unknown command; a default ConsoleCommand is
  // kHelp.
  if (std::any_of(arguments.begin(), arguments.end(), AsksForHelp))
    return {ConsoleCommand{}, {}};
  const std::string& name = arguments[0];
  const std::optional<ConsoleCommand::Kind> kind = KindOf(name);
  if (!kind) return Unusable(Text<TextId::ConsoleUnknownCommand>(name));
  ConsoleCommand command{*kind, {}, std::nullopt};
  for (size_t at = 1; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (*kind == ConsoleCommand::kExport && (argument == "--to" || argument.starts_with("--to="))) {
      std::string file;
      if (argument == "--to") {
        // Takes the next argument as the file name and steps past it, so the loop does not read it
        // as a port; when there is none, the name stays empty and is refused below.
        if (at + 1 < arguments.size()) file = arguments[++at];
      } else {
        file = argument.substr(5);
      }
      if (file.empty()) return Unusable(Text<TextId::ConsoleFileNameNeeded>());
      if (command.to_file) return Unusable(Text<TextId::ConsoleNotAnArgument>(argument, name));
      command.to_file = file;
      continue;
    }
    // Export takes any number of ports, show a single one, list none.
    const bool takes_port = *kind == ConsoleCommand::kExport ||
                            (*kind == ConsoleCommand::kShow && command.ports.empty());
    if (argument.starts_with("-") || !takes_port)
      return Unusable(Text<TextId::ConsoleNotAnArgument>(argument, name));
    const std::optional<int> port = PortNumberTyped(argument);
    if (!port) return Unusable(Text<TextId::ConsoleNotAPort>(argument));
    command.ports.push_back(*port);
  }
  if (*kind == ConsoleCommand::kShow && command.ports.empty())
    return Unusable(Text<TextId::ConsolePortNeeded>(name));
  // Sorted first because unique drops only neighbouring repeats: 7 3 7 becomes 3 7 7, then 3 7.
  std::sort(command.ports.begin(), command.ports.end());
  command.ports.erase(std::unique(command.ports.begin(), command.ports.end()), command.ports.end());
  return {command, {}};
}
