// A driver folder of the BBS for a test: placeholder driver libraries in a folder of the
// temporary folder, removed with its files when the object goes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace test {

class DriverFolder {
 public:
  // The folder "orvane-<name>-<process id>", holding files of these names.
  DriverFolder(const std::string& name, std::initializer_list<const char*> files);
  ~DriverFolder();
  DriverFolder(const DriverFolder&) = delete;
  DriverFolder& operator=(const DriverFolder&) = delete;

  void Add(const std::string& file);
  const std::string& path() const { return path_; }
  // Names it as the BBS's driver folder: the value "Drivers" of Software\Orvane\Directories.
  void Register() const;

 private:
  std::string path_;
  std::vector<std::string> files_;
};

}  // namespace test
