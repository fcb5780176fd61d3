// The port table as start-up leaves it, for each test: every byte zero.
#pragma once

#include <cstring>

#include "store/portrecord.h"

inline void ResetPortTable() {
  static PortRecord* const table = PortTable ? PortTable : AllocatePortTable();
  std::memset(table, 0, sizeof(PortRecord) * kPortCount);
  PortTable = table;
  for (KeptValues& kept : PortKeptValues) kept.clear();
  NewPorts.fill(false);
}
