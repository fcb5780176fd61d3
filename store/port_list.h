// The list of installed ports as the store sees it: rows with a caption (the port
// number) and sub-items (type, then label). The main window's list view implements it.
#pragma once

#include <string>

class PortList {
 public:
  virtual ~PortList() = default;
  virtual void Clear() = 0;
  // Adds a row with this caption and returns its position in the list.
  virtual int AddRow(const std::string& caption) = 0;
  // Appends a sub-item (type, then label) to the row at this position.
  virtual void AddSubItem(int row, const std::string& text) = 0;
};

// A list that shows nothing: for reading the ports where no list is to show them.
class NoPortList : public PortList {
 public:
  void Clear() override {}
  int AddRow(const std::string&) override { return 0; }
  void AddSubItem(int, const std::string&) override {}
};
