// What a screen reader says of each control: the name that assistive technology gives
// it through oleacc, read from the real windows. An edit or combo box is named by the
// label just before it in z-order; the other controls by their own captions.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <oleacc.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/vcl/accessible.h"
#include "tests/wine/support/accessible.h"
#include "tests/wine/support/serial_device_map.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "texts/texts.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

using editor::Field;

using test::AccessibleName;
using Names = std::vector<std::pair<std::string, std::string>>;  // control, name

// Fixture that runs each test against the program's real windows. A test writes its port to the
// registry, opens the main window on it, and then reads names and descriptions from window handles
// as assistive technology would get them. Controls of a dialog are read inside the callback given
// to WithBackups or WithEditor, where the dialog is at hand.
class AccessibilityTest : public ::testing::Test {
 protected:
  // COM comes up on the test's own thread before the program is reset, because the tests here hold
  // and call COM interfaces from this thread.
  void SetUp() override {
    CoInitialize(nullptr);
    test::ResetProgram(dialogs_);
  }
  // The reverse order of SetUp: the program ends while COM is still initialised, so that nothing
  // it lets go of on the way out is released after CoUninitialize.
  void TearDown() override {
    test::EndProgram();
    CoUninitialize();
  }

  // Lists port 1 with this driver and selects it.
  void OpenMainWindow(const std::string& driver) {
    // The key is written before the window opens, so that the port is there to be listed, and the
    // click needs the window. Row 0 is the port just written.
    test::WritePortKey("Port1", {{"Driver", driver}, {"Label", "VHF"}});
    test::OpenMainWindow();
    test::ClickRow(0);
  }

  // Keeps the order and the number of the controls, so that one comparison with a literal list
  // checks them all and a failure prints every pair. The first string only tells the entries apart
  // in that output; nothing looks a control up by it, so both lists must spell it alike and in the
  // same order.
  static Names NamesOf(const std::vector<std::pair<std::string, HWND>>& controls) {
    Names names;
    for (const auto& [control, window] : controls)
      names.emplace_back(control, AccessibleName(window));
    return names;
  }

  // Handed to ResetProgram by reference. As a member of the fixture it is destroyed only after
  // TearDown, so it is still there when EndProgram runs.
  platform::ScriptedDialogs dialogs_;
};

TEST_F(AccessibilityTest, TheMainWindowsControlsHaveNames) {
  OpenMainWindow("BPQ");
  // The last expected name ends in an ellipsis written as its UTF-8 bytes, so AccessibleName has
  // to give its text in UTF-8 for the two to match.
  EXPECT_EQ(NamesOf({{"portList", test::Main().portList.Handle()},
                     {"paramsButton", test::Main().paramsButton.Handle()},
                     {"newButton", test::Main().newButton.Handle()},
                     {"removeButton", test::Main().removeButton.Handle()},
                     {"backupsButton", test::Main().backupsButton.Handle()}}),
            (Names{{"portList", "Installed Ports"}, {"paramsButton", "Params"},
                   {"newButton", "New"}, {"removeButton", "Remove"},
                   {"backupsButton", "Backups\xe2\x80\xa6"}}));
}

// A control and the explanation that a screen reader reads after its name.
struct Described {
  const char* control;
  HWND handle;
  // The id and not the words: the expected text is looked up when it is compared, so rewording an
  // explanation leaves these tests alone, while giving a control the wrong explanation fails them.
  texts::TextId explanation;
};
// Uses EXPECT and not ASSERT, so one wrong description does not hide the others; the control's
// name is added to the message to tell which it was.
void ExpectDescribed(const std::vector<Described>& controls) {
  for (const Described& c : controls) {
    EXPECT_EQ(test::AccessibleDescription(c.handle), texts::TextOf(c.explanation)) << c.control;
  }
}

TEST_F(AccessibilityTest, TheMainWindowsControlsAreDescribedByTheirExplanations) {
  OpenMainWindow("BPQ");
  using texts::TextId;
  ExpectDescribed({{"portList", test::Main().portList.Handle(), TextId::PortListHelp},
                   {"paramsButton", test::Main().paramsButton.Handle(), TextId::ParamsHelp},
                   {"newButton", test::Main().newButton.Handle(), TextId::NewHelp},
                   {"removeButton", test::Main().removeButton.Handle(), TextId::RemoveHelp},
                   {"backupsButton", test::Main().backupsButton.Handle(), TextId::BackupsHelp}});
}

