// The keyboard operator, from outside: orvanecfg.exe in a process of its own, driven
// by real key presses and clicks through the X server, so that each key goes down and
// comes up in the windows that a desktop delivers it to. The results are read from the
// windows: the selected row, the editor's caption, the focused control, the boxes shown.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"
#include "tests/wine/support/roles.h"

namespace {

using namespace std::chrono_literals;
using editor::Field;
using test::Await;
using test::ClickOn;
using test::Effect;
using test::FieldControl;
using test::Press;
using test::RowSelected;
using test::TextIs;
using test::Type;
using texts::TextId;

// A key that moves the highlight in the port list, and the row it moves it to.
struct Move {
  const char* key;
  int row;
};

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

  // Starts the program and gives it the keyboard; fails when it did not come up.
  ::testing::AssertionResult Start(int dpi = 96) {
    dpi_ = dpi;
    program_ = std::make_unique<test::OutsideProgram>();
    main_ = program_->Start();
    if (!main_) return ::testing::AssertionFailure() << "the main window did not show";
    list_ = test::PortList(main_);
    if (!test::FocusForKeys(main_)) return ::testing::AssertionFailure() << "no X focus";
    return Await(FocusOn(list_));
  }
  // Moves the highlight key by key, each awaited to reach its row.
  ::testing::AssertionResult MoveThrough(const std::vector<Move>& moves) const {
    for (const Move& move : moves) {
      if (auto moved = Press(move.key, RowSelected(list_, move.row)); !moved) return moved;
    }
    return ::testing::AssertionSuccess();
  }

  int Scale(int design) const { return MulDiv(design, dpi_, 96); }
  // The buttons by their captions, the status bar by its role.
  static HWND Apply(HWND editor) { return test::Button(editor, TextId::ApplyButton); }
  static HWND Cancel(HWND editor) { return test::Button(editor, TextId::EditorCancelButton); }
  HWND Params() const { return test::Button(main_, TextId::ParamsButton); }
  HWND Status() const { return test::StatusBar(main_); }

  Effect FocusOn(HWND control) const { return test::FocusOn(*program_, control); }
  Effect FocusMoved() const { return test::FocusMoved(*program_); }
  // A window of the program shown with the keyboard in it: the editor of a port, a
  // dialog, or the program's message box ("Orvanecfg").
  Effect Opened(const char* caption, HWND* window = nullptr) const {
    return test::Opened(*program_, caption, window);
  }
  int SelectedRow() const {
    return static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  }
  bool RowFocused(int row) const {
    return SendMessageA(list_, LVM_GETITEMSTATE, row, LVIS_FOCUSED) & LVIS_FOCUSED;
  }
  // A real click on the list's first row, a few pixels below its column headers.
  ::testing::AssertionResult ClickFirstRow() const {
    RECT header;
    GetWindowRect(ListView_GetHeader(list_), &header);
    return test::ClickAt(list_, {Scale(20), header.bottom - header.top + Scale(5)},
                         RowSelected(list_, 0));
  }
  static HWND Box() {
    HWND box = FindWindowA("#32770", "Orvanecfg");
    return box && IsWindowVisible(box) ? box : nullptr;
  }
  static std::string BoxText(HWND box) { return test::TextOf(GetDlgItem(box, 0xFFFF)); }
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
  ASSERT_TRUE(MoveThrough({{"Down", 1}, {"Down", 2}}));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("alt+p", Opened("Port 3", &editor)));
  EXPECT_EQ(FindWindowA(nullptr, "Port 1"), nullptr);
  EXPECT_TRUE(Press("Escape", test::Closed(editor)));
}

// Keys that move the highlight in the list, then the key that opens the port.
struct ChoosingKeys {
  const char* name;
  std::vector<Move> moves;
  const char *open, *caption;
};

class ChoosingByKeys : public KeyboardTest, public ::testing::WithParamInterface<ChoosingKeys> {};

