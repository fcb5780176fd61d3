/*
 * Turns registry reads into the console's port listing, one port's values, or a registry file of
 * port keys. Each command returns its result as a CommandOutput instead of printing it, and stops
 * at the first refusal. Listing and exporting every port start from ReadPorts, while showing or
 * exporting single ports goes through ReadPortKeyAsStored, whose result code decides between
 * output and refusal.
 */
#include "console/port_commands.h"

#include <algorithm>

#include "console/command_line.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "store/port_record.h"
#include "store/regfile.h"
#include "texts/texts.h"

using texts::Text;
using texts::TextId;

namespace {

CommandOutput Refused(std::string message) {
  // Data and regfile stay empty, so a refusal never carries partial output.
  return {kExitRefused, {}, std::move(message), {}};
}

// Every value of the port's key in the registry's order; the registry's result, or
// kErrorFileNotFound when there is no such port.
int32_t ReadPortKey(platform::Registry& registry, int port, std::vector<RegFileValue>* values) {
  RegFileKey key;
  // Only the values are kept from the key. They are moved out whatever the result, so callers
  // check the result before using them.
  const int32_t result = ReadPortKeyAsStored(registry, port, false, &key);
  *values = std::move(key.values);
  return result;
}

std::string WhyPortNotRead(int port, int32_t result) {
  // For failing results only: any code but kErrorFileNotFound, even success, would get the
  // unreadable text.
  return result == platform::kErrorFileNotFound
             ? Text<TextId::ConsolePortMissing>(port)
             : Text<TextId::ConsolePortUnreadable>(port, DescribeRegistryError(result));
}

// The ports' numbers, ascending.
std::vector<int> PortNumbers(const PortsRead& read) {
  std::vector<int> numbers;
  for (const PortRead& port : read.ports) numbers.push_back(port.number);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

CommandOutput ListPorts(platform::Registry& registry) {
  PortsRead read = ReadPorts(registry);
  if (read.found.outcome == PortsFound::kKeyUnreadable) return Refused(DescribeNoPorts(read.found));
  // Compared as numbers, so port 9 comes before port 10.
  std::sort(read.ports.begin(), read.ports.end(),
            [](const PortRead& a, const PortRead& b) { return a.number < b.number; });
  CommandOutput output;
  for (const PortRead& port : read.ports) {
    output.data += std::to_string(port.number) + "\t" + port.record.Driver + "\t" +
                   port.record.Label + "\r\n";
  }
  return output;
}

CommandOutput ShowPort(platform::Registry& registry, int port) {
  std::vector<RegFileValue> values;
  if (const int32_t result = ReadPortKey(registry, port, &values); result != platform::kErrorSuccess)
    return Refused(WhyPortNotRead(port, result));
  CommandOutput output;
  for (const RegFileValue& value : values) {
    output.data += (value.name.empty() ? std::string("@") : value.name) + "=" +
                   ShownForm(value.type, value.bytes) + "\r\n";
  }
  return output;
}

CommandOutput ExportPorts(platform::Registry& registry, const std::vector<int>& ports,
                          bool is_64_bit_windows) {
  std::vector<int> numbers = ports;
  // Noted before the list is filled, since afterwards an empty request looks like a named one.
  const bool every_port = numbers.empty();
  if (every_port) {
    const PortsRead read = ReadPorts(registry);
    if (read.found.outcome == PortsFound::kKeyUnreadable)
      return Refused(DescribeNoPorts(read.found));
    numbers = PortNumbers(read);
  }
  std::vector<RegFileKey> keys;
  for (int port : numbers) {
    RegFileKey key;
    const int32_t result = ReadPortKeyAsStored(registry, port, is_64_bit_windows, &key);
    // A port that another program removed since the ports were listed is no longer one.
    if (every_port && result == platform::kErrorFileNotFound) continue;
    // Keys already gathered are dropped here: with ports 1, 2 and 3 named and 2 missing, not even
    // port 1 is exported.
    if (result != platform::kErrorSuccess) return Refused(WhyPortNotRead(port, result));
    keys.push_back(std::move(key));
  }
  CommandOutput output;
  output.regfile = RegFileText(keys);
  std::u16string text = platform::Utf16FromLeBytes(output.regfile);
  // The byte order mark stays in regfile but is taken off the console text, where it would become
  // three stray UTF-8 bytes.
  if (text.starts_with(u'\xFEFF')) text.erase(0, 1);
  output.data = platform::Utf8FromUtf16(text);
  return output;
}
