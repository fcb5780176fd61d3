#include "store/portrecord.h"

PortRecord* PortTable = nullptr;
int32_t SelectedPort = 0;
int32_t SelectedRow = 0;
bool ConfigModified = false;
bool Populating = false;
bool DriverTypeChanged = false;
uint32_t NotifyMessage = 0;

std::array<KeptValues, kPortCount> PortKeptValues;
std::array<bool, kPortCount> NewPorts;

PortRecord* AllocatePortTable() {
  return new PortRecord[kPortCount]();  // value-initialised: every byte zero
}

std::string FieldsOf(const PortRecord& r, std::string_view value_name) {
  if (value_name == "Com") return FieldText(r.Com);
  if (value_name == "Driver") return FieldText(r.Driver);
  if (value_name == "HexAddress") return FieldText(r.HexAddress);
  if (value_name == "BaudRate") return FieldText(r.BaudRate);
  if (value_name == "NumChannels") return FieldText(r.NumChannels);
  if (value_name == "Canal") return FieldText(r.Canal);
  if (value_name == "Paclen") return FieldText(r.Paclen);
  if (value_name == "MaxFrame") return FieldText(r.MaxFrame);
  if (value_name == "NumFwdChannels") return FieldText(r.NumFwdChannels);
  if (value_name == "MaxBlock") return FieldText(r.MaxBlock);
  if (value_name == "Disabled") return FieldText(r.Disabled);
  if (value_name == "FwdPeriode") return FieldText(r.FwdMinute) + "/" + FieldText(r.FwdPeriod);
  if (value_name == "Mode") {
    return FieldText(r.UiListsFlag) + FieldText(r.YappFlag) + FieldText(r.GatewayFlag) + FieldText(r.ReadOnlyFlag) +
           FieldText(r.PortUse);
  }
  if (value_name == "Label") return FieldText(r.Label);
  return {};
}
