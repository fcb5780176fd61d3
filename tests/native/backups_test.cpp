// The backup files: their names, kept in the order in which they were written whatever
// the clock did, names of the earlier form, none ever written over, how many are kept
// (also when a backup is written again), and what the operator is told when none can be
// written.
#include "platform/backups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backups_memory.h"
#include "shared/regfile_cases.h"

namespace {

// A backup written for a save that then wrote something: the oldest beyond twenty go.
platform::BackupWritten WriteAndPrune(platform::BackupFolder& folder, const std::string& text,
                                      const std::vector<std::string>& kept = {}) {
  platform::BackupWritten written = platform::WriteBackup(folder, text);
  if (written.error.empty())
    platform::PruneBackups(folder, written.file.substr(written.file.find_last_of('\\') + 1), kept);
  return written;
}

using namespace std::string_literals;
using platform::kKeptBackups;
using platform::LocalTime;
using platform::MemoryBackupFolder;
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
  const platform::BackupWritten written = WriteAndPrune(folder, bytes);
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
    EXPECT_EQ(WriteAndPrune(folder, "new").file, folder.path + "\\" + c.written);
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
  EXPECT_EQ(WriteAndPrune(folder, "new").file, folder.path + "\\ports-000003-20240517-093005.reg");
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
    const platform::BackupWritten backup = WriteAndPrune(folder, "save " + std::to_string(i + 1));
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

  ASSERT_EQ(WriteAndPrune(folder, "restore's own", kept).error, "");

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

  for (int save = 0; save < 6; ++save) ASSERT_EQ(WriteAndPrune(folder, "new").error, "");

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
  const platform::BackupWritten first = WriteAndPrune(folder, "first");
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
  const platform::BackupWritten first = WriteAndPrune(folder, "first");
  folder.write_failure = "There is not enough space on the disk.";
  const platform::BackupWritten again = platform::RewriteBackup(folder, first.file, "again");
  EXPECT_EQ(again.file, "");
  EXPECT_NE(again.error.find("There is not enough space on the disk."), std::string::npos);
  EXPECT_EQ(folder.files,
            (std::map<std::string, std::string>{{NameIn(folder, first.file), "first"}}));
}

// Another program of the user puts a link to another place in the folder's place while
// a backup is written, after the folder was made and listed: as on Windows, the writing
// checks again and fails, nothing is pruned, and a backup written again keeps the one it
// was to replace.
TEST(WriteBackup, AFolderThatBecomesALinkMeanwhileIsWrittenNothingAndPrunedNothing) {
  MemoryBackupFolder folder;
  for (int number = 1; number <= 20; ++number) folder.files[Numbered(number)] = "old";
  const platform::BackupWritten first = WriteBackup(folder, "first");
  ASSERT_EQ(first.error, "");
  const std::map<std::string, std::string> files = folder.files;
  const Names removed = folder.removed;
  folder.while_writing = [&](const std::string&) { folder.linked_folder = folder.path; };
  const std::string why = "No backup of the ports could be written in \"" + folder.path +
                          "\": \"" + folder.path +
                          "\" is a link to another place (a junction or symbolic link); backups "
                          "are written only in a real folder.";

  const platform::BackupWritten written = WriteBackup(folder, "text");
  EXPECT_EQ(written.file, "");
  EXPECT_EQ(written.error, why);
  const platform::BackupWritten again = platform::RewriteBackup(folder, first.file, "again");
  EXPECT_EQ(again.file, "");
  EXPECT_EQ(again.error, why);
  EXPECT_EQ(folder.files, files);
  EXPECT_EQ(folder.removed, removed);
}

