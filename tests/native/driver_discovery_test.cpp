// Driver discovery: the type names made of the entries found, which registry key names
// the driver folder, what is searched, and the file-mask matching that the search
// services share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/driver_discovery.h"

namespace {

using Names = std::vector<std::string>;

// The tests below pin the order of these two keys: the first decides whenever it opens for
// querying, and the second is consulted only when that open fails.
constexpr const char* kDirectories = "Software\\Orvane\\Directories";
constexpr const char* kFolders = "Software\\Orvane\\Folders";

// Matching ignores letter case. Each "?" takes at most one character and never a dot, so "ab.dll"
// leaves one unused and ".dll" leaves all three, while "abcd.dll" has one character too many and
// "a.b.dll" puts a dot where a "?" would have to take it.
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
  // Unlike "?", "*" runs across dots and blanks, but the text after it must still match to the end
  // of the name.
  EXPECT_TRUE(platform::MatchesFileMask("*", "anything.at.all"));
  EXPECT_TRUE(platform::MatchesFileMask("*.dll", "long name.DLL"));
  EXPECT_FALSE(platform::MatchesFileMask("*.dll", "long name.dl"));
  // Away from the dot, a "?" stands for one character here, and a dot does not count as one.
  EXPECT_TRUE(platform::MatchesFileMask("a?c", "abc"));
  EXPECT_FALSE(platform::MatchesFileMask("a?c", "a.c"));
}

// Backslash, slash and colon all count as separators. The separator stays with the folder, so
// folder and mask joined give the pattern back; without a separator the folder is empty, and with
// nothing after it the mask is.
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

// ---------------------------------------------------------------------------------
// Driver names from the entries found

