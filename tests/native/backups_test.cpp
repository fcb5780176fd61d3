// The backup files: their names, that none is ever written over, how many are kept, and
// what the operator is told when none can be written.
#include "platform/backups.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/backups_memory.h"

namespace {

using platform::MemoryBackupFolder;
using platform::WriteBackup;
using Names = std::vector<std::string>;

Names FileNames(const MemoryBackupFolder& folder) {
  Names names;
  for (const auto& [name, bytes] : folder.files) names.push_back(name);
  return names;
}

TEST(WriteBackup, NamesTheFileByTheLocalDateAndTimeAndWritesTheTextAsItIs) {
  MemoryBackupFolder folder;
  folder.now = {2025, 1, 2, 3, 4, 5};
  const std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\x]\r\n\"a\"=\"\xe9\"\r\n\r\n";
  const platform::BackupWritten written = WriteBackup(folder, text);
  EXPECT_EQ(written.error, "");
  EXPECT_EQ(written.file, folder.path + "\\ports-20250102-030405.reg");
  EXPECT_EQ(folder.files, (std::map<std::string, std::string>{{"ports-20250102-030405.reg", text}}));
}

// Another backup of the same second, or any entry that has the name: the next number.
TEST(WriteBackup, NeverWritesOverAnEntryOfTheSameName) {
  struct Case {
    const char* name;
    Names present;
    const char* written;
  };
  const Case cases[] = {
      {"free", {"ports-20240517-093004.reg"}, "ports-20240517-093005.reg"},
      {"taken", {"ports-20240517-093005.reg"}, "ports-20240517-093005-2.reg"},
      {"two taken",
       {"ports-20240517-093005.reg", "ports-20240517-093005-2.reg"},
       "ports-20240517-093005-3.reg"},
      {"a gap is used", {"ports-20240517-093005.reg", "ports-20240517-093005-3.reg"},
       "ports-20240517-093005-2.reg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackupFolder folder;
    for (const std::string& name : c.present) folder.files[name] = "old " + name;
    EXPECT_EQ(WriteBackup(folder, "new").file, folder.path + "\\" + c.written);
    EXPECT_EQ(folder.files[c.written], "new");
    for (const std::string& name : c.present) EXPECT_EQ(folder.files[name], "old " + name);
  }
}

TEST(WriteBackup, AFileMadeWhileItIsWrittenIsNotWrittenOver) {
  MemoryBackupFolder folder;
  folder.while_writing = [&](const std::string& name) {
    if (name == "ports-20240517-093005.reg") folder.files[name] = "another program's";
  };
  EXPECT_EQ(WriteBackup(folder, "new").file, folder.path + "\\ports-20240517-093005-2.reg");
  EXPECT_EQ(folder.files["ports-20240517-093005.reg"], "another program's");
  EXPECT_EQ(folder.files["ports-20240517-093005-2.reg"], "new");
}

// The newest twenty stay, by the time in their names and their number within the same
// second (-10 after -9, the name without a number first); other files are not touched.
TEST(WriteBackup, KeepsTheNewestTwentyBackupsOnly) {
  MemoryBackupFolder folder;
  folder.now = {2024, 5, 17, 9, 30, 5};
  Names backups;
  for (int day = 1; day <= 16; ++day) {
    char name[40];
    std::snprintf(name, sizeof name, "ports-202404%02d-120000.reg", day);
    backups.push_back(name);
  }
  for (const char* name : {"ports-20240517-093005.reg", "ports-20240517-093005-2.reg",
                           "ports-20240517-093005-9.reg", "ports-20240517-093005-10.reg",
                           "ports-20231231-235959-3.reg"})
    backups.push_back(name);
  for (const std::string& name : backups) folder.files[name] = "old";
  const Names others = {"notes.txt", "ports-latest.reg", "ports-2024-05-17.reg",
                        "ports-20240517-0930.reg", "PORTS-20240101-000000.REG.bak"};
  for (const std::string& name : others) folder.files[name] = "other";

  EXPECT_EQ(WriteBackup(folder, "new").file, folder.path + "\\ports-20240517-093005-3.reg");

  EXPECT_EQ(folder.removed, (Names{"ports-20231231-235959-3.reg", "ports-20240401-120000.reg"}))
      << "22 backups with the new one: the two oldest go";
  for (const std::string& name : others) EXPECT_EQ(folder.files.count(name), 1u) << name;
  EXPECT_EQ(folder.files.count("ports-20240517-093005-10.reg"), 1u);
  EXPECT_EQ(FileNames(folder).size(), 20u + others.size());
}

// A clock set back: the file just written is kept whatever its name says, with the
// nineteen newest others.
TEST(WriteBackup, TheFileJustWrittenIsKeptEvenWhenItsNameIsTheOldest) {
  MemoryBackupFolder folder;
  for (int minute = 0; minute < 20; ++minute) {
    char name[40];
    std::snprintf(name, sizeof name, "ports-20300101-12%02d00.reg", minute);
    folder.files[name] = "old";
  }
  folder.now = {2024, 5, 17, 9, 30, 5};
  EXPECT_EQ(WriteBackup(folder, "new").error, "");
  EXPECT_EQ(folder.files["ports-20240517-093005.reg"], "new");
  EXPECT_EQ(folder.removed, Names{"ports-20300101-120000.reg"});
  EXPECT_EQ(folder.files.size(), 20u);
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
    folder.files["ports-20240101-000000.reg"] = "old";
    const platform::BackupWritten written = WriteBackup(folder, "text");
    EXPECT_EQ(written.file, "");
    EXPECT_EQ(written.error,
              "No backup of the ports could be written in "
              "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups\": There is not enough space "
              "on the disk.");
    EXPECT_EQ(FileNames(folder), Names{"ports-20240101-000000.reg"}) << "nothing pruned";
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
