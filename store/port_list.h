// The list of installed ports as the store sees it: rows with a caption (the port
// number) and sub-items (type, then label). The main window's list view implements it.
#pragma once

#include <string>
#include <vector>

class PortList {
 public:
  virtual ~PortList() = default;
  virtual void Clear() = 0;
  // Adds a row: its caption, then its sub-items.
  virtual void AddRow(const std::vector<std::string>& texts) = 0;
};

// A list that shows nothing: for reading the ports where no list is to show them.
class NoPortList : public PortList {
 public:
  void Clear() override {}
  void AddRow(const std::vector<std::string>&) override {}
};
