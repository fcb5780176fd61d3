// The keyboard operator, from outside: orvanecfg.exe in a process of its own, driven
// by real key presses and clicks through the X server, so that each key goes down and
// comes up in the windows that a desktop delivers it to. The results are read from the
// windows: the selected row, the editor's caption, the focused control, the boxes shown.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <string>

#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"

namespace {

using test::ControlAt;
using test::TextOf;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Paclen", "128"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    test::WritePortKey("Port3", {{"Driver", "TCP"}, {"BaudRate", "6300"}, {"Label", "Net"}});
    main_ = program_.Start();
    ASSERT_NE(main_, nullptr);
    list_ = ControlAt(main_, 30, 120);
    ASSERT_TRUE(test::FocusForKeys(main_));
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  int SelectedRow() const {
    return static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  }
  // The list's first row, a few pixels below its column headers.
  int FirstRowY() const {
    RECT header;
    GetWindowRect(ListView_GetHeader(list_), &header);
    return header.bottom - header.top + 5;
  }
  // Waits for the editor of a port, with the keyboard focus in it.
  HWND Editor(const char* caption) {
    HWND editor = test::WaitForWindow(nullptr, caption);
    test::WaitUntil([&] { return editor && IsChild(editor, program_.Focus()); });
    return editor;
  }

  test::OutsideProgram program_;
  HWND main_ = nullptr, list_ = nullptr;
};

TEST_F(KeyboardTest, ArrowKeysChooseThePortThatParamsOpens) {
  ASSERT_TRUE(test::RealClick(list_, 20, FirstRowY()));
  ASSERT_TRUE(test::WaitUntil([&] { return SelectedRow() == 0; }));
  ASSERT_TRUE(test::RealKeys("Down Down"));
  ASSERT_TRUE(test::WaitUntil([&] { return SelectedRow() == 2; }));
  ASSERT_TRUE(test::RealKeys("alt+p"));
  HWND editor = Editor("Port 3");
  EXPECT_NE(editor, nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Port 1"), nullptr);
}

}  // namespace
