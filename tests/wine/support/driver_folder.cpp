/*
 * Creates a folder of empty files under a name unique to the process, and remembers each file so
 * that the destructor can delete it.
 */
#include "tests/wine/support/driver_folder.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/wine/support/orvane_registry.h"

namespace test {

DriverFolder::DriverFolder(const std::string& name, std::initializer_list<const char*> files) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  path_ = std::string(temp) + "orvane-" + name + "-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(path_.c_str(), nullptr);
  for (const char* file : files) Add(file);
}

DriverFolder::~DriverFolder() {
  // RemoveDirectoryA removes only an empty folder, so the files go first; one not created through
  // Add would keep the folder in place.
  for (const std::string& file : files_) DeleteFileA((path_ + "\\" + file).c_str());
  RemoveDirectoryA(path_.c_str());
}

void DriverFolder::Add(const std::string& file) {
  // CREATE_ALWAYS empties a file left there under the same name.
  HANDLE handle = CreateFileA((path_ + "\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << file;
  CloseHandle(handle);
  files_.push_back(file);
}

void DriverFolder::Register() const {
  WriteString("Software\\Orvane\\Directories", "Drivers", path_);
}

}  // namespace test
