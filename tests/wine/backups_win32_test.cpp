// The backup folder on the real file system of the Wine prefix, below a local application
// data folder of the test's own: the folders made when missing, the bytes on the disk, the numbers in
// the names, the newest twenty kept, a folder that cannot be made, links to other places
// never followed, and the folder opened in the file manager.
#include "platform/backups_win32.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/unix.h"

namespace {

namespace fs = std::filesystem;

// The real folder with a clock that the test sets.
class FixedClockFolder : public platform::Win32BackupFolder {
 public:
  platform::LocalTime now{2024, 5, 17, 9, 30, 5};
  platform::LocalTime Now() override { return now; }
};

class BackupsOnWin32 : public ::testing::Test {
 protected:
  fs::path Backups() { return local_.Backups(); }
  static std::string Contents(const fs::path& file) { return test::FileContents(file); }
  static void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const fs::path& file : local_.BackupFiles()) names.push_back(file.filename().string());
    return names;
  }

  test::OwnLocalAppData local_{"orvane_backups_test"};
  FixedClockFolder folder_;
};

TEST_F(BackupsOnWin32, MakesTheFoldersWhenMissingAndWritesTheBytesAsTheyAre) {
  using namespace std::string_literals;
  const std::string text = "\xff\xfeW\0i\0n\0\r\0\n\0\xa9\x03\0\0end"s;
  const platform::BackupWritten written = platform::WriteBackup(folder_, text);
  ASSERT_EQ(written.error, "");
  EXPECT_EQ(written.file, (Backups() / "ports-000001-20240517-093005.reg").string());
  EXPECT_EQ(Contents(written.file), text);
  EXPECT_TRUE(folder_.Is64BitWindows()) << "a 64-bit program";
}

// The number after the highest in the folder, within the same second and at an earlier
// time; a folder that holds the next name is no backup, but is not written over either.
TEST_F(BackupsOnWin32, EachBackupTakesTheNumberAfterTheHighest) {
  ASSERT_EQ(platform::WriteBackup(folder_, "first").error, "");
  fs::create_directory(Backups() / "ports-000002-20240517-093005.reg");
  const platform::BackupWritten second = platform::WriteBackup(folder_, "second");
  EXPECT_EQ(second.file, (Backups() / "ports-000003-20240517-093005.reg").string());
  folder_.now.hour = 8;  // the clock set back
  const platform::BackupWritten third = platform::WriteBackup(folder_, "third");
  EXPECT_EQ(third.file, (Backups() / "ports-000004-20240517-083005.reg").string());
  EXPECT_EQ(Contents(Backups() / "ports-000001-20240517-093005.reg"), "first");
  EXPECT_EQ(Contents(second.file), "second");
  EXPECT_EQ(Contents(third.file), "third");
  EXPECT_TRUE(fs::is_directory(Backups() / "ports-000002-20240517-093005.reg"));
}

// Backups named in the earlier form (by date and time only) are older than the numbered
// ones: the oldest of them go first.
TEST_F(BackupsOnWin32, KeepsTheNewestTwentyAndLeavesOtherFilesAlone) {
  fs::create_directories(Backups());
  for (int day = 1; day <= 21; ++day) {
    char name[40];
    std::snprintf(name, sizeof name, "ports-202404%02d-120000.reg", day);
    Write(Backups() / name, "old");
  }
  Write(Backups() / "notes.txt", "mine");
  ASSERT_EQ(platform::WriteBackup(folder_, "new").error, "");
  platform::PruneBackups(folder_, "ports-000001-20240517-093005.reg");
  std::vector<std::string> expected = {"notes.txt", "ports-000001-20240517-093005.reg"};
  for (int day = 3; day <= 21; ++day) {
    char name[40];
    std::snprintf(name, sizeof name, "ports-202404%02d-120000.reg", day);
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listed(), expected);
}

