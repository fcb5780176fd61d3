// The port editor under Wine, opened from the main window as the operator opens it and
// driven through its real controls: keys through the message queue, clicks, list picks.
// The ports and the driver folder are in the real registry and file system of the
// prefix; message boxes go through the scripted double, and once through the system's.
#include "ui/port_editor.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/win32.h"
#include "platform/wide.h"
#include "shared/pending_names.h"
#include "store/port_record.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/roles.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"

namespace {

using editor::Field;
using test::Values;

const char kCaption[] = "Orvanecfg";
const unsigned kInformationBox = MB_OK | MB_ICONINFORMATION;
const unsigned kWarningBox = MB_OK | MB_ICONWARNING;

// ---------------------------------------------------------------- what the dialog shows

// The four driver-dependent fields: enabled or not, and the address field's label.
struct Layout {
  bool multi, com, speed, address;
  std::string address_caption;
  bool operator==(const Layout&) const = default;
};

void PrintTo(const Layout& l, std::ostream* out) {
  *out << "{multi " << l.multi << ", com " << l.com << ", speed " << l.speed << ", address "
       << l.address << ", \"" << l.address_caption << "\"}";
}

// The contents of every field.
struct Shown {
  std::string type, com, speed, address, multi, num_channels, paclen, max_frame,
      num_fwd_channels, max_block, fwd_minute, fwd_period, label;
  int mode;             // portUseGroup's item, -1 for none
  std::string options;  // the ticked option boxes: L (UI Lists), Y, W, R
  bool disabled;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* out) {
  *out << "{type \"" << s.type << "\", com \"" << s.com << "\", speed \"" << s.speed
       << "\", address \"" << s.address << "\", multi \"" << s.multi << "\", chans \""
       << s.num_channels << "\", paclen \"" << s.paclen << "\", maxframe \"" << s.max_frame
       << "\", fwd chans \"" << s.num_fwd_channels << "\", maxblock \"" << s.max_block
       << "\", fwd minute \"" << s.fwd_minute << "\", fwd period \"" << s.fwd_period
       << "\", label \"" << s.label << "\", mode " << s.mode << ", options \"" << s.options
       << "\", disabled " << s.disabled << "}";
}

Layout LayoutOf(PortEditor& e) {
  // A label goes with its control.
  EXPECT_EQ(e.LabelOf(Field::Multi).Enabled(), e.EditOf(Field::Multi).Enabled());
  EXPECT_EQ(e.LabelOf(Field::Com).Enabled(), e.ListOf(Field::Com).Enabled());
  EXPECT_EQ(e.LabelOf(Field::Speed).Enabled(), e.ListOf(Field::Speed).Enabled());
  EXPECT_EQ(e.LabelOf(Field::Address).Enabled(), e.EditOf(Field::Address).Enabled());
  return {e.EditOf(Field::Multi).Enabled(), e.ListOf(Field::Com).Enabled(),
          e.ListOf(Field::Speed).Enabled(), e.EditOf(Field::Address).Enabled(),
          e.LabelOf(Field::Address).Caption()};
}

Shown ShownIn(PortEditor& e) {
  std::string options;
  if (e.TickOf(Field::UiLists).Checked()) options += 'L';
  if (e.TickOf(Field::Yapp).Checked()) options += 'Y';
  if (e.TickOf(Field::Gateway).Checked()) options += 'W';
  if (e.TickOf(Field::ReadOnly).Checked()) options += 'R';
  return {e.ListOf(Field::DriverType).Text(),
          e.ListOf(Field::Com).Text(),
          e.ListOf(Field::Speed).Text(),
          e.EditOf(Field::Address).Text(),
          e.EditOf(Field::Multi).Text(),
          e.EditOf(Field::Channels).Text(),
          e.EditOf(Field::Paclen).Text(),
          e.EditOf(Field::MaxFrame).Text(),
          e.EditOf(Field::FwdChannels).Text(),
          e.EditOf(Field::MaxBlock).Text(),
          e.EditOf(Field::FwdMinute).Text(),
          e.EditOf(Field::FwdPeriod).Text(),
          e.EditOf(Field::Label).Text(),
          e.ChoiceOf(Field::PortUse).ItemIndex(),
          options,
          e.TickOf(Field::Disabled).Checked()};
}

// Every control of the dialog by name, in the order of the form.
std::vector<std::pair<std::string, vcl::TWinControl*>> ControlsOf(PortEditor& e) {
  return {{"comCaption", &e.LabelOf(Field::Com)},
          {"channelsCaption", &e.LabelOf(Field::Channels)},
          {"paclenCaption", &e.LabelOf(Field::Paclen)},
          {"maxFrameCaption", &e.LabelOf(Field::MaxFrame)},
          {"fwdChannelsCaption", &e.LabelOf(Field::FwdChannels)},
          {"labelCaption", &e.LabelOf(Field::Label)},
          {"maxBlockCaption", &e.LabelOf(Field::MaxBlock)},
          {"fwdMinuteCaption", &e.LabelOf(Field::FwdMinute)},
          {"fwdPeriodCaption", &e.LabelOf(Field::FwdPeriod)},
          {"addressCaption", &e.LabelOf(Field::Address)},
          {"multiCaption", &e.LabelOf(Field::Multi)},
          {"driverTypeCaption", &e.LabelOf(Field::DriverType)},
          {"speedCaption", &e.LabelOf(Field::Speed)},
          {"comBox", &e.ListOf(Field::Com)},
          {"channelsEdit", &e.EditOf(Field::Channels)},
          {"Paclen", &e.EditOf(Field::Paclen)},
          {"maxFrameEdit", &e.EditOf(Field::MaxFrame)},
          {"fwdChannelsEdit", &e.EditOf(Field::FwdChannels)},
          {"labelEdit", &e.EditOf(Field::Label)},
          {"portUseGroup", &e.ChoiceOf(Field::PortUse)},
          {"maxBlockEdit", &e.EditOf(Field::MaxBlock)},
          {"fwdMinuteEdit", &e.EditOf(Field::FwdMinute)},
          {"fwdPeriodEdit", &e.EditOf(Field::FwdPeriod)},
          {"addressEdit", &e.EditOf(Field::Address)},
          {"speedBox", &e.ListOf(Field::Speed)},
          {"multiEdit", &e.EditOf(Field::Multi)},
          {"disableCheck", &e.TickOf(Field::Disabled)},
          {"driverTypeBox", &e.ListOf(Field::DriverType)},
          {"optionsGroup", &e.optionsGroup},
          {"uiListsCheck", &e.TickOf(Field::UiLists)},
          {"yappCheck", &e.TickOf(Field::Yapp)},
          {"gatewayCheck", &e.TickOf(Field::Gateway)},
          {"readOnlyCheck", &e.TickOf(Field::ReadOnly)},
          {"applyButton", &e.applyButton},
          {"cancelButton", &e.cancelButton}};
}

// The name of the control that has the keyboard focus (the innermost one).
std::string FocusedControl(PortEditor& e) {
  std::string name = "(none)";
  for (auto& [control_name, control] : ControlsOf(e)) {
    if (control->Focused()) name = control_name;
  }
  return name;
}

// ---------------------------------------------------------------- the operator's actions

// A click in the middle of a control.
void ClickOn(vcl::TWinControl& control) { test::ClickMiddle(control.Handle()); }

// Keys typed into a control that has the focus. A combo box takes them in its edit.
void TypeInto(vcl::TWinControl& control, const std::string& text) {
  control.SetFocus();
  test::TypeText(GetFocus(), text);
}

// Selects the whole text of an edit box or a combo box's edit and types over it; an
// empty text is typed as the Delete key.
void Retype(vcl::TWinControl& control, const std::string& text) {
  test::Retype(control.Handle(), text);
}

// Text that reaches a field without a key in it, as a paste with the mouse does.
void Paste(vcl::TWinControl& control, const std::string& text) {
  SendMessageA(control.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  test::Pump();
}

void PickItem(vcl::TComboBox& combo, const std::string& item) {
  LRESULT index = SendMessageA(combo.Handle(), CB_FINDSTRINGEXACT, -1,
                               reinterpret_cast<LPARAM>(item.c_str()));
  ASSERT_NE(index, CB_ERR) << item;
  test::PickItem(combo.Handle(), static_cast<int>(index));
}

// A click on a radio group's item.
void ChooseMode(PortEditor& e, int item) {
  RECT r;
  GetClientRect(e.ChoiceOf(Field::PortUse).Button(item), &r);
  test::Click(e.ChoiceOf(Field::PortUse).Button(item), 5, r.bottom / 2);
}

// ---------------------------------------------------------------- ports

// Port 10, the port that the tests open: a TCP port whose every field differs from
// the defaults of every family.
const Values kTcpPort = {{"Driver", "TCP"},     {"Com", "2"},        {"BaudRate", "6300"},
                         {"HexAddress", "2f8"}, {"NumChannels", "4"}, {"Canal", "3"},
                         {"Paclen", "128"},     {"MaxFrame", "3"},   {"NumFwdChannels", "1"},
                         {"MaxBlock", "40"},    {"FwdPeriode", "05/20"}, {"Mode", "LYWB"},
                         {"Label", "Hill"},     {"Disabled", "true"}};

// The same port with another driver type.
Values WithDriver(const std::string& driver) {
  Values port = kTcpPort;
  port["Driver"] = driver;
  return port;
}

// The same port with another driver type, some values changed and some left out.
Values Changed(const std::string& driver, const Values& changes,
               std::initializer_list<const char*> left_out = {}) {
  Values port = WithDriver(driver);
  for (const auto& [name, text] : changes) port.insert_or_assign(name, text);
  for (const char* name : left_out) port.erase(name);
  return port;
}

// A case's name, as the name of its test.
template <class Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The record's fields that Apply writes, as texts, with its pending state.
Values StoredIn(const PortRecord& r) {
  return {{"Pending", PendingName(r.pending())},
          {"Driver", r.Driver},
          {"Com", r.Com},
          {"BaudRate", r.BaudRate},
          {"HexAddress", r.HexAddress},
          {"Canal", r.MultiChannel},
          {"NumChannels", r.NumChannels},
          {"NumFwdChannels", r.NumFwdChannels},
          {"Paclen", r.Paclen},
          {"MaxFrame", r.MaxFrame},
          {"MaxBlock", r.MaxBlock},
          {"FwdMinute", r.FwdMinute},
          {"FwdPeriod", r.FwdPeriod},
          {"PortUse", r.PortUse},
          {"Flags", std::string(r.UiListsFlag) + r.YappFlag + r.GatewayFlag + r.ReadOnlyFlag},
          {"Label", r.Label},
          {"Disabled", r.Disabled}};
}

using test::Row;

// ---------------------------------------------------------------- the fixture

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs);
    drivers_.Register();
  }

  void TearDown() override { test::EndProgram(); }

  // Lists ports 1, 2 and 10 (port 10 holding `port10`, in the list's second row) and
  // selects port 10 with a click on its row.
  void OpenMainWindow(const Values& port10 = kTcpPort) {
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    test::WritePortKey("Port10", port10);
    port10_ = port10;
    test::OpenMainWindow();
    loaded_ = test::Main().Ports()[10];
    test::ClickRow(1);
    ASSERT_EQ(test::Main().SelectedPort(), 10);
  }

  static bool WithEditor(const std::function<void(PortEditor&)>& action) {
    return test::WithEditor(action);
  }
  static PortEditor* ModalEditor() { return test::ModalEditor(); }

  static std::vector<Row> Rows() { return test::ListedRows(); }

  // Nothing was applied: the record as loaded, port 10's row as its key holds it, no
  // question on closing and nothing in the status bar.
  void ExpectNothingApplied() {
    EXPECT_EQ(StoredIn(test::Main().Ports()[10]), StoredIn(loaded_));
    EXPECT_TRUE(test::Main().Ports()[10] == loaded_);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "BPQ", "VHF"},
                                        {"10", port10_.at("Driver"), port10_.at("Label")},
                                        {"2", "AGW", "HF"}}));
    EXPECT_FALSE(test::Main().AsksToSave());
    EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
  }

  test::DriverFolder drivers_{"editor", {"BPQ.DLL", "AGW.DLL", "TCP.DLL", "TLN.DLL", "ded.dll",
                                          "KAM.DLL", "xy.dll", "readme.txt"}};
  platform::ScriptedDialogs dialogs;
  Values port10_;       // port 10's key, as written
  PortRecord loaded_;   // port 10's record, as the main window loaded it
};

