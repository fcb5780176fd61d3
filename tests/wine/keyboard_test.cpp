// The keyboard operator, from outside: orvanecfg.exe in a process of its own, driven
// by real key presses and clicks through the X server, so that each key goes down and
// comes up in the windows that a desktop delivers it to. The results are read from the
// windows: the selected row, the editor's caption, the focused control, the boxes shown.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <string>
#include <thread>

#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"

namespace {

using namespace std::chrono_literals;
using test::RealKeys;

class KeyboardTest : public ::testing::Test {
 protected:
  // Ports 1 (BPQ), 2 (AGW) and 3 (TCP), listed in that order.
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Paclen", "128"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    test::WritePortKey("Port3", {{"Driver", "TCP"}, {"BaudRate", "6300"}, {"NumChannels", "4"},
                                 {"Label", "Net"}});
    drivers_.Register();
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  // Starts the program and gives it the keyboard; false when it did not come up.
  bool Start(int dpi = 96) {
    dpi_ = dpi;
    program_ = std::make_unique<test::OutsideProgram>();
    main_ = program_->Start();
    if (!main_) return false;
    list_ = At(main_, 30, 120);
    return test::FocusForKeys(main_) &&
           test::WaitUntil([&] { return program_->Focus() == list_; });
  }

  int Scale(int design) const { return MulDiv(design, dpi_, 96); }
  // The control at a place of the 96-dpi design.
  HWND At(HWND window, int x, int y) const { return test::ControlAt(window, Scale(x), Scale(y)); }

  int SelectedRow() const {
    return static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  }
  bool RowFocused(int row) const {
    return SendMessageA(list_, LVM_GETITEMSTATE, row, LVIS_FOCUSED) & LVIS_FOCUSED;
  }
  // A real click on the list's first row, a few pixels below its column headers.
  bool ClickFirstRow() const {
    RECT header;
    GetWindowRect(ListView_GetHeader(list_), &header);
    return test::RealClick(list_, Scale(20), header.bottom - header.top + Scale(5));
  }
  // Waits for the editor of a port, with the keyboard focus in it.
  HWND Editor(const char* caption) const {
    HWND editor = test::WaitForWindow(nullptr, caption);
    test::WaitUntil([&] { return editor && IsChild(editor, program_->Focus()); });
    return editor;
  }
  bool Closed(HWND window) const { return test::WaitUntil([&] { return !IsWindow(window); }); }
  static HWND Box() {
    HWND box = FindWindowA("#32770", "Orvanecfg");
    return box && IsWindowVisible(box) ? box : nullptr;
  }
  // No box comes up within a while.
  static bool NoBoxFor(std::chrono::milliseconds time) {
    for (auto end = std::chrono::steady_clock::now() + time;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
      if (Box()) return false;
    }
    return true;
  }
  static bool Checked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  static bool DrawnAsDefault(HWND button) {
    return (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  }

  // The drivers of the ports, so that Apply asks nothing of a type typed here.
  test::DriverFolder drivers_{"keyboard", {"AGW.DLL", "BPQ.DLL", "TCP.DLL"}};
  int dpi_ = 96;
  std::unique_ptr<test::OutsideProgram> program_;
  HWND main_ = nullptr, list_ = nullptr;
};

// The port opened is the row highlighted, however it was reached.
TEST_F(KeyboardTest, ParamsOpensTheRowThatTheKeysHighlighted) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ClickFirstRow());
  ASSERT_TRUE(test::WaitUntil([&] { return SelectedRow() == 0; }));
  ASSERT_TRUE(RealKeys("Down Down"));
  ASSERT_TRUE(test::WaitUntil([&] { return SelectedRow() == 2; }));
  ASSERT_TRUE(RealKeys("alt+p"));
  HWND editor = Editor("Port 3");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Port 1"), nullptr);
  ASSERT_TRUE(RealKeys("Escape"));
  EXPECT_TRUE(Closed(editor));
}

// Keys that move the highlight in the list, then the key that opens the port.
struct ChoosingKeys {
  const char* name;
  const char *keys, *open, *caption;
};

class ChoosingByKeys : public KeyboardTest, public ::testing::WithParamInterface<ChoosingKeys> {};

