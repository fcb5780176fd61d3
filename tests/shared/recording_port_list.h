// A port list that keeps its rows as texts: caption, then the sub-items.
#pragma once

#include <string>
#include <vector>

#include "store/port_list.h"

using ListRow = std::vector<std::string>;

class RecordingPortList : public PortList {
 public:
  void Clear() override { rows.clear(); }
  void AddRow(const std::vector<std::string>& texts) override { rows.push_back(texts); }

  std::vector<ListRow> rows;
};