// ---------------------------------------------------------------- opening

// The work area of the primary monitor.
RECT WorkArea() {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

TEST_F(EditorTest, OpensAsPortNBelowAndLeftOfTheMainWindow) {
  OpenMainWindow();
  test::Main().SetLeft(200);
  test::Main().SetTop(100);
  bool still_open = WithEditor([&](PortEditor& e) {
    EXPECT_EQ(e.Caption(), "Port 10");
    EXPECT_EQ(e.Top(), test::Main().Top() + 20);
    EXPECT_EQ(e.Left(), test::Main().Left() - 35);
    LONG style = GetWindowLongA(e.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(GetWindow(e.Handle(), GW_OWNER), test::Main().Handle());
    EXPECT_FALSE(IsWindowEnabled(test::Main().Handle())) << "the main window takes no input";
    EXPECT_FALSE(e.applyButton.Enabled());
    EXPECT_EQ(FocusedControl(e), "comBox") << "the first in the tab order";
  });
  EXPECT_TRUE(still_open);
  EXPECT_TRUE(IsWindowEnabled(test::Main().Handle()));
  EXPECT_EQ(test::Main().SelectedPort(), 10) << "opening and closing keep the selection";
  EXPECT_EQ(test::Main().SelectedRow(), 1);
}

// With the main window at an edge of the work area, the editor still opens wholly
// inside it, keeping the offset in the direction where it fits.
TEST_F(EditorTest, OpensWhollyInsideTheWorkAreaAtEachEdge) {
  OpenMainWindow();
  const RECT work = WorkArea();
  RECT main_frame;
  GetWindowRect(test::Main().Handle(), &main_frame);
  const int width = main_frame.right - main_frame.left, height = main_frame.bottom - main_frame.top;
  const struct {
    const char* edge;
    POINT main;
  } cases[] = {
      {"left", {work.left, 300}},
      {"top", {300, work.top}},
      {"right", {work.right - width, 300}},
      {"bottom", {300, work.bottom - height}},
      {"top left", {work.left, work.top}},
      {"bottom right", {work.right - width, work.bottom - height}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    test::Main().SetLeft(c.main.x);
    test::Main().SetTop(c.main.y);
    WithEditor([&](PortEditor& e) {
      RECT frame;
      GetWindowRect(e.Handle(), &frame);
      EXPECT_GE(frame.left, work.left);
      EXPECT_GE(frame.top, work.top);
      EXPECT_LE(frame.right, work.right);
      EXPECT_LE(frame.bottom, work.bottom);
      const int wanted_left = c.main.x - 35, wanted_top = c.main.y + 20;
      if (wanted_left >= work.left && wanted_left + (frame.right - frame.left) <= work.right) {
        EXPECT_EQ(frame.left, wanted_left);
      }
      if (wanted_top >= work.top && wanted_top + (frame.bottom - frame.top) <= work.bottom) {
        EXPECT_EQ(frame.top, wanted_top);
      }
    });
  }
}

// What the layout guards, wherever the controls stand: every control whole and clear of
// the others, each field named by the caption just before it and beside it, the option
// and mode boxes inside their groups, and at opening everything usable but Apply, which
// waits for an edit.
TEST_F(EditorTest, ItsControlsStandClearInsideItEachFieldBesideItsCaption) {
  OpenMainWindow(WithDriver("XY"));  // every field enabled
  WithEditor([&](PortEditor& e) {
    test::ExpectControlsClearInside(e.Handle());
    const std::pair<const char*, HWND> captioned[] = {
        {"COM:", e.ListOf(Field::Com).Handle()},
        {"Num. chans:", e.EditOf(Field::Channels).Handle()},
        {"Multi Chan:", e.EditOf(Field::Multi).Handle()},
        {"Paclen:", e.EditOf(Field::Paclen).Handle()},
        {"Hex address:", e.EditOf(Field::Address).Handle()},
        {"Bauds:", e.ListOf(Field::Speed).Handle()},
        {"Maxframe:", e.EditOf(Field::MaxFrame).Handle()},
        {"Max Block:", e.EditOf(Field::MaxBlock).Handle()},
        {"Fwd minute:", e.EditOf(Field::FwdMinute).Handle()},
        {"Fwd periode:", e.EditOf(Field::FwdPeriod).Handle()},
        {"Number of fwd chans:", e.EditOf(Field::FwdChannels).Handle()},
        {"Type:", e.ListOf(Field::DriverType).Handle()},
        {"Label:", e.EditOf(Field::Label).Handle()},
    };
    for (const auto& [caption, field] : captioned) {
      test::ExpectCaptionNames(e.Handle(), caption, field);
    }
    for (HWND box : {e.TickOf(Field::UiLists).Handle(), e.TickOf(Field::Yapp).Handle(),
                     e.TickOf(Field::Gateway).Handle(), e.TickOf(Field::ReadOnly).Handle()}) {
      EXPECT_TRUE(IsChild(e.optionsGroup.Handle(), box)) << test::WindowText(box);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(
          IsChild(e.ChoiceOf(Field::PortUse).Handle(), e.ChoiceOf(Field::PortUse).Button(i)));
    }
    for (auto& [name, control] : ControlsOf(e)) {
      EXPECT_EQ(control->Enabled(), control != &e.applyButton) << name << ": only Apply waits";
    }
  });
}

// Each row of the table makes its control: of the row's kind, at the row's place in the
// form or in the "Options" group, named by a label of the row's caption at its place where
// the row has one. A control of another kind is refused, never taken for the one asked.
TEST_F(EditorTest, EachRowMakesItsControlAndLabel) {
  OpenMainWindow(WithDriver("XY"));  // the address's label as the row has it
  WithEditor([&](PortEditor& e) {
    auto class_of = [](HWND window) {
      char name[64] = "";
      GetClassNameA(window, name, sizeof name);
      return std::string(name);
    };
    auto expect_at = [](const vcl::Bounds& bounds, const editor::Place& place) {
      EXPECT_EQ(bounds.left, place.left);
      EXPECT_EQ(bounds.top, place.top);
      EXPECT_GE(bounds.width, place.width);  // a label widens to show its caption whole
      EXPECT_EQ(bounds.height, place.height);
    };
    for (const editor::FieldRow& row : editor::kFields) {
      SCOPED_TRACE(texts::TextOf(row.name));
      vcl::TWinControl& control = e.ControlOf(row.field);
      ASSERT_TRUE(IsWindow(control.Handle()));
      EXPECT_EQ(GetParent(control.Handle()), row.in_options ? e.optionsGroup.Handle() : e.Handle());
      expect_at(control.BoundsRect(), row.place);
      switch (row.kind) {
        case editor::FieldKind::kEdit:
          EXPECT_EQ(class_of(e.EditOf(row.field).Handle()), "Edit");
          break;
        case editor::FieldKind::kList:
        case editor::FieldKind::kTypedList:
          EXPECT_EQ(class_of(e.ListOf(row.field).Handle()), "ComboBox");
          EXPECT_THROW(e.EditOf(row.field), std::logic_error);
          break;
        case editor::FieldKind::kChoice:
          EXPECT_EQ(test::WindowText(e.ChoiceOf(row.field).Handle()),
                    texts::TextOf(row.caption));
          EXPECT_EQ(test::WindowText(e.ChoiceOf(row.field).Button(0)),
                    editor::ItemTexts(row)[0]);
          break;
        case editor::FieldKind::kTick:
          EXPECT_EQ(test::WindowText(e.TickOf(row.field).Handle()), texts::TextOf(row.caption));
          EXPECT_THROW(e.ListOf(row.field), std::logic_error);
          break;
      }
      if (!editor::HasLabel(row)) {
        EXPECT_THROW(e.LabelOf(row.field), std::logic_error);
        continue;
      }
      EXPECT_EQ(e.LabelOf(row.field).Caption(), texts::TextOf(row.caption));
      EXPECT_EQ(GetParent(e.LabelOf(row.field).Handle()), GetParent(control.Handle()));
      expect_at(e.LabelOf(row.field).BoundsRect(), row.caption_place);
    }
  });
}

// The tests from outside find each field as a screen reader does, by the label that
// names it or by its own caption: that finds the field's own control, whatever the
// address's label says.
TEST_F(EditorTest, EachFieldIsFoundByTheLabelThatNamesItOrByItsCaption) {
  OpenMainWindow(WithDriver("TCP"));
  for (int port : {10, 1, 2}) {  // TCP, BPQ, AGW: "TCP Port:", "Hex address:"
    SCOPED_TRACE("port " + std::to_string(port));
    EXPECT_TRUE(test::WithEditorOn(port, [&](PortEditor& e) {
      for (const editor::FieldRow& row : editor::kFields) {
        SCOPED_TRACE(texts::TextOf(row.name));
        EXPECT_EQ(test::FieldControl(e.Handle(), row.field), e.ControlOf(row.field).Handle());
        if (editor::HasLabel(row))
          EXPECT_EQ(test::FieldLabel(e.Handle(), row.field), e.LabelOf(row.field).Handle());
      }
    }));
  }
}

// The hints of a form's controls: the text of each tool of its tooltip windows.
std::map<HWND, std::string> HintsOf(HWND form) {
  std::vector<HWND> tooltips;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM list) -> BOOL {
        char name[64] = "";
        GetClassNameA(window, name, sizeof name);
        if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tooltips));
  std::map<HWND, std::string> hints;
  for (HWND tooltip : tooltips) {
    if (GetWindow(tooltip, GW_OWNER) != form) continue;
    char text[256];
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.lpszText = text;
    for (int i = 0; SendMessageA(tooltip, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&tool)); ++i) {
      hints[reinterpret_cast<HWND>(tool.uId)] = text;
    }
  }
  return hints;
}