TEST_F(AccessibilityTest, TheBackupsDialogsControlsHaveNames) {
  OpenMainWindow("BPQ");
  // The main window must be open by now. The callback gets the dialog itself, and both names and
  // explanations are read within it, from the same open dialog.
  test::WithBackups([&](BackupsDialog& backups) {
    BackupsDialog* dialog = &backups;
    EXPECT_EQ(NamesOf({{"backupList", dialog->backupList.Handle()},
                       {"changeList", dialog->changeList.Handle()},
                       {"restoreButton", dialog->restoreButton.Handle()},
                       {"openFolderButton", dialog->openFolderButton.Handle()},
                       {"closeButton", dialog->closeButton.Handle()}}),
              (Names{{"backupList", "Backups of the saves:"},
                     {"changeList", "Restoring it now changes:"},
                     {"restoreButton", "Restore"},
                     {"openFolderButton", "Open folder"}, {"closeButton", "Close"}}));
    using texts::TextId;
    ExpectDescribed({{"backupList", dialog->backupList.Handle(), TextId::BackupListHelp},
                     {"changeList", dialog->changeList.Handle(), TextId::ChangeListHelp},
                     {"restoreButton", dialog->restoreButton.Handle(), TextId::RestoreHelp},
                     {"openFolderButton", dialog->openFolderButton.Handle(),
                      TextId::OpenFolderHelp},
                     {"closeButton", dialog->closeButton.Handle(), TextId::CloseBackupsHelp}});
  });
}

TEST_F(AccessibilityTest, EachEditorFieldIsNamedByItsLabel) {
  OpenMainWindow("XY");  // every field enabled
  test::WithEditor([&](PortEditor& e) {
    // The Mode field takes four entries: the group, named by its own caption, and its buttons 0 to
    // 2, each named by its own text. A screen reader meets them as separate windows, so each needs
    // a name.
    EXPECT_EQ(NamesOf({{"comBox", e.ListOf(Field::Com).Handle()},
                       {"channelsEdit", e.EditOf(Field::Channels).Handle()},
                       {"Paclen", e.EditOf(Field::Paclen).Handle()},
                       {"maxFrameEdit", e.EditOf(Field::MaxFrame).Handle()},
                       {"fwdChannelsEdit", e.EditOf(Field::FwdChannels).Handle()},
                       {"labelEdit", e.EditOf(Field::Label).Handle()},
                       {"portUseGroup", e.ChoiceOf(Field::PortUse).Handle()},
                       {"Users", e.ChoiceOf(Field::PortUse).Button(0)},
                       {"Guest", e.ChoiceOf(Field::PortUse).Button(1)},
                       {"BBS", e.ChoiceOf(Field::PortUse).Button(2)},
                       {"maxBlockEdit", e.EditOf(Field::MaxBlock).Handle()},
                       {"fwdMinuteEdit", e.EditOf(Field::FwdMinute).Handle()},
                       {"fwdPeriodEdit", e.EditOf(Field::FwdPeriod).Handle()},
                       {"addressEdit", e.EditOf(Field::Address).Handle()},
                       {"speedBox", e.ListOf(Field::Speed).Handle()},
                       {"multiEdit", e.EditOf(Field::Multi).Handle()},
                       {"disableCheck", e.TickOf(Field::Disabled).Handle()},
                       {"driverTypeBox", e.ListOf(Field::DriverType).Handle()},
                       {"optionsGroup", e.optionsGroup.Handle()},
                       {"uiListsCheck", e.TickOf(Field::UiLists).Handle()},
                       {"yappCheck", e.TickOf(Field::Yapp).Handle()},
                       {"gatewayCheck", e.TickOf(Field::Gateway).Handle()},
                       {"readOnlyCheck", e.TickOf(Field::ReadOnly).Handle()},
                       {"applyButton", e.applyButton.Handle()},
                       {"cancelButton", e.cancelButton.Handle()}}),
              (Names{{"comBox", "COM:"},
                     {"channelsEdit", "Num. chans:"},
                     {"Paclen", "Paclen:"},
                     {"maxFrameEdit", "Maxframe:"},
                     {"fwdChannelsEdit", "Number of fwd chans:"},
                     {"labelEdit", "Label:"},
                     {"portUseGroup", "Mode"},
                     {"Users", "Users"},
                     {"Guest", "Guest"},
                     {"BBS", "BBS"},
                     {"maxBlockEdit", "Max Block:"},
                     {"fwdMinuteEdit", "Fwd minute:"},
                     {"fwdPeriodEdit", "Fwd periode:"},
                     {"addressEdit", "Hex address:"},
                     {"speedBox", "Bauds:"},
                     {"multiEdit", "Multi Chan:"},
                     {"disableCheck", "Disable"},
                     {"driverTypeBox", "Type:"},
                     {"optionsGroup", "Options"},
                     {"uiListsCheck", "UI Lists"},
                     {"yappCheck", "YAPP"},
                     {"gatewayCheck", "GATEWAY"},
                     {"readOnlyCheck", "RD - ONLY"},
                     {"applyButton", "Apply"},
                     {"cancelButton", "Cancel"}}));
  });
}

