// A new port copied from the highlighted one, from outside with real keys: New offers the
// copy ticked, the editor opens on the new number with the source's settings and Apply
// there at once, and the saved key holds the source's values, value by value. Unticked,
// New starts from an empty record.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <string>

#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"

namespace {

using editor::Field;
using texts::TextId;

const char kSaveCaption[] = "Orvane Ports Configurator";

class CopyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    // Every value, as Apply of an AGW port stores them; the label outside the ANSI code page.
    test::WritePortKey("Port10", test::EveryPortValue({{"Com", "0"},
                                                       {"Driver", "AGW"},
                                                       {"NumChannels", "5"},
                                                       {"Canal", "2"},
                                                       {"Paclen", "200"},
                                                       {"MaxFrame", "4"},
                                                       {"NumFwdChannels", "1"},
                                                       {"MaxBlock", "12"},
                                                       {"FwdPeriode", "15/60"},
                                                       {"Mode", "LYG"},
                                                       {"Label", "\xce\xa9mega \xe6\x97\xa5\xe6\x9c\xac"}}));
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  // Starts the tool, highlights port 10 (the last row) from the keys and presses Alt+N:
  // the New Port dialog and its copy box.
  ::testing::AssertionResult OpenNewOverPort10(HWND& dialog, HWND& copy_box) {
    main_ = program_.Start();
    if (!main_) return ::testing::AssertionFailure() << "the main window did not show";
    HWND list = test::PortList(main_);
    if (!test::FocusForKeys(main_)) return ::testing::AssertionFailure() << "no X focus";
    if (auto listed = test::Await(test::FocusOn(program_, list)); !listed) return listed;
    if (auto last = test::Press("End", test::RowSelected(list, 1)); !last) return last;
    auto opened = test::Press("alt+n", test::Opened(program_, "New Port", &dialog));
    copy_box = dialog ? test::ControlOf(dialog, test::Role::kCheckBox) : nullptr;
    return opened;
  }

  test::DriverFolder drivers_{"copy-port", {"AGW.DLL", "BPQ.DLL"}};
  test::OutsideProgram program_;
  HWND main_ = nullptr;
};

TEST_F(CopyPort, TheCopyIsSavedWithTheSourcesValues) {
  HWND dialog = nullptr, copy_box = nullptr;
  ASSERT_TRUE(OpenNewOverPort10(dialog, copy_box));
  EXPECT_EQ(test::TextOf(copy_box), "&Copy settings of port 10");
  EXPECT_EQ(SendMessageW(copy_box, BM_GETCHECK, 0, 0), BST_CHECKED);

  HWND editor = nullptr;
  ASSERT_TRUE(test::Press("Return", test::Opened(program_, "Port 2", &editor)))
      << "OK: the lowest free number, 2";
  HWND apply = test::Button(editor, TextId::ApplyButton);
  EXPECT_TRUE(test::Await(test::Enabled(apply))) << "a copy is an edit";
  EXPECT_EQ(test::TextOf(test::FieldControl(editor, Field::Paclen)), "200");

  ASSERT_TRUE(test::Press("Return", test::Hidden(editor)));  // Apply
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDYES).text, "Save Configuration?");
  ASSERT_TRUE(program_.Ended());

  EXPECT_EQ(test::ReadAllRaw(test::PortKeyPath(2)), test::ReadAllRaw(test::PortKeyPath(10)));
}

TEST_F(CopyPort, UntickedNewStartsFromAnEmptyRecord) {
  HWND dialog = nullptr, copy_box = nullptr;
  ASSERT_TRUE(OpenNewOverPort10(dialog, copy_box));
  ASSERT_TRUE(test::Press("Tab", test::FocusOn(program_, copy_box)));  // from the number
  ASSERT_TRUE(test::Press("space", test::Ticked(copy_box, false)));
  HWND editor = nullptr;
  ASSERT_TRUE(test::Press("Return", test::Opened(program_, "Port 2", &editor)));
  EXPECT_FALSE(IsWindowEnabled(test::Button(editor, TextId::ApplyButton)))
      << "nothing to apply yet";
  EXPECT_EQ(test::TextOf(test::FieldControl(editor, Field::Paclen)), "");
  ASSERT_TRUE(test::Press("Escape", test::Hidden(editor)));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program_.Ended()) << "nothing applied: nothing to save";
  EXPECT_FALSE(test::ReadString(test::PortKeyPath(2), "Driver").has_value());
}

}  // namespace
