// Every field from the keys alone, from outside: orvanecfg.exe in a process of its own,
// driven by real key presses through the X server. The focus reaches each field by Tab
// (no click), a new value is typed and Enter applies it; once the main window closes
// with Yes, the registry is read back. Then the keyboard's place when New disables
// itself, and a close from outside while a window of the program is up.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wide.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"
#include "ui/port_editor_rules.h"

namespace {

using editor::Field;
using test::Await;
using test::Press;

const char kSaveCaption[] = "Orvane Ports Configurator";

// What is typed into each text field, and the registry value it lands in. The address
// holds a TCP or TLN port's number, and a hex address otherwise.
struct Typed {
  Field field;
  const char* keys;
  const char* value_name;
  const char* stored;
};
const Typed kTyped[] = {
    {Field::Channels, "8", "NumChannels", "8"},
    {Field::Paclen, "128", "Paclen", "128"},
    {Field::MaxFrame, "6", "MaxFrame", "6"},
    {Field::FwdChannels, "3", "NumFwdChannels", "3"},
    {Field::Label, "Typed", "Label", "Typed"},
    {Field::MaxBlock, "70", "MaxBlock", "70"},
    {Field::FwdMinute, "15", "FwdPeriode", nullptr},  // with the period: "15/45"
    {Field::FwdPeriod, "45", "FwdPeriode", "15/45"},
    {Field::Address, "7301", "HexAddress", "7301"},
    {Field::Multi, "2", "Canal", "2"},
};

class KeyboardFields : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    // Each on a COM of its own, so that no edit makes two of them share one.
    const char* types[] = {"BPQ", "TCP", "DED", "SCS"};
    for (int port = 1; port <= 4; ++port) {
      test::WritePortKey("Port" + std::to_string(port),
                         {{"Driver", types[port - 1]}, {"NumChannels", "9"}, {"Paclen", "80"},
                          {"MaxFrame", "3"}, {"NumFwdChannels", "1"}, {"Label", "Stored"},
                          {"MaxBlock", "10"}, {"FwdPeriode", "00/30"}, {"HexAddress", "3F8"},
                          {"BaudRate", "9600"}, {"Canal", "1"}, {"Com", std::to_string(port)},
                          {"Mode", "U"}, {"Disabled", "false"}});
    }
    drivers_.Register();
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  // Starts the program with the keyboard in its port list.
  ::testing::AssertionResult Start() {
    main_ = program_.Start();
    if (!main_) return ::testing::AssertionFailure() << "the main window did not show";
    list_ = test::PortList(main_);
    if (!test::FocusForKeys(main_)) return ::testing::AssertionFailure() << "no X focus";
    return Await(test::FocusOn(program_, list_));
  }

  // Highlights one of ports 1 to 4 (listed in that order) with Home, then Down to its row,
  // and opens it with Enter; the editor, with the focus in it. (Not by its digit: the list
  // takes digits typed in quick succession as one number, "1" then "2" as 12.)
  ::testing::AssertionResult OpenPort(int port, HWND& editor) {
    for (int row = 0; row < port; ++row) {
      if (auto moved = Press(row == 0 ? "Home" : "Down", test::RowSelected(list_, row)); !moved)
        return moved;
    }
    const std::string caption = "Port " + std::to_string(port);
    return Press("Return", test::Opened(program_, caption.c_str(), &editor));
  }

  // Tab, and Tab again, until the focus is in `field` (in its edit, for a combo box).
  ::testing::AssertionResult TabTo(HWND field) {
    const test::Effect in_field = test::FocusOn(program_, field);
    for (int tabs = 0; tabs < 30 && !in_field.shown(); ++tabs) {
      if (auto moved = Press("Tab", test::FocusMoved(program_)); !moved) return moved;
    }
    return Await(in_field);
  }

  // Closes the main window and answers Yes to "Save Configuration?".
  void CloseAndSave() {
    ASSERT_TRUE(Press("alt+F4", test::Opened(program_, kSaveCaption)));
    EXPECT_EQ(test::AnswerMessageBox(kSaveCaption, IDYES).text, "Save Configuration?");
    ASSERT_TRUE(program_.Ended());
  }
  // Enter in the editor, awaited to apply it; Esc when it did not, so that the next
  // port can still be opened.
  void ApplyWithEnter(HWND editor) {
    auto applied = Press("Return", test::Closed(editor));
    EXPECT_TRUE(applied) << "Enter applied the edit";
    if (!applied) Press("Escape", test::Closed(editor));
    ASSERT_TRUE(Await(test::FocusOn(program_, list_)));
  }