TEST_P(ChoosingByKeys, OpensTheHighlightedPort) {
  const ChoosingKeys& c = GetParam();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough(c.moves));
  EXPECT_TRUE(Press(c.open, Opened(c.caption)));
  EXPECT_EQ(Box(), nullptr) << "no \"Select a Port\" over a highlighted row";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChoosingByKeys,
    ::testing::Values(ChoosingKeys{"EndThenAltP", {{"End", 2}}, "alt+p", "Port 3"},
                      ChoosingKeys{"EndUpThenEnter", {{"End", 2}, {"Up", 1}}, "Return", "Port 2"},
                      ChoosingKeys{"PageDownThenEnter", {{"Next", 2}}, "Return", "Port 3"},
                      ChoosingKeys{"EndHomeThenEnter", {{"End", 2}, {"Home", 0}}, "Return",
                                   "Port 1"},
                      ChoosingKeys{"TypeAheadThenEnter", {{"3", 2}}, "Return", "Port 3"}),
    [](const ::testing::TestParamInfo<ChoosingKeys>& info) {
      return std::string(info.param.name);
    });

TEST_F(KeyboardTest, AfterApplyTheRowIsStillSelected) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough({{"End", 2}}));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Port 3", &editor)));
  ASSERT_TRUE(Press("Down", test::Enabled(Apply(editor))));  // the next COM port: an edit
  ASSERT_TRUE(Press("Return", test::Closed(editor)));  // Apply
  EXPECT_TRUE(Await({"row 2 selected and focused",
                     [&] { return SelectedRow() == 2 && RowFocused(2); }}));
  EXPECT_TRUE(Await(FocusOn(list_)));
  EXPECT_TRUE(Press("Return", Opened("Port 3"))) << "the same port opens again";
}

// No key brings back the box that it closed: the key goes down in the box and comes up
// in the field that the check emptied.
TEST_F(KeyboardTest, TheNumberCheckLetsGoAtTheKeyThatClosesItsBox) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough({{"Home", 0}}));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Port 1", &editor)));
  HWND paclen = FieldControl(editor, Field::Paclen);
  ASSERT_TRUE(ClickOn(paclen, FocusOn(paclen)));
  ASSERT_TRUE(test::EraseFromTheEnd(paclen));
  EXPECT_TRUE(NoBoxFor(300ms)) << "emptying the field is no error";
  for (const char* key : {"Return", "Escape", "space"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(Type(paclen, "2"));
    HWND box = nullptr;
    ASSERT_TRUE(Press("x", Opened("Orvanecfg", &box)));
    EXPECT_EQ(BoxText(box), "Packet length\nmust be a number");
    ASSERT_TRUE(Press(key, test::Closed(box)));
    EXPECT_TRUE(NoBoxFor(500ms));
    EXPECT_TRUE(Await(FocusOn(paclen)));
    EXPECT_EQ(test::TextOf(paclen), "");
  }
  ASSERT_TRUE(Type(paclen, "50"));
  EXPECT_TRUE(NoBoxFor(300ms));
  EXPECT_EQ(test::TextOf(paclen), "50");
}