std::vector<std::string> ItemsOf(const vcl::TComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.Count(); ++i) items.push_back(combo.Item(i));
  return items;
}

TEST_F(EditorTest, FieldsHaveTheirSettings) {
  Values port = WithDriver("XY");
  port.insert_or_assign("BaudRate", "9600");  // nothing appended to the speeds
  OpenMainWindow(port);
  WithEditor([&](PortEditor& e) {
    struct Edit {
      const char* name;
      vcl::TEdit& edit;
      bool upper_case;
      bool oem_convert = true;  // the label takes any character
    } edits[] = {
        {"channelsEdit", e.EditOf(Field::Channels), false},
        {"Paclen", e.EditOf(Field::Paclen), false},
        {"maxFrameEdit", e.EditOf(Field::MaxFrame), false},
        {"fwdChannelsEdit", e.EditOf(Field::FwdChannels), false},
        {"labelEdit", e.EditOf(Field::Label), false, false},
        {"maxBlockEdit", e.EditOf(Field::MaxBlock), false},
        {"fwdMinuteEdit", e.EditOf(Field::FwdMinute), false},
        {"fwdPeriodEdit", e.EditOf(Field::FwdPeriod), false},
        {"addressEdit", e.EditOf(Field::Address), true},
        {"multiEdit", e.EditOf(Field::Multi), false},
    };
    for (const Edit& x : edits) {
      SCOPED_TRACE(x.name);
      LONG style = GetWindowLongA(x.edit.Handle(), GWL_STYLE);
      EXPECT_EQ((style & ES_OEMCONVERT) != 0, x.oem_convert);
      EXPECT_EQ((style & ES_UPPERCASE) != 0, x.upper_case);
    }
    auto combo_style = [](vcl::TComboBox& combo) {
      return GetWindowLongA(combo.Handle(), GWL_STYLE) & (CBS_DROPDOWNLIST | CBS_SORT);
    };
    EXPECT_EQ(combo_style(e.ListOf(Field::Com)), CBS_DROPDOWNLIST);
    EXPECT_EQ(combo_style(e.ListOf(Field::Speed)), CBS_DROPDOWNLIST);
    EXPECT_EQ(combo_style(e.ListOf(Field::DriverType)), CBS_DROPDOWN);
    HWND type_edit = FindWindowExA(e.ListOf(Field::DriverType).Handle(), nullptr, "Edit", nullptr);
    EXPECT_EQ(SendMessageA(type_edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "Type: no limit";
    // The lists offer their rows' items, in the rows' order (the native rules check that
    // each is a number the record stores, and that a stored number selects its item).
    for (Field list : {Field::Com, Field::Speed}) {
      SCOPED_TRACE(texts::TextOf(editor::RowOf(list).name));
      EXPECT_EQ(ItemsOf(e.ListOf(list)), editor::ItemTexts(editor::RowOf(list)));
    }
    EXPECT_EQ(HintsOf(e.Handle()),
              (std::map<HWND, std::string>{
                  {e.EditOf(Field::FwdMinute).Handle(), "Minute to start Fwd."},
                  {e.EditOf(Field::FwdPeriod).Handle(), "Minutes between Fwd"}}));
  });
}

// The limit to typing that a field's explanation promises ("up to 3 digits", "one digit"),
// or none when it names none.
std::optional<int> PromisedLimit(const editor::FieldRow& row) {
  static const std::regex limit(R"(up to (\d+) (?:digits|characters)|(one (?:decimal )?digit))");
  const std::string explanation = texts::TextOf(*row.help);
  std::smatch named;
  if (!std::regex_search(explanation, named, limit)) return std::nullopt;
  return named[2].matched ? 1 : std::stoi(named[1]);
}

// Each typed field, typed into from the keys one character past what its explanation
// promises: the character past it is refused. A field that promises no limit takes
// every character, also past the room that the BBS has for its text, which Apply then
// refuses, naming the field.
TEST_F(EditorTest, TypingStopsWhereTheExplanationSaysAndApplyAtTheBbssRoom) {
  OpenMainWindow(WithDriver("XY"));  // every field enabled
  for (const editor::FieldRow& row : editor::kFields) {
    if (row.kind != editor::FieldKind::kEdit) continue;
    const std::string name = texts::TextOf(row.name);
    SCOPED_TRACE(name);
    const std::optional<int> limit = PromisedLimit(row);
    const std::string typed(limit ? *limit + 1 : row.room + 1, '1');  // every field takes it
    dialogs.Clear();
    WithEditor([&](PortEditor& e) {
      vcl::TEdit& edit = e.EditOf(row.field);
      Retype(edit, "");
      TypeInto(edit, typed);
      if (limit) {
        EXPECT_EQ(edit.Text(), typed.substr(0, *limit)) << "the last character refused";
        EXPECT_TRUE(dialogs.Boxes().empty());
        return;
      }
      EXPECT_EQ(edit.Text(), typed) << "no limit to typing";
      ClickOn(e.applyButton);
      ASSERT_EQ(dialogs.Boxes().size(), 1u) << "refused at Apply";
      EXPECT_EQ(dialogs.Boxes()[0].text.rfind(name + "\nis too long for the BBS", 0), 0u)
          << dialogs.Boxes()[0].text;
      EXPECT_NE(ModalEditor(), nullptr) << "the editor stays open";
    });
  }
}

// A port shown in every field: one of the driver types whose address field shows the TCP
// port, and one whose field shows the hexadecimal address. The native rules hold the
// other readings (ViewOf, SpeedChoice, ComChoice).
struct ShownCase {
  const char* name;
  Values port;
  Shown shown;
  std::string address_caption;
  int speed_index, speed_count, com_index, com_count;
};

class ShowingAPort : public EditorTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShowingAPort, PutsTheRecordIntoEveryField) {
  const ShownCase& c = GetParam();
  OpenMainWindow(c.port);
  WithEditor([&](PortEditor& e) {
    EXPECT_EQ(ShownIn(e), c.shown);
    EXPECT_EQ(e.LabelOf(Field::Address).Caption(), c.address_caption);
    EXPECT_EQ(e.ListOf(Field::Speed).ItemIndex(), c.speed_index);
    EXPECT_EQ(e.ListOf(Field::Speed).Count(), c.speed_count);
    EXPECT_EQ(e.ListOf(Field::Com).ItemIndex(), c.com_index);
    EXPECT_EQ(e.ListOf(Field::Com).Count(), c.com_count);
    EXPECT_FALSE(e.applyButton.Enabled());
  });
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ShowingAPort,
    ::testing::Values(
        ShownCase{"TcpPortOnAComOutsideTheList", Changed("TCP", {{"Com", "12"}}),
                  {"TCP", "12", "6300", "6300", "3", "4", "128", "3", "1", "40", "05", "20",
                   "Hill", 2, "LYW", true},
                  "TCP Port:", 12, 13, 10, 11},
        ShownCase{"DedPortWithZerosBeforeItsSpeed",
                  Changed("DED",
                          {{"BaudRate", "0009600"},
                           {"Com", "3"},
                           {"MaxBlock", "12345"},  // longer than the field takes from the keys
                           {"Disabled", "TRUE"},
                           {"Mode", ""}},
                          {"Label", "NumChannels"}),
                  {"DED", "3", "9600", "2F8", "3", "", "128", "3", "1", "12345", "05", "20", "",
                   -1, "", false},
                  "Hex address:", 5, 12, 2, 10}),
    NameOf<ShownCase>);

TEST_F(EditorTest, OffersTheDriverFolderAtEachOpening) {
  OpenMainWindow();
  auto offered = [&] {
    std::vector<std::string> items;
    bool opened = false;
    WithEditor([&](PortEditor& e) {
      opened = true;
      items = ItemsOf(e.ListOf(Field::DriverType));
    });
    EXPECT_TRUE(opened);
    std::sort(items.begin(), items.end());
    return items;
  };
  const std::vector<std::string> found = {"AGW", "BPQ", "DED", "KAM", "TCP", "TLN", "XY"};
  EXPECT_EQ(offered(), found);
  drivers_.Add("Pk.dll");
  EXPECT_EQ(offered(),
            (std::vector<std::string>{"AGW", "BPQ", "DED", "KAM", "PK", "TCP", "TLN", "XY"}));
  test::WriteString("Software\\Orvane\\Directories", "Drivers", drivers_.path() + "\\");
  EXPECT_EQ(offered().size(), 8u) << "with a trailing backslash";
  test::WriteString("Software\\Orvane\\Directories", "Drivers", drivers_.path() + "\\missing");
  EXPECT_EQ(offered(), std::vector<std::string>{}) << "a missing folder offers nothing";
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(EditorTest, TabVisitsTheControlsInTheirOrder) {
  OpenMainWindow(WithDriver("XY"));  // every field enabled
  WithEditor([&](PortEditor& e) {
    ClickOn(
        e.LabelOf(Field::FwdChannels));  // enables Apply, which then takes its place in the order
    e.ListOf(Field::Com).SetFocus();
    std::vector<std::string> visited = {FocusedControl(e)};
    for (int i = 0; i < 21; ++i) {
      test::PressKeyInFocus(VK_TAB);
      visited.push_back(FocusedControl(e));
    }
    EXPECT_EQ(visited, (std::vector<std::string>{
                           "comBox", "channelsEdit", "Paclen", "maxFrameEdit", "fwdChannelsEdit",
                           "labelEdit", "portUseGroup", "maxBlockEdit", "fwdMinuteEdit", "fwdPeriodEdit",
                           "addressEdit", "speedBox", "multiEdit", "disableCheck", "driverTypeBox",
                           "uiListsCheck", "yappCheck", "gatewayCheck", "readOnlyCheck", "applyButton", "cancelButton",
                           "comBox"}));
    EXPECT_TRUE(dialogs.Boxes().empty());
  });
}

// ---------------------------------------------------------------- driver layout

// At opening, the stored driver type lays the fields out, without loading its defaults:
// one type of each family. Between them each of the four fields is enabled and disabled
// once; the native rules hold the layout of every other type (LayoutFor).
struct StoredLayout {
  const char* name;  // the driver type
  Layout layout;
};

class LayingOutAStoredPort : public EditorTest,
                             public ::testing::WithParamInterface<StoredLayout> {};

TEST_P(LayingOutAStoredPort, EnablesTheFieldsOfItsDriverType) {
  OpenMainWindow(Changed(GetParam().name, {}, {"NumChannels"}));  // an empty field stays empty
  WithEditor([&](PortEditor& e) {
    EXPECT_EQ(LayoutOf(e), GetParam().layout);
    EXPECT_EQ(e.EditOf(Field::Channels).Text(), "");
    EXPECT_EQ(e.EditOf(Field::Multi).Text(), "3");
    EXPECT_EQ(e.EditOf(Field::Label).Text(), "Hill");
    EXPECT_FALSE(e.applyButton.Enabled());
  });
}

INSTANTIATE_TEST_SUITE_P(
    Families, LayingOutAStoredPort,
    ::testing::Values(StoredLayout{"AGW", {true, false, false, false, "Hex address:"}},
                      StoredLayout{"TCP", {false, true, false, true, "TCP Port:"}},
                      StoredLayout{"DED", {true, true, true, false, "Hex address:"}}),
    NameOf<StoredLayout>);

// A driver type picked for the TCP port: the new layout, the family's defaults over the
// fields, and Apply enabled. One type of each family: BPQ, which names no address and
// leaves the caption as it was; TLN, which renames it; DED, which gives it back its
// first name. The native rules hold every type's layout and defaults (LayoutFor,
// DefaultsFor); typing a type is below.
TEST_F(EditorTest, APickedDriverTypeLaysOutAndLoadsTheDefaults) {
  struct Case {
    std::string type;
    Layout layout;
    Shown shown;
  };
  // What the TCP port shows in the fields that a family's defaults leave alone.
  const Case cases[] = {
      {"BPQ", {true, true, false, false, "TCP Port:"},
       {"BPQ", "8", "6300", "6300", "3", "7", "250", "4", "2", "50", "00", "30", "BPQ", 1, "R", true}},
      {"TLN", {false, true, false, true, "TLN Port:"},
       {"TLN", "8", "6300", "23", "3", "7", "250", "4", "2", "50", "00", "30", "TLN", 1, "R", true}},
      {"DED", {true, true, true, false, "Hex address:"},
       {"DED", "1", "9600", "3F8", "0", "7", "250", "4", "2", "50", "00", "30", "DED", 1, "R", true}},
  };
  OpenMainWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE("picked " + c.type);
    WithEditor([&](PortEditor& e) {
      PickItem(e.ListOf(Field::DriverType), c.type);
      EXPECT_EQ(LayoutOf(e), c.layout);
      EXPECT_EQ(ShownIn(e), c.shown);
      EXPECT_TRUE(e.applyButton.Enabled());
    });
  }
}

// The runs for "B" and "BP" load the other family's defaults; a pick of "BPQ" does not.
TEST_F(EditorTest, TypingBpqLetterByLetterIsNotPickingIt) {
  Values agw = WithDriver("AGW");
  agw.insert_or_assign("BaudRate", "1200");
  OpenMainWindow(agw);
  struct Case {
    const char* name;
    std::function<void(PortEditor&)> change;
    std::string multi, speed, address;
  } cases[] = {
      {"typed", [](PortEditor& e) { Retype(e.ListOf(Field::DriverType), "BPQ"); }, "0", "9600",
       "3F8"},
      {"picked", [](PortEditor& e) { PickItem(e.ListOf(Field::DriverType), "BPQ"); }, "3", "1200",
       "2F8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithEditor([&](PortEditor& e) {
      c.change(e);
      EXPECT_EQ(e.ListOf(Field::DriverType).Text(), "BPQ");
      EXPECT_EQ(LayoutOf(e), (Layout{true, true, false, false, "Hex address:"}));
      EXPECT_EQ(e.EditOf(Field::Multi).Text(), c.multi);
      EXPECT_EQ(e.ListOf(Field::Speed).Text(), c.speed);
      EXPECT_EQ(e.EditOf(Field::Address).Text(), c.address);
      EXPECT_EQ(e.EditOf(Field::Label).Text(), "BPQ");
    });
  }
}

