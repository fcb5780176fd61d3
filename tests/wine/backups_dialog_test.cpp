// The Backups dialog through the real windows: a save's backup listed and restored byte
// for byte in the real registry, the restore announced to another process; files that
// are not the program's own backups refused with nothing written, folders not listed; the
// folder opened; a folder that cannot be listed shown with the reason in the list's place.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backups.h"
#include "platform/backups_memory.h"
#include "platform/dialogs_scripted.h"
#include "platform/registry.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/regfile.h"
#include "tests/wine/support/accessible.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "tests/wine/support/unix.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/services.h"

namespace {

using namespace std::string_literals;
using test::PortKeyPath;
using test::Row;

// A file in the registry editor's form, as UTF-16LE with its byte-order mark.
std::string RegFile(const std::string& utf8_body) {
  return "\xff\xfe"s + platform::Utf16leBytes(platform::Utf16FromUtf8(
                           "Windows Registry Editor Version 5.00\r\n\r\n" + utf8_body));
}

class BackupsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "\xce\xa9mega"}});  // Ωmega
    test::WriteRaw(PortKeyPath(2), "Paclen", platform::kRegDword, "\x80\0\0\0"s);
    test::WriteRaw(PortKeyPath(2), "Beacon", platform::kRegExpandSz, "%\0T\0\0\0"s);
    test::OpenMainWindow();
  }
  void TearDown() override { test::EndProgram(); }

  static std::vector<Row> Listed(BackupsDialog& dialog) {
    std::vector<Row> rows;
    for (int row = 0; row < dialog.backupList.Count(); ++row)
      rows.push_back({dialog.backupList.Caption(row), dialog.backupList.SubItem(row, 1), ""});
    return rows;
  }
  // Removes port 2, changes port 1's label and saves at closing; then starts anew.
  void SaveARemovalAndAnEdit() {
    ASSERT_TRUE(test::SelectPort(2));
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(test::Main().removeButton.Handle(), BM_CLICK, 0, 0);
    test::Pump();
    test::ApplyLabel(1, "Changed");
    dialogs_.QueueAnswer(IDYES);
    test::CloseMainWindow();
    ASSERT_TRUE(test::ReadAllRaw(PortKeyPath(2)).empty());
    test::RestartProgram();
    dialogs_.Clear();
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(local_.Backups());
    std::ofstream(local_.Backups() / name, std::ios::binary) << bytes;
  }

  // The drivers that the ports applied here use, so that Apply asks nothing.
  test::DriverFolder drivers_{"backups-dialog", {"AGW.DLL", "BPQ.DLL", "TCP.DLL"}};
  platform::ScriptedDialogs dialogs_;
  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_backups_dialog_local"};
};

TEST_F(BackupsDialogTest, RestoreBringsBackWhatTheSaveChangedAndAnnouncesIt) {
  ASSERT_TRUE(listener_.Ready());
  const test::RawValues one = test::ReadAllRaw(PortKeyPath(1));
  const test::RawValues two = test::ReadAllRaw(PortKeyPath(2));
  SaveARemovalAndAnEdit();
  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  const std::string name = local_.BackupFiles()[0].filename().string();
  const std::string written = name.substr(13, 4) + "-" + name.substr(17, 2) + "-" +
                              name.substr(19, 2) + " " + name.substr(22, 2) + ":" +
                              name.substr(24, 2) + ":" + name.substr(26, 2);

  test::WithBackups([&](BackupsDialog& dialog) {
    EXPECT_EQ(test::WindowText(dialog.Handle()), "Backups");
    EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), test::Main().Handle());
    EXPECT_EQ(Listed(dialog), (std::vector<Row>{{written, "1, 2", ""}}));
    EXPECT_EQ(dialog.backupList.Selected(), 0) << "the newest, ready for Enter";
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
  });
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text,
            "Restore the ports as they were before the save of " + written +
                " (ports 1 and 2)?\n\nTheir present settings are backed up first.");
  EXPECT_EQ(dialogs_.Boxes()[0].flags,
            static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one);
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), two) << "the removed key, every value";
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "VHF"}, {"2", "AGW", "\xce\xa9mega"}}));
  EXPECT_EQ(listener_.Received(), (std::vector<std::string>{test::Listener::Line(1), test::Listener::Line(2), test::Listener::Line(1), test::Listener::Line(2)}))
      << "announced by the save, then by the restore";
  EXPECT_EQ(local_.BackupFiles().size(), 2u) << "the present backed up before the restore";
  EXPECT_EQ(test::Main().statusBar.SimpleText(), "Ports 1 and 2 were put back from the backup.");
  EXPECT_EQ(dialogs_.Boxes().size(), 1u) << "no message: everything was put back";
}

