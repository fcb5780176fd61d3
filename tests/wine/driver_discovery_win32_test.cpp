// Driver discovery against the real registry (32-bit view) and a real driver folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/files_win32.h"
#include "platform/registry_win32.h"
#include "store/driver_discovery.h"

namespace {

using Names = std::vector<std::string>;

// The other two paths lie below this one, and all three are opened under HKEY_LOCAL_MACHINE with
// KEY_WOW64_32KEY.
constexpr const char* kOrvane = "Software\\Orvane";
constexpr const char* kDirectories = "Software\\Orvane\\Directories";
constexpr const char* kFolders = "Software\\Orvane\\Folders";

// Any failure to open counts as absent, a refused access as well as a missing key.
bool KeyExists(const char* path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != 0)
    return false;
  RegCloseKey(key);
  return true;
}

// A key below HKLM in the 32-bit view, created when missing. On destruction its value
// "Drivers" is put back as it was, and the key is deleted if it was created here.
class ScopedKey {
 public:
  // The checks here are EXPECT, since a fatal assertion cannot be used in a constructor. If
  // creation fails, disposition stays 0, so created_ is false and the destructor deletes no key.
  explicit ScopedKey(const char* path) : path_(path) {
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key_,
                              &disposition),
              ERROR_SUCCESS)
        << path;
    created_ = disposition == REG_CREATED_NEW_KEY;
    DWORD size = 0;
    // Asked without a buffer, the call gives only type and size. The second call then fetches the
    // raw bytes, including any terminator, so the destructor can write back exactly what was
    // there.
    if (RegQueryValueExA(key_, "Drivers", nullptr, &saved_type_, nullptr, &size) == 0) {
      saved_.emplace(size, '\0');
      RegQueryValueExA(key_, "Drivers", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(saved_->data()), &size);
    }
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  ~ScopedKey() {
    if (saved_) {
      RegSetValueExA(key_, "Drivers", 0, saved_type_,
                     reinterpret_cast<const BYTE*>(saved_->data()),
                     static_cast<DWORD>(saved_->size()));
    } else {
      RegDeleteValueA(key_, "Drivers");
    }
    RegCloseKey(key_);
    // Fails, leaving the key, when someone else has put a subkey below it meanwhile.
    if (created_) RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_WOW64_32KEY, 0);
  }

  // The size counts the terminating null, as REG_SZ data must. A failed assertion leaves only this
  // function, and the calling test runs on.
  void SetDrivers(const std::string& folder) {
    ASSERT_EQ(RegSetValueExA(key_, "Drivers", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
  }
  void RemoveDrivers() { RegDeleteValueA(key_, "Drivers"); }

 private:
  std::string path_;
  HKEY key_ = nullptr;
  bool created_ = false;
  // Empty means there was no such value, so the destructor deletes it. A value of zero bytes still
  // fills the optional and is written back.
  std::optional<std::string> saved_;
  DWORD saved_type_ = REG_SZ;
};

// A new folder in the temporary folder, removed with its entries on destruction.
class ScopedFolder {
 public:
  ScopedFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);  // ends with a backslash
    // Together with the process id this keeps names apart: the second folder made by process 312
    // is "orvane-drivers-312-2".
    static int count = 0;
    name_ = "orvane-drivers-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++count);
    path_ = std::string(temp) + name_;
    EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_;
  }
  ScopedFolder(const ScopedFolder&) = delete;
  ScopedFolder& operator=(const ScopedFolder&) = delete;

  // RemoveDirectoryA takes only an empty folder, so the entries go first. An entry not made
  // through AddFiles or AddFolder would keep the folder on disk.
  ~ScopedFolder() {
    for (const std::string& file : files_) DeleteFileA((path_ + "\\" + file).c_str());
    for (const std::string& folder : folders_) RemoveDirectoryA((path_ + "\\" + folder).c_str());
    RemoveDirectoryA(path_.c_str());
  }

  void AddFiles(const Names& names) {
    for (const std::string& name : names) {
      // CREATE_NEW fails on a name already present, so a test cannot list one file twice. The
      // files stay empty: discovery is expected to list them by name alone.
      HANDLE file = CreateFileA((path_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
      CloseHandle(file);
      files_.push_back(name);
    }
  }
  void AddFolder(const std::string& name) {
    ASSERT_TRUE(CreateDirectoryA((path_ + "\\" + name).c_str(), nullptr)) << name;
    folders_.push_back(name);
  }

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string path_;
  Names files_;
  Names folders_;
};

// A test's own ScopedKey is a local and is destroyed before the fixture's members. The subkey is
// therefore gone when orvane_ deletes its key, which would fail with a subkey left below it.
class DriverDiscoveryWin32 : public ::testing::Test {
 protected:
  Names Discover() { return DiscoverDriverTypes(registry_, files_); }

  // The search promises no order, so tests that add several files compare sorted names, unless
  // position itself matters.
  Names DiscoverSorted() {
    Names types = Discover();
    std::sort(types.begin(), types.end());
    return types;
  }

  // Software\Orvane goes again after the test if it was made for it.
  ScopedKey orvane_{kOrvane};
  ScopedFolder folder_;
  platform::Win32Registry registry_;
  platform::Win32FileSearch files_;
};

TEST_F(DriverDiscoveryWin32, ListsEveryMatchingNameInCapitalsWhateverItsLength) {
  ScopedKey directories(kDirectories);
  directories.SetDrivers(folder_.path());
  // Five of the nine qualify. "Agw.DLL" shows that case does not matter; "abcd.dll" is left out
  // with its four letters before the dot, "bpq.txt" and "tcp.dll.bak" for their endings, and
  // "bpqdll" for lacking the dot.
  folder_.AddFiles({"bpq.dll", "Agw.DLL", "ab.dll", "x.dll", "KAM.dll",
                    "abcd.dll", "bpq.txt", "bpqdll", "tcp.dll.bak"});

  EXPECT_EQ(DiscoverSorted(), (Names{"AB", "AGW", "BPQ", "KAM", "X"}));
}

// A real folder named as a driver, beside real drivers, is not offered: the system's
// search delivers it with the files, and only the files are driver types.
TEST_F(DriverDiscoveryWin32, AFolderNamedAsADriverIsNoDriverType) {
  ScopedKey directories(kDirectories);
  directories.SetDrivers(folder_.path());
  folder_.AddFiles({"bpq.dll", "agw.dll"});
  folder_.AddFolder("DIR.dll");
  folder_.AddFolder("x.dll");

  EXPECT_EQ(DiscoverSorted(), (Names{"AGW", "BPQ"}));
}

TEST_F(DriverDiscoveryWin32, UnderscoreTailOnlyForEntriesAfterTheFirst) {
  ScopedKey directories(kDirectories);
  directories.SetDrivers(folder_.path());
  folder_.AddFiles({"a_b.dll"});
  EXPECT_EQ(Discover(), (Names{"A_B"}));

  // With two entries the later one loses what precedes its underscore: if a_b.dll comes first,
  // c_d.dll yields "_D". The result is left unsorted because position decides this.
  folder_.AddFiles({"c_d.dll"});
  const Names types = Discover();
  // Whichever the search delivers first keeps its whole name.
  EXPECT_TRUE(types == (Names{"A_B", "_D"}) || types == (Names{"C_D", "_B"}))
      << ::testing::PrintToString(types);
}

TEST_F(DriverDiscoveryWin32, FolderWithAndWithoutTrailingBackslash) {
  ScopedKey directories(kDirectories);
  folder_.AddFiles({"DED.DLL"});
  directories.SetDrivers(folder_.path());
  EXPECT_EQ(Discover(), (Names{"DED"}));
  directories.SetDrivers(folder_.path() + "\\");
  EXPECT_EQ(Discover(), (Names{"DED"}));
}

TEST_F(DriverDiscoveryWin32, MissingOrEmptyFolderListsNothing) {
  ScopedKey directories(kDirectories);
  directories.SetDrivers(folder_.path());
  EXPECT_TRUE(Discover().empty());
  directories.SetDrivers(folder_.path() + "\\missing");
  EXPECT_TRUE(Discover().empty());
  directories.SetDrivers("");
  EXPECT_TRUE(Discover().empty());
}

TEST_F(DriverDiscoveryWin32, EnvironmentReferencesAreNotExpanded) {
  ScopedKey directories(kDirectories);
  folder_.AddFiles({"bpq.dll"});
  char temp[MAX_PATH];
  // GetTempPathA, which placed the folder, looks at TMP before TEMP, so the two may differ. The
  // check with the expanded path rules that out; without it, the empty result below could merely
  // mean a wrong folder.
  ASSERT_GT(GetEnvironmentVariableA("TEMP", temp, MAX_PATH), 0u);
  directories.SetDrivers(std::string(temp) + "\\" + folder_.name());
  ASSERT_EQ(Discover(), (Names{"BPQ"}));  // the folder is reachable through %TEMP%

  directories.SetDrivers("%TEMP%\\" + folder_.name());
  EXPECT_TRUE(Discover().empty());
}

TEST_F(DriverDiscoveryWin32, DirectoriesWithoutDriversDoesNotFallBackToFolders) {
  ScopedKey directories(kDirectories);
  // The key stays but its value goes, even one the prefix already had; the ScopedKey puts that
  // back. Since the other key names a folder holding a valid driver, an empty result shows it was
  // not consulted.
  directories.RemoveDrivers();
  ScopedKey folders(kFolders);
  folders.SetDrivers(folder_.path());
  folder_.AddFiles({"bpq.dll"});
  EXPECT_TRUE(Discover().empty());
}

TEST_F(DriverDiscoveryWin32, FoldersIsReadWhenDirectoriesIsMissing) {
  // ScopedKey restores a value but cannot hide a key that already exists, so the missing-key case
  // can only be tested where there is none.
  if (KeyExists(kDirectories)) GTEST_SKIP() << "this prefix has its own Directories key";
  ScopedKey folders(kFolders);
  folders.SetDrivers(folder_.path());
  folder_.AddFiles({"agw.dll"});
  EXPECT_EQ(Discover(), (Names{"AGW"}));
}

}  // namespace
