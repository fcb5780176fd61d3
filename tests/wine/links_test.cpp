// Port keys made as links to another key, for real (REG_OPTION_CREATE_LINK, the target's
// full path in SymbolicLinkValue), as a program that may make keys below the ports key
// can make them: through the real main window, editor and Backups dialog, a port saved,
// a port removed and a crafted backup restored never reach the key they lead to;
// the operator is told, and the other ports are saved and announced.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/text.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"

namespace {

using namespace std::string_literals;
using test::PortKeyPath;
using test::Row;

// Where the links lead: a key of the machine that no port of the tool's is.
const std::string kVictim = "Software\\OrvaneLinkVictim";
const std::string kLinked = " is a link to another key, which the tool does not follow.";

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_.Register();
    test::DeleteKey(kVictim);
    test::WriteString(kVictim, "Keep", "1");
    test::WriteString(kVictim, "Paclen", "7");
    victim_ = test::ReadAllRaw(kVictim);
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
  }
  void TearDown() override {
    test::EndProgram();
    test::DeleteKey(kVictim);
  }

  // The victim stands, with every value as it was.
  void ExpectVictimUntouched() { EXPECT_EQ(test::ReadAllRaw(kVictim), victim_); }
  void LinkPort(int port) { test::MakeLink(PortKeyPath(port), kVictim); }
  void CloseMainWindowSaving() {
    dialogs_.QueueAnswer(IDYES);  // Save Configuration?
    test::CloseMainWindow();
  }
  std::string LastBox() { return dialogs_.Boxes().empty() ? "" : dialogs_.Boxes().back().text; }

  test::DriverFolder drivers_{"links", {"BPQ.DLL", "TCP.DLL"}};
  platform::ScriptedDialogs dialogs_;
  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_links_local"};
  test::RawValues victim_;
};

// Port 8 is an ordinary key when the tool reads it; the operator edits it, and another
// program puts a link in its place before the save. The save is refused with the reason,
// and the other port is saved.
TEST_F(LinkTest, AnEditedPortWhoseKeyBecameALinkIsNotSavedAndTheOthersAre) {
  ASSERT_TRUE(listener_.Ready());
  test::WritePortKey("Port8", {{"Driver", "TCP"}, {"Label", "Eight"}});
  test::OpenMainWindow();
  test::ApplyLabel(8, "Changed");
  test::ApplyLabel(1, "Changed");
  test::DeleteKey(PortKeyPath(8));  // another program, meanwhile
  LinkPort(8);
  dialogs_.QueueAnswer(IDYES);  // a question about another program's change, were there one
  CloseMainWindowSaving();

  ExpectVictimUntouched();
  EXPECT_EQ(LastBox(), "Port 1 was saved.\nPort 8 was not saved: its registry key" + kLinked);
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle())) << "port 8 is still to save";
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Label"), "Changed");
  EXPECT_TRUE(test::IsLink(PortKeyPath(8)));
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(1)});
}

// Port 7 is an ordinary key when the tool reads it; another program puts a link in its
// place before the save. Removing it deletes neither the link nor where it leads.
TEST_F(LinkTest, ARemovedPortWhoseKeyBecameALinkIsNotRemovedAndTheOthersAreSaved) {
  ASSERT_TRUE(listener_.Ready());
  test::WritePortKey("Port7", {{"Driver", "BPQ"}, {"Label", "Seven"}});
  test::OpenMainWindow();
  ASSERT_TRUE(test::SelectPort(7));
  dialogs_.QueueAnswer(IDYES);  // Remove port 7?
  SendMessageA(test::Main().removeButton.Handle(), BM_CLICK, 0, 0);
  test::Pump();
  test::ApplyLabel(1, "Changed");
  test::DeleteKey(PortKeyPath(7));  // another program, meanwhile
  LinkPort(7);
  dialogs_.QueueAnswer(IDYES);  // a question about another program's change, were there one
  CloseMainWindowSaving();

  ExpectVictimUntouched();
  EXPECT_TRUE(test::IsLink(PortKeyPath(7))) << "the link stands";
  EXPECT_EQ(LastBox(), "Port 1 was saved.\nPort 7 was not removed: its registry key" + kLinked);
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Label"), "Changed");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(1)});
  for (const auto& backup : local_.BackupFiles())
    EXPECT_EQ(test::FileContents(backup).find(platform::Utf16leBytes(u"Port7")), std::string::npos)
        << "no backup would put anything back through the link";
}

// A crafted backup that sets and deletes values in port 9 and removes port 7, both links:
// the change list says they are left, the restore leaves them and puts back port 1.
TEST_F(LinkTest, ACraftedBackupLeavesLinkedPortsAndPutsBackTheOthers) {
  ASSERT_TRUE(listener_.Ready());
  LinkPort(7);
  LinkPort(9);
  const std::string ports = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\";
  const std::string body = "[" + ports + "Port1]\r\n\"Label\"=\"Old\"\r\n\r\n"
                           "[-" + ports + "Port7]\r\n\r\n"
                           "[" + ports + "Port9]\r\n\"Paclen\"=\"250\"\r\n\"Keep\"=-\r\n\r\n";
  std::filesystem::create_directories(local_.Backups());
  std::ofstream(local_.Backups() / "ports-000001-20261201-080000.reg", std::ios::binary)
      << "\xff\xfe"s + platform::Utf16leBytes(platform::Utf16FromUtf8(
                           "Windows Registry Editor Version 5.00\r\n\r\n" + body));
  test::OpenMainWindow();
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "VHF"}}))
      << "a link is no port: what it leads to is not listed as one";

  std::vector<std::string> changes;
  test::WithBackups([&](BackupsDialog& dialog) {
    for (int row = 0; row < dialog.changeList.Count(); ++row)
      changes.push_back(dialog.changeList.Caption(row));
    dialogs_.QueueAnswer(IDYES);  // Restore the ports?
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
  });

  ExpectVictimUntouched();
  const std::string left = "  a link to another key, which the tool does not follow: left as it is";
  EXPECT_EQ(changes, (std::vector<std::string>{"Port 1  Label  VHF -> Old", "Port 7" + left,
                                               "Port 9" + left}));
  EXPECT_EQ(LastBox(), "Port 1 was put back.\n"
                       "Port 7 was not put back: its registry key" + kLinked +
                       "\nPort 9 was not put back: its registry key" + kLinked);
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Label"), "Old");
  EXPECT_TRUE(test::IsLink(PortKeyPath(7)) && test::IsLink(PortKeyPath(9)));
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(1)});
}

}  // namespace