TEST(DriverTypeFromEntry, FirstAndLaterEntriesDifferOnlyInUnderscoreAndDotDot) {
  struct Case {
    const char* entry;
    const char* first;
    // No value means the entry yields no type at all, which differs from yielding an empty name.
    std::optional<std::string> later;
  };
  const Case cases[] = {
      {"BPQ.DLL", "BPQ", "BPQ"},
      {"bpq.dll", "BPQ", "BPQ"},            // small letters listed in capitals
      {"Tcp.Dll", "TCP", "TCP"},
      {"AB.DLL", "AB", "AB"},               // shorter than three characters
      {"x.dll", "X", "X"},
      {"A_B.DLL", "A_B", "_B"},             // later entries keep the tail from "_" on
      {"a_b_c.dll", "A_B_C", "_B_C"},
      {"ab_.dll", "AB_", "_"},
      {"_x.dll", "_X", "_X"},
      {"a.b.dll", "A", "A"},                // cut at the first dot
      {"..", "..", std::nullopt},           // skipped only as a later entry
      {".dll", ".DLL", ".DLL"},             // leading dots are kept
      {"..x.dll", "..X", "..X"},
      {"\xe9t\xe9.dll", "\xe9T\xe9", "\xe9T\xe9"},  // bytes beyond ASCII unchanged
      {"nodot", "NODOT", "NODOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Both readings are checked on the same entry, because a file's type name depends on its place
    // in the search result: "A_B.DLL" gives "A_B" when found first and "_B" afterwards.
    EXPECT_EQ(DriverTypeFromFirstEntry(c.entry), c.first);
    EXPECT_EQ(DriverTypeFromLaterEntry(c.entry), c.later);
  }
}

// The first-entry rule goes by position, not by file name: "a_b.dll" opens the list and gives
// "A_B", while the same name in capitals comes third and gives "_B". Both later ".." entries drop
// out, so six entries leave four types, with "BPQ" kept twice.
TEST(DriverTypesFromEntries, KeepsOrderAndDuplicatesAndAppliesTheFirstEntryRuleOnce) {
  EXPECT_EQ(DriverTypesFromEntries({"a_b.dll", "..", "A_B.DLL", "bpq.dll", "BPQ.DLL", ".."}),
            (std::vector<std::string>{"A_B", "_B", "BPQ", "BPQ"}));
  // A ".." in first place is kept as a type and uses up the first-entry rule.
  EXPECT_EQ(DriverTypesFromEntries({"..", "tcp.dll"}), (std::vector<std::string>{"..", "TCP"}));
  EXPECT_TRUE(DriverTypesFromEntries({}).empty());
}

// The limit of 260 counts the folder, a backslash if one has to be added, the seven characters of
// the mask and a terminator. An empty folder gives no pattern, rather than a search of the root.
TEST(DriverSearchPattern, AddsBackslashWhenMissingAndRefusesWhatDoesNotFit) {
  const std::string fits_without_backslash(251, 'd');  // 251 + 8 + terminator = 260
  const std::string fits_with_backslash = std::string(251, 'd') + "\\";  // 252 + 7 + 1
  struct Case {
    std::string folder;
    std::optional<std::string> pattern;
  };
  const Case cases[] = {
      {"C:\\BBS\\Drivers", "C:\\BBS\\Drivers\\???.dll"},
      {"C:\\BBS\\Drivers\\", "C:\\BBS\\Drivers\\???.dll"},
      {"C:\\", "C:\\???.dll"},
      {"\\", "\\???.dll"},
      {"%BBS%\\drv", "%BBS%\\drv\\???.dll"},  // used as stored, nothing expanded
      {"", std::nullopt},
      {fits_without_backslash, fits_without_backslash + "\\???.dll"},
      {fits_without_backslash + "d", std::nullopt},
      {fits_with_backslash, fits_with_backslash + "???.dll"},
      {"d" + fits_with_backslash, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(DriverSearchPattern(c.folder), c.pattern);
  }
}

// ---------------------------------------------------------------------------------
// Discovery

class DriverDiscoveryTest : public ::testing::Test {
 protected:
  // Tests call discovery through this helper so that the handle count is checked after every run,
  // including those where a key is denied or its value is unusable.
  Names Discover() {
    Names types = DiscoverDriverTypes(registry_, files_);
    EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key was left open";
    return types;
  }
  // An empty result alone could also come from a search that matched nothing; the recorded
  // patterns tell the two apart.
  bool NothingSearched() const { return files_.patterns_asked.empty(); }

  // GoogleTest builds a new fixture for each test, so registry keys and recorded patterns never
  // carry over between tests, though they do add up across several Discover calls in one test.
  platform::MemoryRegistry registry_;
  platform::MemoryFileSearch files_;
};

// Both keys name a folder, and the single recorded pattern proves that the second was not searched
// as well. The fake's folders are keyed with their trailing backslash, the form in which a pattern
// is split.
TEST_F(DriverDiscoveryTest, ListsTheDirectoriesFolderInSearchOrder) {
  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers");
  registry_.SetText(kFolders, "Drivers", "C:\\Other");
  files_.folders["C:\\BBS\\Drivers\\"] = {"tln.dll", "a_b.dll", "BPQ.DLL", "readme.txt",
                                          "x_y.dll", "abcd.dll", "ab.dll", "bpq.dll"};
  // "readme.txt" and "abcd.dll" fail the mask. "tln.dll" takes the first-entry rule, so "a_b.dll"
  // and "x_y.dll" shrink to their tails, and "bpq.dll" repeats "BPQ".
  EXPECT_EQ(Discover(), (Names{"TLN", "_B", "BPQ", "_Y", "AB", "BPQ"}));
  EXPECT_EQ(files_.patterns_asked, (Names{"C:\\BBS\\Drivers\\???.dll"}));
}

// Driver types come from files: a subfolder is no driver, whatever its name, and
// the files beside it are listed as ever.
TEST_F(DriverDiscoveryTest, SubfoldersAreNoDrivers) {
  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers");
  files_.folders["C:\\BBS\\Drivers\\"] = {"DIR.dll", "bpq.dll", "old", "x_y.dll", "agw.dll"};
  // These names are also in the folder's listing above; naming them here marks those entries as
  // subfolders. Two of them fit the mask, so the name alone would not keep them out.
  files_.subfolders["C:\\BBS\\Drivers\\"] = {"DIR.dll", "old", "x_y.dll"};
  EXPECT_EQ(Discover(), (Names{"BPQ", "AGW"}));
}

TEST_F(DriverDiscoveryTest, TrailingBackslashIsNotDoubled) {
  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers\\");
  files_.folders["C:\\BBS\\Drivers\\"] = {"a_b.dll"};
  // The only entry is also the first, hence the whole "A_B" and not "_B".
  EXPECT_EQ(Discover(), (Names{"A_B"}));
  EXPECT_EQ(files_.patterns_asked, (Names{"C:\\BBS\\Drivers\\???.dll"}));
}

// The keys are only read: a user who may read them but not set their values (any user
// who is not an administrator) is offered the driver types too.
TEST_F(DriverDiscoveryTest, FoldersIsReadOnlyWhenDirectoriesCannotBeRead) {
  registry_.SetText(kFolders, "Drivers", "D:\\drv");
  files_.folders["D:\\drv\\"] = {"agw.dll"};
  files_.folders["C:\\BBS\\Drivers\\"] = {"bpq.dll"};
  EXPECT_EQ(Discover(), (Names{"AGW"})) << "Directories missing";

  registry_.SetText(kDirectories, "Drivers", "C:\\BBS\\Drivers");
  // Discovery that asked for write access as well would fail to open this key and wrongly list
  // "AGW".
  registry_.DenyAccess(kDirectories, platform::kKeySetValue);
  EXPECT_EQ(Discover(), (Names{"BPQ"})) << "Directories read-only";

  registry_.DenyAccess(kDirectories, platform::kKeyQueryValue);
  EXPECT_EQ(Discover(), (Names{"AGW"})) << "Directories unreadable";
}

TEST_F(DriverDiscoveryTest, NothingIsSearchedWithoutAReadableFolder) {
  EXPECT_TRUE(Discover().empty()) << "no key";
  EXPECT_TRUE(NothingSearched());

  registry_.SetText(kFolders, "Drivers", "D:\\drv");
  // The value exists but cannot be queried, so this covers a refused key as opposed to the missing
  // one above.
  registry_.DenyAccess(kFolders, platform::kKeyQueryValue);
  EXPECT_TRUE(Discover().empty()) << "no key opens for reading";
  EXPECT_TRUE(NothingSearched());
}

// A REG_SZ value's bytes without their terminator.
std::string Unterminated(const std::string& text) {
  const std::string bytes = platform::StoredString(text);
  return bytes.substr(0, bytes.size() - 2);
}

// A "Directories" key that opens but gives no usable "Drivers" value: the stored bytes,
// "" for no value at all.
struct UnusableFolder {
  const char* name;
  std::string bytes;
};

class DirectoriesWithoutUsableFolder : public DriverDiscoveryTest,
                                       public ::testing::WithParamInterface<UnusableFolder> {};

// The fallback depends on whether the first key opens, not on what it holds. The second key names
// a folder with a matching driver, so a wrong fallback would show up as "AGW".
TEST_P(DirectoriesWithoutUsableFolder, DoesNotFallBackToFolders) {
  registry_.SetText(kFolders, "Drivers", "D:\\drv");
  files_.folders["D:\\drv\\"] = {"agw.dll"};
  // The key is created on its own first, so that it opens even in the case where no value is
  // stored.
  registry_.CreateKey(kDirectories);
  const std::string& bytes = GetParam().bytes;
  if (!bytes.empty()) registry_.SetRaw(kDirectories, "Drivers", platform::kRegSz, bytes);
  EXPECT_TRUE(Discover().empty());
  EXPECT_TRUE(NothingSearched());
}

// The lengths fail at different points: 252 characters are short enough as a path, but with
// backslash, mask and terminator come to 261, one over the limit. The last case has 260 characters
// and no terminator to mark their end.
INSTANTIATE_TEST_SUITE_P(
    Values, DirectoriesWithoutUsableFolder,
    ::testing::Values(
        UnusableFolder{"NoValue", ""},
        UnusableFolder{"EmptyText", platform::StoredString("")},
        UnusableFolder{"FarTooLong", platform::StoredString(std::string(300, 'd'))},
        UnusableFolder{"TooLongForThePattern", platform::StoredString(std::string(252, 'd'))},
        UnusableFolder{"TooLongWithoutTerminator", Unterminated(std::string(260, 'd'))}),
    [](const ::testing::TestParamInfo<UnusableFolder>& info) { return info.param.name; });

// This is the accepted side of the limit; one character more is refused in the suite above.
TEST_F(DriverDiscoveryTest, LongestFolderThatFitsIsSearched) {
  const std::string folder(251, 'd');  // with "\???.dll" and terminator: 260 bytes
  registry_.SetText(kDirectories, "Drivers", folder);
  files_.folders[folder + "\\"] = {"kam.dll"};
  EXPECT_EQ(Discover(), (Names{"KAM"}));
}

// The end of the data has to stand in for the missing terminator, with no character lost or added,
// or the folder would not be found.
TEST_F(DriverDiscoveryTest, ValueWithoutTerminatorEndsWithItsBytes) {
  registry_.SetRaw(kDirectories, "Drivers", platform::kRegSz, Unterminated("C:\\drv"));
  files_.folders["C:\\drv\\"] = {"ded.dll"};
  EXPECT_EQ(Discover(), (Names{"DED"}));
}

TEST_F(DriverDiscoveryTest, FolderIsUsedAsStored) {
  registry_.SetText(kDirectories, "Drivers", "%BBS%\\drivers");
  // The result is dropped because the fake has no such folder; only the pattern asked for matters.
  Discover();
  EXPECT_EQ(files_.patterns_asked, (Names{"%BBS%\\drivers\\???.dll"}));
}

TEST_F(DriverDiscoveryTest, FolderWithoutMatchesListsNothing) {
  registry_.SetText(kDirectories, "Drivers", "C:\\drv");
  // The folder exists and is searched, but one name has the wrong extension and the other six
  // characters before the dot, where the mask allows three.
  files_.folders["C:\\drv\\"] = {"readme.txt", "driver.dll"};
  EXPECT_TRUE(Discover().empty());
}

}  // namespace