// ---------------------------------------------------------------- change tracking

TEST_F(EditorTest, WhichActionsEnableApply) {
  struct Case {
    const char* name;
    std::function<void(PortEditor&)> act;
    bool enables;
  } cases[] = {
      {"opening alone", [](PortEditor&) {}, false},
      {"ticking UI Lists", [](PortEditor& e) { ClickOn(e.TickOf(Field::UiLists)); }, true},
      {"ticking YAPP", [](PortEditor& e) { ClickOn(e.TickOf(Field::Yapp)); }, true},
      {"ticking GATEWAY", [](PortEditor& e) { ClickOn(e.TickOf(Field::Gateway)); }, true},
      {"unticking RD - ONLY", [](PortEditor& e) { ClickOn(e.TickOf(Field::ReadOnly)); }, true},
      {"a click on the Options group's own surface",
       [](PortEditor& e) { test::Click(e.optionsGroup.Handle(), 92, 50); }, true},
      {"a click on the label Number of fwd chans:",
       [](PortEditor& e) { ClickOn(e.LabelOf(Field::FwdChannels)); }, true},
      {"a click on another label", [](PortEditor& e) { ClickOn(e.LabelOf(Field::Channels)); },
       false},
      {"typing in Num. chans", [](PortEditor& e) { Retype(e.EditOf(Field::Channels), "5"); }, true},
      {"typing in Paclen", [](PortEditor& e) { Retype(e.EditOf(Field::Paclen), "99"); }, true},
      {"typing in Multi Chan", [](PortEditor& e) { Retype(e.EditOf(Field::Multi), "2"); }, true},
      {"typing in Hex address", [](PortEditor& e) { Retype(e.EditOf(Field::Address), "2e8"); },
       true},
      {"emptying Paclen", [](PortEditor& e) { Retype(e.EditOf(Field::Paclen), ""); }, true},
      {"a click in Num. chans", [](PortEditor& e) { ClickOn(e.EditOf(Field::Channels)); }, true},
      {"a click in Paclen", [](PortEditor& e) { ClickOn(e.EditOf(Field::Paclen)); }, true},
      {"a click in Multi Chan", [](PortEditor& e) { ClickOn(e.EditOf(Field::Multi)); }, true},
      {"a click in Hex address", [](PortEditor& e) { ClickOn(e.EditOf(Field::Address)); }, true},
      {"typing in Maxframe", [](PortEditor& e) { Retype(e.EditOf(Field::MaxFrame), "7"); }, true},
      {"typing in Number of fwd chans",
       [](PortEditor& e) { Retype(e.EditOf(Field::FwdChannels), "2"); }, true},
      {"typing in Label", [](PortEditor& e) { Retype(e.EditOf(Field::Label), "Mountain"); }, true},
      {"typing in Max Block", [](PortEditor& e) { Retype(e.EditOf(Field::MaxBlock), "60"); }, true},
      {"typing in Fwd minute", [](PortEditor& e) { Retype(e.EditOf(Field::FwdMinute), "15"); },
       true},
      {"typing in Fwd periode", [](PortEditor& e) { Retype(e.EditOf(Field::FwdPeriod), "45"); },
       true},
      {"picking a COM port", [](PortEditor& e) { PickItem(e.ListOf(Field::Com), "5"); }, true},
      {"picking a speed", [](PortEditor& e) { PickItem(e.ListOf(Field::Speed), "4800"); }, true},
      {"a COM port selected without a pick",
       [](PortEditor& e) { SendMessageA(e.ListOf(Field::Com).Handle(), CB_SETCURSEL, 4, 0); },
       false},
      {"choosing a mode", [](PortEditor& e) { ChooseMode(e, 0); }, true},
      {"choosing the mode already chosen", [](PortEditor& e) { ChooseMode(e, 2); }, false},
      {"toggling Disable", [](PortEditor& e) { ClickOn(e.TickOf(Field::Disabled)); }, true},
      {"picking a driver type", [](PortEditor& e) { PickItem(e.ListOf(Field::DriverType), "DED"); },
       true},
  };
  OpenMainWindow(WithDriver("XY"));  // every field enabled
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithEditor([&](PortEditor& e) {
      c.act(e);
      EXPECT_EQ(e.applyButton.Enabled(), c.enables);
    });
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// Each opening numbers its controls as the last one did: identifiers never run out of
// their 16 bits however often the editor opens, and Enter always finds Apply.
TEST_F(EditorTest, EachOpeningNumbersItsControlsAsTheLastDid) {
  OpenMainWindow();
  std::vector<std::vector<int>> openings;
  for (int opening = 0; opening < 3; ++opening) {
    WithEditor([&](PortEditor& e) {
      openings.push_back({GetDlgCtrlID(e.applyButton.Handle()),
                          GetDlgCtrlID(e.cancelButton.Handle()),
                          GetDlgCtrlID(e.ListOf(Field::Com).Handle()),
                          GetDlgCtrlID(e.TickOf(Field::ReadOnly).Handle())});
      EXPECT_EQ(LOWORD(SendMessageW(e.Handle(), DM_GETDEFID, 0, 0)),
                GetDlgCtrlID(e.applyButton.Handle()));
    });
  }
  ASSERT_EQ(openings.size(), 3u);
  EXPECT_EQ(openings[1], openings[0]);
  EXPECT_EQ(openings[2], openings[0]);
  for (int id : openings[0]) EXPECT_LT(id, 0x2000);
}

// ---------------------------------------------------------------- validation

// Whether a field's explanation says that it holds a number ("a whole number", "one
// decimal digit"): the fields that the BBS reads as numbers.
bool HoldsANumber(const editor::FieldRow& row) {
  static const std::regex number(R"(\b(?:whole|decimal) number|\bdecimal digit)");
  return std::regex_search(texts::TextOf(*row.help), number);
}

// Each typed field of a number refuses a letter at the key's release: the field is
// emptied first, then a message names the field by its name in messages (Maxframe's on
// one line), with the focus kept in the field. Any other typed field takes the letter.
TEST_F(EditorTest, EachValidatorEmptiesItsFieldWithItsMessage) {
  OpenMainWindow(WithDriver("XY"));  // every field enabled
  int checked = 0;
  for (const editor::FieldRow& row : editor::kFields) {
    if (row.kind != editor::FieldKind::kEdit) continue;
    const std::string name = texts::TextOf(row.name);
    SCOPED_TRACE(name);
    dialogs.Clear();
    WithEditor([&](PortEditor& e) {
      vcl::TEdit& edit = e.EditOf(row.field);
      std::string text_while_shown;
      bool focus_while_shown = false, editor_enabled_while_shown = true;
      dialogs.WhileShown = [&](const platform::RecordedBox&) {
        text_while_shown = edit.Text();
        focus_while_shown = edit.Focused();
        editor_enabled_while_shown = IsWindowEnabled(e.Handle());
      };
      Retype(edit, "q");
      dialogs.WhileShown = nullptr;
      if (!HoldsANumber(row)) {
        EXPECT_TRUE(dialogs.Boxes().empty()) << "a text field takes a letter";
        EXPECT_EQ(edit.Text(), row.upper_case ? "Q" : "q");
        return;
      }
      ++checked;
      ASSERT_EQ(dialogs.Boxes().size(), 1u);
      using texts::TextId;
      EXPECT_EQ(dialogs.Boxes()[0].text, row.field == Field::MaxFrame
                                             ? texts::Text<TextId::MustBeANumberOnOneLine>(name)
                                             : texts::Text<TextId::MustBeANumber>(name));
      EXPECT_EQ(dialogs.Boxes()[0].caption, kCaption);
      EXPECT_EQ(dialogs.Boxes()[0].flags, kInformationBox);
      EXPECT_EQ(text_while_shown, "") << "emptied before the message";
      EXPECT_TRUE(focus_while_shown);
      EXPECT_FALSE(editor_enabled_while_shown) << "the box is modal";
      EXPECT_EQ(edit.Text(), "");
      EXPECT_TRUE(edit.Focused());
    });
  }
  EXPECT_GT(checked, 0);
}

// Texts that reach a field as a paste does, checked at the next key release there
// (Shift's): a whole number stays, another text goes, an empty field is left alone. The
// native rules hold what is a whole number (FieldNumber).
TEST_F(EditorTest, APastedTextIsCheckedAtTheNextKeyRelease) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"$1F", true},  // hexadecimal, with a prefix
      {"1F", false},  // without one
      {"", true},
  };
  OpenMainWindow(WithDriver("XY"));  // Multi Chan enabled
  WithEditor([&](PortEditor& e) {
    for (const Case& c : cases) {
      SCOPED_TRACE("\"" + c.text + "\"");
      dialogs.Clear();
      Paste(e.EditOf(Field::Multi), c.text);
      EXPECT_TRUE(dialogs.Boxes().empty()) << "a paste is not checked";
      e.EditOf(Field::Multi).SetFocus();
      test::PressKey(e.EditOf(Field::Multi).Handle(), VK_SHIFT);
      EXPECT_EQ(dialogs.Boxes().size(), c.accepted ? 0u : 1u);
      EXPECT_EQ(e.EditOf(Field::Multi).Text(), c.accepted ? c.text : "");
    }
  });
}