  // The drivers of the ports, so that Apply asks nothing of the types typed here.
  test::DriverFolder drivers_{"keyboard-fields", {"BPQ.DLL", "TCP.DLL", "DED.DLL", "SCS.DLL"}};
  test::OutsideProgram program_;
  HWND main_ = nullptr, list_ = nullptr;
};

// Each text field that the port's driver type lets the operator edit, alone in its own
// opening: what is typed there enables Apply, and Enter applies it.
TEST_F(KeyboardFields, EveryTextFieldOfEachFamilyIsTypedAndAppliedFromTheKeys) {
  ASSERT_TRUE(Start());
  const char* types[] = {"BPQ", "TCP", "DED", "SCS"};
  std::map<int, std::vector<const Typed*>> typed;
  for (int port = 1; port <= 4; ++port) {
    const editor::DriverLayout layout = editor::LayoutFor(types[port - 1]);
    for (const Typed& t : kTyped) {
      if (layout.Enabled(t.field).value_or(true)) typed[port].push_back(&t);
    }
    for (const Typed* t : typed[port]) {
      SCOPED_TRACE(std::string(types[port - 1]) + ": " +
                   texts::TextOf(editor::RowOf(t->field).name));
      HWND editor = nullptr;
      ASSERT_TRUE(OpenPort(port, editor));
      HWND field = test::FieldControl(editor, t->field);
      ASSERT_TRUE(TabTo(field));
      ASSERT_TRUE(test::Type(field, t->keys));
      ApplyWithEnter(editor);
    }
  }
  CloseAndSave();

  for (const auto& [port, fields] : typed) {
    const test::Values stored = test::ReadAllStrings(test::PortKeyPath(port));
    for (const Typed* t : fields) {
      if (!t->stored) continue;
      std::string expected = t->stored;
      std::string name = t->value_name;
      if (t->field == Field::Address && port == 2) name = "BaudRate";  // TCP: the port number
      if (t->field == Field::Multi && port == 1) expected = "1";  // BPQ fixes it
      EXPECT_EQ(stored.at(name), expected) << "port " << port << " " << name;
    }
  }
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Label"), "Typed");
}

// Each option box ticked or unticked with Space alone enables Apply; Enter applies it.
TEST_F(KeyboardFields, EachOptionBoxIsTickedAndAppliedFromTheKeys) {
  ASSERT_TRUE(Start());
  for (Field box : {Field::UiLists, Field::Yapp, Field::Gateway, Field::ReadOnly}) {
    SCOPED_TRACE(texts::TextOf(editor::RowOf(box).name));
    HWND editor = nullptr;
    ASSERT_TRUE(OpenPort(4, editor));
    HWND button = test::FieldControl(editor, box);
    ASSERT_TRUE(TabTo(button));
    const bool ticked = SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    ASSERT_TRUE(Press("space", test::Ticked(button, !ticked)));
    ApplyWithEnter(editor);
  }
  CloseAndSave();
  EXPECT_EQ(test::ReadString(test::PortKeyPath(4), "Mode"), "LYWRU");
}

// New disables itself once the 99th port is listed: the keyboard goes to the port list,
// not to a button that takes no keys.
TEST_F(KeyboardFields, WhenNewDisablesItselfTheFocusGoesToThePortList) {
  for (int port = 5; port <= 98; ++port) {
    test::WritePortKey("Port" + std::to_string(port + 1), {{"Driver", "BPQ"}});
  }
  ASSERT_TRUE(Start());
  HWND new_button = test::Button(main_, texts::TextId::NewButton);
  ASSERT_EQ(test::TextOf(new_button), "&New");
  ASSERT_TRUE(TabTo(new_button));
  ASSERT_TRUE(Press("Return", test::Opened(program_, "New Port")));  // offering port 5
  HWND editor = nullptr;
  ASSERT_TRUE(Press("Return", test::Opened(program_, "Port 5", &editor)));
  HWND driver_type = test::FieldControl(editor, Field::DriverType);
  ASSERT_TRUE(TabTo(driver_type));
  ASSERT_TRUE(test::Type(driver_type, "BPQ"));
  ASSERT_TRUE(Press("Return", test::Closed(editor)));

  EXPECT_TRUE(Await(test::Enabled(new_button, false)));
  EXPECT_TRUE(Await(test::FocusOn(program_, list_)));
}