// The oldest of twenty-one backups restored: the restore's own backup prunes the oldest
// of the others, never the one restored, which stays to be tried again from.
TEST_F(BackupsDialogTest, TheBackupRestoredIsNeverPruned) {
  SaveARemovalAndAnEdit();
  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  const std::filesystem::path restored = local_.BackupFiles()[0];
  std::string bytes;
  {
    std::ifstream file(restored, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  char name[48];
  for (int number = 2; number <= 21; ++number) {  // numbered after it: newer
    std::snprintf(name, sizeof name, "ports-%06d-20240101-000000.reg", number);
    WriteFile(name, bytes);
  }

  test::WithBackups([&](BackupsDialog& dialog) {
    ASSERT_EQ(dialog.backupList.Count(), 21);
    dialog.backupList.Select(20);  // the oldest, last
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
  });

  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "VHF"}, {"2", "AGW", "\xce\xa9mega"}}));
  EXPECT_TRUE(std::filesystem::exists(restored)) << "the backup restored stays";
  EXPECT_FALSE(std::filesystem::exists(local_.Backups() / "ports-000002-20240101-000000.reg"))
      << "the oldest of the others goes";
  EXPECT_EQ(local_.BackupFiles().size(), 21u);
}

// The driver's text of a key that the test holds open.
std::string DriverOf(HKEY key) {
  std::string bytes(64, '\0');
  DWORD size = static_cast<DWORD>(bytes.size());
  if (RegQueryValueExW(key, L"Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()),
                       &size) != ERROR_SUCCESS)
    return "(unreadable)";
  bytes.resize(size);
  return platform::TextOfStoredString(bytes);
}

// A port removed and added again under its number: the save changes its key in place
// (never deleted: a handle that the test opened on it before still reads it) to hold
// exactly its fourteen values; the restore of the save's backup puts it back as it was,
// type and bytes, in place too. Each is announced to another process, and the status
// bar then says which port was put back.
TEST_F(BackupsDialogTest, APortRemovedAndAddedAgainIsChangedInPlaceAndPutBack) {
  ASSERT_TRUE(listener_.Ready());
  const test::RawValues two = test::ReadAllRaw(PortKeyPath(2));
  HKEY held = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Orvane\\Ports\\Port2", 0,
                          KEY_QUERY_VALUE | KEY_WOW64_32KEY, &held),
            ERROR_SUCCESS);
  ASSERT_TRUE(test::SelectPort(2));
  dialogs_.QueueAnswer(IDYES);
  SendMessageA(test::Main().removeButton.Handle(), BM_CLICK, 0, 0);
  test::Pump();
  test::ApplyNewPort(2, "TCP");
  dialogs_.QueueAnswer(IDYES);
  test::CloseMainWindow();
  ASSERT_FALSE(IsWindowVisible(test::Main().Handle()));

  const test::RawValues saved = test::ReadAllRaw(PortKeyPath(2));
  EXPECT_EQ(saved.size(), 14u) << "its fourteen values, and nothing else";
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "Driver"), "TCP");
  EXPECT_EQ(saved.at("Paclen").type, static_cast<uint32_t>(REG_SZ));
  EXPECT_EQ(DriverOf(held), "TCP") << "the key that was there before";
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(2)});

  test::RestartProgram();
  dialogs_.Clear();
  test::WithBackups([&](BackupsDialog& dialog) {
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
  });

  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), two) << "every value, type and bytes";
  EXPECT_EQ(DriverOf(held), "AGW") << "put back in the same key";
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(2), test::Listener::Line(2)}));
  EXPECT_EQ(test::Main().statusBar.SimpleText(), "Port 2 was put back from the backup.");
  EXPECT_EQ(test::ListedRows()[1], (Row{"2", "AGW", "\xce\xa9mega"}));
  RegCloseKey(held);
}

