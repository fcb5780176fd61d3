// One radio port's settings, as texts of fixed capacity, and the table of all ports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

// Each text field holds a terminated 8-bit text; its size counts the terminator.
struct PortRecord {
  uint8_t InUse;    // the entry holds a port (loaded or applied)
  uint8_t Changed;  // applied in the editor during this run
  char Com[5];
  char Driver[5];
  char BaudRate[10];  // for TCP and TLN: the TCP port number
  char HexAddress[15];
  char Disabled[7];  // "true" or "false"
  char NumChannels[5];
  char Canal[5];
  char Paclen[4];
  char MaxFrame[2];
  char NumFwdChannels[5];
  char MaxBlock[6];
  char FwdPeriod[4];
  char FwdMinute[4];
  char ModeText[16];  // where the save composes "Mode"
  char UiListsFlag[2];
  char YappFlag[2];
  char GatewayFlag[2];
  char ReadOnlyFlag[2];
  char PortUse[2];  // "U", "G", "B" or empty
  char Label[51];
};

inline constexpr int kPortCount = 100;  // entry N holds port N; 0 is never a port

// Each port is a key under HKEY_LOCAL_MACHINE\Software\Orvane\Ports named "Port" and the
// number in decimal without leading zeros (Port7), holding string values.
inline constexpr char kPortsKeyPath[] = "Software\\Orvane\\Ports";

// Allocated once at start-up with every byte zero; never freed.
extern PortRecord* PortTable;
PortRecord* AllocatePortTable();

// The fourteen values of a port key, in the order in which the save writes them.
inline constexpr std::array<std::string_view, 14> kPortValueNames = {
    "Com",    "Driver",   "HexAddress", "BaudRate",   "NumChannels", "Canal", "Paclen",
    "MaxFrame", "NumFwdChannels", "MaxBlock", "Disabled", "FwdPeriode", "Mode", "Label"};

// What the fields of a value hold, as they stand: the field's text; for "FwdPeriode"
// the minute, "/" and the period; for "Mode" the letters set, in the order L, Y, W, R
// and the use letter.
std::string FieldsOf(const PortRecord& record, std::string_view value_name);

// Values of a port key that the loader could not take as text for their field (too
// long for it, or stored as another type than a string), by name, each with what its
// fields held once loaded (FieldsOf). The save leaves them as they are stored; an Apply
// that enters a new value for one hands it back to the save.
using KeptValues = std::map<std::string, std::string, std::less<>>;
extern std::array<KeptValues, kPortCount> PortKeptValues;  // entry N for port N

// Ports applied as new ports, whose keys do not exist yet: the save makes them.
extern std::array<bool, kPortCount> NewPorts;  // entry N for port N

extern int32_t SelectedPort;      // port of the row selected at the last list click, or 0
extern int32_t SelectedRow;       // that row's position in the list
extern bool ConfigModified;       // an edit was applied: closing asks to save
extern bool Populating;           // the editor is filling its own controls
extern bool DriverTypeChanged;    // the next layout pass loads the driver's defaults
extern uint32_t NotifyMessage;    // identifier of "ORVANECFG_NOTIFY"

// The text of a record field, up to its terminator or its capacity.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Copies `text` into `field` when it fits with its terminator; false (field untouched)
// when it does not.
template <std::size_t N>
bool StoreText(char (&field)[N], std::string_view text) {
  if (text.size() >= N) return false;
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}
