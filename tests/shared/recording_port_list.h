// A port list that keeps its rows as texts: caption, then the sub-items.
#pragma once

#include <string>
#include <vector>

#include "store/port_list.h"

using ListRow = std::vector<std::string>;

class RecordingPortList : public PortList {
 public:
  void Clear() override { rows.clear(); }
  int AddRow(const std::string& caption) override {
    rows.push_back({caption});
    return static_cast<int>(rows.size()) - 1;
  }
  void AddSubItem(int row, const std::string& text) override { rows.at(row).push_back(text); }

  std::vector<ListRow> rows;
};
