// What each field is for, as an operator meets it from outside: orvanecfg.exe in a
// process of its own, a screen reader reading each control through oleacc from this
// one, the pointer resting on a field (moved through the X server), and F1 pressed on
// the keyboard in the field that has the focus.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>
#include <oleacc.h>

#include <map>
#include <string>

#include "tests/wine/support/accessible.h"
#include "tests/wine/support/effects.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"
#include "texts/texts.h"
#include "ui/port_editor_rules.h"

namespace {

using editor::Field;
using texts::TextId;

class FieldHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "XY"}, {"Paclen", "80"}, {"Label", "VHF"}});
  }
  void TearDown() override {
    test::RemoveOrvaneKeys();
    CoUninitialize();
  }

  // Starts the program and opens port 1's editor, with the X focus on it.
  HWND OpenEditor() {
    HWND main = program_.Start();
    if (!main) return nullptr;
    HWND editor = test::OpenFirstRow(main, "Port 1");
    if (!editor || !test::FocusForKeys(editor)) return nullptr;
    return editor;
  }

  // The text of the program's visible window of this class, as it answers WM_GETTEXT
  // (what assistive technology reads of it); empty while there is none.
  std::string ShownText(const char* window_class) const {
    std::string shown;
    for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, window_class, nullptr));) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      if (process == program_.ProcessId() && IsWindowVisible(window))
        shown = test::TextOf(window);
    }
    return shown;
  }
  test::Effect Shows(const char* window_class, const std::string& text) const {
    return {"\"" + text + "\" shown in a " + window_class,
            [=, this] { return ShownText(window_class) == text; },
            [=, this] { return ShownText(window_class); }};
  }

  test::OutsideProgram program_;
};

// Read from this process, as a screen reader reads another program: every field tells
// what it is for after its name.
TEST_F(FieldHelpTest, AScreenReaderInAnotherProcessReadsEachFieldsExplanation) {
  HWND editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  for (const editor::FieldRow& row : editor::kFields) {
    SCOPED_TRACE(texts::TextOf(row.name));
    HWND control = test::FieldControl(editor, row.field);
    ASSERT_NE(control, nullptr);
    if (row.field == Field::Com) continue;  // or a note that its port is not present
    EXPECT_EQ(test::AccessibleDescription(control), texts::TextOf(*row.help));
  }
}

// The pointer comes to rest on a field (a real move through the X server), and its
// explanation shows in a tooltip; on the field's label too.
TEST_F(FieldHelpTest, AMouseRestingOnAFieldOrItsLabelShowsItsExplanation) {
  HWND editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  const std::string paclen = texts::Text<TextId::PaclenHelp>();
  const std::string label = texts::Text<TextId::LabelHelp>();
  auto rest_on = [](HWND control) {  // in its middle
    RECT inside;
    GetClientRect(control, &inside);
    POINT at = {inside.right / 2, inside.bottom / 2};
    ClientToScreen(control, &at);
    return test::Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
  };
  ASSERT_TRUE(rest_on(test::FieldControl(editor, Field::Paclen)));
  EXPECT_TRUE(test::Await(Shows(TOOLTIPS_CLASSA, paclen)));
  HWND label_caption = test::FieldLabel(editor, Field::Label);
  ASSERT_NE(label_caption, nullptr);
  ASSERT_TRUE(rest_on(label_caption));
  EXPECT_TRUE(test::Await(Shows(TOOLTIPS_CLASSA, label)));
}

// F1 on the keyboard in the field that has the focus shows its explanation in a popup
// whose text is its name for a screen reader; the next key closes it, and goes no
// further: Esc leaves the editor open.
TEST_F(FieldHelpTest, F1InAFieldShowsItsExplanationUntilTheNextKey) {
  HWND editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  HWND paclen = test::FieldControl(editor, Field::Paclen);
  ASSERT_TRUE(test::ClickOn(paclen, test::FocusOn(program_, paclen)));
  const std::string explanation = texts::Text<TextId::PaclenHelp>();
  ASSERT_TRUE(test::Press("F1", Shows("OrvaneExplanation", explanation)));
  HWND popup = FindWindowA("OrvaneExplanation", nullptr);
  EXPECT_EQ(test::AccessibleName(popup), explanation);
  ASSERT_TRUE(test::Press("Escape", test::Closed(popup)));
  EXPECT_TRUE(IsWindowVisible(editor)) << "the key closed only the popup";
  EXPECT_TRUE(test::Await(test::FocusOn(program_, paclen)));
}

// The main window explains its controls the same way: F1 in its port list, where the
// keyboard starts, shows what the list is for.
TEST_F(FieldHelpTest, F1InTheMainWindowsListShowsItsExplanation) {
  HWND main = program_.Start();
  ASSERT_NE(main, nullptr);
  HWND list = test::PortList(main);
  ASSERT_TRUE(test::FocusForKeys(main));
  ASSERT_TRUE(test::Await(test::FocusOn(program_, list)));
  const std::string explanation = texts::Text<TextId::PortListHelp>();
  ASSERT_TRUE(test::Press("F1", Shows("OrvaneExplanation", explanation)));
  HWND popup = FindWindowA("OrvaneExplanation", nullptr);
  ASSERT_TRUE(test::Press("Escape", test::Closed(popup)));
  EXPECT_TRUE(test::Await(test::FocusOn(program_, list)));
}

}  // namespace
