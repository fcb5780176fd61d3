// Driver discovery: which registry key names the driver folder, what is searched, and
// the file-mask matching that the search services share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "ui/port_editor_rules.h"

namespace {

using Names = std::vector<std::string>;

// Directories is tried first. Folders is consulted only when Directories cannot be opened for
// reading, not when its value turns out to be unusable.
constexpr const char* kDirectories = "Software\\Orvane\\Directories";
constexpr const char* kFolders = "Software\\Orvane\\Folders";

// Each "?" takes one character or, before the dot, none: "ab.dll" leaves the third unused and
// ".dll" leaves all three, while "abcd.dll" has one character too many. Letter case is ignored.
TEST(MatchesFileMask, QuestionMarksAlsoStandForNothingBeforeTheDot) {
  struct Case {
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"BPQ.DLL", true},  {"bpq.dll", true},   {"Agw.Dll", true},  {"ab.dll", true},
      {"x.dll", true},    {".dll", true},      {"a_b.dll", true},  {"abcd.dll", false},
      {"bpq.dl", false},  {"bpq.dllx", false}, {"bpq.txt", false}, {"bpqdll", false},
      {"a.b.dll", false}, {"..", false},       {".", false},       {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MatchesFileMask("???.dll", c.name), c.matches) << c.name;
  }
  EXPECT_TRUE(platform::MatchesFileMask("*", "anything.at.all"));
  EXPECT_TRUE(platform::MatchesFileMask("*.dll", "long name.DLL"));
  EXPECT_FALSE(platform::MatchesFileMask("*.dll", "long name.dl"));
  // Away from a dot the "?" must take a character, and that character cannot be a dot, which is
  // also why "a.b.dll" fails above.
  EXPECT_TRUE(platform::MatchesFileMask("a?c", "abc"));
  EXPECT_FALSE(platform::MatchesFileMask("a?c", "a.c"));
}

TEST(SplitFilePattern, CutsAfterTheLastSeparator) {
  struct Case {
    const char *pattern, *folder, *mask;
  };
  const Case cases[] = {
      {"C:\\BBS\\Drivers\\???.dll", "C:\\BBS\\Drivers\\", "???.dll"},
      {"/tmp/drivers/???.dll", "/tmp/drivers/", "???.dll"},
      {"C:???.dll", "C:", "???.dll"},
      {"???.dll", "", "???.dll"},
      {"C:\\", "C:\\", ""},
  };
  for (const Case& c : cases) {
    const platform::FilePattern parts = platform::SplitFilePattern(c.pattern);
    EXPECT_EQ(parts.folder, c.folder) << c.pattern;
    EXPECT_EQ(parts.mask, c.mask) << c.pattern;
  }
}

class DriverDiscoveryTest : public ::testing::Test {
 protected:
  // Tests call the rules through this helper so that every discovery, including one that gives up
  // early, is also checked for closed keys. It uses EXPECT because gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  Names Discover() {
    Names types = editor::DiscoverDriverTypes(registry_, files_);
    EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key was left open";
    return types;
  }
  // Tells a search that was never made from one that found nothing; an empty result alone looks
  // the same for both.
  bool NothingSearched() const { return files_.patterns_asked.empty(); }

  platform::MemoryRegistry registry_;
  platform::MemoryFileSearch files_;
};

TEST_F(DriverDiscoveryTest, ListsTheDirectoriesFolderInSearchOrder) {
  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers");
  registry_.SetText(kFolders, "Drivers", "C:\\Other");
  files_.folders["C:\\BBS\\Drivers\\"] = {"tln.dll", "a_b.dll", "BPQ.DLL", "readme.txt",
                                          "x_y.dll", "abcd.dll", "ab.dll", "bpq.dll"};
  // The order is that of the search, unsorted, and BPQ stays twice because two files give it.
  // After tln.dll, "a_b.dll" and "x_y.dll" lose the letter before the underscore, whereas a lone
  // "a_b.dll" gives "A_B" in the trailing backslash test.
  EXPECT_EQ(Discover(), (Names{"TLN", "_B", "BPQ", "_Y", "AB", "BPQ"}));
  EXPECT_EQ(files_.patterns_asked, (Names{"C:\\BBS\\Drivers\\???.dll"}));
}

// Driver types come from files: a subfolder is no driver, whatever its name, and
// the files beside it are listed as ever.
TEST_F(DriverDiscoveryTest, SubfoldersAreNoDrivers) {
  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers");
  files_.folders["C:\\BBS\\Drivers\\"] = {"DIR.dll", "bpq.dll", "old", "x_y.dll", "agw.dll"};
  // "DIR.dll" and "x_y.dll" fit the mask, so only their being subfolders keeps them out. "DIR.dll"
  // comes first to show that skipping it does not end the search.
  files_.subfolders["C:\\BBS\\Drivers\\"] = {"DIR.dll", "old", "x_y.dll"};
  EXPECT_EQ(Discover(), (Names{"BPQ", "AGW"}));
}

TEST_F(DriverDiscoveryTest, TrailingBackslashIsNotDoubled) {
  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers\\");
  files_.folders["C:\\BBS\\Drivers\\"] = {"a_b.dll"};
  EXPECT_EQ(Discover(), (Names{"A_B"}));
  EXPECT_EQ(files_.patterns_asked, (Names{"C:\\BBS\\Drivers\\???.dll"}));
}

