// From the list to the registry and the broadcast, through the real windows: a port is
// opened, its driver type picked, the edit applied, the main window closed and the
// question answered; the keys are then read back and the listener program (another
// process) tells what it received.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/dialogs_scripted.h"
#include "platform/text.h"
#include "shared/pending_names.h"
#include "shared/regfile_cases.h"
#include "store/port_record.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "tests/wine/support/unix.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

using editor::Field;

using test::kTitle;

using test::PortKeyPath;

class SaveEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_ = std::filesystem::temp_directory_path() / "orvane_e2e_drivers";
    std::filesystem::create_directories(drivers_);
    for (const char* name : {"AGW.DLL", "BPQ.DLL", "TCP.DLL", "TLN.DLL"}) {
      std::FILE* file = std::fopen((drivers_ / name).string().c_str(), "w");
      std::fclose(file);
    }
    test::WriteString("Software\\Orvane\\Directories", "Drivers", drivers_.string());
    test::WritePortKey("Port3", {{"Driver", "BPQ"}, {"Com", "1"}, {"Label", "VHF"},
                                 {"Disabled", "false"}, {"Beacon", "untouched"}});
    test::WritePortKey("Port12", {{"Driver", "AGW"}, {"Canal", "2"}, {"Label", "HF"},
                                  {"Disabled", "true"}, {"Paclen", "128"}});
    test::OpenMainWindow();
  }

  void TearDown() override {
    test::EndProgram();
    std::filesystem::remove_all(drivers_);
  }

  // Opens the editor on a port's row and picks a driver type from its list, then Apply.
  void ApplyDriverType(int port, const std::string& driver_type) {
    ASSERT_TRUE(test::SelectPort(port));
    test::WithEditor([&](PortEditor& editor) {
      HWND types = editor.ListOf(Field::DriverType).Handle();
      test::PickItem(types,
                     static_cast<int>(SendMessageA(types, CB_FINDSTRINGEXACT, -1,
                                                   reinterpret_cast<LPARAM>(driver_type.c_str()))));
      SendMessageA(editor.applyButton.Handle(), BM_CLICK, 0, 0);
    });
  }

  void CloseMainWindow(int answer) {
    dialogs_.QueueAnswer(answer);
    PostMessageA(test::Main().Handle(), WM_CLOSE, 0, 0);
    test::Pump();
  }


  std::filesystem::path drivers_;
  platform::ScriptedDialogs dialogs_;
  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_e2e_local"};  // where the saves put their backups
};

TEST_F(SaveEndToEnd, AppliedPortsAreWrittenAndAnnouncedInAscendingOrder) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  ApplyDriverType(3, "TLN");
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");

  CloseMainWindow(IDYES);

  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(12)), (test::Values{
      {"Com", "0"}, {"Driver", "TCP"}, {"HexAddress", "0"}, {"BaudRate", "6300"},
      {"NumChannels", "7"}, {"Canal", "0"}, {"Paclen", "250"}, {"MaxFrame", "4"},
      {"NumFwdChannels", "2"}, {"MaxBlock", "50"}, {"Disabled", "true"},
      {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "TCP"}}));
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(3)), (test::Values{
      {"Com", "0"}, {"Driver", "TLN"}, {"HexAddress", "0"}, {"BaudRate", "23"},
      {"NumChannels", "7"}, {"Canal", "0"}, {"Paclen", "250"}, {"MaxFrame", "4"},
      {"NumFwdChannels", "2"}, {"MaxBlock", "50"}, {"Disabled", "false"},
      {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "TLN"}, {"Beacon", "untouched"}}));
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(3), test::Listener::Line(12)}));
  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  const std::string backup = regfile_cases::TextOfFile(test::FileContents(local_.BackupFiles()[0]));
  for (int port : {3, 12}) {
    EXPECT_NE(backup.find("[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports\\Port" +
                          std::to_string(port) + "]\r\n"),
              std::string::npos)
        << backup;
  }
}

// Without an applied edit nothing is written: a save would have added the values that
// the keys lack.
TEST_F(SaveEndToEnd, NothingIsWrittenOrAnnouncedWithoutAnEdit) {
  ASSERT_TRUE(listener_.Ready());
  const test::Values before = test::ReadAllStrings(PortKeyPath(3));
  CloseMainWindow(IDYES);  // not asked: nothing applied
  EXPECT_TRUE(dialogs_.Boxes().empty());
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(3)), before);
  EXPECT_TRUE(listener_.Received().empty());
}

