// The program as an operator uses it, from outside: orvanecfg.exe runs in a process of
// its own; this test finds its windows and controls by their roles, clicks and types
// into them through their message queues or as real input, reads the system's message
// boxes as they show, and reads the registry back once the program has ended.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"

namespace {

using editor::Field;
using test::AnswerMessageBox;
using test::ClassOf;
using test::ShownBox;
using test::TextOf;
using texts::TextId;
using test::WaitForWindow;

// Both tests share this state: three port keys and a driver folder in the real registry and file
// system. It has to be in place before StartProgram, and the first list row is port 1.
class OperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an interrupted run left, since a stale value in a port key would break the exact
    // comparisons at the end of each test.
    test::RemoveOrvaneKeys();
    drivers_ = std::filesystem::temp_directory_path() / "orvane_operator_drivers";
    std::filesystem::create_directories(drivers_);
    // Empty files are enough, as driver types are offered by file name. All three stored types
    // have one, so Apply raises no question about a missing driver.
    for (const char* name : {"BPQ.DLL", "TCP.DLL", "AGW.DLL"}) {
      std::fclose(std::fopen((drivers_ / name).string().c_str(), "w"));
    }
    test::WriteString("Software\\Orvane\\Directories", "Drivers", drivers_.string());
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Com", "2"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    // A TCP port keeps its port number in BaudRate. 6300 is also what typing "TCP" loads, which
    // makes port 1 collide with this one.
    test::WritePortKey("Port10", {{"Driver", "TCP"}, {"BaudRate", "6300"}, {"Label", "Net"}});
  }

  void TearDown() override {
    test::RemoveOrvaneKeys();
    std::filesystem::remove_all(drivers_);
  }

  HWND StartProgram() { return program_.Start(); }
  bool ProgramEnded() { return program_.Ended(); }

  std::filesystem::path drivers_;
  test::OutsideProgram program_;
};

TEST_F(OperatorTest, EditsAPortSavesItAndAnnouncesIt) {
  test::Listener listener;
  ASSERT_TRUE(listener.Ready());
  HWND main = StartProgram();
  ASSERT_NE(main, nullptr);
  HWND list = test::PortList(main);
  ASSERT_EQ(ClassOf(list), "SysListView32");
  EXPECT_EQ(test::NamedBy(main, "Installed Ports"), list) << "the label that names the list";
  EXPECT_NE(test::Button(main, "&Params"), nullptr);

  POINT row = test::FirstListRow(list);
  test::PostDoubleClick(list, row.x, row.y);
  HWND editor = WaitForWindow(nullptr, "Port 1");
  ASSERT_NE(editor, nullptr);
  RECT main_frame, editor_frame;
  GetWindowRect(main, &main_frame);
  GetWindowRect(editor, &editor_frame);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(editor_frame.top, main_frame.top + 20);
  EXPECT_EQ(editor_frame.left, std::max(main_frame.left - 35, work.left))
      << "35 pixels further left, as far as the work area goes";
  EXPECT_FALSE(IsWindowEnabled(main));

  HWND apply = test::Button(editor, "&Apply");
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(IsWindowEnabled(apply));
  HWND driver_type = test::FieldControl(editor, Field::DriverType);
  ASSERT_EQ(ClassOf(driver_type), "ComboBox");
  EXPECT_EQ(TextOf(driver_type), "BPQ");
  HWND driver_text = FindWindowExA(driver_type, nullptr, "Edit", nullptr);
  PostMessageA(driver_text, EM_SETSEL, 0, -1);
  test::PostText(driver_text, "TCP");
  HWND address = test::FieldControl(editor, Field::Address);
  ASSERT_TRUE(test::WaitUntil([&] { return TextOf(address) == "6300"; }));
  EXPECT_EQ(TextOf(test::LabelOf(address)), "TCP Port:") << "the label that names it";
  EXPECT_TRUE(IsWindowEnabled(apply));
  PostMessageA(apply, BM_CLICK, 0, 0);
  // The usual TCP port is port 10's: Apply asks first, and Yes applies.
  ShownBox shared = AnswerMessageBox("Orvanecfg", IDYES);
  EXPECT_EQ(shared.text, "Port 10 (\"Net\") uses TCP port 6300 too.\n\nApply anyway?");
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));

  HWND status = test::StatusBar(main);
  EXPECT_TRUE(test::Await(test::TextIs(status, "Modified")));  // once the editor is gone
  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  ShownBox question = AnswerMessageBox("Orvane Ports Configurator", IDYES);
  EXPECT_EQ(question.text, "Save Configuration?");
  ASSERT_TRUE(ProgramEnded());

  EXPECT_EQ(test::ReadAllStrings("Software\\Orvane\\Ports\\Port1"), (test::Values{
      {"Com", "0"}, {"Driver", "TCP"}, {"HexAddress", "0"}, {"BaudRate", "6300"},
      {"NumChannels", "7"}, {"Canal", "0"}, {"Paclen", "250"}, {"MaxFrame", "4"},
      {"NumFwdChannels", "2"}, {"MaxBlock", "50"}, {"Disabled", "false"},
      {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "TCP"}}));
  std::string message = std::to_string(RegisterWindowMessageA("ORVANECFG_NOTIFY"));
  EXPECT_EQ(listener.Received(), std::vector<std::string>{message + " 0 2"});
}

TEST_F(OperatorTest, MessagesReadAsTheSystemShowsThem) {
  HWND main = StartProgram();
  ASSERT_NE(main, nullptr);
  HWND list = test::PortList(main);
  HWND params = test::Button(main, TextId::ParamsButton);
  PostMessageA(params, BM_CLICK, 0, 0);
  ShownBox select = AnswerMessageBox("Orvanecfg", IDOK);
  EXPECT_EQ(select.caption, "Orvanecfg");
  EXPECT_EQ(select.text, "Select a Port");

  POINT row = test::FirstListRow(list);
  test::PostClick(list, row.x, row.y);
  PostMessageA(params, BM_CLICK, 0, 0);
  HWND editor = WaitForWindow(nullptr, "Port 1");
  ASSERT_NE(editor, nullptr);
  HWND paclen = test::FieldControl(editor, Field::Paclen);
  ASSERT_TRUE(test::FocusForKeys(editor));
  ASSERT_TRUE(test::ClickOn(paclen, test::FocusOn(program_, paclen)));
  ASSERT_TRUE(test::Press("End", test::CaretAtEnd(paclen)));
  ASSERT_TRUE(test::Type(paclen, "2"));
  ASSERT_TRUE(test::Press("x", test::Opened(program_, "Orvanecfg")));
  ShownBox invalid = AnswerMessageBox("Orvanecfg", IDOK);
  EXPECT_EQ(invalid.text, "Packet length\nmust be a number");
  EXPECT_EQ(TextOf(paclen), "");
  PostMessageA(test::Button(editor, TextId::EditorCancelButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));

  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);  // nothing applied: no question
  ASSERT_TRUE(ProgramEnded());
  EXPECT_EQ(test::ReadAllStrings("Software\\Orvane\\Ports\\Port1"),
            (test::Values{{"Driver", "BPQ"}, {"Com", "2"}, {"Label", "VHF"}}));
}

}  // namespace