TEST_P(ChoosingByKeys, OpensTheHighlightedPort) {
  const ChoosingKeys& c = GetParam();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys(c.keys));
  ASSERT_TRUE(RealKeys(c.open));
  HWND editor = Editor(c.caption);
  EXPECT_NE(editor, nullptr);
  EXPECT_EQ(Box(), nullptr) << "no \"Select a Port\" over a highlighted row";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChoosingByKeys,
    ::testing::Values(ChoosingKeys{"EndThenAltP", "End", "alt+p", "Port 3"},
                      ChoosingKeys{"EndUpThenEnter", "End Up", "Return", "Port 2"},
                      ChoosingKeys{"PageDownThenEnter", "Next", "Return", "Port 3"},
                      ChoosingKeys{"EndHomeThenEnter", "End Home", "Return", "Port 1"},
                      ChoosingKeys{"TypeAheadThenEnter", "3", "Return", "Port 3"}),
    [](const ::testing::TestParamInfo<ChoosingKeys>& info) {
      return std::string(info.param.name);
    });

TEST_F(KeyboardTest, AfterApplyTheRowIsStillSelected) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys("End Return"));
  HWND editor = Editor("Port 3");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(RealKeys("Down"));  // the next COM port: an edit
  ASSERT_TRUE(RealKeys("Return"));  // Apply
  ASSERT_TRUE(Closed(editor));
  EXPECT_TRUE(test::WaitUntil([&] { return SelectedRow() == 2 && RowFocused(2); }));
  EXPECT_TRUE(test::WaitUntil([&] { return program_->Focus() == list_; }));
  ASSERT_TRUE(RealKeys("Return"));
  EXPECT_NE(Editor("Port 3"), nullptr) << "the same port opens again";
}

// No key brings back the box that it closed: the key goes down in the box and comes up
// in the field that the check emptied.
TEST_F(KeyboardTest, TheNumberCheckLetsGoAtTheKeyThatClosesItsBox) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys("Home Return"));
  HWND editor = Editor("Port 1");
  ASSERT_NE(editor, nullptr);
  HWND paclen = At(editor, 120, 114);
  ASSERT_TRUE(test::RealClickOn(paclen));
  ASSERT_TRUE(RealKeys("End BackSpace BackSpace BackSpace"));
  EXPECT_TRUE(NoBoxFor(300ms)) << "emptying the field is no error";
  EXPECT_EQ(test::TextOf(paclen), "");
  for (const char* key : {"Return", "Escape", "space"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(RealKeys("2 x"));
    ASSERT_TRUE(test::WaitUntil([] { return Box() != nullptr; }));
    EXPECT_EQ(test::TextOf(GetDlgItem(Box(), 0xFFFF)), "Packet length\nmust be a number");
    ASSERT_TRUE(RealKeys(key));
    EXPECT_TRUE(NoBoxFor(500ms));
    EXPECT_EQ(program_->Focus(), paclen);
    EXPECT_EQ(test::TextOf(paclen), "");
  }
  ASSERT_TRUE(RealKeys("5 0"));
  EXPECT_TRUE(NoBoxFor(300ms));
  EXPECT_EQ(test::TextOf(paclen), "50");
}

