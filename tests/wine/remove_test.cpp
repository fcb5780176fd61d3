// Removing a port through the real main window: the question, the row that goes, the
// key deleted by the save in the real registry and announced to another process, and
// the backup that makes the key again with the registry editor.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/registry.h"
#include "shared/pending_names.h"
#include "store/port_record.h"
#include "shared/regfile_cases.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"

namespace {

using test::PortKeyPath;
using test::Row;

class RemoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "\xce\xa9mega"}});  // Ωmega
    test::WriteRaw(PortKeyPath(2), "Paclen", platform::kRegDword, std::string("\x80\0\0\0", 4));
    test::WriteRaw(PortKeyPath(2), "Beacon", platform::kRegExpandSz,
                   std::string("%\0T\0\0\0", 6));
    test::WritePortKey("Port3", {{"Driver", "TCP"}, {"Label", "Net"}});
    test::OpenMainWindow();
  }
  void TearDown() override { test::EndProgram(); }

  void PressRemove(int answer) {
    dialogs_.QueueAnswer(answer);
    SendMessageA(test::Main().removeButton.Handle(), BM_CLICK, 0, 0);
    test::Pump();
  }
  void CloseMainWindow(int answer) {
    dialogs_.QueueAnswer(answer);
    test::CloseMainWindow();
  }

  // The drivers that the ports applied here use, so that Apply asks nothing.
  test::DriverFolder drivers_{"remove", {"AGW.DLL", "BPQ.DLL", "TCP.DLL"}};
  platform::ScriptedDialogs dialogs_;
  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_remove_local"};
};

TEST_F(RemoveTest, TheQuestionSaysWhatHappensAndNoKeepsThePort) {
  ASSERT_TRUE(test::SelectPort(2));
  PressRemove(IDNO);
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text,
            "Remove port 2?\n\nIts settings are deleted from the registry when you save, after "
            "a backup of its registry key.");
  EXPECT_EQ(dialogs_.Boxes()[0].caption, "Orvanecfg");
  EXPECT_EQ(dialogs_.Boxes()[0].flags,
            static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(test::ListedRows().size(), 3u);
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
  EXPECT_FALSE(test::Main().AsksToSave());
}

TEST_F(RemoveTest, WithoutASelectedRowItSaysSelectAPort) {
  PressRemove(IDOK);
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, "Select a Port");
  EXPECT_EQ(test::ListedRows().size(), 3u);
}

// The row goes at once and the port's number is free for New; the key goes at the save,
// after a backup that the registry editor restores byte for byte.
TEST_F(RemoveTest, TheSaveDeletesTheKeyAndItsBackupMakesItAgain) {
  ASSERT_TRUE(listener_.Ready());
  const test::RawValues before = test::ReadAllRaw(PortKeyPath(2));
  ASSERT_TRUE(test::SelectPort(2));
  PressRemove(IDYES);
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "VHF"}, {"3", "TCP", "Net"}}));
  EXPECT_EQ(test::Main().portList.Selected(), 1) << "the row in its place";
  EXPECT_EQ(test::Main().SelectedPort(), 3);
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
  EXPECT_FALSE(test::ReadAllRaw(PortKeyPath(2)).empty()) << "nothing written before the save";

  CloseMainWindow(IDYES);
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(test::ReadAllRaw(PortKeyPath(2)).empty()) << "the key is deleted";
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(1)).at("Label"), "VHF");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(2)});

  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  const std::string backup = regfile_cases::TextOfFile(test::FileContents(local_.BackupFiles()[0]));
  EXPECT_EQ(backup.find("[-"), std::string::npos) << backup;
  ASSERT_EQ(test::RunRegistryEditor("/S \"" + local_.BackupFiles()[0].string() + "\""), 0);
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), before) << "every value, type and bytes";
}

// Another program changes the removed port's key before the save: the save asks, naming
// the value; No keeps the key and the removal unsaved, Yes deletes it.
TEST_F(RemoveTest, ARemovedPortThatAnotherProgramChangedIsAskedAbout) {
  ASSERT_TRUE(test::SelectPort(1));
  PressRemove(IDYES);
  test::WriteString(PortKeyPath(1), "Label", "Theirs");  // another program, meanwhile
  dialogs_.QueueAnswer(IDYES);  // Save Configuration?
  dialogs_.QueueAnswer(IDNO);   // the key changed since the tool read it
  test::CloseMainWindow();

  ASSERT_EQ(dialogs_.Boxes().size(), 3u);  // Remove port 1?, Save Configuration?, this
  EXPECT_EQ(dialogs_.Boxes()[2].text,
            "Another program changed these values since the tool read them:\n"
            "\nPort 1, Label: it wrote \"Theirs\", you removed the port."
            "\n\nWrite your values over them, and remove the ports you removed?"
            "\n\nYes writes yours and removes those ports. No leaves theirs and keeps your "
            "changes of them unsaved, and saves the rest. Cancel saves nothing.");
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(1)).at("Label"), "Theirs") << "the key kept";
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
  EXPECT_EQ(test::Main().Ports()[1].pending(), Pending::kRemoved) << "the removal still to save";

  dialogs_.QueueAnswer(IDYES);
  dialogs_.QueueAnswer(IDYES);
  test::CloseMainWindow();
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(test::ReadAllRaw(PortKeyPath(1)).empty()) << "deleted once agreed";
}

