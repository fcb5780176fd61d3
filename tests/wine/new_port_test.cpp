// A new port through the real windows: New asks for its number, the editor opens on an
// empty record for it, and Apply lists it; Cancel anywhere leaves no trace. And what
// the main window says when no port is listed.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/registry_memory.h"
#include "shared/pending_names.h"
#include "shared/regfile_cases.h"
#include "store/port_record.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/new_port_dialog.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"
#include "ui/services.h"

namespace {

using editor::Field;

using test::PressNew;
using test::Row;

const std::string kNotANumber = "The port number must be a whole number from 1 to 99.";

bool IsZero(const PortRecord& record) { return record == PortRecord{}; }

class NewPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_.Register();
  }
  void TearDown() override { test::EndProgram(); }

  // Ports 1, 2 and 10, the first one selected.
  void OpenWithThreePorts() {
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    test::WritePortKey("Port10", {{"Driver", "TCP"}, {"Label", "Net"}});
    test::OpenMainWindow();
    test::ClickRow(0);
  }

  static void Enter(NewPortDialog& dialog, const std::string& number) {
    dialog.numberEdit.SetText(number);
    SendMessageA(dialog.okButton.Handle(), BM_CLICK, 0, 0);
  }

  // The drivers that the ports applied here use, so that Apply asks nothing.
  test::DriverFolder drivers_{"new-port", {"AGW.DLL", "BPQ.DLL", "TCP.DLL"}};
  platform::ScriptedDialogs dialogs_;
};

TEST_F(NewPortTest, NewOffersTheLowestFreeNumberAndApplyListsThePort) {
  OpenWithThreePorts();
  EXPECT_EQ(test::WindowText(test::Main().newButton.Handle()), "&New");
  std::string caption, driver_type, copy_caption;
  bool copy_ticked = false;
  const std::string offered = PressNew([&](NewPortDialog& d) {
                                         copy_caption = test::WindowText(d.copyBox.Handle());
                                         copy_ticked = d.copyBox.Checked();
                                         d.copyBox.SetChecked(false);  // an empty record
                                         Enter(d, d.numberEdit.Text());
                                       },
                                       [&](PortEditor& e) {
                                         caption = e.Caption();
                                         driver_type = e.ListOf(Field::DriverType).Text();
                                         test::Retype(e.ListOf(Field::DriverType).Handle(),
                                                      "BPQ");  // typed, as the operator does
                                         SendMessageA(e.applyButton.Handle(), BM_CLICK, 0, 0);
                                       });
  EXPECT_EQ(offered, "3");
  EXPECT_EQ(copy_caption, "&Copy settings of port 1") << "port 1 is highlighted";
  EXPECT_TRUE(copy_ticked);
  EXPECT_EQ(caption, "Port 3");
  EXPECT_EQ(driver_type, "") << "no driver type chosen";
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "VHF"}, {"10", "TCP", "Net"},
                                                  {"2", "AGW", "HF"}, {"3", "BPQ", "BPQ"}}));
  EXPECT_EQ(test::Main().portList.Selected(), 3) << "the new row, selected";
  EXPECT_EQ(test::Main().SelectedPort(), 3);
  EXPECT_EQ(test::Main().SelectedRow(), 3);
  EXPECT_EQ(test::Main().Ports()[3].pending(), Pending::kAdded);
  EXPECT_EQ(test::Main().Ports()[3].Paclen, "250") << "the driver type's defaults";
  EXPECT_TRUE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");

  // Until the save it is a port like any other: Params opens it as listed, and Apply
  // replaces its row.
  test::ApplyLabel(3, "Again");
  EXPECT_EQ(test::ListedRows(), (std::vector<Row>{{"1", "BPQ", "VHF"}, {"10", "TCP", "Net"},
                                                  {"2", "AGW", "HF"}, {"3", "BPQ", "Again"}}));
  EXPECT_EQ(test::Main().Ports()[3].pending(), Pending::kAdded);
}

TEST_F(NewPortTest, ANumberThatCannotBeANewPortIsRefusedWithTheReason) {
  OpenWithThreePorts();
  std::vector<std::string> still_open;
  PressNew([&](NewPortDialog& d) {
    for (const char* number : {"2", "0", "100", "x", ""}) {
      Enter(d, number);
      if (d.ModalResult() == vcl::mrNone) still_open.push_back(number);
    }
  });
  EXPECT_EQ(still_open, (std::vector<std::string>{"2", "0", "100", "x", ""}));
  std::vector<std::string> texts;
  for (const platform::RecordedBox& box : dialogs_.Boxes()) {
    texts.push_back(box.text);
    EXPECT_EQ(box.caption, "Orvanecfg");
    EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Port 2 is already listed.", kNotANumber,
                                             kNotANumber, kNotANumber, kNotANumber}));
  EXPECT_EQ(test::ListedRows().size(), 3u);
  EXPECT_FALSE(test::Main().AsksToSave());
}