// The address box is named by the caption that its label has now: the one of the
// port's driver type, and after a change of driver type the new one's.
struct AddressName {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* case_name;
  const char* stored, *typed;  // the port's driver type; null: none typed in the editor
  const char* name;
};

// Takes the set-up and OpenMainWindow from the fixture above and GetParam from GoogleTest's
// interface.
class AddressBoxName : public AccessibilityTest,
                       public ::testing::WithParamInterface<AddressName> {};

TEST_P(AddressBoxName, IsTheCaptionItHasNow) {
  const AddressName& c = GetParam();
  OpenMainWindow(c.stored);
  test::WithEditor([&](PortEditor& e) {
    // The name is read after the typing, in the same open editor. For the last case the port is
    // stored as DED, whose caption is "Hex address:"; typing TCP must turn the name into "TCP
    // Port:", which a name fixed when the editor opened would not do.
    if (c.typed) test::Retype(e.ListOf(Field::DriverType).Handle(), c.typed);
    EXPECT_EQ(AccessibleName(e.EditOf(Field::Address).Handle()), c.name);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, AddressBoxName,
    ::testing::Values(AddressName{"Tcp", "TCP", nullptr, "TCP Port:"},
                      AddressName{"Tln", "TLN", nullptr, "TLN Port:"},
                      AddressName{"Ded", "DED", nullptr, "Hex address:"},
                      AddressName{"DedChangedToTcp", "DED", "TCP", "TCP Port:"}),
    [](const ::testing::TestParamInfo<AddressName>& info) {
      return std::string(info.param.case_name);
    });

// The object that names a control is one COM object: asked for IUnknown through any of
// its interfaces it gives the same pointer, it tells its own window through IOleWindow
// (as screen readers find the window of an object), and refuses what it is not.
TEST_F(AccessibilityTest, TheNamingObjectKeepsItsComIdentity) {
  OpenMainWindow("BPQ");
  const HWND list = test::Main().portList.Handle();
  IAccessible* object = nullptr;
  // Asserted, since the pointer is used right below. The call gives the test a reference of its
  // own, released at the end.
  ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(list, OBJID_CLIENT, vcl::kIAccessible,
                                                   reinterpret_cast<void**>(&object))));
  IUnknown* from_accessible = nullptr;
  IOleWindow* window = nullptr;
  IUnknown* from_window = nullptr;
  // COM lets the pointers of an object's other interfaces differ, but asking for IUnknown must
  // give the same one each time; that is how two pointers are known to be one object.
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&from_accessible)), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
  // Asked through the IOleWindow pointer and not through `object`, so that the comparison covers
  // both ways in.
  ASSERT_EQ(window->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&from_window)), S_OK);
  EXPECT_EQ(from_accessible, from_window);
  HWND found = nullptr;
  EXPECT_EQ(window->GetWindow(&found), S_OK);
  EXPECT_EQ(found, list);
  HWND from_oleacc = nullptr;
  // The same question put by oleacc itself, from nothing but the object.
  EXPECT_EQ(WindowFromAccessibleObject(object, &from_oleacc), S_OK);
  EXPECT_EQ(from_oleacc, list);
  // Starts as something other than null, so that the null found afterwards shows that the refusal
  // cleared it, as COM requires of a failed QueryInterface.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IEnumVARIANT, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Each QueryInterface that succeeded added a reference, so the three pointers are released one
  // by one, even where two are equal. The refused request gave none to release.
  for (IUnknown* held : {static_cast<IUnknown*>(window), from_window, from_accessible})
    held->Release();
  object->Release();
}