TEST(WriteBackup, WhenNoneCanBeWrittenTheOperatorIsToldWhereAndWhy) {
  {
    MemoryBackupFolder folder;
    folder.folder_failure = "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\" is a file, not a folder";
    const platform::BackupWritten written = WriteAndPrune(folder, "text");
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
    const platform::BackupWritten written = WriteAndPrune(folder, "text");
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
    EXPECT_EQ(WriteAndPrune(folder, "text").error,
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
  const platform::BackupListing listing = platform::ListBackups(folder);
  EXPECT_EQ(listing.error, "");
  EXPECT_EQ(listing.folder, folder.path);
  EXPECT_EQ(listing.backups,
            (std::vector<BackupEntry>{
                {"ports-000003-20251026-020100.reg", {2025, 10, 26, 2, 1, 0}},
                {"ports-000002-20251026-020500.reg", {2025, 10, 26, 2, 5, 0}},
                {"Ports-000001-20250101-000000.REG", {2025, 1, 1, 0, 0, 0}},
                {"ports-20240101-101010-2.reg", {2024, 1, 1, 10, 10, 10}},
                {"ports-20240101-101010.reg", {2024, 1, 1, 10, 10, 10}},
            }));
}

// --- Each name of the folder: listed where, counted for the next number, pruned ----------

// Where a name stands in the list, newest first, beside the folder's backup numbered 5 and
// its backup of the earlier form written in 2023.
enum class Place {
  kNotListed,
  kNewest,          // above number 5
  kBelowNumbered,   // between number 5 and the earlier form
  kOldest,          // below both
  kApart,           // last, as a backup that cannot be restored
};

struct NameCase {
  const char* what;
  std::string name;
  Place place;
  long long next;     // the number of the next backup written
  bool pruned;        // once twenty backups are written after it
  bool folder = false;  // a folder of that name, not a file
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

const std::string kFive = "ports-000005-20240101-000000.reg";
const std::string kEarlier = "ports-20230101-000000.reg";

const std::vector<NameCase>& NameCases() {
  static const std::vector<NameCase> cases = {
      // Numbered names the program continues.
      {"a higher number", "ports-000042-20240101-000000.reg", Place::kNewest, 43, true},
      {"a lower number", "ports-000003-20991231-235959.reg", Place::kBelowNumbered, 6, true},
      {"letters in capitals", "PORTS-000042-20240101-000000.REG", Place::kNewest, 43, true},
      {"beyond six digits", "ports-1234567-20240101-000000.reg", Place::kNewest, 1234568, true},
      {"fewer than six digits", "ports-42-20240101-000000.reg", Place::kNewest, 43, true},
      {"nineteen digits of which leading zeros",
       "ports-0000000000000000042-20240101-000000.reg", Place::kNewest, 43, true},
      // Numbers whose next names could not be read back: not continued.
      {"the lowest number not continued", "ports-999999999999999000-20240101-000000.reg",
       Place::kBelowNumbered, 6, true},
      {"the highest number of eighteen digits", "ports-999999999999999999-20240101-000000.reg",
       Place::kBelowNumbered, 6, true},
      // Numbers too long to hold: no place among the others.
      {"a number of nineteen digits", "ports-1000000000000000000-20240101-000000.reg",
       Place::kApart, 6, false},
      {"a number of forty digits",
       "ports-1234567890123456789012345678901234567890-20240101-000000.reg", Place::kApart, 6,
       false},
      // The earlier form.
      {"the earlier form, written later", "ports-20240517-093005.reg", Place::kBelowNumbered, 6,
       true},
      {"the earlier form, written before", "ports-20220101-000000.reg", Place::kOldest, 6, true},
      {"the earlier form with a count", "ports-20240517-093005-2.reg", Place::kBelowNumbered, 6,
       true},
      // Dates and times that are real, and those that are not.
      {"29 February of a leap year", "ports-000042-20240229-000000.reg", Place::kNewest, 43, true},
      {"29 February of a leap century", "ports-000042-20000229-000000.reg", Place::kNewest, 43,
       true},
      {"the last second of a year", "ports-000042-20241231-235959.reg", Place::kNewest, 43, true},
      {"the year the clock begins", "ports-000042-16010101-000000.reg", Place::kNewest, 43, true},
      {"month 13", "ports-000042-20241301-000000.reg", Place::kNotListed, 6, false},
      {"month 0", "ports-000042-20240001-000000.reg", Place::kNotListed, 6, false},
      {"day 0", "ports-000042-20240100-000000.reg", Place::kNotListed, 6, false},
      {"30 February", "ports-000042-20240230-000000.reg", Place::kNotListed, 6, false},
      {"29 February of a common year", "ports-000042-20230229-000000.reg", Place::kNotListed, 6,
       false},
      {"29 February of a common century", "ports-000042-19000229-000000.reg", Place::kNotListed,
       6, false},
      {"31 April", "ports-000042-20240431-000000.reg", Place::kNotListed, 6, false},
      {"hour 24", "ports-000042-20240101-240000.reg", Place::kNotListed, 6, false},
      {"minute 60", "ports-000042-20240101-006000.reg", Place::kNotListed, 6, false},
      {"second 60", "ports-000042-20240101-000060.reg", Place::kNotListed, 6, false},
      {"a year before the clock begins", "ports-000042-16001231-235959.reg", Place::kNotListed, 6,
       false},
      {"the earlier form in month 13", "ports-20241301-000000.reg", Place::kNotListed, 6, false},
      {"a number too long, in month 13", "ports-1000000000000000000-20241301-000000.reg",
       Place::kNotListed, 6, false},
      // Other names, and folders.
      {"another file", "notes.txt", Place::kNotListed, 6, false},
      {"a date without a time", "ports-000099-20240101.reg", Place::kNotListed, 6, false},
      {"no number", "ports--20240101-000000.reg", Place::kNotListed, 6, false},
      {"a letter in the number", "ports-00009x-20240101-000000.reg", Place::kNotListed, 6, false},
      {"another ending", "ports-000042-20240101-000000.reg.bak", Place::kNotListed, 6, false},
      {"a folder named as a backup", "ports-000042-20240101-000000.reg", Place::kNotListed, 6,
       false, true},
      {"a folder named as the next backup", "ports-000006-20240517-093005.reg", Place::kNotListed,
       7, false, true},
  };
  return cases;
}

// The backups listed in their order, newest first, with `name` at `place`.
Names InOrder(Place place, const std::string& name) {
  switch (place) {
    case Place::kNewest: return {name, kFive, kEarlier};
    case Place::kBelowNumbered: return {kFive, name, kEarlier};
    case Place::kOldest: return {kFive, kEarlier, name};
    default: return {kFive, kEarlier};
  }
}

class BackupName : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override {
    folder_.files[kFive] = "numbered";
    folder_.files[kEarlier] = "earlier";
    if (GetParam().folder)
      folder_.folders.insert(GetParam().name);
    else
      folder_.files[GetParam().name] = "tested";
  }
  MemoryBackupFolder folder_;
};

TEST_P(BackupName, TakesItsPlaceInTheList) {
  const platform::BackupListing listing = platform::ListBackups(folder_);
  ASSERT_EQ(listing.error, "");
  Names listed, apart;
  for (const platform::BackupEntry& entry : listing.backups)
    (entry.ordered ? listed : apart).push_back(entry.name);
  const std::string& name = GetParam().name;
  EXPECT_EQ(listed, InOrder(GetParam().place, name));
  EXPECT_EQ(apart, GetParam().place == Place::kApart ? Names{name} : Names{});
  ASSERT_EQ(listing.backups.size(), listed.size() + apart.size());
  if (!apart.empty()) {
    EXPECT_EQ(listing.backups.back().name, name) << "last";
  }
}

TEST_P(BackupName, CountsForTheNextNumberOnlyWhenItCanBeContinued) {
  char expected[96];
  std::snprintf(expected, sizeof expected, "ports-%06lld-20240517-093005.reg", GetParam().next);
  const platform::BackupWritten written = WriteAndPrune(folder_, "new");
  ASSERT_EQ(written.error, "");
  EXPECT_EQ(NameIn(folder_, written.file), expected);
  EXPECT_EQ(folder_.files[expected], "new");
}

// Twenty backups written after it leave no room for a backup whose place is known; any
// other name stays, and a folder is never deleted.
TEST_P(BackupName, IsPrunedOnlyWhenItsPlaceInTheOrderIsKnown) {
  for (int save = 0; save < kKeptBackups; ++save) ASSERT_EQ(WriteAndPrune(folder_, "new").error, "");
  const bool stays = GetParam().folder ? folder_.folders.count(GetParam().name) == 1
                                       : folder_.files.count(GetParam().name) == 1;
  EXPECT_EQ(!stays, GetParam().pruned);
  EXPECT_EQ(folder_.folders.size(), GetParam().folder ? 1u : 0u);
  EXPECT_EQ(folder_.files.count(kFive) + folder_.files.count(kEarlier), 0u) << "older than twenty";
}

INSTANTIATE_TEST_SUITE_P(EachName, BackupName, ::testing::ValuesIn(NameCases()),
                         [](const auto& info) { return regfile_cases::TestName(info.param.what); });

// A stray name of the highest number that the program reads: the backups written after it
// are numbered from 1 as if it were not there, listed newest first, and twenty of them
// kept; the stray goes as the oldest backup once twenty are written after it.
TEST(WriteBackup, AStrayHighNumberLeavesTheNumbersAndTheKeepingAsUsual) {
  const std::string stray = "ports-999999999999999999-20991231-235959.reg";
  MemoryBackupFolder folder;
  folder.files[stray] = "stray";
  Names written;
  for (int save = 1; save <= 25; ++save) {
    folder.now.second = save;
    const platform::BackupWritten backup = WriteAndPrune(folder, "save");
    ASSERT_EQ(backup.error, "");
    written.push_back(NameIn(folder, backup.file));
  }
  EXPECT_EQ(written.front(), "ports-000001-20240517-093001.reg");
  EXPECT_EQ(written.back(), "ports-000025-20240517-093025.reg");
  Names removed = {stray};
  removed.insert(removed.end(), written.begin(), written.begin() + 5);
  EXPECT_EQ(folder.removed, removed);
  Names listed;
  for (const platform::BackupEntry& entry : platform::ListBackups(folder).backups)
    listed.push_back(entry.name);
  EXPECT_EQ(listed, Names(written.rbegin(), written.rbegin() + 20));
}

// The numbers stop where the names tried after one would leave eighteen digits: the
// last one continued is written and listed as the newest; after it, nothing is written.
TEST(WriteBackup, WritesNoNumberThatItWouldNotContinue) {
  const std::string before_last = "ports-999999999999998998-20240101-000000.reg";
  MemoryBackupFolder folder;
  folder.files[before_last] = "old";
  const platform::BackupWritten last = WriteAndPrune(folder, "last");
  ASSERT_EQ(last.error, "");
  const std::string last_name = "ports-999999999999998999-20240517-093005.reg";
  EXPECT_EQ(last.file, folder.path + "\\" + last_name);
  const platform::BackupListing listing = platform::ListBackups(folder);
  EXPECT_EQ(listing.backups, (std::vector<platform::BackupEntry>{
                                 {last_name, folder.now}, {before_last, {2024, 1, 1, 0, 0, 0}}}));

  const platform::BackupWritten none = WriteAndPrune(folder, "none");
  EXPECT_EQ(none.file, "");
  EXPECT_EQ(none.error, "No backup of the ports could be written in \"" + folder.path +
                            "\": no backup number is left after 999999999999998999.");
  EXPECT_EQ(folder.files.size(), 2u);
}

// A name that the program would not read back is never written: a clock that gives no
// real date and time writes nothing, and says so.
TEST(WriteBackup, NeverWritesANameThatWouldNotBeReadBack) {
  MemoryBackupFolder folder;
  folder.now = {2024, 2, 30, 9, 30, 5};
  const platform::BackupWritten written = WriteAndPrune(folder, "text");
  EXPECT_EQ(written.file, "");
  EXPECT_EQ(written.error,
            "No backup of the ports could be written in \"" + folder.path +
                "\": \"ports-000001-20240230-093005.reg\" would not be read back as a backup: "
                "the system's clock gives no real date and time.");
  EXPECT_TRUE(folder.files.empty());
}

// A folder that cannot be listed: the list says why, and no backup is written (it could
// take the name of a backup that is there), nor any deleted.
TEST(ListBackups, AFolderThatCannotBeListedGivesTheReasonAndNoBackup) {
  MemoryBackupFolder folder;
  for (int number = 1; number <= 20; ++number) folder.files[Numbered(number)] = "old";
  folder.list_failure = "Access is denied";
  const platform::BackupListing listing = platform::ListBackups(folder);
  EXPECT_EQ(listing.folder, folder.path);
  EXPECT_EQ(listing.error, "Access is denied");
  EXPECT_TRUE(listing.backups.empty());

  const platform::BackupWritten written = WriteAndPrune(folder, "text");
  EXPECT_EQ(written.file, "");
  EXPECT_EQ(written.error, "No backup of the ports could be written in \"" + folder.path +
                               "\": Access is denied.");
  EXPECT_EQ(folder.files.size(), 20u);
  EXPECT_TRUE(folder.removed.empty());
}

TEST(ListBackups, AFolderThatCannotBeMadeGivesTheReason) {
  MemoryBackupFolder folder;
  folder.files[Numbered(1)] = "old";
  folder.folder_failure = "\"C:\\Users\\sysop\\AppData\\Local\\Orvane\" is a file, not a folder";
  const platform::BackupListing listing = platform::ListBackups(folder);
  EXPECT_EQ(listing.folder, folder.path);
  EXPECT_EQ(listing.error, folder.folder_failure);
  EXPECT_TRUE(listing.backups.empty());
}

}  // namespace