// Apply asks before port 4 takes port 3's TCP port, No the default: Enter on the
// question keeps the editor open with the focus back in the address field (its key up
// presses nothing there), and Y applies; the save stores the port number.
TEST_F(KeyboardTest, TheQuestionOfATcpPortInUseAnsweredFromTheKeys) {
  test::WritePortKey("Port4", {{"Driver", "TCP"}, {"BaudRate", "6400"}, {"Label", "Net 2"}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys("End Return"));
  HWND editor = Editor("Port 4");
  ASSERT_NE(editor, nullptr);
  HWND address = At(editor, 120, 144);
  ASSERT_TRUE(test::RealClickOn(address));
  ASSERT_TRUE(RealKeys("End BackSpace BackSpace BackSpace BackSpace 6 3 0 0 Return"));
  ASSERT_TRUE(test::WaitUntil([] { return Box() != nullptr; }));
  EXPECT_EQ(test::TextOf(GetDlgItem(Box(), 0xFFFF)),
            "Port 3 (\"Net\") uses TCP port 6300 too.\n\nApply anyway?");
  ASSERT_TRUE(RealKeys("Return"));
  EXPECT_TRUE(NoBoxFor(500ms));
  EXPECT_TRUE(IsWindow(editor));
  EXPECT_EQ(program_->Focus(), address);

  ASSERT_TRUE(RealKeys("Return"));
  ASSERT_TRUE(test::WaitUntil([] { return Box() != nullptr; }));
  ASSERT_TRUE(RealKeys("y"));
  ASSERT_TRUE(Closed(editor));
  EXPECT_EQ(test::TextOf(At(main_, 20, 319)), "Modified");
  PostMessageA(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(test::AnswerMessageBox("Orvane Ports Configurator", IDYES).text,
            "Save Configuration?");
  ASSERT_TRUE(program_->Ended());
  EXPECT_EQ(test::ReadString(test::PortKeyPath(4), "BaudRate"), "6300");
}

// A port opened from the keys, and where its first enabled field stands.
struct FirstField {
  const char* name;
  const char* keys;
  const char* caption;
  POINT field;  // at its design place
};

class EditorFocus : public KeyboardTest, public ::testing::WithParamInterface<FirstField> {};

TEST_P(EditorFocus, OpensOnItsFirstEnabledField) {
  const FirstField& c = GetParam();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys(c.keys));
  HWND editor = Editor(c.caption);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(program_->Focus(), At(editor, c.field.x, c.field.y));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, EditorFocus,
    ::testing::Values(
        FirstField{"BpqOnCom", "Home Return", "Port 1", {120, 24}},
        FirstField{"AgwWithoutComOnNumChans", "Home Down Return", "Port 2", {120, 54}}),
    [](const ::testing::TestParamInfo<FirstField>& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, ArrowKeysInModeChooseAsTheyMove) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys("Home Return"));
  HWND editor = Editor("Port 1");
  ASSERT_NE(editor, nullptr);
  HWND users = At(editor, 41, 268), guest = At(editor, 41, 292), bbs = At(editor, 41, 316);
  HWND apply = At(editor, 340, 282);
  ASSERT_TRUE(RealKeys("Tab Tab Tab Tab Tab Tab"));  // COM ... Label, then Mode
  ASSERT_EQ(program_->Focus(), users);
  EXPECT_FALSE(IsWindowEnabled(apply));
  ASSERT_TRUE(RealKeys("Down"));
  EXPECT_TRUE(test::WaitUntil([&] { return Checked(guest) && program_->Focus() == guest; }));
  EXPECT_FALSE(Checked(users));
  EXPECT_TRUE(IsWindowEnabled(apply)) << "choosing a mode is an edit";
  ASSERT_TRUE(RealKeys("Down"));
  EXPECT_TRUE(test::WaitUntil([&] { return Checked(bbs); }));
  ASSERT_TRUE(RealKeys("Up"));
  EXPECT_TRUE(test::WaitUntil([&] { return Checked(guest) && !Checked(bbs); }));
}

// Apply is drawn as the default button, unless another button has the focus: that one
// is then the button that Enter presses.
TEST_F(KeyboardTest, TheDefaultButtonIsDrawnAsSuch) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys("Home Return"));
  HWND editor = Editor("Port 1");
  ASSERT_NE(editor, nullptr);
  HWND apply = At(editor, 340, 282), cancel = At(editor, 340, 320);
  EXPECT_TRUE(DrawnAsDefault(apply));
  EXPECT_FALSE(DrawnAsDefault(cancel));
  ASSERT_TRUE(RealKeys("shift+Tab"));  // from COM back to Cancel
  ASSERT_TRUE(test::WaitUntil([&] { return program_->Focus() == cancel; }));
  EXPECT_TRUE(DrawnAsDefault(cancel));
  EXPECT_FALSE(DrawnAsDefault(apply));
  ASSERT_TRUE(RealKeys("Tab"));
  ASSERT_TRUE(test::WaitUntil([&] { return program_->Focus() != cancel; }));
  EXPECT_TRUE(DrawnAsDefault(apply));
  EXPECT_FALSE(DrawnAsDefault(cancel));
}