// A right that the restore needs is refused by the key's permissions: nothing is written,
// backed up or announced, the operator is told which port lacks which right, and the
// list keeps its unsaved edit.
TEST_F(BackupsDialogTest, ARestoreWithoutARightWritesNothingAndNamesIt) {
  ASSERT_TRUE(listener_.Ready());
  WriteFile("ports-000001-20261201-080000.reg",
            RegFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n"
                    "\"Label\"=\"Old\"\r\n\r\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port2]\r\n"
                    "\"Label\"=\"Older\"\r\n\r\n"));
  test::ApplyLabel(1, "Unsaved");
  const test::RawValues one = test::ReadAllRaw(PortKeyPath(1)), two = test::ReadAllRaw(PortKeyPath(2));
  test::DenyRights(PortKeyPath(2), KEY_SET_VALUE);
  test::WithBackups([&](BackupsDialog& dialog) {
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
  });
  test::GrantEveryRight(PortKeyPath(2));
  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(dialogs_.Boxes()[1].text,
            "Nothing was restored: a right is missing.\n"
            "Port 2: the right to set values in its registry key.");
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one);
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), two);
  EXPECT_EQ(local_.BackupFiles().size(), 1u) << "no backup of the present";
  EXPECT_TRUE(listener_.Received().empty());
  EXPECT_EQ(test::ListedRows()[0], (Row{"1", "BPQ", "Unsaved"}));
}

// A backup whose keys the registry holds already: the change list says so, Restore is
// not there and Enter in the list asks nothing; nothing is written, backed up or
// announced, and the list and its unsaved edit stay.
TEST_F(BackupsDialogTest, ABackupThatWouldChangeNothingSaysSoAndIsNotRestored) {
  ASSERT_TRUE(listener_.Ready());
  WriteFile("ports-000001-20261201-080000.reg",
            RegFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port2]\r\n"
                    "\"Label\"=\"\xce\xa9mega\"\r\n\r\n"));
  test::ApplyLabel(1, "Unsaved");
  std::vector<std::string> changes;
  bool restore_there = true;
  test::WithBackups([&](BackupsDialog& dialog) {
    for (int row = 0; row < dialog.changeList.Count(); ++row)
      changes.push_back(dialog.changeList.Caption(row));
    restore_there = IsWindowEnabled(dialog.restoreButton.Handle());
    test::PressKey(dialog.backupList.Handle(), VK_RETURN);
  });
  EXPECT_EQ(changes,
            std::vector<std::string>{"Nothing: the registry already holds what this backup holds."});
  EXPECT_FALSE(restore_there);
  EXPECT_TRUE(dialogs_.Boxes().empty()) << "nothing asked";
  EXPECT_EQ(local_.BackupFiles().size(), 1u) << "no backup of the present";
  EXPECT_TRUE(listener_.Received().empty());
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified") << "the edit stands";
  EXPECT_EQ(test::ListedRows()[0], (Row{"1", "BPQ", "Unsaved"}));
}

// The change list compares the selected backup with the registry as it stands when the
// dialog opens, another program's changes since the save included.
TEST_F(BackupsDialogTest, TheChangeListShowsWhatRestoreWouldChangeNow) {
  WriteFile("ports-000001-20261201-080000.reg",
            RegFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port2]\r\n"
                    "\"Label\"=\"Old\"\r\n\r\n"
                    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n\r\n"));
  test::WriteString(PortKeyPath(2), "Label", "Changed since");  // another program
  std::vector<std::string> changes;
  test::WithBackups([&](BackupsDialog& dialog) {
    for (int row = 0; row < dialog.changeList.Count(); ++row)
      changes.push_back(dialog.changeList.Caption(row));
  });
  EXPECT_EQ(changes, (std::vector<std::string>{"Port 1  removed", "Port 2  Label  Changed since -> Old"}));
}