TEST_F(SaveEndToEnd, NoDiscardsTheEdit) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  const test::Values before = test::ReadAllStrings(PortKeyPath(12));
  CloseMainWindow(IDNO);
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(12)), before);
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "AGW");
  EXPECT_TRUE(listener_.Received().empty());
}

TEST_F(SaveEndToEnd, CancelKeepsTheWindowOpenAndTheNextCloseSaves) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "BPQ");
  CloseMainWindow(IDCANCEL);
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "AGW");
  CloseMainWindow(IDYES);
  EXPECT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "BPQ");
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Canal"), "1");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(12)});
}

// A logoff or shutdown asks as closing does, and the answer decides before the session
// may end: Yes saves and announces first, No lets it end, Cancel refuses it.
struct SessionEndCase {
  const char* name;
  int answer;
  LRESULT may_end;
  const char* driver_after;
};

class SessionEnd : public SaveEndToEnd, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEnd, AsksAsClosingDoes) {
  const SessionEndCase& c = GetParam();
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  dialogs_.Clear();
  dialogs_.QueueAnswer(c.answer);
  const LRESULT may_end =
      SendMessageA(test::Main().Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  EXPECT_EQ(may_end, c.may_end);
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, "Save Configuration?");
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), c.driver_after)
      << "before the session ends";
  EXPECT_EQ(listener_.Received(), c.answer == IDYES
                                      ? std::vector<std::string>{test::Listener::Line(12)}
                                      : std::vector<std::string>{});
  if (!may_end) {
    EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
    EXPECT_TRUE(test::Main().AsksToSave()) << "nothing lost";
    SendMessageA(test::Main().Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(vcl::Application->Terminated()) << "the session goes on";
    return;
  }
  test::WritePortKey("Port12", {{"Driver", "XYZ"}});  // another program, meanwhile
  SendMessageA(test::Main().Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "XYZ") << "the end writes nothing";
  EXPECT_EQ(dialogs_.Boxes().size(), 1u) << "and asks nothing";
}

INSTANTIATE_TEST_SUITE_P(Answers, SessionEnd,
                         ::testing::Values(SessionEndCase{"Cancel", IDCANCEL, FALSE, "AGW"},
                                           SessionEndCase{"No", IDNO, TRUE, "AGW"},
                                           SessionEndCase{"Yes", IDYES, TRUE, "TCP"}),
                         [](const ::testing::TestParamInfo<SessionEndCase>& info) {
                           return std::string(info.param.name);
                         });

// An applied port whose key another program removed is asked about at the save: No
// leaves it removed and drops the edit, and the rest is saved; nothing is written or
// announced for it.
TEST_F(SaveEndToEnd, AnAppliedPortWhoseKeyIsGoneIsAskedAboutAndLeftRemovedOnNo) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  ApplyDriverType(3, "TLN");
  HKEY ports = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports", 0,
                          KEY_ALL_ACCESS | KEY_WOW64_32KEY, &ports), ERROR_SUCCESS);
  RegDeleteTreeA(ports, "Port12");
  RegCloseKey(ports);

  dialogs_.QueueAnswer(IDYES);  // Save Configuration?
  dialogs_.QueueAnswer(IDNO);   // leave port 12 removed
  test::CloseMainWindow();

  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  const platform::RecordedBox& question = dialogs_.Boxes()[1];
  EXPECT_NE(question.text.find("\nPort 12: it removed the port, you changed it.\n"),
            std::string::npos)
      << question.text;
  EXPECT_EQ(question.flags, static_cast<unsigned>(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle())) << "everything else saved";
  EXPECT_FALSE(test::ReadString(PortKeyPath(12), "Driver").has_value());
  EXPECT_EQ(test::ReadString(PortKeyPath(3), "Driver"), "TLN");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(3)});
}

// A file, or a link to a folder elsewhere, in the program's folder's place.
class SaveWithoutABackup : public SaveEndToEnd,
                           public ::testing::WithParamInterface<test::InTheFoldersPlace> {};

