// How the backups dialog lists a backup and what it asks and tells about a restore.
#include "ui/backups_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

RegFilePortKey Key(int port, bool removed) {
  return {port, {"HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports\\Port" + std::to_string(port),
                 removed, {}, {}}};
}

TEST(BackupsRules, TheWrittenTimeInFullWithLeadingZeros) {
  EXPECT_EQ(backups::WrittenText({2026, 3, 4, 5, 6, 7}), "2026-03-04 05:06:07");
}

// A key the save made is removed by the restore: that port was new. A key removed and
// made again stood before the save.
TEST(BackupsRules, ThePortsAscendingWithTheNewOnesMarked) {
  struct Case {
    const char* name;
    std::vector<RegFilePortKey> keys;
    std::string shown;
  } cases[] = {
      {"none", {}, ""},
      {"edited", {Key(12, false), Key(3, false)}, "3, 12"},
      {"new", {Key(8, true), Key(2, false)}, "2, 8 (new)"},
      {"removed, then made anew", {Key(5, true), Key(5, false)}, "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backups::PortsText({c.keys, std::nullopt}), c.shown) << c.name;
  }
  EXPECT_EQ(backups::PortsText({{}, RegFileRefusal{4, "x"}}), "cannot be restored");
}

TEST(BackupsRules, ARefusalNamesTheFileAndTheLine) {
  EXPECT_EQ(backups::RefusalText("ports-000001-20260101-000000.reg", {7, "a key other than Port1 to Port99"}),
            "\"ports-000001-20260101-000000.reg\" is not a backup that this program can "
            "restore.\n\nLine 7: a key other than Port1 to Port99.\n\nNothing was changed.");
}

TEST(BackupsRules, ABackupOutOfTheOrderSaysWhyItIsNotRestored) {
  EXPECT_EQ(backups::UnorderedText("ports-1000000000000000000-20260101-000000.reg"),
            "\"ports-1000000000000000000-20260101-000000.reg\" cannot be restored: its number is "
            "too long to tell its place among the backups.\n\nNothing was changed.");
}

// In place of the list: the folder when it is known, and the system's reason as a
// sentence.
TEST(BackupsRules, AFolderThatCannotBeListedIsNamedWithTheReason) {
  EXPECT_EQ(backups::UnlistedText({"C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups", {},
                                   "Access is denied"}),
            "The backup folder \"C:\\Users\\sysop\\AppData\\Local\\Orvane\\Backups\" cannot be "
            "listed: Access is denied.");
  EXPECT_EQ(backups::UnlistedText(
                {"", {}, "the folder for the user's local application data is not known."}),
            "The backup folder cannot be listed: the folder for the user's local application "
            "data is not known.");
}

TEST(BackupsRules, TheQuestionSaysWhenUnsavedEditsAreDropped) {
  const platform::BackupEntry backup{"ports-000004-20261216-142305.reg", {2026, 12, 16, 14, 23, 5}};
  const std::string question =
      "Restore the ports as they were before the save of 2026-12-16 14:23:05 (ports 3 and 8 "
      "(new))?\n\nTheir present settings are backed up first.";
  const std::vector<RegFilePortKey> keys = {Key(8, true), Key(3, false)};
  EXPECT_EQ(backups::RestoreQuestion(backup, keys, false), question);
  EXPECT_EQ(backups::RestoreQuestion(backup, keys, true),
            question + "\n\nThe edits you applied and did not save are dropped.");
}

// One port is "port 10", more are "ports" listed with "and" before the last; a port
// whose key is removed and made again counts once.
TEST(BackupsRules, TheQuestionNamesOnePortOrSeveral) {
  struct Case {
    std::vector<RegFilePortKey> keys;
    bool unsaved_edits;
    const char* ports;
  } cases[] = {
      {{Key(10, false)}, false, "(port 10)?"},
      {{Key(10, true)}, true, "(port 10 (new))?"},
      {{Key(10, true), Key(10, false)}, false, "(port 10)?"},
      {{Key(10, false), Key(3, false)}, false, "(ports 3 and 10)?"},
      {{Key(10, false), Key(3, false)}, true, "(ports 3 and 10)?"},
      {{Key(7, false), Key(10, false), Key(3, true)}, false, "(ports 3 (new), 7 and 10)?"},
  };
  const platform::BackupEntry backup{"ports-000004-20261216-142305.reg", {2026, 12, 16, 14, 23, 5}};
  for (const Case& c : cases) {
    const std::string question = backups::RestoreQuestion(backup, c.keys, c.unsaved_edits);
    SCOPED_TRACE(question);
    EXPECT_EQ(question.rfind("Restore the ports as they were before the save of "
                             "2026-12-16 14:23:05 " + std::string(c.ports) + "\n\n", 0), 0u);
    EXPECT_EQ(question.ends_with("The edits you applied and did not save are dropped."),
              c.unsaved_edits);
  }
}

// Restore is offered for a backup that would change something; one refused says why,
// even when the registry differs from it; one that would change nothing does nothing.
TEST(BackupsRules, OnlyABackupThatCanBeRestoredAndChangesSomethingIsOffered) {
  using backups::RestoreOffer;
  struct Case {
    std::string refusal;
    std::vector<std::string> changes;
    RestoreOffer offer;
  } cases[] = {
      {"", {"Port 1  removed"}, RestoreOffer::Ask},
      {"", {}, RestoreOffer::Nothing},
      {"\"x.reg\" is not a backup", {}, RestoreOffer::SayWhyNot},
      {"\"x.reg\" cannot be restored", {"Port 1  removed"}, RestoreOffer::SayWhyNot},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backups::OfferOf(c.refusal, c.changes), c.offer) << c.refusal;
  }
}

}  // namespace

// A refusal of several lines shows a row for each, blank lines left out.
TEST(BackupChangeLines, ARowForEachLineOfAText) {
  EXPECT_EQ(backups::LinesOf("a\n\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(backups::LinesOf("one"), (std::vector<std::string>{"one"}));
  EXPECT_TRUE(backups::LinesOf("").empty());
}