TEST_F(BackupsDialogTest, NoRestoresNothingAndTheQuestionSaysUnsavedEditsAreDropped) {
  SaveARemovalAndAnEdit();
  test::ApplyLabel(1, "Unsaved");
  test::WithBackups([&](BackupsDialog& dialog) {
    dialogs_.QueueAnswer(IDNO);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.ModalResult(), vcl::mrNone) << "the dialog stays";
  });
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_NE(dialogs_.Boxes()[0].text.find(
                "\n\nThe edits you applied and did not save are dropped."),
            std::string::npos)
      << dialogs_.Boxes()[0].text;
  EXPECT_TRUE(test::ReadAllRaw(PortKeyPath(2)).empty());
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified") << "the edit stands";
}

// A file that is not one of the program's own backups (a zero character inside a name,
// another key, a bad line, a cut end) is listed as such, Restore is disabled for it, and
// Enter in the list names it and its first bad line; nothing is written.
TEST_F(BackupsDialogTest, FilesThatAreNotTheProgramsOwnBackupsAreRefused) {
  const std::string ports = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports";
  struct Refused {
    std::string name, body;
    std::string line;
  } refused[] = {
      {"ports-000004-20261201-110000.reg", "[" + ports + "\\Port1]\r\n\"Na\0me\"=\"x\"\r\n"s,
       "Line 4: a zero character inside the value's name.\n"},
      {"ports-000003-20261201-100000.reg",
       "[" + ports + "\\Port1]\r\n\"Label\"=\"x\"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n",
       "Line 6: "},
      {"ports-000002-20261201-090000.reg", "[" + ports + "\\Port1]\r\n\"Label\"=x\r\n", "Line 4: "},
      {"ports-000001-20261201-080000.reg", "[" + ports + "\\Port1]\r\n\"Paclen\"=hex:01,\\\r\n",
       "Line 4: "},
  };
  for (const Refused& file : refused) WriteFile(file.name, RegFile(file.body));
  const test::RawValues one = test::ReadAllRaw(PortKeyPath(1));
  test::WithBackups([&](BackupsDialog& dialog) {
    EXPECT_EQ(Listed(dialog), (std::vector<Row>{{"2026-12-01 11:00:00", "cannot be restored", ""},
                                                {"2026-12-01 10:00:00", "cannot be restored", ""},
                                                {"2026-12-01 09:00:00", "cannot be restored", ""},
                                                {"2026-12-01 08:00:00", "cannot be restored", ""}}));
    for (int row = 0; row < 4; ++row) {
      dialog.backupList.Select(row);
      EXPECT_FALSE(dialog.restoreButton.Enabled()) << row;
      test::PressKey(dialog.backupList.Handle(), VK_RETURN);
    }
  });
  ASSERT_EQ(dialogs_.Boxes().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const std::string& text = dialogs_.Boxes()[i].text;
    EXPECT_EQ(text.rfind("\"" + refused[i].name + "\" is not a backup that this program can restore.", 0), 0u) << text;
    EXPECT_NE(text.find(refused[i].line), std::string::npos) << text;
    EXPECT_EQ(dialogs_.Boxes()[i].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  }
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one);
  EXPECT_EQ(local_.BackupFiles().size(), 4u) << "no backup written: nothing was to change";
}

// Only files of the program's forms are listed: not a folder named as a backup; a file
// whose number is too long to be placed among the others comes last, and says why it
// cannot be restored.
TEST_F(BackupsDialogTest, OnlyTheProgramsFilesAreListedAndOneOutOfTheOrderComesLast) {
  const std::string port1 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n";
  const std::string too_long = "ports-1000000000000000000-20261201-120000.reg";
  WriteFile("ports-000001-20261201-080000.reg", RegFile(port1 + "\"Label\"=\"x\"\r\n"));
  WriteFile(too_long, RegFile(port1 + "\"Label\"=\"y\"\r\n"));
  std::filesystem::create_directory(local_.Backups() / "ports-000002-20261201-090000.reg");
  const test::RawValues one = test::ReadAllRaw(PortKeyPath(1));
  test::WithBackups([&](BackupsDialog& dialog) {
    EXPECT_EQ(Listed(dialog),
              (std::vector<Row>{{"2026-12-01 08:00:00", "1", ""},
                                {"2026-12-01 12:00:00", "cannot be restored", ""}}));
    dialog.backupList.Select(1);
    EXPECT_FALSE(dialog.restoreButton.Enabled());
    test::PressKey(dialog.backupList.Handle(), VK_RETURN);
    EXPECT_EQ(dialog.ModalResult(), vcl::mrNone) << "the dialog stays";
  });
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text,
            "\"" + too_long + "\" cannot be restored: its number is too long to tell its place "
            "among the backups.\n\nNothing was changed.");
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one);
}