// The COM list marks the numbers of this machine's serial ports, its items unchanged,
// and tells a screen reader when its number names none of them, following the operator's
// pick, in place of its explanation; with no serial port known it marks nothing and
// says only what the field is for.
TEST_F(AccessibilityTest, TheComListMarksPresentPortsAndSaysWhenItsPortIsNot) {
  // The stored port is 7, which the map below lacks, so the editor opens on a port that is not
  // present.
  test::WritePortKey("Port1", {{"Driver", "XY"}, {"Com", "7"}, {"Label", "VHF"}});
  test::OpenMainWindow();
  test::ClickRow(0);
  {
    // Lives only in this block, so it is gone before the empty map further down is made.
    test::SerialDeviceMap map({L"COM1", L"COM3"});
    std::string before_pick, after_pick;
    std::vector<std::string> items, marked;
    test::WithEditor([&](PortEditor& e) {
      // Text and mark are read separately for each item: the texts must equal the field's own
      // list, which shows that marking neither alters, adds nor drops an item.
      for (int i = 0; i < e.ListOf(Field::Com).Count(); ++i) {
        items.push_back(e.ListOf(Field::Com).Item(i));
        if (e.ListOf(Field::Com).Marked(i)) marked.push_back(e.ListOf(Field::Com).Item(i));
      }
      before_pick = test::AccessibleDescription(e.ListOf(Field::Com).Handle());
      // Items count from 0, so index 2 is "3". COM3 is in the map, so the note about COM 7 must
      // give way to the field's explanation, with the editor still open.
      test::PickItem(e.ListOf(Field::Com).Handle(), 2);  // "3"
      after_pick = test::AccessibleDescription(e.ListOf(Field::Com).Handle());
    });
    EXPECT_EQ(items, editor::ItemTexts(editor::RowOf(Field::Com))) << "COM 7 is one of them";
    // COM1 and COM3 in the map match the items "1" and "3", which carry the number alone.
    EXPECT_EQ(marked, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(before_pick, "COM 7 is not present on this machine");
    EXPECT_EQ(after_pick, texts::Text<texts::TextId::ComHelp>());
  }
  test::SerialDeviceMap none({});
  // Both starting values would fail the checks at the end, so the test cannot pass without the
  // callback having run; any_marked is set to false only inside it.
  std::string description = "(not read)";
  bool any_marked = true;
  test::WithEditor([&](PortEditor& e) {
    description = test::AccessibleDescription(e.ListOf(Field::Com).Handle());
    any_marked = false;
    for (int i = 0; i < e.ListOf(Field::Com).Count(); ++i)
      any_marked = any_marked || e.ListOf(Field::Com).Marked(i);
  });
  EXPECT_EQ(description, texts::Text<texts::TextId::ComHelp>()) << "no serial port known";
  EXPECT_FALSE(any_marked);
}

// A screen reader reads, after each field's name, what the field is for: the field's
// own description, and its label's.
TEST_F(AccessibilityTest, EachFieldIsDescribedByItsExplanation) {
  OpenMainWindow("XY");
  test::SerialDeviceMap none({});  // no note on the COM port in place of its explanation
  test::WithEditor([&](PortEditor& e) {
    // Walks the table of fields, so a row added there is checked without a change here. Each row
    // must have a help text, as the pointer is followed unchecked.
    for (const editor::FieldRow& row : editor::kFields) {
      SCOPED_TRACE(texts::TextOf(row.name));
      const std::string explanation = texts::TextOf(*row.help);
      EXPECT_EQ(test::AccessibleDescription(e.ControlOf(row.field).Handle()), explanation);
      // A label is asked for only where the row has one.
      if (editor::HasLabel(row)) {
        EXPECT_EQ(test::AccessibleDescription(e.LabelOf(row.field).Handle()), explanation);
      }
    }
    EXPECT_EQ(test::AccessibleName(e.ControlOf(Field::Paclen).Handle()), "Paclen:")
        << "the name stays its label's";
    // The loop reaches only the group's own window for this field, so a button inside it is
    // checked apart.
    EXPECT_EQ(test::AccessibleDescription(e.ChoiceOf(Field::PortUse).Button(0)),
              texts::Text<texts::TextId::PortUseHelp>())
        << "each button of the Mode too";
  });
}

}  // namespace