// As an operator types them: a sign or a prefix alone is refused at once; put in
// front of digits it makes a number.
TEST_F(EditorTest, SignsAndPrefixesTypedInFrontOfDigits) {
  OpenMainWindow();
  WithEditor([&](PortEditor& e) {
    Retype(e.EditOf(Field::Channels), "-");
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(e.EditOf(Field::Channels).Text(), "");
    dialogs.Clear();

    TypeInto(e.EditOf(Field::Channels), "5");
    test::PressKey(e.EditOf(Field::Channels).Handle(), VK_HOME);
    TypeInto(e.EditOf(Field::Channels), "-");
    Retype(e.EditOf(Field::Paclen), "1");
    test::PressKey(e.EditOf(Field::Paclen).Handle(), VK_HOME);
    TypeInto(e.EditOf(Field::Paclen), "$");
    test::PressKey(e.EditOf(Field::Paclen).Handle(), VK_END);
    TypeInto(e.EditOf(Field::Paclen), "F");
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(e.EditOf(Field::Channels).Text(), "-5");
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "$1F");

    Retype(e.EditOf(Field::Paclen), "12");
    TypeInto(e.EditOf(Field::Paclen), "a");
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "") << "the whole field goes, not only the letter";
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Packet length\nmust be a number");
  });
}

