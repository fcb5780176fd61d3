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

using editor::Field;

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

  // Port 1's Paclen set to 250 and its label to "Typed", applied; another program then
  // sets Paclen to 200, and the main window, closed, is told Yes to "Save Configuration?".
  void ApplyThenCloseAfterAnotherProgramsWrite(HWND* main) {
    ASSERT_TRUE(listener_.Ready());
    *main = program_.Start();
    ASSERT_NE(*main, nullptr);
    HWND editor = test::OpenFirstRow(*main, "Port 1");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::TypeOver(test::FieldControl(editor, Field::Paclen), "250"));
    ASSERT_TRUE(test::TypeOver(test::FieldControl(editor, Field::Label), "Typed"));
    PostMessageA(test::Button(editor, texts::TextId::ApplyButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));

    test::WriteString(test::PortKeyPath(1), "Paclen", "200");  // another program, meanwhile
    PostMessageA(*main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDYES).text, "Save Configuration?");
  }

  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_lost_update_local"};
  test::OutsideProgram program_;
};

TEST_P(LostUpdateAtTheSave, IsAskedOnceAndTheAnswerDoesWhatItSays) {
  const LostUpdateAnswer& c = GetParam();
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(ApplyThenCloseAfterAnotherProgramsWrite(&main));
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
  EXPECT_EQ(test::TextOf(test::StatusBar(main)), "Modified") << "an edit is unsaved";
  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDNO).text, "Save Configuration?");
  EXPECT_TRUE(program_.Ended());
}

// While the question is up, another program writes the label that the operator set
// too: once Yes is answered, the save asks about that one in turn; No leaves it theirs,
// unsaved, with "Modified" and the operator's label in the port's marked row.
TEST_F(LostUpdateAtTheSave, AValueWrittenWhileTheQuestionIsUpIsAskedAboutInTurn) {
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(ApplyThenCloseAfterAnotherProgramsWrite(&main));
  const test::ShownBox first = test::AnswerMessageBox(kSaveCaption, IDYES, [] {
    test::WriteString(test::PortKeyPath(1), "Label", "Theirs");  // while the question is up
  });
  EXPECT_NE(first.text.find("Port 1, Paclen: it wrote \"200\", you set \"250\"."),
            std::string::npos)
      << first.text;
  const test::ShownBox second = test::AnswerMessageBox(kSaveCaption, IDNO);
  EXPECT_EQ(second.text,
            "Another program changed these values since the tool read them:\n\n"
            "Port 1, Label: it wrote \"Theirs\", you set \"Typed\".\n\n"
            "Write your values over them?\n\nYes writes yours. No leaves theirs and keeps "
            "your changes of them unsaved, and saves the rest. Cancel saves nothing.");

  EXPECT_FALSE(program_.Ended(2000));
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Paclen"), "250");
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Label"), "Theirs");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(1)});
  EXPECT_EQ(test::TextOf(test::StatusBar(main)), "Modified") << "the label is unsaved";
  HWND list = test::PortList(main);
  const std::vector<test::ListRow> rows = test::RowsOf(list, 3);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].texts[2], "Typed") << "the operator's record";
  EXPECT_TRUE(rows[0].marked) << "another program changed its key";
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