// New from the keys: Alt+N, the number typed over the one offered, Enter; a refused
// number keeps the dialog, whose box Enter closes; Esc in the editor leaves no port.
TEST_F(KeyboardTest, NewFromTheKeys) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RealKeys("alt+n"));
  HWND dialog = Editor("New Port");
  ASSERT_NE(dialog, nullptr);
  HWND number = At(dialog, 120, 25);
  EXPECT_EQ(program_->Focus(), number);
  EXPECT_EQ(test::TextOf(number), "4") << "the lowest free port";
  ASSERT_TRUE(RealKeys("2 Return"));  // typed over the whole text
  ASSERT_TRUE(test::WaitUntil([] { return Box() != nullptr; }));
  EXPECT_EQ(test::TextOf(GetDlgItem(Box(), 0xFFFF)), "Port 2 is already listed.");
  ASSERT_TRUE(RealKeys("Return"));
  EXPECT_TRUE(NoBoxFor(300ms));
  ASSERT_TRUE(test::WaitUntil([&] { return program_->Focus() == number; }));
  ASSERT_TRUE(RealKeys("5 Return"));
  HWND editor = Editor("Port 5");
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(IsWindow(dialog));
  ASSERT_TRUE(RealKeys("Escape"));
  EXPECT_TRUE(Closed(editor));
  EXPECT_EQ(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0), 3) << "no port was added";
}

class ClicksAtDpi : public KeyboardTest, public ::testing::WithParamInterface<int> {};

// Clicks, boxes and keys in a row, at 100 % and at 150 %: every real click on an
// enabled button acts at the first click.
TEST_P(ClicksAtDpi, EveryClickOnAnEnabledButtonActsAtTheFirstClick) {
  const int dpi = GetParam();
  test::SystemDpi system_dpi(dpi);
  ASSERT_TRUE(Start(dpi));
  ASSERT_TRUE(ClickFirstRow());
  ASSERT_TRUE(RealKeys("End"));
  ASSERT_TRUE(test::RealClickOn(At(main_, 160, 229)));  // Params
  HWND editor = Editor("Port 3");
  ASSERT_NE(editor, nullptr);
  HWND apply = At(editor, 340, 282), fwd_chans = At(editor, 330, 144);
  ASSERT_TRUE(test::RealClickOn(At(editor, 140, 290)));  // YAPP
  ASSERT_TRUE(test::RealClickOn(At(editor, 120, 114)));  // Paclen
  ASSERT_TRUE(RealKeys("End q"));
  ASSERT_TRUE(test::WaitUntil([] { return Box() != nullptr; }));
  ASSERT_TRUE(test::RealClickOn(GetDlgItem(Box(), IDOK)));
  ASSERT_TRUE(test::WaitUntil([] { return Box() == nullptr; }));
  ASSERT_TRUE(test::RealClickOn(At(editor, 320, 174)));  // the Type box's text
  ASSERT_TRUE(RealKeys("Home shift+End B P Q"));
  ASSERT_TRUE(test::RealClickOn(fwd_chans));
  ASSERT_TRUE(RealKeys("Home shift+End 9"));
  ASSERT_TRUE(test::RealClickOn(apply));
  ASSERT_TRUE(test::WaitUntil([] { return Box() != nullptr; })) << "9 > 7 channels";
  ASSERT_TRUE(test::RealClickOn(GetDlgItem(Box(), IDOK)));
  ASSERT_TRUE(test::WaitUntil([] { return Box() == nullptr; }));
  ASSERT_TRUE(test::WaitUntil([&] { return program_->Focus() == fwd_chans; }));
  ASSERT_TRUE(RealKeys("Home shift+End 2"));
  ASSERT_TRUE(test::RealClickOn(apply));
  EXPECT_TRUE(Closed(editor)) << "applied at the first click";
  EXPECT_EQ(test::TextOf(At(main_, 20, 319)), "Modified");
  ASSERT_TRUE(test::RealClickOn(At(main_, 160, 229)));  // Params
  editor = Editor("Port 3");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(test::RealClickOn(At(editor, 340, 320)));  // Cancel
  EXPECT_TRUE(Closed(editor)) << "cancelled at the first click";
  program_.reset();  // ended before the dpi is set back
}

INSTANTIATE_TEST_SUITE_P(Dpi, ClicksAtDpi, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "At" + std::to_string(info.param) + "Dpi";
                         });

}  // namespace
