// The backup files: their names, kept in the order in which they were written whatever
// the clock did, names of the earlier form, none ever written over, how many are kept
// (also when a backup is written again), and what the operator is told when none can be
// written.
#include "platform/backups.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/backups_memory.h"

namespace {

using namespace std::string_literals;
using platform::LocalTime;
using platform::MemoryBackupFolder;
using platform::WriteBackup;
using Names = std::vector<std::string>;

// The name that the file of a full name has in the folder.
std::string NameIn(const MemoryBackupFolder& folder, const std::string& file) {
  EXPECT_EQ(file.substr(0, folder.path.size() + 1), folder.path + "\\");
  return file.substr(folder.path.size() + 1);
}

// "ports-<number>-20240101-000000.reg": numbered backups of a day long past.
std::string Numbered(int number) {
  char name[48];
  std::snprintf(name, sizeof name, "ports-%06d-20240101-000000.reg", number);
  return name;
}

TEST(WriteBackup, NamesTheFileByItsNumberAndTheLocalDateAndTimeAndWritesTheBytesAsTheyAre) {
  MemoryBackupFolder folder;
  folder.now = {2025, 1, 2, 3, 4, 5};
  const std::string bytes = "\xff\xfeW\0i\0\r\0\n\0"s;
  const platform::BackupWritten written = WriteBackup(folder, bytes);
  EXPECT_EQ(written.error, "");
  EXPECT_EQ(written.file, folder.path + "\\ports-000001-20250102-030405.reg");
  EXPECT_EQ(folder.files,
            (std::map<std::string, std::string>{{"ports-000001-20250102-030405.reg", bytes}}));
}

// One above the highest number among the backups, whatever their dates; names of the
// earlier form and other files count for nothing.
TEST(WriteBackup, TakesTheNumberAfterTheHighestInTheFolder) {
  struct Case {
    const char* what;
    Names present;
    const char* written;
  };
  const Case cases[] = {
      {"none", {}, "ports-000001-20240517-093005.reg"},
      {"the earlier form only",
       {"ports-20240517-093005.reg", "ports-20240517-093005-2.reg"},
       "ports-000001-20240517-093005.reg"},
      {"the highest is not the latest in time",
       {"ports-000007-20240101-000000.reg", "ports-000003-20991231-235959.reg"},
       "ports-000008-20240517-093005.reg"},
      {"beyond six digits",
       {"ports-1234567-20240101-000000.reg"},
       "ports-1234568-20240517-093005.reg"},
      {"letters in either case",
       {"PORTS-000004-20240101-000000.REG"},
       "ports-000005-20240517-093005.reg"},
      {"other names",
       {"notes.txt", "ports-000099-2024.reg", "ports-99.reg",
        "ports-000098-20240101-000000.reg.bak", "ports-00009x-20240101-000000.reg",
        "ports--20240101-000000.reg"},
       "ports-000001-20240517-093005.reg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryBackupFolder folder;
    for (const std::string& name : c.present) folder.files[name] = "old";
    EXPECT_EQ(WriteBackup(folder, "new").file, folder.path + "\\" + c.written);
    EXPECT_EQ(folder.files[c.written], "new");
  }
}

// An entry that holds the name, there before or made by another program while the file
// is written, is left as it is: the next number is taken.
TEST(WriteBackup, NeverWritesOverAnEntryOfTheSameName) {
  MemoryBackupFolder folder;
  folder.files[Numbered(1)] = "first";
  folder.while_writing = [&](const std::string& name) {
    if (name == "ports-000002-20240517-093005.reg") folder.files[name] = "another program's";
  };
  EXPECT_EQ(WriteBackup(folder, "new").file, folder.path + "\\ports-000003-20240517-093005.reg");
  EXPECT_EQ(folder.files, (std::map<std::string, std::string>{
                              {Numbered(1), "first"},
                              {"ports-000002-20240517-093005.reg", "another program's"},
                              {"ports-000003-20240517-093005.reg", "new"}}));
}

// Saves one after another while the clock goes back: the hour repeated when daylight
// saving time ends, then a clock set back by a year. The twenty kept are the last twenty
// written, and each name still shows the local time of its writing.
TEST(WriteBackup, KeepsTheNewestTwentyInTheOrderWrittenWhateverTheClockDid) {
  std::vector<LocalTime> clock;
  for (int minute = 0; minute < 60; minute += 6) clock.push_back({2024, 10, 27, 2, minute, 0});
  for (int minute = 0; minute < 60; minute += 6) clock.push_back({2024, 10, 27, 2, minute, 30});
  for (int second = 0; second < 5; ++second) clock.push_back({2023, 10, 27, 3, 0, second});
  MemoryBackupFolder folder;
  Names written;
  for (size_t i = 0; i < clock.size(); ++i) {
    folder.now = clock[i];
    const platform::BackupWritten backup = WriteBackup(folder, "save " + std::to_string(i + 1));
    ASSERT_EQ(backup.error, "");
    written.push_back(NameIn(folder, backup.file));
  }
  ASSERT_EQ(written.size(), 25u);
  EXPECT_EQ(written[10], "ports-000011-20241027-020030.reg") << "the hour again";
  EXPECT_EQ(written[24], "ports-000025-20231027-030004.reg") << "a year back";
  EXPECT_EQ(folder.removed, Names(written.begin(), written.begin() + 5));
  ASSERT_EQ(folder.files.size(), 20u);
  for (size_t i = 5; i < written.size(); ++i)
    EXPECT_EQ(folder.files[written[i]], "save " + std::to_string(i + 1));
}

// The backup being restored is the oldest: the restore's own backup must not prune it
// away, nor any other that the caller keeps; the newest twenty of the others stay.
TEST(WriteBackup, NeverPrunesTheBackupsItIsToldToKeep) {
  MemoryBackupFolder folder;
  for (int number = 1; number <= 25; ++number) folder.files[Numbered(number)] = "older";
  const Names kept = {Numbered(1), Numbered(3)};

  ASSERT_EQ(WriteBackup(folder, "restore's own", kept).error, "");

  EXPECT_EQ(folder.removed, (Names{Numbered(2), Numbered(4), Numbered(5), Numbered(6)}));
  for (const std::string& name : kept) EXPECT_EQ(folder.files.count(name), 1u) << name;
  EXPECT_EQ(folder.files.size(), 20u + kept.size());
}

// Backups of the earlier form go before every numbered one, however late their dates,
// and among themselves by date, time and count within the second ("-10" after "-9");
// other files of the folder stay.
TEST(WriteBackup, NamesOfTheEarlierFormAreOlderThanEveryNumberedOne) {
  MemoryBackupFolder folder;
  const Names earlier = {"ports-20240101-000000-2.reg", "ports-20240517-093005.reg",
                         "ports-20240517-093005-9.reg", "ports-20240517-093005-10.reg",
                         "ports-20991231-235959.reg"};
  for (const std::string& name : earlier) folder.files[name] = "earlier";
  for (int number = 1; number <= 15; ++number) folder.files[Numbered(number)] = "numbered";
  const Names others = {"notes.txt", "ports-latest.reg", "ports-2024-05-17.reg",
                        "PORTS-20240101-000000.REG.bak", "ports-000001-20240101.reg"};
  for (const std::string& name : others) folder.files[name] = "other";

  for (int save = 0; save < 6; ++save) ASSERT_EQ(WriteBackup(folder, "new").error, "");

  Names expected_removed = earlier;
  expected_removed.push_back(Numbered(1));
  EXPECT_EQ(folder.removed, expected_removed);
  for (const std::string& name : others) EXPECT_EQ(folder.files.count(name), 1u) << name;
  EXPECT_EQ(folder.files.size(), 20u + others.size());
}

// A backup written again after the save's plan changed: the new file, then the old one
// removed, then the oldest beyond twenty; twenty remain.
TEST(RewriteBackup, WritesTheNewFileRemovesTheOldOneAndLeavesTwenty) {
  MemoryBackupFolder folder;
  for (int number = 1; number <= 19; ++number) folder.files[Numbered(number)] = "older";
  const platform::BackupWritten first = WriteBackup(folder, "first");
  ASSERT_EQ(first.file, folder.path + "\\ports-000020-20240517-093005.reg");
  ASSERT_EQ(folder.files.size(), 20u);

  const platform::BackupWritten again = platform::RewriteBackup(folder, first.file, "again");

  EXPECT_EQ(again.error, "");
  EXPECT_EQ(again.file, folder.path + "\\ports-000021-20240517-093005.reg");
  EXPECT_EQ(folder.files["ports-000021-20240517-093005.reg"], "again");
  EXPECT_EQ(folder.removed, Names{"ports-000020-20240517-093005.reg"});
  EXPECT_EQ(folder.files.size(), 20u);
}

TEST(RewriteBackup, WhenTheNewFileCannotBeWrittenTheOldOneStays) {
  MemoryBackupFolder folder;
  const platform::BackupWritten first = WriteBackup(folder, "first");
  folder.write_failure = "There is not enough space on the disk.";
  const platform::BackupWritten again = platform::RewriteBackup(folder, first.file, "again");
  EXPECT_EQ(again.file, "");
  EXPECT_NE(again.error.find("There is not enough space on the disk."), std::string::npos);
  EXPECT_EQ(folder.files,
            (std::map<std::string, std::string>{{NameIn(folder, first.file), "first"}}));
}

TEST(WriteBackup, WhenNoneCanBeWrittenTheOperatorIsToldWhereAndWhy) {
  {
    MemoryBackupFolder folder;
    folder.folder_failure = "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\" is a file, not a folder";
    const platform::BackupWritten written = WriteBackup(folder, "text");
    EXPECT_EQ(written.file, "");
    EXPECT_EQ(written.error,
              "No backup of the ports could be written in "
              "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups\": \"C:\\Users\\sysop\\AppData\\"
              "Local\\Orvane\" is a file, not a folder.");
    EXPECT_TRUE(folder.files.empty());
  }
  {
    MemoryBackupFolder folder;
    folder.write_failure = "There is not enough space on the disk.";
    for (int number = 1; number <= 20; ++number) folder.files[Numbered(number)] = "old";
    const platform::BackupWritten written = WriteBackup(folder, "text");
    EXPECT_EQ(written.file, "");
    EXPECT_EQ(written.error,
              "No backup of the ports could be written in "
              "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups\": There is not enough space "
              "on the disk.");
    EXPECT_EQ(folder.files.size(), 20u) << "nothing pruned";
  }
  {
    MemoryBackupFolder folder;
    folder.path.clear();
    folder.folder_failure = "the folder for the user's local application data is not known";
    EXPECT_EQ(WriteBackup(folder, "text").error,
              "No backup of the ports could be written: the folder for the user's local "
              "application data is not known.");
  }
}

}  // namespace

namespace {

// The list that the operator chooses from: the program's backups only, newest first in
// the order written (not by the clock), each with the date and time in its name.
TEST(ListBackups, GivesTheBackupsNewestFirstWithTheirLocalDateAndTime) {
  MemoryBackupFolder folder;
  for (const std::string name :
       {"ports-000002-20251026-020500.reg", "ports-000003-20251026-020100.reg",  // clock set back
        "ports-20240101-101010.reg", "ports-20240101-101010-2.reg", "notes.txt",
        "ports-x-20240101-101010.reg", "Ports-000001-20250101-000000.REG"})
    folder.files[name] = "x";
  using platform::BackupEntry;
  EXPECT_EQ(platform::ListBackups(folder),
            (std::vector<BackupEntry>{
                {"ports-000003-20251026-020100.reg", {2025, 10, 26, 2, 1, 0}},
                {"ports-000002-20251026-020500.reg", {2025, 10, 26, 2, 5, 0}},
                {"Ports-000001-20250101-000000.REG", {2025, 1, 1, 0, 0, 0}},
                {"ports-20240101-101010-2.reg", {2024, 1, 1, 10, 10, 10}},
                {"ports-20240101-101010.reg", {2024, 1, 1, 10, 10, 10}},
            }));
}

}  // namespace