// The check itself empties a field, so an empty field is a state that the program
// makes: emptying it with Backspace shows no message.
TEST_F(EditorTest, BackspaceToEmptyShowsNoMessage) {
  OpenMainWindow();  // Paclen "128"
  WithEditor([&](PortEditor& e) {
    e.EditOf(Field::Paclen).SetFocus();
    test::PressKey(e.EditOf(Field::Paclen).Handle(), VK_END);
    for (int i = 0; i < 4; ++i) test::PressKey(e.EditOf(Field::Paclen).Handle(), VK_BACK);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "");
    EXPECT_EQ(FocusedControl(e), "Paclen");
  });
}

// Tab goes down in Num. chans and comes up in Paclen: its release is not the operator
// typing in Paclen, which is checked at the next key that goes down and up there.
TEST_F(EditorTest, OnlyAKeyThatWentDownInTheFieldChecksIt) {
  OpenMainWindow();
  WithEditor([&](PortEditor& e) {
    Paste(e.EditOf(Field::Paclen), "x");
    e.EditOf(Field::Channels).SetFocus();
    test::PressKeyInFocus(VK_TAB);
    EXPECT_EQ(FocusedControl(e), "Paclen");
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "x");
    test::PressKeyInFocus(VK_SHIFT);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Packet length\nmust be a number");
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "");
  });
}

// ---------------------------------------------------------------- applying