// Cancel or Esc in the dialog or in the editor: no row, no record, no flag.
// A copy of a TCP port uses the source's TCP port: its Apply asks first, naming the
// source, as for any port that would share it; No keeps the copy in the editor.
TEST_F(NewPortTest, ACopyAsksBeforeSharingTheSourcesTcpPort) {
  test::WritePortKey("Port10", {{"Driver", "TCP"}, {"BaudRate", "6300"}, {"Label", "Net"}});
  test::OpenMainWindow();
  ASSERT_TRUE(test::SelectPort(10));
  dialogs_.QueueAnswer(IDNO);
  bool still_open = false;
  std::string tcp_port;
  PressNew([](NewPortDialog& d) { Enter(d, d.numberEdit.Text()); },
           [&](PortEditor& e) {
             tcp_port = e.EditOf(Field::Address).Text();
             SendMessageA(e.applyButton.Handle(), BM_CLICK, 0, 0);
             still_open = IsWindowVisible(e.Handle());
           });
  EXPECT_EQ(tcp_port, "6300") << "the copy's TCP port";
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, "Port 10 (\"Net\") uses TCP port 6300 too.\n\nApply anyway?");
  EXPECT_TRUE(still_open) << "No keeps the editor";
  EXPECT_EQ(test::ListedRows().size(), 1u) << "nothing applied";
}

TEST_F(NewPortTest, CancelLeavesNoTrace) {
  OpenWithThreePorts();
  const struct {
    const char* where;
    bool in_editor;
  } cases[] = {{"dialog", false}, {"editor", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    bool editor_opened = false;
    auto in_editor = [&](PortEditor& e) {
      editor_opened = true;
      test::Retype(e.ListOf(Field::DriverType).Handle(), "TCP");  // typed, as the operator does
      test::PressKey(e.EditOf(Field::Channels).Handle(), VK_ESCAPE);
    };
    PressNew(
        [&](NewPortDialog& d) {
          if (c.in_editor) return Enter(d, "5");
          test::PressKey(d.numberEdit.Handle(), VK_ESCAPE);
        },
        c.in_editor ? std::function<void(PortEditor&)>(in_editor) : nullptr);
    EXPECT_EQ(editor_opened, c.in_editor);
    EXPECT_EQ(test::ListedRows().size(), 3u);
    EXPECT_TRUE(IsZero(test::Main().Ports()[5]));
    EXPECT_EQ(test::Main().Ports()[5].pending(), Pending::kEmpty);
    EXPECT_FALSE(test::Main().AsksToSave());
    EXPECT_EQ(test::Main().SelectedPort(), 1) << "the list's selection stands";
    EXPECT_EQ(test::Main().SelectedRow(), 0);
  }
}

TEST_F(NewPortTest, NewIsThereWhileFewerThan99PortsAreListed) {
  for (int port = 1; port <= 98; ++port) test::WritePortKey("Port" + std::to_string(port), {});
  test::OpenMainWindow();
  EXPECT_TRUE(test::Main().newButton.Enabled());
  PressNew(
      [](NewPortDialog& d) {
        EXPECT_EQ(d.numberEdit.Text(), "99");
        Enter(d, "99");
      },
      [](PortEditor& e) {
        test::Retype(e.ListOf(Field::DriverType).Handle(), "AGW");  // typed, as the operator does
        SendMessageA(e.applyButton.Handle(), BM_CLICK, 0, 0);
      });
  EXPECT_EQ(test::Main().portList.Count(), 99);
  EXPECT_FALSE(test::Main().newButton.Enabled());
}

// ---------------------------------------------------------------- saving a new port

class NewPortSaveTest : public NewPortTest {
 protected:
  // New port 5 of driver type TCP, applied.
  void AddPort5() {
    OpenWithThreePorts();
    PressNew([](NewPortDialog& d) { Enter(d, "5"); },
             [](PortEditor& e) {
               test::Retype(e.ListOf(Field::DriverType).Handle(),
                            "TCP");  // typed, as the operator does
               SendMessageA(e.applyButton.Handle(), BM_CLICK, 0, 0);
             });
    ASSERT_EQ(test::Main().Ports()[5].pending(), Pending::kAdded);
  }
  void CloseAndSave() {
    dialogs_.QueueAnswer(IDYES);
    PostMessageA(test::Main().Handle(), WM_CLOSE, 0, 0);
    test::Pump();
  }

  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_newport_local"};
};

TEST_F(NewPortSaveTest, TheSaveMakesTheNewPortsKeyAndAnnouncesIt) {
  ASSERT_TRUE(listener_.Ready());
  AddPort5();
  CloseAndSave();
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings("Software\\Orvane\\Ports\\Port5"), (test::Values{
      {"Com", "0"}, {"Driver", "TCP"}, {"HexAddress", "0"}, {"BaudRate", "6300"},
      {"NumChannels", "7"}, {"Canal", "0"}, {"Paclen", "250"}, {"MaxFrame", "4"},
      {"NumFwdChannels", "2"}, {"MaxBlock", "50"}, {"Disabled", "false"},
      {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "TCP"}}));
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(5)});
}