// The keys are only read: a user who may read them but not set their values (any user
// who is not an administrator) is offered the driver types too.
TEST_F(DriverDiscoveryTest, FoldersIsReadOnlyWhenDirectoriesCannotBeRead) {
  registry_.SetText(kFolders, "Drivers", "D:\\drv");
  files_.folders["D:\\drv\\"] = {"agw.dll"};
  // Both folders hold a driver from the start, so the type returned shows which key was used: AGW
  // for Folders, BPQ for Directories.
  files_.folders["C:\\BBS\\Drivers\\"] = {"bpq.dll"};
  EXPECT_EQ(Discover(), (Names{"AGW"})) << "Directories missing";

  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers");
  // Opening the key with write access would fail here and wrongly fall back to AGW.
  registry_.DenyAccess(kDirectories, platform::kKeySetValue);
  EXPECT_EQ(Discover(), (Names{"BPQ"})) << "Directories read-only";

  registry_.DenyAccess(kDirectories, platform::kKeyQueryValue);
  EXPECT_EQ(Discover(), (Names{"AGW"})) << "Directories unreadable";
}

TEST_F(DriverDiscoveryTest, NothingIsSearchedWithoutAReadableFolder) {
  EXPECT_TRUE(Discover().empty()) << "no key";
  EXPECT_TRUE(NothingSearched());

  registry_.SetText(kFolders, "Drivers", "D:\\drv");
  registry_.DenyAccess(kFolders, platform::kKeyQueryValue);
  EXPECT_TRUE(Discover().empty()) << "no key opens for reading";
  EXPECT_TRUE(NothingSearched());
}

// A REG_SZ value's bytes without their terminator.
std::string Unterminated(const std::string& text) {
  // The terminator is one two-byte character, hence the 2 cut off below.
  const std::string bytes = platform::StoredString(text);
  return bytes.substr(0, bytes.size() - 2);
}

// A "Directories" key that opens but gives no usable "Drivers" value: the stored bytes,
// "" for no value at all.
struct UnusableFolder {
  // Becomes the suffix of the test's name, so it must be unique and made of characters gtest
  // accepts there.
  const char* name;
  // An empty text is still stored as its terminator, so "EmptyText" has bytes and stays distinct
  // from "NoValue".
  std::string bytes;
};

class DirectoriesWithoutUsableFolder : public DriverDiscoveryTest,
                                       public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(DirectoriesWithoutUsableFolder, DoesNotFallBackToFolders) {
  // Folders is fully usable here, so a fallback would list AGW and fail the test.
  registry_.SetText(kFolders, "Drivers", "D:\\drv");
  files_.folders["D:\\drv\\"] = {"agw.dll"};
  registry_.CreateKey(kDirectories);
  const std::string& bytes = GetParam().bytes;
  if (!bytes.empty()) registry_.SetRaw(kDirectories, "Drivers", platform::kRegSz, bytes);
  EXPECT_TRUE(Discover().empty());
  EXPECT_TRUE(NothingSearched());
}

INSTANTIATE_TEST_SUITE_P(
    Values, DirectoriesWithoutUsableFolder,
    ::testing::Values(
        UnusableFolder{"NoValue", ""},
        UnusableFolder{"EmptyText", platform::StoredString("")},
        UnusableFolder{"FarTooLong", platform::StoredString(std::string(300, 'd'))},
        UnusableFolder{"TooLongForThePattern", platform::StoredString(std::string(252, 'd'))},
        UnusableFolder{"TooLongWithoutTerminator", Unterminated(std::string(260, 'd'))}),
    [](const ::testing::TestParamInfo<UnusableFolder>& info) { return info.param.name; });

TEST_F(DriverDiscoveryTest, LongestFolderThatFitsIsSearched) {
  const std::string folder(251, 'd');  // with "\???.dll" and terminator: 260 bytes
  registry_.SetText(kDirectories, "Drivers", folder);
  files_.folders[folder + "\\"] = {"kam.dll"};
  EXPECT_EQ(Discover(), (Names{"KAM"}));
}

TEST_F(DriverDiscoveryTest, ValueWithoutTerminatorEndsWithItsBytes) {
  // The last letter must survive: taking the final character for a terminator would search
  // "C:\dr".
  registry_.SetRaw(kDirectories, "Drivers", platform::kRegSz, Unterminated("C:\\drv"));
  files_.folders["C:\\drv\\"] = {"ded.dll"};
  EXPECT_EQ(Discover(), (Names{"DED"}));
}

TEST_F(DriverDiscoveryTest, FolderIsUsedAsStored) {
  // The percent signs must reach the search unchanged, with no environment variable expanded.
  registry_.SetText(kDirectories, "Drivers", "%BBS%\\drivers");
  Discover();
  EXPECT_EQ(files_.patterns_asked, (Names{"%BBS%\\drivers\\???.dll"}));
}

TEST_F(DriverDiscoveryTest, FolderWithoutMatchesListsNothing) {
  registry_.SetText(kDirectories, "Drivers", "C:\\drv");
  // Here the search does run, but "driver.dll" has six characters before the dot and "readme.txt"
  // the wrong extension.
  files_.folders["C:\\drv\\"] = {"readme.txt", "driver.dll"};
  EXPECT_TRUE(Discover().empty());
}

}  // namespace
