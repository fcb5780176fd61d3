// One radio port's settings, as texts, and the table of all ports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// Each text field holds the text as stored (UTF-8), however long: a field's limit
// counts only for what the operator enters (see FieldLimit).
struct PortRecord {
  bool InUse = false;    // the entry holds a port (loaded or applied)
  bool Changed = false;  // applied in the editor and not saved yet
  bool New = false;      // applied as a new port: the save makes its key
  std::string Com;
  std::string Driver;
  std::string BaudRate;  // for TCP and TLN: the TCP port number
  std::string HexAddress;
  std::string Disabled;  // "true" or "false"
  std::string NumChannels;
  std::string Canal;
  std::string Paclen;
  std::string MaxFrame;
  std::string NumFwdChannels;
  std::string MaxBlock;
  std::string FwdPeriod;
  std::string FwdMinute;
  std::string UiListsFlag;
  std::string YappFlag;
  std::string GatewayFlag;
  std::string ReadOnlyFlag;
  std::string PortUse;  // "U", "G", "B" or empty
  std::string Label;
  // The registry values whose fields the operator changed (or that the driver type
  // fixes) since the port was loaded or last saved: the save writes these, and leaves
  // every other value exactly as stored.
  std::set<std::string, std::less<>> Edited;

  bool operator==(const PortRecord&) const = default;
};

inline constexpr int kPortCount = 100;  // entry N holds port N; 0 is never a port

// Each port is a key under HKEY_LOCAL_MACHINE\Software\Orvane\Ports named "Port" and the
// number in decimal without leading zeros (Port7), holding string values.
inline constexpr char kPortsKeyPath[] = "Software\\Orvane\\Ports";

// Allocated once at start-up, every entry empty; never freed.
extern PortRecord* PortTable;
PortRecord* AllocatePortTable();

// A value of a port key, and the text that the save writes for it when its fields are
// empty.
struct PortValue {
  std::string_view name;
  std::string_view when_empty;
};
// The fourteen values, in the order in which the save writes them.
inline constexpr std::array<PortValue, 14> kPortValues = {{
    {"Com", "0"},           {"Driver", ""},      {"HexAddress", "0"},  {"BaudRate", "0"},
    {"NumChannels", "3"},   {"Canal", "1"},      {"Paclen", "80"},     {"MaxFrame", "3"},
    {"NumFwdChannels", "0"}, {"MaxBlock", "10"}, {"Disabled", "false"}, {"FwdPeriode", "00/30"},
    {"Mode", "G"},          {"Label", "Default"},
}};

// What the fields of a value hold, as they stand: the field's text; for "FwdPeriode"
// the minute, "/" and the period; for "Mode" the letters set, in the order L, Y, W, R
// and the use letter.
std::string FieldsOf(const PortRecord& record, std::string_view value_name);

// The text that the save writes for a value: its fields, with the fixed text in place
// of an empty field ("FwdPeriode" gets "00" or "30" for each empty part).
std::string WrittenText(const PortRecord& record, const PortValue& value);

// Whether any applied port is not saved yet.
bool AnyPortUnsaved();

extern int32_t SelectedPort;      // port of the row selected at the last list click, or 0
extern int32_t SelectedRow;       // that row's position in the list
extern bool ConfigModified;       // applied edits are not saved: closing asks to save
extern bool Populating;           // the editor is filling its own controls
extern bool DriverTypeChanged;    // the next layout pass loads the driver's defaults
extern uint32_t NotifyMessage;    // identifier of "ORVANECFG_NOTIFY"
