// From the list to the registry and the broadcast, through the real windows: a port is
// opened, its driver type picked, the edit applied, the main window closed and the
// question answered; the keys are then read back and the listener program (another
// process) tells what it received.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "store/portrecord.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/principal.h"
#include "ui/puertos.h"

namespace {

const char kTitle[] = "Orvane Configuration Ports Tool";

std::string PortKey(int port) { return "Software\\Orvane\\Ports\\Port" + std::to_string(port); }

class SaveEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    std::memset(PortTable, 0, sizeof(PortRecord) * kPortCount);
    SelectedPort = SelectedRow = 0;
    ConfigModified = false;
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
    vcl::Application->Initialize();
    vcl::Application->SetTitle(kTitle);
    vcl::Application->SetDialogs(&dialogs_);
    NotifyMessage = RegisterWindowMessageA("ORVANECFG_NOTIFY");
    vcl::Application->CreateForm(Form1);
    Form1->Show();
    test::Pump();
  }

  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    vcl::Application->SetDialogs(nullptr);
    test::RemoveOrvaneKeys();
    std::filesystem::remove_all(drivers_);
  }

  // Opens the editor on a port's row and picks a driver type from its list, then Apply.
  void ApplyDriverType(int port, const std::string& driver_type) {
    vcl::TListView& list = Form1->ListView1;
    int row = 0;
    while (row < list.Count() && list.Caption(row) != std::to_string(port)) ++row;
    ASSERT_LT(row, list.Count());
    RECT r{LVIR_BOUNDS};
    SendMessageA(list.Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    test::Click(list.Handle(), 20, (r.top + r.bottom) / 2);
    ASSERT_EQ(SelectedPort, port);

    test::WhenModal([&] {
      auto* editor = dynamic_cast<TForm11*>(vcl::TWinControl::FromHandle(GetActiveWindow()));
      ASSERT_NE(editor, nullptr);
      HWND box = editor->Modopuerto2.Handle();
      LRESULT index = SendMessageA(box, CB_FINDSTRINGEXACT, -1,
                                   reinterpret_cast<LPARAM>(driver_type.c_str()));
      SendMessageA(box, CB_SETCURSEL, index, 0);
      SendMessageA(GetParent(box), WM_COMMAND,
                   MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
      SendMessageA(editor->Botonaplicar.Handle(), BM_CLICK, 0, 0);
    });
    SendMessageA(Form1->Botonparams.Handle(), BM_CLICK, 0, 0);
    test::Pump();
  }

  void CloseMainWindow(int answer) {
    dialogs_.QueueAnswer(answer);
    PostMessageA(Form1->Handle(), WM_CLOSE, 0, 0);
    test::Pump();
  }

  std::string Line(int port) {
    return std::to_string(NotifyMessage) + " 0 " + std::to_string(port + 1);
  }

  std::filesystem::path drivers_;
  platform::ScriptedDialogs dialogs_;
  test::Listener listener_;
};

TEST_F(SaveEndToEnd, AppliedPortsAreWrittenAndAnnouncedInAscendingOrder) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  ApplyDriverType(3, "TLN");
  EXPECT_EQ(Form1->StatusBar1.PanelText(0), "Modified");

  CloseMainWindow(IDYES);

  EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKey(12)), (test::Values{
      {"Com", "0"}, {"Driver", "TCP"}, {"HexAddress", "0"}, {"BaudRate", "6300"},
      {"NumChannels", "7"}, {"Canal", "0"}, {"Paclen", "250"}, {"MaxFrame", "4"},
      {"NumFwdChannels", "2"}, {"MaxBlock", "50"}, {"Disabled", "true"},
      {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "TCP"}}));
  EXPECT_EQ(test::ReadAllStrings(PortKey(3)), (test::Values{
      {"Com", "0"}, {"Driver", "TLN"}, {"HexAddress", "0"}, {"BaudRate", "23"},
      {"NumChannels", "7"}, {"Canal", "0"}, {"Paclen", "250"}, {"MaxFrame", "4"},
      {"NumFwdChannels", "2"}, {"MaxBlock", "50"}, {"Disabled", "false"},
      {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "TLN"}, {"Beacon", "untouched"}}));
  EXPECT_EQ(listener_.Received(), (std::vector<std::string>{Line(3), Line(12)}));
}

// Without an applied edit nothing is written: a save would have added the values that
// the keys lack.
TEST_F(SaveEndToEnd, NothingIsWrittenOrAnnouncedWithoutAnEdit) {
  ASSERT_TRUE(listener_.Ready());
  const test::Values before = test::ReadAllStrings(PortKey(3));
  CloseMainWindow(IDYES);  // not asked: nothing applied
  EXPECT_TRUE(dialogs_.Boxes().empty());
  EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKey(3)), before);
  EXPECT_TRUE(listener_.Received().empty());
}

TEST_F(SaveEndToEnd, NoDiscardsTheEdit) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  const test::Values before = test::ReadAllStrings(PortKey(12));
  CloseMainWindow(IDNO);
  EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
  EXPECT_EQ(test::ReadAllStrings(PortKey(12)), before);
  EXPECT_EQ(test::ReadString(PortKey(12), "Driver"), "AGW");
  EXPECT_TRUE(listener_.Received().empty());
}

TEST_F(SaveEndToEnd, CancelKeepsTheWindowOpenAndTheNextCloseSaves) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "BPQ");
  CloseMainWindow(IDCANCEL);
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
  EXPECT_EQ(test::ReadString(PortKey(12), "Driver"), "AGW");
  CloseMainWindow(IDYES);
  EXPECT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(test::ReadString(PortKey(12), "Driver"), "BPQ");
  EXPECT_EQ(test::ReadString(PortKey(12), "Canal"), "1");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{Line(12)});
}

// An applied port whose key another program removed: the operator is told, the window
// stays open with the edits kept, the other port is saved and only it is announced.
TEST_F(SaveEndToEnd, AnAppliedPortThatCannotBeWrittenIsReportedAndKept) {
  ASSERT_TRUE(listener_.Ready());
  ApplyDriverType(12, "TCP");
  ApplyDriverType(3, "TLN");
  HKEY ports = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports", 0,
                          KEY_ALL_ACCESS | KEY_WOW64_32KEY, &ports), ERROR_SUCCESS);
  RegDeleteTreeA(ports, "Port12");
  RegCloseKey(ports);

  CloseMainWindow(IDYES);

  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  const platform::RecordedBox& error = dialogs_.Boxes()[1];
  EXPECT_EQ(error.text, "Could not save port 12: the registry key is missing.");
  EXPECT_EQ(error.caption, kTitle);
  EXPECT_EQ(error.flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
  EXPECT_TRUE(ConfigModified);
  EXPECT_TRUE(PortTable[12].Changed && PortTable[3].Changed);
  EXPECT_FALSE(test::ReadString(PortKey(12), "Driver").has_value());
  EXPECT_EQ(test::ReadString(PortKey(3), "Driver"), "TLN");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{Line(3)});

  CloseMainWindow(IDNO);  // the next close asks again; No discards
  EXPECT_EQ(dialogs_.Boxes().size(), 3u);
  EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{Line(3)});
}

}  // namespace