// A key that holds a key of its own cannot be removed: Remove says so at once, and the
// row stays, with nothing to save.
TEST_F(RemoveTest, AKeyThatHoldsAKeyIsNotRemovedAndRemoveSaysWhy) {
  test::WriteString(PortKeyPath(2) + "\\Channels", "Note", "kept");
  ASSERT_TRUE(test::SelectPort(2));
  PressRemove(IDOK);
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text,
            "Port 2 cannot be removed: its registry key holds keys of its own, which the tool "
            "does not remove.");
  EXPECT_EQ(dialogs_.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(test::ListedRows().size(), 3u);
  EXPECT_FALSE(test::Main().AsksToSave());
}

// A key that another program gives a key of its own after Remove is left as it is at the
// save and reported by the port's number; every other edit is saved, and the port is
// listed again, with nothing left to save.
TEST_F(RemoveTest, AKeyGivenAKeyAfterRemoveIsKeptReportedAndListedAgain) {
  ASSERT_TRUE(test::SelectPort(2));
  PressRemove(IDYES);
  test::WriteString(PortKeyPath(2) + "\\Channels", "Note", "kept");  // another program
  test::ApplyLabel(1, "Changed");
  CloseMainWindow(IDYES);
  ASSERT_EQ(dialogs_.Boxes().size(), 3u);
  EXPECT_EQ(dialogs_.Boxes()[2].text,
            "Port 1 was saved.\n"
            "Port 2 was not removed: its registry key holds keys of its own; it was left as it "
            "is.");
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadString(PortKeyPath(2) + "\\Channels", "Note"), "kept");
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(2)).at("Driver"), "AGW");
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(1)).at("Label"), "Changed");
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "Changed"},
                                                  {"2", "AGW", "\xce\xa9mega"},
                                                  {"3", "TCP", "Net"}}));
  EXPECT_FALSE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
}

// An applied port whose key another program removed is asked about with the others: No
// leaves it removed and its row goes; Yes, at the next close, makes it again.
TEST_F(RemoveTest, AnAppliedPortWhoseKeyAnotherProgramRemovedIsAskedAbout) {
  ASSERT_TRUE(listener_.Ready());
  test::ApplyLabel(1, "Mine");
  test::ApplyLabel(3, "Ours");
  test::DeleteKey(PortKeyPath(1));                      // another program, meanwhile
  test::WriteString(PortKeyPath(3), "Label", "Theirs");  // and another change
  dialogs_.QueueAnswer(IDYES);  // Save Configuration?
  dialogs_.QueueAnswer(IDNO);   // what another program did
  test::CloseMainWindow();
  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(dialogs_.Boxes()[1].text,
            "Another program changed these values since the tool read them:\n"
            "\nPort 1: it removed the port, you changed it."
            "\nPort 3, Label: it wrote \"Theirs\", you set \"Ours\"."
            "\n\nWrite your values over them?"
            "\n\nYes writes yours. No leaves theirs and keeps your changes of them unsaved, and "
            "saves the rest. Cancel saves nothing."
            "\n\nFor a port that it removed, Yes makes the port again with your settings, and "
            "No leaves it removed and drops your changes of it.");
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle())) << "port 3's edit is kept unsaved";
  EXPECT_TRUE(test::ReadAllRaw(PortKeyPath(1)).empty()) << "left removed";
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"2", "AGW", "\xce\xa9mega"},
                                                  {"3", "TCP", "Ours"}}));
  // Port 3's key got the values it lacked; port 1, nothing.
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(3)});

  test::DeleteKey(PortKeyPath(3));  // and now port 3's key too
  dialogs_.QueueAnswer(IDYES);
  dialogs_.QueueAnswer(IDYES);
  test::CloseMainWindow();
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(3)).at("Label"), "Ours");
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(3)).size(), kPortValues.size()) << "every value";
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(3), test::Listener::Line(3)}));
}

// A port applied as new and removed before the save leaves no trace: nothing is asked at
// closing, nothing is written or announced.
TEST_F(RemoveTest, ANewPortRemovedBeforeTheSaveLeavesNoTrace) {
  ASSERT_TRUE(listener_.Ready());
  test::ApplyNewPort(7, "BPQ");
  ASSERT_EQ(test::ListedRows().size(), 4u);
  ASSERT_EQ(test::Main().SelectedPort(), 7) << "Apply selects the new row";
  PressRemove(IDYES);
  EXPECT_EQ(test::ListedRows().size(), 3u);
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
  EXPECT_FALSE(test::Main().AsksToSave());
  CloseMainWindow(IDYES);
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(dialogs_.Boxes().size(), 1u) << "only the question to remove";
  EXPECT_TRUE(test::ReadAllRaw(PortKeyPath(7)).empty());
  EXPECT_TRUE(listener_.Received().empty());
  EXPECT_TRUE(local_.BackupFiles().empty());
}

}  // namespace