// Apply asks before port 4 takes port 3's TCP port, No the default: Enter on the
// question keeps the editor open with the focus back in the address field (its key up
// presses nothing there), and Y applies; the save stores the port number.
TEST_F(KeyboardTest, TheQuestionOfATcpPortInUseAnsweredFromTheKeys) {
  test::WritePortKey("Port4", {{"Driver", "TCP"}, {"BaudRate", "6400"}, {"Label", "Net 2"}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough({{"End", 3}}));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Port 4", &editor)));
  HWND address = FieldControl(editor, Field::Address);
  ASSERT_TRUE(ClickOn(address, FocusOn(address)));
  ASSERT_TRUE(test::EraseFromTheEnd(address));
  ASSERT_TRUE(Type(address, "6300"));
  HWND box = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Orvanecfg", &box)));
  EXPECT_EQ(BoxText(box), "Port 3 (\"Net\") uses TCP port 6300 too.\n\nApply anyway?");
  ASSERT_TRUE(Press("Return", test::Closed(box)));
  EXPECT_TRUE(NoBoxFor(500ms));
  EXPECT_TRUE(IsWindow(editor));
  EXPECT_TRUE(Await(FocusOn(address)));

  ASSERT_TRUE(Press("Return", Opened("Orvanecfg")));
  ASSERT_TRUE(Press("y", test::Closed(editor)));
  EXPECT_TRUE(Await(TextIs(Status(), "Modified")));
  PostMessageA(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(test::AnswerMessageBox("Orvane Ports Configurator", IDYES).text,
            "Save Configuration?");
  ASSERT_TRUE(program_->Ended());
  EXPECT_EQ(test::ReadString(test::PortKeyPath(4), "BaudRate"), "6300");
}

// A port opened from the keys, and its first enabled field.
struct FirstField {
  const char* name;
  std::vector<Move> moves;  // then Enter
  const char* caption;
  Field field;
};

class EditorFocus : public KeyboardTest, public ::testing::WithParamInterface<FirstField> {};

TEST_P(EditorFocus, OpensOnItsFirstEnabledField) {
  const FirstField& c = GetParam();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough(c.moves));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened(c.caption, &editor)));
  EXPECT_TRUE(Await(FocusOn(FieldControl(editor, c.field))));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, EditorFocus,
    ::testing::Values(
        FirstField{"BpqOnCom", {{"Home", 0}}, "Port 1", Field::Com},
        FirstField{"AgwWithoutComOnNumChans", {{"Home", 0}, {"Down", 1}}, "Port 2",
                   Field::Channels}),
    [](const ::testing::TestParamInfo<FirstField>& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, ArrowKeysInModeChooseAsTheyMove) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough({{"Home", 0}}));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Port 1", &editor)));
  HWND com = FieldControl(editor, Field::Com);
  HWND users = test::Button(editor, TextId::ModeUsers);
  HWND guest = test::Button(editor, TextId::ModeGuest);
  HWND bbs = test::Button(editor, TextId::ModeBbs);
  HWND apply = Apply(editor);
  ASSERT_TRUE(Await(FocusOn(com)));
  for (int tab = 1; tab < 6; ++tab) ASSERT_TRUE(Press("Tab", FocusMoved())) << "Tab " << tab;
  ASSERT_TRUE(Press("Tab", FocusOn(users))) << "COM ... Label, then Mode";
  EXPECT_FALSE(IsWindowEnabled(apply));
  ASSERT_TRUE(Press("Down", {"Guest chosen, with the focus",
                             [&] { return Checked(guest) && program_->Focus() == guest; }}));
  EXPECT_FALSE(Checked(users));
  EXPECT_TRUE(IsWindowEnabled(apply)) << "choosing a mode is an edit";
  ASSERT_TRUE(Press("Down", test::Ticked(bbs)));
  EXPECT_TRUE(Press("Up", {"Guest chosen again", [&] { return Checked(guest) && !Checked(bbs); }}));
}

// Apply is drawn as the default button, unless another button has the focus: that one
// is then the button that Enter presses.
TEST_F(KeyboardTest, TheDefaultButtonIsDrawnAsSuch) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(MoveThrough({{"Home", 0}}));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Port 1", &editor)));
  HWND apply = Apply(editor), cancel = Cancel(editor);
  EXPECT_TRUE(DrawnAsDefault(apply));
  EXPECT_FALSE(DrawnAsDefault(cancel));
  ASSERT_TRUE(Await(FocusOn(FieldControl(editor, Field::Com))));
  ASSERT_TRUE(Press("shift+Tab", FocusOn(cancel)));  // from COM back to Cancel
  EXPECT_TRUE(DrawnAsDefault(cancel));
  EXPECT_FALSE(DrawnAsDefault(apply));
  ASSERT_TRUE(Press("Tab", FocusMoved()));
  EXPECT_TRUE(DrawnAsDefault(apply));
  EXPECT_FALSE(DrawnAsDefault(cancel));
}

