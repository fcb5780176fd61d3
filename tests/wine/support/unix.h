// The Unix system that Wine runs on, for what only it can do: its programs run from a
// test, and symbolic links made as a Unix program makes them (Wine's own
// CreateSymbolicLinkW makes none).
#pragma once

#include <filesystem>
#include <string>

namespace test {

// Runs a shell command line and waits until it has finished; true when it succeeded.
bool RunUnixCommand(const std::string& command);

// A file or folder of the prefix as Unix names it; empty when Wine does not tell.
std::string UnixPath(const std::filesystem::path& path);

// A Unix symbolic link `link` to `target` (which may be missing) while it lives; removed
// as a Unix program removes it, never what it leads to.
class UnixLink {
 public:
  UnixLink(const std::filesystem::path& link, const std::filesystem::path& target);
  ~UnixLink();
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;

  bool Made() const { return made_; }

 private:
  std::string link_;  // as Unix names it
  bool made_ = false;
};

}  // namespace test
