/*
 * Holds the shared port table and editor state, and turns a record's fields into the texts of
 * registry values. FieldsOf joins the fields as they stand, and WrittenText builds on it, putting
 * fixed texts in place of empty ones. PortTable stays null until the result of AllocatePortTable
 * is assigned to it, which must happen before AnyPortUnsaved indexes it.
 */
#include "store/portrecord.h"

PortRecord* PortTable = nullptr;
int32_t SelectedPort = 0;
int32_t SelectedRow = 0;
bool ConfigModified = false;
bool Populating = false;
bool DriverTypeChanged = false;
uint32_t NotifyMessage = 0;

PortRecord* AllocatePortTable() { return new PortRecord[kPortCount]; }

std::string FieldsOf(const PortRecord& r, std::string_view value_name) {
  if (value_name == "Com") return r.Com;
  if (value_name == "Driver") return r.Driver;
  if (value_name == "HexAddress") return r.HexAddress;
  if (value_name == "BaudRate") return r.BaudRate;
  if (value_name == "NumChannels") return r.NumChannels;
  if (value_name == "Canal") return r.Canal;
  if (value_name == "Paclen") return r.Paclen;
  if (value_name == "MaxFrame") return r.MaxFrame;
  if (value_name == "NumFwdChannels") return r.NumFwdChannels;
  if (value_name == "MaxBlock") return r.MaxBlock;
  if (value_name == "Disabled") return r.Disabled;
  if (value_name == "FwdPeriode") return r.FwdMinute + "/" + r.FwdPeriod;
  if (value_name == "Mode") return r.UiListsFlag + r.YappFlag + r.GatewayFlag + r.ReadOnlyFlag + r.PortUse;
  if (value_name == "Label") return r.Label;
  return {};
}

std::string WrittenText(const PortRecord& r, const PortValue& value) {
  auto text_or = [](const std::string& text, const char* fixed) { return text.empty() ? fixed : text; };
  // Handled apart because FieldsOf always puts in the "/", so its result is never empty; an empty
  // minute with period "15" gives "00/15".
  if (value.name == "FwdPeriode") return text_or(r.FwdMinute, "00") + "/" + text_or(r.FwdPeriod, "30");
  const std::string text = FieldsOf(r, value.name);
  // For "Mode" the fixed "G" stands in only when all five parts are empty: "L" with no use letter
  // stays "L".
  return text.empty() ? std::string(value.when_empty) : text;
}

bool AnyPortUnsaved() {
  for (int port = 1; port < kPortCount; ++port) {
    if (PortTable[port].Changed) return true;
  }
  return false;
}