// Restore follows the selection, moved by the arrow keys: disabled on a backup that
// cannot be restored, enabled on one that can. A double-click or Enter on the one that
// cannot says why in a box and restores nothing; a click on the disabled Restore does
// nothing.
TEST_F(BackupsDialogTest, RestoreIsDisabledWhileABackupThatCannotBeRestoredIsSelected) {
  const std::string port1 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n";
  WriteFile("ports-000002-20261201-090000.reg", RegFile(port1 + "\"Label\"=x\r\n"));
  WriteFile("ports-000001-20261201-080000.reg", RegFile(port1 + "\"Label\"=\"Old\"\r\n"));
  const test::RawValues one = test::ReadAllRaw(PortKeyPath(1));
  std::vector<bool> enabled;
  test::WithBackups([&](BackupsDialog& dialog) {
    HWND list = dialog.backupList.Handle();
    ASSERT_EQ(Listed(dialog)[0].type, "cannot be restored");
    enabled.push_back(IsWindowEnabled(dialog.restoreButton.Handle()));
    test::PressKey(list, VK_DOWN);
    enabled.push_back(IsWindowEnabled(dialog.restoreButton.Handle()));
    test::PressKey(list, VK_UP);
    enabled.push_back(IsWindowEnabled(dialog.restoreButton.Handle()));
    ASSERT_EQ(dialog.backupList.Selected(), 0);

    RECT row{LVIR_BOUNDS};
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    test::DoubleClick(list, 20, (row.top + row.bottom) / 2);
    test::PressKey(list, VK_RETURN);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.ModalResult(), vcl::mrNone) << "the dialog stays";
  });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(dialogs_.Boxes().size(), 2u) << "the double-click and Enter";
  for (const auto& box : dialogs_.Boxes()) {
    EXPECT_EQ(box.text.rfind("\"ports-000002-20261201-090000.reg\" is not a backup that this "
                             "program can restore.", 0), 0u) << box.text;
    EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  }
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one);
  EXPECT_EQ(local_.BackupFiles().size(), 2u) << "no backup of the present";
}

// Twelve backups need the list's vertical scroll bar, and a long restore the change
// list's: the last column of each takes the width left, and neither scrolls sideways.
TEST_F(BackupsDialogTest, NeitherListScrollsSideways) {
  std::string ports;
  for (int port = 1; port <= 12; ++port) {
    ports += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port" +
             std::to_string(port) + "]\r\n\"Label\"=\"Old\"\r\n\r\n";
  }
  for (int backup = 1; backup <= 12; ++backup) {
    char name[40];
    std::snprintf(name, sizeof name, "ports-%06d-20261201-%02d0000.reg", backup, backup);
    WriteFile(name, RegFile(ports));
  }
  test::WithBackups([&](BackupsDialog& dialog) {
    ASSERT_EQ(dialog.backupList.Count(), 12);
    ASSERT_GE(dialog.changeList.Count(), 12);
    {
      SCOPED_TRACE("the backups");
      test::ExpectColumnsFill(dialog.backupList.Handle(), true);
    }
    SCOPED_TRACE("the changes");
    test::ExpectColumnsFill(dialog.changeList.Handle(), true);
  });
}

// A file, or a link to a folder elsewhere, in the backup folder's place.
class BackupsDialogUnlisted : public BackupsDialogTest,
                              public ::testing::WithParamInterface<test::InTheFoldersPlace> {};

