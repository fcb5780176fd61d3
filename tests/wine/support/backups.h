// The backups of the saves, for the Windows tests: the user's local application data
// folder pointed at a folder of the test's own, and the prefix's registry editor run on
// a file as an operator would (or another of its programs).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test {

// For as long as it lives, the user's local application data folder as the system
// knows it (its "Local AppData" among the user's shell folders, which a program that
// asks for the known folder gets) is `folder`, for this program and those it starts; at
// the end it is as it was. LOCALAPPDATA of the environment is left as it is.
class KnownLocalAppData {
 public:
  explicit KnownLocalAppData(const std::filesystem::path& folder);
  ~KnownLocalAppData();
  KnownLocalAppData(const KnownLocalAppData&) = delete;
  KnownLocalAppData& operator=(const KnownLocalAppData&) = delete;

 private:
  std::wstring saved_;
  unsigned long saved_type_ = 0;  // none: the value was missing
};

// For as long as it lives, the user's local application data folder names a new, empty
// folder of its own; at the end the folder is removed and the known folder is as it was.
class OwnLocalAppData {
 public:
  explicit OwnLocalAppData(const std::string& name);
  ~OwnLocalAppData();
  OwnLocalAppData(const OwnLocalAppData&) = delete;
  OwnLocalAppData& operator=(const OwnLocalAppData&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Backups() const { return path_ / "Orvane" / "Backups"; }
  // The files in Backups(), by name; none when the folder is missing.
  std::vector<std::filesystem::path> BackupFiles() const;

 private:
  std::filesystem::path path_;
  std::optional<KnownLocalAppData> known_;
};

// What stands where a folder of the backups must go, in tests of what the operator is
// told then: a file, or a link to a folder elsewhere (which another program of the user
// may put there).
struct InTheFoldersPlace {
  const char* name;
  bool link;
};
inline constexpr InTheFoldersPlace kInTheFoldersPlace[] = {{"AFile", false}, {"ALink", true}};
inline void PrintTo(const InTheFoldersPlace& place, std::ostream* out) { *out << place.name; }

// Runs a program of the prefix's Windows folder (`program`: its path below the folder)
// with these arguments (UTF-8) and waits for it to end; its exit code, or -1 when it did
// not start.
int RunWindowsProgram(const std::string& program, const std::string& arguments);
// The prefix's registry editor, regedit.exe.
inline int RunRegistryEditor(const std::string& arguments) {
  return RunWindowsProgram("regedit.exe", arguments);
}

// The whole contents of a file.
std::string FileContents(const std::filesystem::path& file);

}  // namespace test
