// What Restore would change, from outside: a real save writes its backup, another program
// then changes the same value, and the Backups dialog of the next run shows the change
// that restoring would make now, read as a screen reader reads it.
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
using texts::TextId;

const char kSaveCaption[] = "Orvane Ports Configurator";

class RestorePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    // Every value, so that the save changes only the one the operator edits.
    test::WritePortKey("Port1",
                       test::EveryPortValue({{"Paclen", "128"}, {"Label", "VHF"}}));
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  test::OwnLocalAppData local_{"orvane_preview_local"};
};

TEST_F(RestorePreview, TheDialogShowsTheChangeAgainstTheRegistryAsItStandsNow) {
  {
    test::OutsideProgram program;
    HWND main = program.Start();
    ASSERT_NE(main, nullptr);
    HWND editor = test::OpenFirstRow(main, "Port 1");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::TypeOver(test::FieldControl(editor, Field::Paclen), "250"));
    PostMessageA(test::Button(editor, TextId::ApplyButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDYES).text, "Save Configuration?");
    ASSERT_TRUE(program.Ended());
  }
  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  test::WriteString(test::PortKeyPath(1), "Paclen", "300");  // another program, since

  test::OutsideProgram program;
  HWND main = program.Start();
  ASSERT_NE(main, nullptr);
  PostMessageA(test::Button(main, TextId::BackupsButton), BM_CLICK, 0, 0);
  HWND dialog = test::WaitForWindow(nullptr, "Backups");
  ASSERT_NE(dialog, nullptr);
  HWND changes = test::NamedBy(dialog, TextId::RestoringChanges);
  EXPECT_TRUE(test::WaitUntil([&] { return !test::RowsOf(changes, 1).empty(); }));
  EXPECT_EQ(test::RowsOf(changes, 1),
            (std::vector<test::ListRow>{{{"Port 1  Paclen  300 -> 128"}, false}}));
  EXPECT_TRUE(IsWindowEnabled(test::Button(dialog, TextId::RestoreButton))) << "Restore is there";
}

}  // namespace