// In the list's place the dialog says why, as a text that screen readers read; nothing
// to restore, the focus on Close, and Open folder says the same. What stands there, or
// where the link leads, is left as it is.
TEST_P(BackupsDialogUnlisted, TheReasonIsShownInTheListsPlace) {
  CoInitialize(nullptr);
  std::filesystem::create_directories(local_.path() / "Orvane");
  const std::filesystem::path elsewhere = local_.path() / "elsewhere";
  std::optional<test::UnixLink> link;
  if (GetParam().link) link.emplace(local_.Backups(), elsewhere);
  ASSERT_TRUE(!link || link->Made());
  const std::filesystem::path file =
      link ? elsewhere / "ports-000001-20240101-000000.reg" : local_.Backups();
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "a file";
  const std::string folder = local_.Backups().string();
  const std::string why =
      "The backup folder \"" + folder + "\" cannot be listed: " +
      (link ? platform::LinkedFolderReason(folder) : "\"" + folder + "\" is a file, not a folder") +
      ".";
  test::WithBackups([&](BackupsDialog& dialog) {
    HWND text = dialog.unlistedText.Handle();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(IsWindowVisible(text));
    EXPECT_FALSE(IsWindowVisible(dialog.backupList.Handle()));
    EXPECT_EQ(test::UnicodeText(text), why);
    EXPECT_EQ(test::AccessibleName(text), why);
    const RECT shown = test::ChildRect(text), list = test::ChildRect(dialog.backupList.Handle());
    EXPECT_TRUE(EqualRect(&shown, &list)) << "in the list's place";
    EXPECT_FALSE(dialog.restoreButton.Enabled());
    EXPECT_EQ(GetFocus(), dialog.closeButton.Handle());
    SendMessageA(dialog.openFolderButton.Handle(), BM_CLICK, 0, 0);
  });
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, why);
  EXPECT_EQ(dialogs_.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(test::FileContents(file), "a file");
  CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(Places, BackupsDialogUnlisted,
                         ::testing::ValuesIn(test::kInTheFoldersPlace),
                         [](const ::testing::TestParamInfo<test::InTheFoldersPlace>& info) {
                           return std::string(info.param.name);
                         });

// A folder that may not be read (a fault that Wine, run as root here, cannot make): the
// system's reason, and the folder is not opened.
TEST_F(BackupsDialogTest, AFolderThatCannotBeReadIsNotOpened) {
  platform::MemoryBackupFolder folder;
  folder.list_failure = "Access is denied";
  platform::BackupFolder* system_folder = ui::AppServices().backups;
  ui::AppServices().backups = &folder;
  const std::string why =
      "The backup folder \"" + folder.path + "\" cannot be listed: Access is denied.";
  test::WithBackups([&](BackupsDialog& dialog) {
    EXPECT_EQ(test::UnicodeText(dialog.unlistedText.Handle()), why);
    EXPECT_EQ(dialog.backupList.Count(), 0);
    SendMessageA(dialog.openFolderButton.Handle(), BM_CLICK, 0, 0);
  });
  ui::AppServices().backups = system_folder;
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, why);
  EXPECT_EQ(folder.shown, 0);
}

TEST_F(BackupsDialogTest, OpenFolderShowsTheBackupFolder) {
  platform::MemoryBackupFolder folder;
  platform::BackupFolder* system_folder = ui::AppServices().backups;
  ui::AppServices().backups = &folder;
  test::WithBackups([&](BackupsDialog& dialog) {
    EXPECT_EQ(dialog.backupList.Count(), 0);
    EXPECT_FALSE(dialog.restoreButton.Enabled()) << "nothing to restore";
    SendMessageA(dialog.openFolderButton.Handle(), BM_CLICK, 0, 0);
  });
  ui::AppServices().backups = system_folder;
  EXPECT_EQ(folder.shown, 1);
}

// --- Another program after the preview, and large backups ------------------------------

// Another program changes a value after the dialog previewed its restore: Restore leaves
// it as that program left it and says so, puts back the rest, and the status line names
// only the port put back whole.
TEST_F(BackupsDialogTest, ARestoreLeavesWhatAnotherProgramChangedAfterThePreview) {
  ASSERT_TRUE(listener_.Ready());
  const test::RawValues two = test::ReadAllRaw(PortKeyPath(2));
  SaveARemovalAndAnEdit();
  std::vector<std::string> shown;
  test::WithBackups([&](BackupsDialog& dialog) {
    for (int row = 0; row < dialog.changeList.Count(); ++row)
      shown.push_back(dialog.changeList.Caption(row));
    test::WriteString(PortKeyPath(1), "Label", "Theirs");  // another program, since
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
  });
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Port 1  Label  Changed -> VHF"), shown.end())
      << ::testing::PrintToString(shown);
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Label"), "Theirs") << "left as it was left";
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), two) << "put back";
  EXPECT_EQ(test::Main().statusBar.SimpleText(), "Port 2 was put back from the backup.")
      << "port 1 was put back in part";
  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  const std::string told = dialogs_.Boxes()[1].text;
  EXPECT_EQ(told.rfind("Port 1 was put back in part: the values ", 0), 0u) << told;
  EXPECT_NE(told.find(" were written; the value \"Label\" was changed by another program "
                      "meanwhile and was left as it is.\nPort 2 was put back."),
            std::string::npos)
      << told;
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(1), test::Listener::Line(2),
                                      test::Listener::Line(1), test::Listener::Line(2)}));
}

