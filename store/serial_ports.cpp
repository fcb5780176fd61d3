/*
 * Gathers the numbers of the serial ports listed in the registry into a set, against which
 * ComAbsenceNote checks a port's COM text. Both sides go through ComPortNumber, so "COM7" in the
 * map and "7" in the field compare as the same number.
 */
#include "store/serial_ports.h"

#include <optional>

#include "platform/text.h"
#include "store/port_loader.h"
#include "texts/texts.h"

namespace {

// The number of "COM7" (letters of any case), or nothing.
std::optional<int> ComNumberOf(std::string_view name) {
  // "COM" alone passes here, but leaves an empty text that ComPortNumber refuses.
  if (name.size() < 3) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (platform::LowerAscii(name[i]) != "com"[i]) return std::nullopt;
  }
  return ComPortNumber(name.substr(3));
}

}  // namespace

std::optional<int> ComPortNumber(std::string_view text) {
  // Three digits at most keep the int from overflowing; "007" gives 7, "000" gives nothing.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number > 0 ? std::optional<int>(number) : std::nullopt;
}

std::set<int> PresentComPorts(platform::Registry& registry) {
  std::set<int> present;
  platform::ScopedKey map(registry);
  if (map.Open(platform::kHkeyLocalMachine, kSerialDeviceMapPath, platform::kKeyQueryValue) !=
      platform::kErrorSuccess)
    return present;
  for (uint32_t index = 0;; ++index) {
    std::string name, bytes;
    uint32_t type = 0;
    const int32_t result = registry.EnumValue(map.get(), index, &name, &type, &bytes);
    // Passes over this value alone; any other failure, the end of the values included, stops the
    // loop and keeps the numbers found so far.
    if (result == platform::kErrorMoreData) continue;
    if (result != platform::kErrorSuccess) break;
    if (auto number = ComNumberOf(ShownForm(type, bytes))) present.insert(*number);
  }
  return present;
}

std::string ComAbsenceNote(std::string_view com, const std::set<int>& present) {
  const std::optional<int> number = ComPortNumber(com);
  if (present.empty() || !number || present.contains(*number)) return {};
  return texts::Text<texts::TextId::ComNotPresent>(*number);
}
