// The port table as start-up leaves it, for each test: every entry empty.
#pragma once

#include <algorithm>

#include "store/port_record.h"

inline void ResetPortTable() {
  static PortRecord* const table = PortTable ? PortTable : AllocatePortTable();
  std::fill(table, table + kPortCount, PortRecord{});
  PortTable = table;
}