// The window's answers to another thread while the dialog opens: each message sent to it
// is answered, and the longest wait kept.
class AnswerProbe {
 public:
  AnswerProbe() : thread_([this] { Probe(); }) {}
  ~AnswerProbe() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::chrono::milliseconds Longest() const { return longest_; }
  int Unanswered() const { return unanswered_; }
  int Answered() const { return answered_; }

 private:
  void Probe() {
    HWND dialog = nullptr;
    while (!stop_) {
      if (!dialog) dialog = FindWindowW(nullptr, L"Backups");
      if (!dialog) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const auto sent = std::chrono::steady_clock::now();
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result)) {
        if (!IsWindow(dialog)) break;
        ++unanswered_;
      } else {
        ++answered_;
      }
      longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - sent));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::atomic<bool> stop_ = false;
  std::chrono::milliseconds longest_{0};
  int unanswered_ = 0, answered_ = 0;
  std::thread thread_;
};

// A backup that sets 100,000 values in port 1 (3 MiB): the dialog opens at once, answers
// while it reads, and shows every change within a second.
TEST_F(BackupsDialogTest, ALargeBackupIsPreviewedWithinASecondWhileTheDialogAnswers) {
  constexpr int kValues = 100000;
  RegFileKey key{EditorPortKeyPath(1, true), false, {}, {}};
  for (int value = 0; value < kValues; ++value)
    key.values.push_back({"Value" + std::to_string(value), REG_SZ, platform::StoredString("b")});
  WriteFile("ports-000001-20261201-080000.reg", RegFileText({key}));
  int listed = 0;
  std::string first, last;
  std::chrono::milliseconds took{0};
  AnswerProbe probe;
  const auto pressed = std::chrono::steady_clock::now();
  test::WithBackups([&](BackupsDialog& dialog) {
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 pressed);
    probe.Stop();
    listed = dialog.changeList.Count();
    first = dialog.changeList.Caption(0);
    last = dialog.changeList.Caption(listed - 1);
    EXPECT_TRUE(dialog.restoreButton.Enabled());
  });
  EXPECT_EQ(listed, kValues);
  EXPECT_EQ(first, "Port 1  Value0  (none) -> b");
  EXPECT_EQ(last, "Port 1  Value99999  (none) -> b");
  EXPECT_LT(took.count(), 1000) << "previewed in " << took.count() << " ms";
  EXPECT_GT(probe.Answered(), 0);
  EXPECT_EQ(probe.Unanswered(), 0);
  EXPECT_LT(probe.Longest().count(), 500) << "the longest wait for an answer";
  std::printf("previewed in %lld ms; %d answers, the longest after %lld ms\n",
              static_cast<long long>(took.count()), probe.Answered(),
              static_cast<long long>(probe.Longest().count()));
}

// The registry held still for the reader's thread: its calls wait until the test lets
// them go, the window's thread's calls go through.
class HeldRegistry {
 public:
  HeldRegistry() : window_thread_(std::this_thread::get_id()) {
    registry.SetText(std::string(kPortsKeyPath) + "\\Port1", "Label", "Held");
    registry.OnEachCall([this] {
      if (std::this_thread::get_id() == window_thread_) return;
      std::unique_lock lock(mutex_);
      ++held_;
      released_.wait(lock, [this] { return free_; });
    });
  }
  ~HeldRegistry() { Release(); }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }
  bool Holding() {
    const std::lock_guard lock(mutex_);
    return held_ > 0;
  }

  platform::MemoryRegistry registry;

 private:
  const std::thread::id window_thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
  int held_ = 0;
};