TEST_F(EditorTest, ApplyWithoutADriverTypeChangesNothing) {
  OpenMainWindow();
  bool still_open = WithEditor([&](PortEditor& e) {
    Retype(e.ListOf(Field::DriverType), "");
    ClickOn(e.applyButton);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Plase, select a port type");
    EXPECT_EQ(dialogs.Boxes()[0].caption, kCaption);
    EXPECT_EQ(dialogs.Boxes()[0].flags, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(dialogs.Boxes()[0].owner, e.Handle());
    EXPECT_TRUE(e.applyButton.Enabled());
  });
  EXPECT_TRUE(still_open);
  ExpectNothingApplied();
}

// The forward channels may not outnumber the channels: one count refused, one accepted.
// The native rules hold the other counts (ApplyEdit's checks).
struct ChannelsCase {
  const char* name;
  std::string channels, fwd_channels;
  bool refused;
};

class ApplyingChannels : public EditorTest, public ::testing::WithParamInterface<ChannelsCase> {};

TEST_P(ApplyingChannels, RefusesMoreForwardChannelsThanChannels) {
  const ChannelsCase& c = GetParam();
  OpenMainWindow();
  std::string focus_after;
  HWND editor = nullptr;
  std::vector<HWND> enabled_while_shown;
  bool still_open = WithEditor([&](PortEditor& e) {
    editor = e.Handle();
    dialogs.WhileShown = [&](const platform::RecordedBox&) {
      for (HWND window : {e.Handle(), test::Main().Handle()})
        if (IsWindowEnabled(window)) enabled_while_shown.push_back(window);
    };
    Paste(e.EditOf(Field::Channels), c.channels);
    Paste(e.EditOf(Field::FwdChannels), c.fwd_channels);
    ClickOn(e.applyButton);
    dialogs.WhileShown = nullptr;
    focus_after = FocusedControl(e);
  });
  EXPECT_EQ(still_open, c.refused);
  if (c.refused) {
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    const platform::RecordedBox& box = dialogs.Boxes()[0];
    EXPECT_EQ(box.text, "Number of Fwd Channels must be equal or minor of Num.Channels");
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.flags, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_EQ(box.owner, editor) << "modal to the dialog that raised it";
    EXPECT_TRUE(enabled_while_shown.empty()) << "no window takes input behind the box";
    EXPECT_EQ(focus_after, "fwdChannelsEdit");
    ExpectNothingApplied();
  } else {
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(test::Main().Ports()[10].NumChannels, c.channels);
    EXPECT_EQ(test::Main().Ports()[10].NumFwdChannels, c.fwd_channels);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ApplyingChannels,
                         ::testing::Values(ChannelsCase{"MoreThanTheChannels", "2", "3", true},
                                           ChannelsCase{"AsManyAsTheChannels", "2", "2", false}),
                         NameOf<ChannelsCase>);

// Texts that reach a field without a key released in it, as a paste with the mouse
// brings them, in digits of other scripts too: Apply refuses each with the field's
// message, and leaves the field focused with its whole text selected (EM_GETSEL). The
// native rules hold every form of digits and address (ApplyEdit).
struct PastedCase {
  const char* name;
  const char* driver;
  Field field;
  const char* control;
  std::string text;
  std::string message;
};

class ApplyingAPaste : public EditorTest, public ::testing::WithParamInterface<PastedCase> {};

TEST_P(ApplyingAPaste, OfATextTheBbsCannotReadIsRefused) {
  const PastedCase& c = GetParam();
  OpenMainWindow(WithDriver(c.driver));
  const bool still_open = WithEditor([&](PortEditor& e) {
    HWND field = e.ControlOf(c.field).Handle();
    const std::wstring text = platform::Wide(c.text);
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    test::Pump();
    ASSERT_EQ(e.EditOf(c.field).Text(), c.text);
    ClickOn(e.applyButton);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
    EXPECT_EQ(FocusedControl(e), c.control);
    DWORD start = 1, end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, text.size());
  });
  EXPECT_TRUE(still_open);
  ExpectNothingApplied();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ApplyingAPaste,
    ::testing::Values(PastedCase{"ArabicIndicThreeInMulti", "XY", Field::Multi, "multiEdit",
                                 "\xd9\xa3", "Multi Channel\nmust be a number"},
                      PastedCase{"FullWidthTwelveInPaclen", "XY", Field::Paclen, "Paclen",
                                 "\xef\xbc\x91\xef\xbc\x92", "Packet length\nmust be a number"},
                      PastedCase{"LettersAsTheTcpPort", "TCP", Field::Address, "addressEdit",
                                 "ABC", "TCP port\nmust be a number from 1 to 65535"},
                      PastedCase{"OtherLettersAsAHexAddress", "XY", Field::Address,
                                 "addressEdit", "GHQ-", "Hex address\nmust be hexadecimal digits"}),
    NameOf<PastedCase>);

// What Apply stores by driver type: the fixed values of the named types, the fields as
// far as they are enabled for any other text, and a field left as shown kept as stored.
// The port's row shows the result in place. One type of each family; the native rules
// hold every type's fixed values (ApplyEdit).
struct FixedCase {
  const char* name;
  Values port;
  std::function<void(PortEditor&)> edit;
  Values stored;  // Driver, Com, BaudRate, HexAddress, Canal, PortUse, Label
};

class ApplyingADriverType : public EditorTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(ApplyingADriverType, StoresItsFixedValues) {
  const FixedCase& c = GetParam();
  OpenMainWindow(c.port);
  bool still_open = WithEditor([&](PortEditor& e) {
    c.edit(e);
    ClickOn(e.applyButton);
  });
  EXPECT_FALSE(still_open);
  EXPECT_TRUE(dialogs.Boxes().empty());
  Values stored;
  for (const auto& [name, text] : StoredIn(test::Main().Ports()[10])) {
    if (c.stored.count(name)) stored[name] = text;
  }
  EXPECT_EQ(stored, c.stored);
  EXPECT_EQ(test::Main().Ports()[10].pending(), Pending::kApplied);
  EXPECT_TRUE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "BPQ", "VHF"},
                                      {"10", c.stored.at("Driver"), c.stored.at("Label")},
                                      {"2", "AGW", "HF"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Families, ApplyingADriverType,
    ::testing::Values(FixedCase{"BpqPickedWithMulti5OnCom3",
                                kTcpPort,
                                [](PortEditor& e) {
                                  PickItem(e.ListOf(Field::DriverType), "BPQ");
                                  Retype(e.EditOf(Field::Multi), "5");
                                  PickItem(e.ListOf(Field::Com), "3");
                                },
                                {{"Driver", "BPQ"},
                                 {"Com", "3"},
                                 {"BaudRate", "0"},
                                 {"HexAddress", "0"},
                                 {"Canal", "1"},
                                 {"PortUse", "G"},
                                 {"Label", "BPQ"}}},
                      // Not picked: the stored TCP port shows COM 2 and stores 0.
                      FixedCase{"TcpPortWithANewLabel",
                                kTcpPort,
                                [](PortEditor& e) { Retype(e.EditOf(Field::Label), "Mountain"); },
                                {{"Driver", "TCP"},
                                 {"Com", "0"},
                                 {"BaudRate", "6300"},
                                 {"HexAddress", "0"},
                                 {"Canal", "0"},
                                 {"PortUse", "B"},
                                 {"Label", "Mountain"}}},
                      FixedCase{"DedPickedItsDisabledAddressNotStored",
                                kTcpPort,
                                [](PortEditor& e) { PickItem(e.ListOf(Field::DriverType), "DED"); },
                                {{"Driver", "DED"},
                                 {"Com", "1"},
                                 {"BaudRate", "9600"},
                                 {"HexAddress", "0"},
                                 {"Canal", "0"},
                                 {"PortUse", "G"},
                                 {"Label", "DED"}}},
                      // The address shows "2F8" in capitals; left as shown, it stays as stored.
                      FixedCase{"OtherTypeWithEmptySpeedAndComAndNoMode",
                                Changed("XY", {{"BaudRate", ""}, {"Com", ""}, {"Mode", "L"}}),
                                [](PortEditor& e) { ClickOn(e.LabelOf(Field::FwdChannels)); },
                                {{"Driver", "XY"},
                                 {"Com", ""},
                                 {"BaudRate", ""},
                                 {"HexAddress", "2f8"},
                                 {"Canal", "3"},
                                 {"PortUse", ""},
                                 {"Label", "Hill"}}}),
    NameOf<FixedCase>);

TEST_F(EditorTest, ApplyCopiesEveryField) {
  OpenMainWindow(WithDriver("XY"));
  bool still_open = WithEditor([&](PortEditor& e) {
    PickItem(e.ListOf(Field::Com), "5");
    Retype(e.EditOf(Field::MaxBlock), "60");
    Retype(e.EditOf(Field::MaxFrame), "7");
    Retype(e.EditOf(Field::FwdMinute), "15");
    Retype(e.EditOf(Field::Channels), "6");
    Retype(e.EditOf(Field::FwdPeriod), "45");
    Retype(e.EditOf(Field::FwdChannels), "3");
    Retype(e.EditOf(Field::Multi), "2");
    PickItem(e.ListOf(Field::Speed), "4800");
    Retype(e.EditOf(Field::Address), "2e8");
    ChooseMode(e, 0);
    Retype(e.EditOf(Field::Paclen), "200");
    Retype(e.EditOf(Field::Label), "Repeater");
    ClickOn(e.TickOf(Field::UiLists));
    ClickOn(e.TickOf(Field::ReadOnly));
    ClickOn(e.TickOf(Field::Disabled));
    ClickOn(e.applyButton);
  });
  EXPECT_FALSE(still_open);
  EXPECT_EQ(StoredIn(test::Main().Ports()[10]),
            (Values{{"Pending", "kApplied"}, {"Driver", "XY"},
                    {"Com", "5"},         {"BaudRate", "4800"},   {"HexAddress", "2E8"},
                    {"Canal", "2"},       {"NumChannels", "6"},   {"NumFwdChannels", "3"},
                    {"Paclen", "200"},    {"MaxFrame", "7"},      {"MaxBlock", "60"},
                    {"FwdMinute", "15"},  {"FwdPeriod", "45"},    {"PortUse", "U"},
                    {"Flags", "YWR"},     {"Label", "Repeater"},  {"Disabled", "false"}}));
}

// Params again without a new click reopens the port; the second Apply replaces the
// same row again.
TEST_F(EditorTest, ASecondApplyReplacesTheSameRowAgain) {
  OpenMainWindow();
  for (const char* label : {"First", "Second"}) {
    WithEditor([&](PortEditor& e) {
      Retype(e.EditOf(Field::Label), label);
      ClickOn(e.applyButton);
    });
  }
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "BPQ", "VHF"}, {"10", "TCP", "Second"}, {"2", "AGW", "HF"}}));
  EXPECT_EQ(test::Main().Ports()[10].pending(), Pending::kApplied);
  EXPECT_EQ(test::Main().SelectedRow(), 1);
}

// A text that does not fit its field is refused whole: nothing is cut or stored, and the
// focus goes to the field. A row for each field that the focus goes to; the native rules
// hold every field's limit (ApplyEdit).
struct TooLongCase {
  const char* name;
  Values port;
  std::function<void(PortEditor&)> edit;
  std::string focus, message;
};

class ApplyingATooLongText : public EditorTest,
                             public ::testing::WithParamInterface<TooLongCase> {};

TEST_P(ApplyingATooLongText, IsRefusedWhole) {
  const TooLongCase& c = GetParam();
  OpenMainWindow(c.port);
  std::string focus_after;
  bool still_open = WithEditor([&](PortEditor& e) {
    c.edit(e);
    ClickOn(e.applyButton);
    focus_after = FocusedControl(e);
  });
  EXPECT_TRUE(still_open);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
  EXPECT_EQ(dialogs.Boxes()[0].caption, kCaption);
  EXPECT_EQ(dialogs.Boxes()[0].flags, kWarningBox);
  EXPECT_EQ(focus_after, c.focus);
  ExpectNothingApplied();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ApplyingATooLongText,
    ::testing::Values(
        TooLongCase{"DriverTypeOfFiveLetters", kTcpPort,
                    [](PortEditor& e) { Retype(e.ListOf(Field::DriverType), "ABCDE"); },
                    "driverTypeBox",
                    "Port type\nis too long for the BBS: it has room for 4 characters, and "
                    "this text has 5."},
        TooLongCase{"HexAddressOf15Characters", WithDriver("XY"),
                    [](PortEditor& e) {
                      ClickOn(e.EditOf(Field::Address));
                      Retype(e.EditOf(Field::Address), "123456789abcdef");
                    },
                    "addressEdit",
                    "Hex address\nis too long for the BBS: it has room for 14 characters, and "
                    "this text has 15."},
        TooLongCase{"MultiChanOf5Digits", WithDriver("XY"),
                    [](PortEditor& e) {
                      ClickOn(e.EditOf(Field::Multi));
                      Retype(e.EditOf(Field::Multi), "12345");
                    },
                    "multiEdit",
                    "Multi Channel\nis too long for the BBS: it has room for 4 characters, and "
                    "this text has 5."},
        // The label is checked before the driver type.
        TooLongCase{
            "DriverTypeOf51LettersThatTheLabelReceives", kTcpPort,
            [](PortEditor& e) { Retype(e.ListOf(Field::DriverType), std::string(51, 'a')); },
            "labelEdit",
            "Label\nis too long for the BBS: it has room for 50 characters, and this "
            "text has 51."}),
    NameOf<TooLongCase>);