// No backup can be written: before anything is saved the operator is told why and asked.
// No keeps the window open with every edit and saves nothing; Yes, at the next close,
// saves without a backup. Nothing is written where a link leads.
TEST_P(SaveWithoutABackup, WhenNoBackupCanBeWrittenTheOperatorDecides) {
  ASSERT_TRUE(listener_.Ready());
  const std::filesystem::path program_folder = local_.path() / "Orvane";
  std::optional<test::UnixLink> link;
  if (GetParam().link) {
    std::filesystem::create_directories(local_.path() / "elsewhere" / "Backups");
    link.emplace(program_folder, local_.path() / "elsewhere");
    ASSERT_TRUE(link->Made());
  } else {
    std::ofstream(program_folder) << "a file where the folder goes";
  }
  ApplyDriverType(12, "TCP");
  const test::Values before = test::ReadAllStrings(PortKeyPath(12));
  const std::string expected_text =
      "No backup of the ports could be written in \"" + local_.Backups().string() + "\": " +
      (GetParam().link ? platform::LinkedFolderReason(program_folder.string())
                       : "\"" + program_folder.string() + "\" is a file, not a folder") +
      ".\n\nSave without a backup?";

  dialogs_.QueueAnswer(IDYES);  // Save Configuration?
  CloseMainWindow(IDNO);        // Save without a backup?

  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  const platform::RecordedBox& question = dialogs_.Boxes()[1];
  EXPECT_EQ(question.text, expected_text);
  EXPECT_EQ(question.caption, "Orvane Ports Configurator");
  EXPECT_EQ(question.flags, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().Ports()[12].pending(), Pending::kApplied);
  EXPECT_EQ(test::ReadAllStrings(PortKeyPath(12)), before);
  EXPECT_TRUE(listener_.Received().empty());

  dialogs_.WhileShown = [&](const platform::RecordedBox& box) {
    if (box.text == expected_text) {
      EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "AGW") << "asked before the save";
    }
  };
  dialogs_.QueueAnswer(IDYES);
  CloseMainWindow(IDYES);

  ASSERT_EQ(dialogs_.Boxes().size(), 4u);
  EXPECT_EQ(dialogs_.Boxes()[2].text, "Save Configuration?");
  EXPECT_EQ(dialogs_.Boxes()[3].text, expected_text);
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "TCP");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(12)});
  EXPECT_TRUE(local_.BackupFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, SaveWithoutABackup,
                         ::testing::ValuesIn(test::kInTheFoldersPlace),
                         [](const ::testing::TestParamInfo<test::InTheFoldersPlace>& info) {
                           return std::string(info.param.name);
                         });

// A right that the save needs is refused by the key's permissions: to set values in an
// applied port's key, to delete a removed port's key, to make keys below the ports key
// for a new port. Nothing is written, backed up or announced, the operator is told which
// port lacks which right, and the window stays open with every edit; once the right is
// granted, closing again saves.
struct Refusal {
  const char* name;
  const char* denied_key;  // below the ports key; empty: the ports key
  uint32_t right;
  void (*edit)(platform::ScriptedDialogs& dialogs);  // beside port 3's edit
  const char* told;
};

class SaveRefused : public SaveEndToEnd, public ::testing::WithParamInterface<Refusal> {
 protected:
  std::string DeniedPath() const {
    return std::string("Software\\Orvane\\Ports") + (*GetParam().denied_key ? "\\" : "") +
           GetParam().denied_key;
  }
  void TearDown() override {
    test::GrantEveryRight(DeniedPath());  // so that the test's keys can be removed
    SaveEndToEnd::TearDown();
  }
};