// While the newest backup is still being previewed, the dialog says so, offers nothing to
// restore, and takes another selection; the preview of the row left comes late and is
// dropped, and the one selected is shown, and handed to the restore.
TEST_F(BackupsDialogTest, APreviewOfARowNoLongerSelectedIsDropped) {
  WriteFile("ports-000002-20261201-090000.reg",
            RegFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n"
                    "\"Label\"=\"Newest\"\r\n\r\n"));
  WriteFile("ports-000001-20261201-080000.reg",
            RegFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port2]\r\n"
                    "\"Label\"=\"Older\"\r\n\r\n"));
  HeldRegistry held;
  platform::Registry* system_registry = ui::AppServices().registry;
  ui::AppServices().registry = &held.registry;  // for the preview of the newest
  bool ran = false;
  std::vector<std::string> while_held, shown;
  bool restore_while_held = true;
  test::WhenModal([&] {
    BackupsDialog* dialog = test::ModalForm<BackupsDialog>();
    if (!dialog) return ADD_FAILURE() << "no backups dialog";
    ran = true;
    ui::AppServices().registry = system_registry;  // for the one selected next
    EXPECT_TRUE(test::WaitUntil([&] { return held.Holding(); }));
    EXPECT_TRUE(dialog->Reading());
    for (int row = 0; row < dialog->changeList.Count(); ++row)
      while_held.push_back(dialog->changeList.Caption(row));
    restore_while_held = dialog->restoreButton.Enabled();
    dialog->backupList.Select(1);
    held.Release();
    for (int waited = 0; dialog->Reading() && waited < 20000; waited += 20) test::ServeFor(20);
    test::ServeFor(200);  // anything late served too
    for (int row = 0; row < dialog->changeList.Count(); ++row)
      shown.push_back(dialog->changeList.Caption(row));
    dialogs_.QueueAnswer(IDYES);
    SendMessageA(dialog->restoreButton.Handle(), BM_CLICK, 0, 0);
  });
  SendMessageA(test::Main().backupsButton.Handle(), BM_CLICK, 0, 0);
  test::Pump();
  ui::AppServices().registry = system_registry;
  if (!ran) test::CancelWhenModal();
  ASSERT_TRUE(ran);
  EXPECT_EQ(while_held,
            std::vector<std::string>{"Reading the backup and comparing it with the registry\xe2\x80\xa6"});
  EXPECT_FALSE(restore_while_held);
  EXPECT_EQ(shown, std::vector<std::string>{"Port 2  Label  \xce\xa9mega -> Older"});
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "Label"), "Older") << "the one selected restored";
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Label"), "VHF");
}

// Esc while the backup is still being previewed: the dialog closes, and nothing is
// restored; the preview under way ends once the registry lets it go.
TEST_F(BackupsDialogTest, EscClosesTheDialogWhileItReads) {
  WriteFile("ports-000001-20261201-080000.reg",
            RegFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n"
                    "\"Label\"=\"Older\"\r\n\r\n"));
  HeldRegistry held;
  platform::Registry* system_registry = ui::AppServices().registry;
  ui::AppServices().registry = &held.registry;
  HWND window = nullptr;
  bool was_reading = false;
  test::WhenModal([&] {
    BackupsDialog* dialog = test::ModalForm<BackupsDialog>();
    if (!dialog) return ADD_FAILURE() << "no backups dialog";
    window = dialog->Handle();
    EXPECT_TRUE(test::WaitUntil([&] { return held.Holding(); }));
    was_reading = dialog->Reading();
    test::PressKeyInFocus(VK_ESCAPE);
  });
  // Let the registry go once the dialog is gone from the screen.
  std::thread release([&] {
    test::WaitUntil([&] { return window != nullptr && !IsWindowVisible(window); });
    held.Release();
  });
  SendMessageA(test::Main().backupsButton.Handle(), BM_CLICK, 0, 0);
  test::Pump();
  release.join();
  ui::AppServices().registry = system_registry;
  EXPECT_TRUE(was_reading);
  EXPECT_TRUE(window != nullptr && !IsWindow(window)) << "closed";
  EXPECT_TRUE(dialogs_.Boxes().empty()) << "nothing asked";
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Label"), "VHF") << "nothing restored";
}

}  // namespace