// ---------------------------------------------------------------- what Apply asks about

// An edit that makes port 10 use what another enabled port uses, or gives it a driver
// type that the driver folder lacks, is asked about once the other checks pass, No the
// default: No keeps the editor open on the field concerned with nothing applied, Yes
// applies. Port 3 is a TCP port on 6300; the native rules hold every conflict.
struct QuestionCase {
  const char* name;
  std::function<void(PortEditor&)> edit;
  int answer;
  std::string question, focus;
  Values stored;  // Driver, BaudRate, Com, Canal once applied
};

class ApplyingWhatAnotherPortUses : public EditorTest,
                                    public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(ApplyingWhatAnotherPortUses, AsksFirst) {
  const QuestionCase& c = GetParam();
  test::WritePortKey("Port3", {{"Driver", "TCP"}, {"BaudRate", "6300"}, {"Label", "Net"}});
  OpenMainWindow(Changed("TCP", {{"BaudRate", "6400"}, {"Disabled", "false"}}));
  dialogs.QueueAnswer(c.answer);
  std::string focus_after;
  HWND editor = nullptr;
  bool still_open = WithEditor([&](PortEditor& e) {
    editor = e.Handle();
    c.edit(e);
    ClickOn(e.applyButton);
    focus_after = FocusedControl(e);
  });
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  const platform::RecordedBox& box = dialogs.Boxes()[0];
  EXPECT_EQ(box.text, c.question);
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.flags, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
  EXPECT_EQ(box.owner, editor);
  const PortRecord& port10 = test::Main().Ports()[10];
  if (c.answer == IDNO) {
    EXPECT_TRUE(still_open);
    EXPECT_EQ(focus_after, c.focus);
    EXPECT_TRUE(port10 == loaded_);
    EXPECT_FALSE(test::Main().AsksToSave());
    EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
    return;
  }
  EXPECT_FALSE(still_open);
  EXPECT_EQ((Values{{"Driver", port10.Driver}, {"BaudRate", port10.BaudRate},
                    {"Com", port10.Com}, {"Canal", port10.MultiChannel}}),
            c.stored);
  EXPECT_TRUE(test::Main().AsksToSave());
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
}

const char kSharedTcpPort[] = "Port 3 (\"Net\") uses TCP port 6300 too.\n\nApply anyway?";
const char kBpqNotFound[] =
    "The driver type \"bpq\" is not in the driver folder, which holds AGW, BPQ, DED, KAM, "
    "TCP, TLN, XY.\n\nApply anyway?";

INSTANTIATE_TEST_SUITE_P(
    Answers, ApplyingWhatAnotherPortUses,
    ::testing::Values(
        QuestionCase{"TcpPortOfAnotherTcpNo",
                     [](PortEditor& e) { Retype(e.EditOf(Field::Address), "6300"); }, IDNO,
                     kSharedTcpPort, "addressEdit"},
        QuestionCase{"TcpPortOfAnotherTcpYes",
                     [](PortEditor& e) { Retype(e.EditOf(Field::Address), "6300"); },
                     IDYES,
                     kSharedTcpPort,
                     "",
                     {{"Driver", "TCP"}, {"BaudRate", "6300"}, {"Com", "0"}, {"Canal", "0"}}},
        QuestionCase{"DriverTypeInSmallLettersNo",
                     [](PortEditor& e) {
                       Retype(e.ListOf(Field::DriverType), "bpq");
                       e.EditOf(Field::Label).SetFocus();
                     },
                     IDNO, kBpqNotFound, "driverTypeBox"},
        QuestionCase{"DriverTypeInSmallLettersYes",
                     [](PortEditor& e) { Retype(e.ListOf(Field::DriverType), "bpq"); },
                     IDYES,
                     kBpqNotFound,
                     "",
                     {{"Driver", "bpq"}, {"BaudRate", "9600"}, {"Com", "1"}, {"Canal", "0"}}}),
    NameOf<QuestionCase>);

// ---------------------------------------------------------------- closing

TEST_F(EditorTest, CancelEscAndTheCloseBoxChangeNothing) {
  const std::pair<const char*, std::function<void(PortEditor&)>> closings[] = {
      {"Cancel", [](PortEditor& e) { ClickOn(e.cancelButton); }},
      {"Esc", [](PortEditor&) { test::PressKeyInFocus(VK_ESCAPE); }},
      {"close box",
       [](PortEditor& e) {
         PostMessageA(e.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
         test::Pump();
       }},
  };
  OpenMainWindow();
  for (const auto& [name, close] : closings) {
    SCOPED_TRACE(name);
    bool still_open = WithEditor([&](PortEditor& e) {
      PickItem(e.ListOf(Field::DriverType), "TLN");
      Retype(e.EditOf(Field::Label), "Changed");
      close(e);
    });
    EXPECT_FALSE(still_open);
    ExpectNothingApplied();
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// Enter presses the focused button, else Apply when it is enabled; Alt with the
// underlined letter presses its button.
struct KeysCase {
  const char* name;
  bool edited;     // "Mountain" typed into Label first, else only the focus put there
  vcl::TButton PortEditor::*focus;  // where the focus goes then; null: it stays in Label
  int key;         // VK_RETURN, or the letter pressed with Alt
  bool applied, closed;
};

class PressingKeys : public EditorTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(PressingKeys, PressesTheButtonTheyMean) {
  const KeysCase& c = GetParam();
  OpenMainWindow();
  bool still_open = WithEditor([&](PortEditor& e) {
    if (c.edited) {
      Retype(e.EditOf(Field::Label), "Mountain");
    } else {
      e.EditOf(Field::Label).SetFocus();
    }
    if (c.focus) (e.*c.focus).SetFocus();
    if (c.key == VK_RETURN) {
      test::PressKeyInFocus(VK_RETURN);
    } else {
      test::PressWithAlt(static_cast<WORD>(c.key));
    }
  });
  EXPECT_EQ(still_open, !c.closed);
  if (c.applied) {
    EXPECT_EQ(std::string(test::Main().Ports()[10].Label), "Mountain");
    EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
  } else {
    ExpectNothingApplied();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PressingKeys,
    ::testing::Values(
        KeysCase{"EnterWhileApplyIsDisabled", false, nullptr, VK_RETURN, false, false},
        KeysCase{"EnterAfterAnEdit", true, nullptr, VK_RETURN, true, true},
        KeysCase{"EnterOnCancelAfterAnEdit", true, &PortEditor::cancelButton, VK_RETURN, false,
                 true},
        KeysCase{"AltAAfterAnEdit", true, nullptr, 'A', true, true},
        KeysCase{"AltAWhileApplyIsDisabled", false, nullptr, 'A', false, false},
        KeysCase{"AltCAfterAnEdit", true, nullptr, 'C', false, true}),
    NameOf<KeysCase>);

// ---------------------------------------------------------------- the system's boxes

// A system message box as it showed itself.
struct SeenBox {
  std::string caption, text;
  HWND owner = nullptr;
};

// Reads the next system message box captioned "Orvanecfg" once it shows, and closes it
// with OK.
void ReadAndCloseNextBox(SeenBox& seen, int tries = 300) {
  test::WhenModal([&seen, tries] {
    HWND box = FindWindowA("#32770", kCaption);
    if (!box) {
      if (tries > 0) ReadAndCloseNextBox(seen, tries - 1);
      return;
    }
    seen = {test::WindowText(box), test::WindowText(GetDlgItem(box, 0xFFFF)),
            GetWindow(box, GW_OWNER)};
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
}

TEST_F(EditorTest, TheSystemMessageBoxes) {
  OpenMainWindow(WithDriver("XY"));
  vcl::Application->SetDialogs(nullptr);
  WithEditor([&](PortEditor& e) {
    SeenBox seen;
    ReadAndCloseNextBox(seen);
    Retype(e.EditOf(Field::Paclen), "q");
    test::CancelWhenModal();
    EXPECT_EQ(seen.caption, kCaption);
    EXPECT_EQ(seen.text, "Packet length\nmust be a number");
    EXPECT_EQ(seen.owner, e.Handle());
    EXPECT_EQ(e.EditOf(Field::Paclen).Text(), "");
    EXPECT_EQ(FocusedControl(e), "Paclen") << "the focus stays in the field";

    seen = {};
    Paste(e.EditOf(Field::Channels), "2");
    Paste(e.EditOf(Field::FwdChannels), "3");
    ReadAndCloseNextBox(seen);
    ClickOn(e.applyButton);
    test::CancelWhenModal();
    EXPECT_EQ(seen.caption, kCaption);
    EXPECT_EQ(seen.text, "Number of Fwd Channels must be equal or minor of Num.Channels");
    EXPECT_EQ(seen.owner, e.Handle());
    EXPECT_EQ(FocusedControl(e), "fwdChannelsEdit");
  });
}

}  // namespace