// Another program made Port5 while the tool ran: the save leaves it as it is, says so,
// and keeps the window open with the edit.
TEST_F(NewPortSaveTest, AKeyThatAnotherProgramMadeMeanwhileIsLeftAndReported) {
  ASSERT_TRUE(listener_.Ready());
  AddPort5();
  test::WritePortKey("Port5", {{"Driver", "KAM"}, {"Label", "theirs"}});
  CloseAndSave();
  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(dialogs_.Boxes()[1].text,
            "Port 5 was not saved: another program made its registry key meanwhile; it was left "
            "as it was.");
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadAllStrings("Software\\Orvane\\Ports\\Port5"),
            (test::Values{{"Driver", "KAM"}, {"Label", "theirs"}}));
  EXPECT_TRUE(listener_.Received().empty());
}

// The first port of a BBS freshly installed, with no ports key yet: the save makes the
// ports key and the port's key, announces the port, and its backup removes the port's
// key again.
TEST_F(NewPortTest, TheFirstPortOfANewBbsIsSaved) {
  test::Listener listener;
  test::OwnLocalAppData local{"orvane_first_port_local"};
  ASSERT_TRUE(listener.Ready());
  test::OpenMainWindow();
  ASSERT_EQ(test::Main().statusBar.SimpleText(),
            "No ports: HKLM\\Software\\Orvane\\Ports does not exist");
  test::ApplyNewPort(1, "BPQ");
  dialogs_.QueueAnswer(IDYES);
  test::CloseMainWindow();

  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  ASSERT_EQ(dialogs_.Boxes().size(), 1u) << dialogs_.Boxes().back().text;
  EXPECT_EQ(test::ReadAllStrings("Software\\Orvane\\Ports\\Port1").at("Driver"), "BPQ");
  EXPECT_EQ(listener.Received(), std::vector<std::string>{test::Listener::Line(1)});
  ASSERT_EQ(local.BackupFiles().size(), 1u);
  const std::string backup = regfile_cases::TextOfFile(test::FileContents(local.BackupFiles()[0]));
  EXPECT_NE(backup.find("[-HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Orvane\\Ports\\Port1]"),
            std::string::npos)
      << backup;
}

// ---------------------------------------------------------------- an empty list

// A registry with no port in it: how the main window is opened on it, and what the
// status bar then says.
struct NoPorts {
  const char* name;
  void (*open)();
  const char* said;
};

class AnEmptyList : public NewPortTest, public ::testing::WithParamInterface<NoPorts> {};

TEST_P(AnEmptyList, SaysWhereThePortsWereLookedFor) {
  GetParam().open();
  EXPECT_EQ(test::Main().statusBar.SimpleText(), GetParam().said);
  EXPECT_TRUE(test::Main().newButton.Enabled()) << "the first port can be made";
}

INSTANTIATE_TEST_SUITE_P(
    Registries, AnEmptyList,
    ::testing::Values(
        NoPorts{"NoPortsKey", test::OpenMainWindow,
                "No ports: HKLM\\Software\\Orvane\\Ports does not exist"},
        NoPorts{"AKeyThatIsNoPort",
                [] {
                  test::WriteString("Software\\Orvane\\Ports\\Beacon", "Text", "not a port");
                  test::OpenMainWindow();
                },
                "No ports under HKLM\\Software\\Orvane\\Ports"},
        // A ports key that may not be read (the real registry of a prefix cannot be made
        // to refuse).
        NoPorts{"APortsKeyThatMayNotBeRead",
                [] {
                  // It outlives the window, whose watch holds keys of it.
                  static platform::MemoryRegistry refusing;
                  refusing.CreateKey("Software\\Orvane\\Ports\\Port1");
                  refusing.DenyAccess("Software\\Orvane\\Ports", platform::kKeyEnumerateSubKeys);
                  platform::Registry* real = ui::AppServices().registry;
                  ui::AppServices().registry = &refusing;
                  test::OpenMainWindow();
                  ui::AppServices().registry = real;
                },
                "No ports: HKLM\\Software\\Orvane\\Ports cannot be read (access denied)"}),
    [](const ::testing::TestParamInfo<NoPorts>& info) { return std::string(info.param.name); });

TEST_F(NewPortTest, TheStatusBarSaysNothingOfPortsWhenSomeAreListed) {
  OpenWithThreePorts();
  EXPECT_EQ(test::Main().statusBar.SimpleText(), "");
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
}

}  // namespace