TEST_P(SaveRefused, WritesNothingAndKeepsEveryEdit) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(3, "TLN");
  GetParam().edit(dialogs_);
  dialogs_.Clear();
  const test::RawValues three = test::ReadAllRaw(PortKeyPath(3)),
                        twelve = test::ReadAllRaw(PortKeyPath(12));
  test::DenyRights(DeniedPath(), GetParam().right);

  CloseMainWindow(IDYES);

  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(dialogs_.Boxes()[1].text, GetParam().told);
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().Ports()[3].pending(), Pending::kApplied);
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(3)), three);
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(12)), twelve);
  EXPECT_TRUE(test::ReadAllRaw(PortKeyPath(5)).empty());
  EXPECT_TRUE(listener_.Received().empty());
  EXPECT_TRUE(local_.BackupFiles().empty());

  test::GrantEveryRight(DeniedPath());
  CloseMainWindow(IDYES);
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadString(PortKeyPath(3), "Driver"), "TLN");
  EXPECT_EQ(listener_.Received().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Rights, SaveRefused,
    ::testing::Values(
        Refusal{"Set", "Port12", KEY_SET_VALUE,
                [](platform::ScriptedDialogs&) { test::ApplyLabel(12, "Changed"); },
                "Nothing was saved: a right is missing.\n"
                "Port 12: the right to set values in its registry key."},
        Refusal{"Delete", "Port12", DELETE,
                [](platform::ScriptedDialogs& dialogs) {
                  ASSERT_TRUE(test::SelectPort(12));
                  dialogs.QueueAnswer(IDYES);  // Remove port 12?
                  SendMessageA(test::Main().removeButton.Handle(), BM_CLICK, 0, 0);
                  test::Pump();
                },
                "Nothing was saved: a right is missing.\n"
                "Port 12: the right to delete its registry key."},
        Refusal{"Make", "", KEY_CREATE_SUB_KEY,
                [](platform::ScriptedDialogs&) { test::ApplyNewPort(5, "TCP"); },
                "Nothing was saved: a right is missing.\n"
                "Port 5: the right to make its registry key below "
                "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// At a logoff, No to saving without a backup keeps the session, as Cancel does.
TEST_F(SaveEndToEnd, AtTheSessionEndNoToSavingWithoutABackupKeepsTheSession) {
  std::ofstream(local_.path() / "Orvane") << "a file where the folder goes";
  ApplyDriverType(12, "TCP");
  dialogs_.Clear();
  dialogs_.QueueAnswer(IDYES);
  dialogs_.QueueAnswer(IDNO);
  EXPECT_EQ(SendMessageA(test::Main().Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_NE(dialogs_.Boxes()[1].text.find("Save without a backup?"), std::string::npos);
  EXPECT_EQ(test::ReadString(PortKeyPath(12), "Driver"), "AGW");
  EXPECT_TRUE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().Ports()[12].pending(), Pending::kApplied);
  SendMessageA(test::Main().Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
}

}  // namespace

namespace {

// A port whose key another tool has touched: a label too long for the field, numbers
// stored as numbers. Only Paclen is edited; the rest stays exactly as it was stored.
class KeptValuesEndToEnd : public ::testing::Test {
 protected:
  const std::string long_text_ = std::string(55, 'L');
  const std::string long_label_ = platform::StoredString(long_text_);
  const std::string dword_128_{"\x80\0\0\0", 4}, dword_4_{"\x04\0\0\0", 4},
      dword_50_{"\x32\0\0\0", 4};

  void SetUp() override {
    test::ResetProgram(dialogs_);
    test::WritePortKey("Port2", {{"Driver", "BPQ"}, {"Com", "1"}});
    test::WriteRaw(PortKeyPath(2), "Label", REG_SZ, long_label_);
    test::WriteRaw(PortKeyPath(2), "Paclen", REG_DWORD, dword_128_);
    test::WriteRaw(PortKeyPath(2), "NumChannels", REG_DWORD, dword_4_);
    test::WriteRaw(PortKeyPath(2), "MaxBlock", REG_DWORD, dword_50_);
    test::OpenMainWindow();
    test::ClickRow(0);
  }
  void TearDown() override { test::EndProgram(); }

  platform::ScriptedDialogs dialogs_;
};

TEST_F(KeptValuesEndToEnd, OnlyTheValueEnteredIsWrittenTheOthersKeepTheirTypeAndBytes) {
  EXPECT_EQ(test::ListedRows(), (std::vector<test::Row>{{"2", "BPQ", long_text_}}));
  test::WithEditor([&](PortEditor& e) {
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "128") << "a number stored as a number, in decimal";
    EXPECT_EQ(e.EditOf(Field::Channels).Text(), "4");
    EXPECT_EQ(e.EditOf(Field::MaxBlock).Text(), "50");
    EXPECT_EQ(e.EditOf(Field::Label).Text(), long_text_)
        << "longer than the field's limit, shown whole";
    e.EditOf(Field::Paclen).SetText("250");
    test::Click(e.EditOf(Field::Paclen).Handle(), 5, 5);  // a click in the field enables Apply
    SendMessageA(e.applyButton.Handle(), BM_CLICK, 0, 0);
  });
  ASSERT_EQ(test::Main().Ports()[2].pending(), Pending::kApplied);
  dialogs_.QueueAnswer(IDYES);
  PostMessageA(test::Main().Handle(), WM_CLOSE, 0, 0);
  test::Pump();
  ASSERT_FALSE(IsWindowVisible(test::Main().Handle()));

  const std::pair<const char*, contract::RawValue> stored[] = {
      {"Label", {REG_SZ, long_label_}},
      {"NumChannels", {REG_DWORD, dword_4_}},
      {"MaxBlock", {REG_DWORD, dword_50_}},
      {"Paclen", {REG_SZ, platform::StoredString("250")}},
      {"Driver", {REG_SZ, platform::StoredString("BPQ")}},
      {"Canal", {REG_SZ, platform::StoredString("1")}},
  };
  for (const auto& [name, expected] : stored)
    EXPECT_EQ(test::ReadRaw(PortKeyPath(2), name), expected) << name;
}

}  // namespace