// A close from outside (a task manager) while the editor is up, with an edit not applied:
// the editor comes to the front with the edit, and nothing closes or asks.
TEST_F(KeyboardFields, ACloseWhileTheEditorIsUpBringsItForwardWithItsEdit) {
  ASSERT_TRUE(Start());
  HWND editor = nullptr;
  ASSERT_TRUE(OpenPort(1, editor));
  HWND label = test::FieldControl(editor, Field::Label);
  ASSERT_TRUE(TabTo(label));
  ASSERT_TRUE(Await(test::WholeTextSelected(label)));
  ASSERT_TRUE(test::Type(label, "Unapplied"));

  PostMessageA(main_, WM_CLOSE, 0, 0);
  Sleep(500);
  EXPECT_TRUE(IsWindow(main_) && IsWindowVisible(main_));
  EXPECT_TRUE(IsWindow(editor) && IsWindowVisible(editor));
  EXPECT_EQ(GetForegroundWindow(), editor);
  EXPECT_EQ(test::TextOf(label), "Unapplied");
  EXPECT_EQ(FindWindowA("#32770", kSaveCaption), nullptr) << "no question under the editor";

  ASSERT_TRUE(Press("Escape", test::Closed(editor)));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program_.Ended()) << "closes at once once the editor is gone";
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Label"), "Stored");
}

// The same with a box of the program up: it comes to the front, and stays to be answered.
TEST_F(KeyboardFields, ACloseWhileABoxIsUpBringsTheBoxForward) {
  ASSERT_TRUE(Start());
  HWND box = nullptr;  // "Select a Port": no port highlighted yet
  ASSERT_TRUE(Press("alt+p", test::Opened(program_, "Orvanecfg", &box)));

  PostMessageA(main_, WM_CLOSE, 0, 0);
  Sleep(500);
  EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box));
  EXPECT_EQ(GetForegroundWindow(), box);
  EXPECT_TRUE(IsWindowVisible(main_));

  EXPECT_EQ(test::AnswerMessageBox("Orvanecfg", IDOK).text, "Select a Port");
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(box); }));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program_.Ended());
}

}  // namespace

// ---------------------------------------------------------------- after a refusal

// The items of a combo box's list, in their order.
std::vector<std::string> ItemsOf(HWND combo) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    items.push_back(platform::Utf8FromWide(text));
  }
  return items;
}

// A TCP port number that the BBS cannot listen on is refused at Apply, and the question
// about a port number that another port uses answered No: each time the address has
// the focus with its whole text selected, so that what is typed next replaces it.
TEST_F(KeyboardFields, AfterARefusalOrANoTypingReplacesTheField) {
  test::WritePortKey("Port5", {{"Driver", "TCP"}, {"BaudRate", "6400"}, {"Disabled", "false"}});
  ASSERT_TRUE(Start());
  HWND editor = nullptr;
  ASSERT_TRUE(OpenPort(2, editor));  // TCP, port number 9600
  HWND address = test::FieldControl(editor, Field::Address);
  ASSERT_TRUE(TabTo(address));
  ASSERT_TRUE(test::SelectWholeText(address));
  ASSERT_TRUE(test::Type(address, "64006300"));
  ASSERT_TRUE(Press("Return", test::Opened(program_, "Orvanecfg")));
  EXPECT_EQ(test::AnswerMessageBox("Orvanecfg", IDOK).text,
            "TCP port\nmust be a number from 1 to 65535");
  ASSERT_TRUE(Await(test::FocusOn(program_, address)));
  EXPECT_TRUE(Await(test::WholeTextSelected(address)));

  ASSERT_TRUE(test::Type(address, "6400"));
  EXPECT_EQ(test::TextOf(address), "6400");
  ASSERT_TRUE(Press("Return", test::Opened(program_, "Orvanecfg")));
  EXPECT_EQ(test::AnswerMessageBox("Orvanecfg", IDNO).text,
            "Port 5 uses TCP port 6400 too.\n\nApply anyway?");
  ASSERT_TRUE(Await(test::FocusOn(program_, address)));
  EXPECT_TRUE(Await(test::WholeTextSelected(address)));

  ASSERT_TRUE(test::Type(address, "7300"));
  ApplyWithEnter(editor);
  CloseAndSave();
  EXPECT_EQ(test::ReadString(test::PortKeyPath(2), "BaudRate"), "7300");
}

// The Type box of a BPQ port selects BPQ in its list: Down steps to the type after it.
TEST_F(KeyboardFields, DownInTheTypeBoxStepsToTheNextType) {
  ASSERT_TRUE(Start());
  HWND editor = nullptr;
  ASSERT_TRUE(OpenPort(1, editor));  // BPQ
  HWND type_box = test::FieldControl(editor, Field::DriverType);
  const std::vector<std::string> items = ItemsOf(type_box);
  const auto bpq = std::find(items.begin(), items.end(), "BPQ");
  ASSERT_TRUE(bpq != items.end() && bpq + 1 != items.end()) << "BPQ and a type after it";
  ASSERT_TRUE(TabTo(type_box));
  EXPECT_TRUE(Press("Down", test::TextIs(type_box, *(bpq + 1))));
  Press("Escape", test::Closed(editor));
}