// A folder named as a backup is not one: not listed, not counted for the next number,
// not deleted.
TEST_F(BackupsOnWin32, ListsFilesOnlyNeverAFolderNamedAsABackup) {
  ASSERT_EQ(platform::WriteBackup(folder_, "first").error, "");
  const fs::path named = Backups() / "ports-000007-20240101-000000.reg";
  fs::create_directory(named);
  const platform::BackupListing listing = platform::ListBackups(folder_);
  EXPECT_EQ(listing.error, "");
  EXPECT_EQ(listing.folder, Backups().string());
  EXPECT_EQ(listing.backups, (std::vector<platform::BackupEntry>{
                                 {"ports-000001-20240517-093005.reg", folder_.now}}));
  const platform::BackupWritten written = platform::WriteBackup(folder_, "second");
  EXPECT_EQ(written.file, (Backups() / "ports-000002-20240517-093005.reg").string());
  EXPECT_TRUE(fs::is_directory(named));
}

// The folder replaced by a file once made: the system's reason, no names, and no backup
// written over what may be there.
TEST_F(BackupsOnWin32, AFolderThatCannotBeListedGivesTheSystemsReason) {
  std::string path, error;
  ASSERT_TRUE(folder_.MakeFolder(&path, &error)) << error;
  fs::remove(Backups());
  Write(Backups(), "a file in the folder's place");
  std::vector<std::string> names = {"left over"};
  EXPECT_FALSE(folder_.List("ports-*.reg", &names, &error));
  EXPECT_TRUE(names.empty());
  EXPECT_GT(error.size(), 5u) << error;

  const platform::BackupListing listing = platform::ListBackups(folder_);
  const std::string why = "\"" + listing.folder + "\" is a file, not a folder";
  EXPECT_EQ(listing.folder, Backups().string());
  EXPECT_EQ(listing.error, why);
  EXPECT_TRUE(listing.backups.empty());
  EXPECT_EQ(Contents(Backups()), "a file in the folder's place");
}

// LOCALAPPDATA of the environment, set by whoever started the tool, points elsewhere:
// the backups go to the folder that the system knows all the same, and nothing is
// written where the variable points.
class LocalAppDataVariable {
 public:
  explicit LocalAppDataVariable(const fs::path& folder) {
    wchar_t saved[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
    if (length > 0 && length < MAX_PATH) saved_ = std::wstring(saved, length);
    SetEnvironmentVariableW(L"LOCALAPPDATA", folder.wstring().c_str());
  }
  ~LocalAppDataVariable() {
    SetEnvironmentVariableW(L"LOCALAPPDATA", saved_.empty() ? nullptr : saved_.c_str());
  }

 private:
  std::wstring saved_;
};

TEST_F(BackupsOnWin32, GoToTheKnownFolderWhereverLocalAppDataPoints) {
  const fs::path elsewhere = fs::temp_directory_path() / "orvane_backups_elsewhere";
  fs::remove_all(elsewhere);
  fs::create_directories(elsewhere);
  const LocalAppDataVariable variable(elsewhere);
  const platform::BackupWritten written = platform::WriteBackup(folder_, "backup bytes");
  ASSERT_EQ(written.error, "");
  EXPECT_EQ(written.file, (Backups() / "ports-000001-20240517-093005.reg").string());
  EXPECT_EQ(Listed(), std::vector<std::string>{"ports-000001-20240517-093005.reg"});
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "written where LOCALAPPDATA points";
  fs::remove_all(elsewhere);
}

// What really stops the folder under Wine, which ignores read-only folders: a file where
// a folder must go, or a local application data folder that does not exist.
TEST_F(BackupsOnWin32, AFolderThatCannotBeMadeIsReportedWithTheFolderAndTheReason) {
  Write(local_.path() / "Orvane", "a file in the way");
  const platform::BackupWritten blocked = platform::WriteBackup(folder_, "text");
  EXPECT_EQ(blocked.file, "");
  EXPECT_EQ(blocked.error, "No backup of the ports could be written in \"" + Backups().string() +
                               "\": \"" + (local_.path() / "Orvane").string() +
                               "\" is a file, not a folder.");
  EXPECT_EQ(Contents(local_.path() / "Orvane"), "a file in the way");

  const fs::path missing = local_.path() / "missing";
  const test::KnownLocalAppData pointed(missing);
  const platform::BackupWritten nowhere = platform::WriteBackup(folder_, "text");
  EXPECT_EQ(nowhere.file, "");
  const std::string start = "No backup of the ports could be written in \"" +
                            (missing / "Orvane" / "Backups").string() + "\": ";
  EXPECT_EQ(nowhere.error.substr(0, start.size()), start);
  EXPECT_GT(nowhere.error.size(), start.size() + 5) << "the system's reason: " << nowhere.error;
  EXPECT_FALSE(fs::exists(missing));
}

// A backup's name, by its number.
std::string Numbered(int sequence) {
  char name[48];
  std::snprintf(name, sizeof name, "ports-%06d-20240101-000000.reg", sequence);
  return name;
}

// Every file below a folder, by its name there, with its contents.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = test::FileContents(entry.path());
  }
  return files;
}

