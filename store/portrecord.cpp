#include "store/portrecord.h"

PortRecord* PortTable = nullptr;
int32_t SelectedPort = 0;
int32_t SelectedRow = 0;
bool ConfigModified = false;
bool Populating = false;
bool DriverTypeChanged = false;
uint32_t NotifyMessage = 0;

PortRecord* AllocatePortTable() {
  return new PortRecord[kPortCount]();  // value-initialised: every byte zero
}
