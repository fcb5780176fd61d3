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
  auto text = [](const auto& field) { return std::string(field, strnlen(field, sizeof field)); };
  if (value_name == "Com") return text(r.Com);
  if (value_name == "Driver") return text(r.Driver);
  if (value_name == "HexAddress") return text(r.HexAddress);
  if (value_name == "BaudRate") return text(r.BaudRate);
  if (value_name == "NumChannels") return text(r.NumChannels);
  if (value_name == "Canal") return text(r.Canal);
  if (value_name == "Paclen") return text(r.Paclen);
  if (value_name == "MaxFrame") return text(r.MaxFrame);
  if (value_name == "NumFwdChannels") return text(r.NumFwdChannels);
  if (value_name == "MaxBlock") return text(r.MaxBlock);
  if (value_name == "Disabled") return text(r.Disabled);
  if (value_name == "FwdPeriode") return text(r.FwdMinute) + "/" + text(r.FwdPeriod);
  if (value_name == "Mode") {
    return text(r.UiListsFlag) + text(r.YappFlag) + text(r.GatewayFlag) + text(r.ReadOnlyFlag) +
           text(r.PortUse);
  }
  if (value_name == "Label") return text(r.Label);
  return {};
}