// New from the keys: Alt+N, the number typed over the one offered, Enter; a refused
// number keeps the dialog, whose box Enter closes; Esc in the editor leaves no port.
TEST_F(KeyboardTest, NewFromTheKeys) {
  ASSERT_TRUE(Start());
  HWND dialog = nullptr;
  ASSERT_TRUE(Press("alt+n", Opened("New Port", &dialog)));
  HWND number = test::NamedBy(dialog, TextId::PortNumberLabel);
  EXPECT_TRUE(Await(FocusOn(number)));
  EXPECT_EQ(test::TextOf(number), "4") << "the lowest free port";
  ASSERT_TRUE(Await(test::WholeTextSelected(number)));
  ASSERT_TRUE(Type(number, "2"));  // typed over the whole text
  HWND box = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Orvanecfg", &box)));
  EXPECT_EQ(BoxText(box), "Port 2 is already listed.");
  ASSERT_TRUE(Press("Return", test::Closed(box)));
  EXPECT_TRUE(NoBoxFor(300ms));
  ASSERT_TRUE(Await(FocusOn(number)));
  ASSERT_TRUE(Await(test::WholeTextSelected(number)));
  ASSERT_TRUE(Type(number, "5"));
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", Opened("Port 5", &editor)));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(Press("Escape", test::Closed(editor)));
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
  ASSERT_TRUE(MoveThrough({{"End", 2}}));
  HWND editor = nullptr, box = nullptr;
  ASSERT_TRUE(ClickOn(Params(), Opened("Port 3", &editor)));
  HWND apply = Apply(editor), fwd_chans = FieldControl(editor, Field::FwdChannels);
  HWND yapp = FieldControl(editor, Field::Yapp), paclen = FieldControl(editor, Field::Paclen);
  HWND type_box = FieldControl(editor, Field::DriverType);
  ASSERT_TRUE(ClickOn(yapp, test::Ticked(yapp, !Checked(yapp))));
  ASSERT_TRUE(ClickOn(paclen, FocusOn(paclen)));
  ASSERT_TRUE(Press("End", test::CaretAtEnd(paclen)));
  ASSERT_TRUE(Press("q", Opened("Orvanecfg", &box)));
  ASSERT_TRUE(ClickOn(GetDlgItem(box, IDOK), test::Closed(box)));
  ASSERT_TRUE(ClickOn(type_box, FocusOn(type_box)));  // in the Type box's text
  ASSERT_TRUE(test::SelectWholeText(type_box));
  ASSERT_TRUE(Type(type_box, "BPQ"));
  ASSERT_TRUE(ClickOn(fwd_chans, FocusOn(fwd_chans)));
  ASSERT_TRUE(test::SelectWholeText(fwd_chans));
  ASSERT_TRUE(Type(fwd_chans, "9"));
  ASSERT_TRUE(ClickOn(apply, Opened("Orvanecfg", &box))) << "9 > 7 channels";
  ASSERT_TRUE(ClickOn(GetDlgItem(box, IDOK), test::Closed(box)));
  ASSERT_TRUE(Await(FocusOn(fwd_chans)));
  ASSERT_TRUE(test::SelectWholeText(fwd_chans));
  ASSERT_TRUE(Type(fwd_chans, "2"));
  EXPECT_TRUE(ClickOn(apply, test::Closed(editor))) << "applied at the first click";
  EXPECT_TRUE(Await(TextIs(Status(), "Modified")));
  ASSERT_TRUE(ClickOn(Params(), Opened("Port 3", &editor)));
  EXPECT_TRUE(ClickOn(Cancel(editor), test::Closed(editor)))
      << "cancelled at the first click";
  program_.reset();  // ended before the dpi is set back
}

INSTANTIATE_TEST_SUITE_P(Dpi, ClicksAtDpi, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "At" + std::to_string(info.param) + "Dpi";
                         });

}  // namespace