// A folder of the backups that another program of the user moves away, once the tool
// has made it, and replaces by a link to where it went (Wine shows a Unix link to a
// folder as a reparse point to GetFileAttributesW, and opens what it leads to).
struct LinkedFolderCase {
  const char* name;
  const char* linked;  // below the local application data folder
};

void PrintTo(const LinkedFolderCase& linked, std::ostream* out) { *out << linked.name; }

class BackupsThroughALink : public BackupsOnWin32,
                            public ::testing::WithParamInterface<LinkedFolderCase> {};

// Each use checks again, and fails with the reason; nothing is read, written or deleted
// where the link leads, not even the oldest backups beyond twenty.
TEST_P(BackupsThroughALink, NothingIsReadWrittenOrDeletedThroughIt) {
  std::string path, error;
  ASSERT_TRUE(folder_.MakeFolder(&path, &error)) << error;
  for (int sequence = 1; sequence <= 21; ++sequence)
    Write(Backups() / Numbered(sequence), "backup " + std::to_string(sequence));
  const fs::path linked = local_.path() / GetParam().linked;
  const fs::path elsewhere = local_.path() / "elsewhere";
  fs::rename(linked, elsewhere);
  const test::UnixLink link(linked, elsewhere);
  ASSERT_TRUE(link.Made());
  ASSERT_EQ(Contents(Backups() / Numbered(1)), "backup 1") << "the link leads there";
  const std::map<std::string, std::string> before = FilesBelow(elsewhere);
  const std::string why = platform::LinkedFolderReason(linked.string());

  std::vector<std::string> names;
  EXPECT_FALSE(folder_.List("ports-*.reg", &names, &error));
  EXPECT_EQ(error, why);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(folder_.CreateNew(Numbered(22), "new", &error), platform::FileCreation::kFailed);
  EXPECT_EQ(error, why);
  std::string bytes;
  EXPECT_FALSE(folder_.Read(Numbered(1), &bytes, &error));
  EXPECT_EQ(error, why);
  EXPECT_FALSE(folder_.Remove(Numbered(1)));
  EXPECT_FALSE(folder_.Show(&error));
  EXPECT_EQ(error, why);

  EXPECT_EQ(platform::WriteBackup(folder_, "new").error,
            "No backup of the ports could be written in \"" + Backups().string() + "\": " + why +
                ".");
  const platform::BackupListing listing = platform::ListBackups(folder_);
  EXPECT_EQ(listing.error, why);
  EXPECT_TRUE(listing.backups.empty());
  EXPECT_EQ(FilesBelow(elsewhere), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BackupsThroughALink,
    ::testing::Values(LinkedFolderCase{"TheBackupFolder", "Orvane\\Backups"},
                      LinkedFolderCase{"TheProgramsFolder", "Orvane"}),
    [](const ::testing::TestParamInfo<LinkedFolderCase>& info) {
      return std::string(info.param.name);
    });

// A link named as the oldest backup, to a file elsewhere (which Wine shows as a plain
// file, and would delete in the link's place): listed, but neither read nor deleted, and
// the pruning goes on past it.
TEST_F(BackupsOnWin32, ABackupThatIsALinkIsNeitherReadNorDeleted) {
  fs::create_directories(Backups());
  const fs::path elsewhere = local_.path() / "notes.txt";
  Write(elsewhere, "not a backup");
  const test::UnixLink link(Backups() / Numbered(1), elsewhere);
  ASSERT_TRUE(link.Made());
  for (int sequence = 2; sequence <= 21; ++sequence)
    Write(Backups() / Numbered(sequence), "backup");
  std::string path, error, bytes;
  ASSERT_TRUE(folder_.MakeFolder(&path, &error)) << error;

  EXPECT_FALSE(folder_.Read(Numbered(1), &bytes, &error));
  EXPECT_EQ(error, platform::LinkedFileReason(Numbered(1)));
  EXPECT_FALSE(folder_.Remove(Numbered(1)));
  ASSERT_EQ(platform::WriteBackup(folder_, "new").error, "");
  platform::PruneBackups(folder_, "ports-000022-20240517-093005.reg");
  std::vector<std::string> expected = {Numbered(1)};
  for (int sequence = 3; sequence <= 21; ++sequence) expected.push_back(Numbered(sequence));
  expected.push_back("ports-000022-20240517-093005.reg");
  EXPECT_EQ(Listed(), expected);
  EXPECT_EQ(Contents(elsewhere), "not a backup");
}

// The apartment of the thread that opens the folder, as the thread made it.
struct ApartmentCase {
  const char* name;
  std::optional<DWORD> made;  // how the thread initialized COM, if it did
};

void PrintTo(const ApartmentCase& apartment, std::ostream* out) { *out << apartment.name; }

class ShowOnWin32 : public BackupsOnWin32, public ::testing::WithParamInterface<ApartmentCase> {};

// What COM says of the calling thread's apartment.
struct Apartment {
  HRESULT result;
  APTTYPE type;
  bool operator==(const Apartment&) const = default;
};

Apartment ThisThreadsApartment() {
  Apartment apartment{};
  APTTYPEQUALIFIER qualifier;
  apartment.result = CoGetApartmentType(&apartment.type, &qualifier);
  if (FAILED(apartment.result)) apartment.type = APTTYPE_CURRENT;
  return apartment;
}

// The file manager shows the folder; the shell's COM, begun for it on the calling
// thread, is ended again there, and the thread's own is left as it was.
TEST_P(ShowOnWin32, OpensTheFolderAndLeavesTheThreadsApartmentAsItWas) {
  std::string path, error;
  ASSERT_TRUE(folder_.MakeFolder(&path, &error)) << error;
  bool shown = false;
  Apartment before{}, after{}, left{};
  std::thread([&] {
    const std::optional<DWORD> made = GetParam().made;
    if (made) CoInitializeEx(nullptr, *made);
    before = ThisThreadsApartment();
    shown = folder_.Show(&error);
    after = ThisThreadsApartment();
    if (made) CoUninitialize();
    left = ThisThreadsApartment();
  }).join();

  EXPECT_TRUE(shown) << error;
  EXPECT_EQ(after, before);
  EXPECT_EQ(left.result, CO_E_NOTINITIALIZED) << "every beginning ended";
  HWND file_manager = test::WaitForWindow(nullptr, "Backups");
  ASSERT_NE(file_manager, nullptr);
  PostMessageA(file_manager, WM_CLOSE, 0, 0);
  EXPECT_TRUE(test::WaitUntil([&] { return !IsWindow(file_manager); }));
}

INSTANTIATE_TEST_SUITE_P(
    Apartments, ShowOnWin32,
    ::testing::Values(ApartmentCase{"None", std::nullopt},
                      ApartmentCase{"SingleThreaded", COINIT_APARTMENTTHREADED},
                      ApartmentCase{"Multithreaded", COINIT_MULTITHREADED}),
    [](const ::testing::TestParamInfo<ApartmentCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
