// The serial ports present on this machine, as the system lists them in its serial
// device map: HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, values such as "\Device\Serial0" holding
// "COM1".
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/registry.h"

inline constexpr char kSerialDeviceMapPath[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The COM port that a text names: a number from 1 to 999 in decimal digits alone, as the
// COM field holds it; nothing for any other text.
std::optional<int> ComPortNumber(std::string_view text);

// The COM numbers of the present serial ports; empty when the map is missing or cannot
// be read. A value that is no "COM" and a number is skipped.
std::set<int> PresentComPorts(platform::Registry& registry);

// What to say of a port's COM number: "COM 7 is not present on this machine" when it
// names a COM port (a number from 1) that the map lacks; nothing when it names no COM
// port, names a present one, or the map lists none (a machine without serial ports, or
// one whose map cannot be read: nothing is known to be missing).
std::string ComAbsenceNote(std::string_view com, const std::set<int>& present);
