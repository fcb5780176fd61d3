// Another program writes a value that the operator changed too, while orvanecfg.exe runs
// in a process of its own: the save asks once, in a system message box read as it shows,
// and each answer does what it says; the registry is read back and the listener program
// tells what was announced.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <string>
#include <vector>

#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"

namespace {

const char kSaveCaption[] = "Orvane Ports Configurator";

struct LostUpdateAnswer {
  const char* name;
  int button;
  const char* paclen;  // after the save
  const char* label;
  bool closes;
};

class LostUpdateAtTheSave : public ::testing::TestWithParam<LostUpdateAnswer> {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Paclen", "128"}, {"Label", "VHF"}});
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_lost_update_local"};
  test::OutsideProgram program_;
};

TEST_P(LostUpdateAtTheSave, IsAskedOnceAndTheAnswerDoesWhatItSays) {
  const LostUpdateAnswer& c = GetParam();
  ASSERT_TRUE(listener_.Ready());
  HWND main = program_.Start();
  ASSERT_NE(main, nullptr);
  HWND editor = test::OpenFirstRow(main, "Port 1");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(test::TypeOver(test::ControlAt(editor, 120, 114), "250"));  // Paclen
  ASSERT_TRUE(test::TypeOver(test::ControlAt(editor, 200, 216), "Typed"));  // Label
  PostMessageA(test::ControlAt(editor, 340, 282), BM_CLICK, 0, 0);  // Apply
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));

  test::WriteString(test::PortKeyPath(1), "Paclen", "200");  // another program, meanwhile
  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDYES).text, "Save Configuration?");
  const test::ShownBox asked = test::AnswerMessageBox(kSaveCaption, c.button);
  EXPECT_EQ(asked.text,
            "Another program changed these values since the tool read them:\n\n"
            "Port 1, Paclen: it wrote \"200\", you set \"250\".\n\n"
            "Write your values over them?\n\nYes writes yours. No leaves theirs and keeps "
            "your changes of them unsaved, and saves the rest. Cancel saves nothing.");

  EXPECT_EQ(program_.Ended(), c.closes);
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Paclen"), c.paclen);
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Label"), c.label);
  const bool written = c.button != IDCANCEL;
  EXPECT_EQ(listener_.Received(),
            written ? std::vector<std::string>{test::Listener::Line(1)} : std::vector<std::string>{});
  EXPECT_EQ(local_.BackupFiles().size(), written ? 1u : 0u);
  if (c.closes) return;
  EXPECT_EQ(test::TextOf(test::ControlAt(main, 20, 319)), "Modified") << "an edit is unsaved";
  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDNO).text, "Save Configuration?");
  EXPECT_TRUE(program_.Ended());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LostUpdateAtTheSave,
    ::testing::Values(LostUpdateAnswer{"YesWritesOurs", IDYES, "250", "Typed", true},
                      LostUpdateAnswer{"NoKeepsTheirsAndSavesTheRest", IDNO, "200", "Typed", false},
                      LostUpdateAnswer{"CancelSavesNothing", IDCANCEL, "200", "VHF", false}),
    [](const ::testing::TestParamInfo<LostUpdateAnswer>& info) { return std::string(info.param.name); });

}  // namespace
