// The main window under Wine: its real list view, button and status bar, the ports
// loaded from the real registry of the test prefix, message boxes through the scripted
// double (and once through the system's own).
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/exception.h"
#include "platform/registry_win32.h"
#include "store/port_record.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/services.h"

namespace {

using test::kTitle;
using test::Row;

// SetUp opens no window: Open loads the ports, so a test writes its port keys first and calls Open
// afterwards.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetProgram(dialogs); }
  void TearDown() override { test::EndProgram(); }

  void Open() { test::OpenMainWindow(); }
  static std::vector<Row> Rows() { return test::ListedRows(); }
  static void ClickRow(int row) { test::ClickRow(row); }
  // The point is inside the list but below the rows that WriteThreePorts gives; a list with enough
  // rows would reach it.
  void ClickEmptySpace() { test::Click(test::Main().portList.Handle(), 20, 125); }
  void PressParams() {
    // The message is sent, so the button's click has been handled when the call returns; Pump then
    // deals with what was posted meanwhile.
    SendMessageA(test::Main().paramsButton.Handle(), BM_CLICK, 0, 0);
    test::Pump();
  }

  // The numbers make text order differ from number order. The rows come out as 1, 10, 2, so row 1
  // is port 10 and row 2 is port 2, and a mix-up of row and port number shows.
  void WriteThreePorts() {
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    test::WritePortKey("Port10", {{"Driver", "TCP"}, {"Label", "Internet"}});
  }

  // Answers have to be queued before the step that brings up the question, because the box is over
  // by the time that step returns.
  platform::ScriptedDialogs dialogs;
};

TEST_F(MainWindowTest, TheWindowAndItsListHaveTheirSettings) {
  WriteThreePorts();
  Open();
  LONG style = GetWindowLongA(test::Main().Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU) << "a close box";
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) << "a fixed size";

  HWND list = test::Main().portList.Handle();
  LONG list_style = GetWindowLongA(list, GWL_STYLE);
  // The view type is a two-bit field, not a flag. A plain test for LVS_REPORT (1) would also pass
  // for LVS_LIST (3), so the field is cut out and compared whole.
  EXPECT_EQ(list_style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(list_style & LVS_SINGLESEL);
  EXPECT_TRUE(list_style & LVS_SHOWSELALWAYS);
  EXPECT_TRUE(list_style & LVS_SORTASCENDING);
  EXPECT_TRUE(list_style & LVS_NOSORTHEADER);
  EXPECT_FALSE(list_style & LVS_EDITLABELS);
  // The list view keeps its extended styles itself, apart from the window's own styles, so they
  // are asked for by message.
  EXPECT_TRUE(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
  const std::pair<const char*, int> columns[] = {{"Port", 50}, {"Type", 50}, {"Label", 185}};
  for (int i = 0; i < 3; ++i) {
    char caption[32] = "";
    LVCOLUMNA column{};
    // The mask chooses what the list fills in; the text goes into the buffer that pszText points
    // to.
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = caption;
    column.cchTextMax = sizeof caption;
    ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(caption, columns[i].first);
    EXPECT_EQ(column.cx, columns[i].second);
  }
  int parts[4] = {};
  // SB_GETPARTS returns the number of parts and fills in their right edges: one panel, ending at
  // 50.
  EXPECT_EQ(SendMessageA(test::Main().statusBar.Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 1);
  EXPECT_EQ(parts[0], 50);
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "");
  EXPECT_EQ(GetFocus(), list) << "the list comes first in the focus order";
}

// What the layout guards, wherever the controls stand: a window of its own with every
// control whole and usable, the list named by the caption above it, the buttons under
// the list and the status bar along the bottom edge. The texts of Remove and Backups…
// are read here; the other buttons' where they are pressed.
TEST_F(MainWindowTest, ItsControlsStandClearInsideIt) {
  WriteThreePorts();
  Open();
  MainWindow& main = test::Main();
  EXPECT_EQ(GetWindow(main.Handle(), GW_OWNER), nullptr) << "owned by no other window";
  test::ExpectControlsClearInside(main.Handle());
  for (HWND control :
       {main.portList.Handle(), main.paramsButton.Handle(), main.newButton.Handle()}) {
    EXPECT_TRUE(IsWindowEnabled(control)) << test::WindowText(control);
  }

  HWND caption = test::ChildShowing(main.Handle(), "Installed Ports");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(GetWindow(caption, GW_HWNDNEXT), main.portList.Handle())
      << "the list's caption stands just before it in z-order, and so names it";
  const RECT above = test::ChildRect(caption), list = test::ChildRect(main.portList.Handle());
  EXPECT_LE(above.bottom, list.top) << "the caption above the list";
  EXPECT_TRUE(above.left >= list.left && above.right <= list.right) << "over the list";

  for (HWND button : {main.paramsButton.Handle(), main.newButton.Handle(),
                      main.removeButton.Handle(), main.backupsButton.Handle()}) {
    EXPECT_GE(test::ChildRect(button).top, list.bottom) << test::UnicodeText(button);
  }
  EXPECT_EQ(test::UnicodeText(main.removeButton.Handle()), "&Remove");
  // The three escaped bytes are one ellipsis in UTF-8, the form in which the caption is compared
  // here. The ampersand marks the access key.
  EXPECT_EQ(test::UnicodeText(main.backupsButton.Handle()), "&Backups\xe2\x80\xa6");

  RECT client;
  GetClientRect(main.Handle(), &client);
  // The client area starts at 0, 0, so its right and bottom are its width and height, and the
  // bar's edges can be compared with them directly.
  const RECT status = test::ChildRect(main.statusBar.Handle());
  EXPECT_EQ(status.left, 0);
  EXPECT_EQ(status.right, client.right) << "across the whole width";
  EXPECT_EQ(status.bottom, client.bottom) << "along the bottom edge";
}

// Whether the first row of a list shows on the screen: its cells hold pixels of more
// than the background's colour.
bool ShowsText(HWND list) {
  // Carries out a repaint that is still due; without it the pixels read below could be those from
  // before the rows were drawn.
  UpdateWindow(list);
  RECT row;
  // The list must have at least one row, as there is no rectangle for row 0 otherwise.
  ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS);
  // The rectangle is in the list's client coordinates, but the pixels are read from the screen. A
  // RECT is mapped as its two corner points, hence the 2.
  MapWindowPoints(list, HWND_DESKTOP, reinterpret_cast<POINT*>(&row), 2);
  HDC screen = GetDC(nullptr);
  // One pixel near the row's top left corner stands for the background. The first pixel of another
  // colour settles the answer and ends both loops.
  const COLORREF background = GetPixel(screen, row.left + 1, row.top);
  bool other_colour = false;
  for (int y = row.top; y < row.bottom && !other_colour; ++y) {
    for (int x = row.left; x < row.right && !other_colour; ++x) {
      other_colour = GetPixel(screen, x, y) != background;
    }
  }
  ReleaseDC(nullptr, screen);
  return other_colour;
}

TEST_F(MainWindowTest, ListsThePortsSortedByCaptionText) {
  WriteThreePorts();
  test::WritePortKey("Port5", {{"Driver", "KAM"}});  // no label: an empty cell
  Open();
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "BPQ", "VHF"},
                                      {"10", "TCP", "Internet"},
                                      {"2", "AGW", "HF"},
                                      {"5", "KAM", ""}}));
  // A port without a label is no error, so nothing is reported.
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_TRUE(ShowsText(test::Main().portList.Handle())) << "drawn again after the load";
}

TEST_F(MainWindowTest, ColumnsKeepTheirWidths) {
  Open();
  HWND header = ListView_GetHeader(test::Main().portList.Handle());
  // The right edge of the first header item is the divider to drag; the press below lands one
  // pixel inside it.
  RECT divider;
  Header_GetItemRect(header, 0, &divider);
  // Drag the first divider 30 pixels to the right.
  PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(divider.right - 1, 5));
  PostMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(divider.right + 30, 5));
  PostMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(divider.right + 30, 5));
  test::Pump();
  // A drag that took hold would leave about 80 here; 50 is the width that the column was given.
  EXPECT_EQ(ListView_GetColumnWidth(test::Main().portList.Handle(), 0), 50);
}

TEST_F(MainWindowTest, AClickOnARowSelectsItsPort) {
  WriteThreePorts();
  Open();
  ClickRow(1);
  EXPECT_EQ(test::Main().portList.Selected(), 1);
  EXPECT_EQ(test::Main().SelectedPort(), 10);
  EXPECT_EQ(test::Main().SelectedRow(), 1);
  ClickRow(2);
  EXPECT_EQ(test::Main().SelectedPort(), 2);
  EXPECT_EQ(test::Main().SelectedRow(), 2);
}

TEST_F(MainWindowTest, ParamsWithoutASelectedRowSaysSelectAPort) {
  WriteThreePorts();
  Open();
  PressParams();  // before any click
  ASSERT_EQ(dialogs.Boxes().size(), 1u);

  // Selects a row first, so that the click on empty space has a selection to clear and a row
  // position to keep.
  ClickRow(0);
  ClickEmptySpace();
  EXPECT_EQ(test::Main().portList.Selected(), -1);
  EXPECT_EQ(test::Main().SelectedPort(), 0);
  EXPECT_EQ(test::Main().SelectedRow(), 0) << "a click that finds no row keeps the row position";
  PressParams();
  // A double-click that finds no row ends in the same message as the button.
  test::DoubleClick(test::Main().portList.Handle(), 20, 125);

  // One box before any click, one from the button after the selection was cleared, one from the
  // double-click.
  ASSERT_EQ(dialogs.Boxes().size(), 3u);
  for (const platform::RecordedBox& box : dialogs.Boxes()) {
    EXPECT_EQ(box.text, "Select a Port");
    EXPECT_EQ(box.caption, "Orvanecfg");
    EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(box.owner, test::Main().Handle());
  }
}

TEST_F(MainWindowTest, ParamsWithAnEmptyListDoesNothing) {
  Open();
  // With no port to select, neither the button nor the double-click asks for one.
  PressParams();
  test::DoubleClick(test::Main().portList.Handle(), 20, 40);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(MainWindowTest, TheMainWindowIsInertWhileAMessageBoxIsOpen) {
  WriteThreePorts();
  Open();
  // Starts as true, so the test also fails if the hook below never runs.
  bool enabled_while_shown = true;
  dialogs.WhileShown = [&](const platform::RecordedBox&) {
    enabled_while_shown = IsWindowEnabled(test::Main().Handle());
  };
  // No row is selected, so this brings up "Select a Port", and the hook looks at the main window
  // while that box is up.
  PressParams();
  EXPECT_FALSE(enabled_while_shown);
  EXPECT_TRUE(IsWindowEnabled(test::Main().Handle()));
}

// The close question: whether it is asked, what each answer does to the window and
// whether closing asks again.
struct CloseCase {
  const char* name;
  bool edit_applied;
  // 0 stands for no queued answer, in the case where no question may come.
  int answer;
  // In order: the question is shown; the window is still visible and the application not ended;
  // AsksToSave() still holds once the answer has been dealt with.
  bool asked, stays_open, asks_after;
};

// MainWindowTest is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CloseQuestionTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestionTest, AnswerDecides) {
  const CloseCase& c = GetParam();
  WriteThreePorts();
  Open();
  // An applied edit that is not yet saved is what makes closing ask; without one the window closes
  // straight away.
  if (c.edit_applied) test::ApplyLabel(1, "Changed");
  if (c.answer) dialogs.QueueAnswer(c.answer);
  // The close is only posted here. Pump handles it, with the question and its answer inside that
  // call.
  PostMessageA(test::Main().Handle(), WM_CLOSE, 0, 0);
  test::Pump();
  if (c.asked) {
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Save Configuration?");
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Orvane Ports Configurator");
    EXPECT_EQ(dialogs.Boxes()[0].flags, static_cast<unsigned>(MB_YESNOCANCEL | MB_ICONQUESTION));
  } else {
    EXPECT_TRUE(dialogs.Boxes().empty());
  }
  EXPECT_EQ(IsWindowVisible(test::Main().Handle()) != FALSE, c.stays_open);
  // Closing the main window ends the application too, so the two must agree.
  EXPECT_EQ(vcl::Application->Terminated(), !c.stays_open);
  EXPECT_EQ(test::Main().AsksToSave(), c.asks_after);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseQuestionTest,
    ::testing::Values(CloseCase{"NothingApplied", false, 0, false, false, false},
                      CloseCase{"Cancel", true, IDCANCEL, true, true, true},
                      CloseCase{"No", true, IDNO, true, false, false},
                      // saved: nothing is left unsaved
                      CloseCase{"Yes", true, IDYES, true, false, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, CancelAsksAgainAtTheNextClose) {
  WriteThreePorts();
  Open();
  test::ApplyLabel(1, "Changed");
  // The answers are used in turn. Cancel keeps both the window and the unsaved edit, so the second
  // close asks anew, and No lets the window go.
  dialogs.QueueAnswer(IDCANCEL);
  dialogs.QueueAnswer(IDNO);
  PostMessageA(test::Main().Handle(), WM_CLOSE, 0, 0);
  test::Pump();
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  PostMessageA(test::Main().Handle(), WM_CLOSE, 0, 0);
  test::Pump();
  EXPECT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
}

// A registry whose enumeration fails with an error after the first port.
class FailingRegistry : public platform::Win32Registry {
 public:
  int32_t EnumKey(platform::RegKey key, uint32_t index, std::string* name,
                  uint64_t* last_written) override {
    // Index 0 goes to the real registry, so one port is loaded before the error breaks off the
    // enumeration.
    if (index == 1) throw platform::Exception("The registry failed at the second port");
    return Win32Registry::EnumKey(key, index, name, last_written);
  }
};

TEST_F(MainWindowTest, ALoaderErrorIsShownAndTheWindowStillOpens) {
  WriteThreePorts();
  static FailingRegistry failing;  // it outlives the window, whose watch holds keys of it
  // The registry is swapped just for Open, the step that loads the ports, and the real one is put
  // back straight after.
  platform::Registry* real = ui::AppServices().registry;
  ui::AppServices().registry = &failing;
  Open();
  ui::AppServices().registry = real;

  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  // The exception's message has no full stop; the error display adds it because the message ends
  // in a letter.
  EXPECT_EQ(dialogs.Boxes()[0].text, "The registry failed at the second port.");
  EXPECT_EQ(dialogs.Boxes()[0].caption, kTitle);
  EXPECT_EQ(dialogs.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(ShowsText(test::Main().portList.Handle())) << "drawn again after the error";
  // The port read before the error stays listed; the other two were never reached.
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "BPQ", "VHF"}}));
}

TEST_F(MainWindowTest, TheStandardErrorDisplayEndsLettersAndDigitsWithAFullStop) {
  // The last character decides: "Port 7" gets a full stop, while a closing quote, a full stop or a
  // question mark is left as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"Failed to set data for 'Label'", "Failed to set data for 'Label'"},
      {"Port 7", "Port 7."},
      {"Already ended.", "Already ended."},
      {"What?", "What?"},
  };
  for (const auto& [message, shown] : cases) {
    // Drops the box of the case before, so that the count of one holds for each message.
    dialogs.Clear();
    vcl::Application->ShowException(platform::Exception(message));
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, shown);
  }
}

// The real path: the system's message box, read as it shows itself, closed with OK.
TEST_F(MainWindowTest, SelectAPortInTheSystemMessageBox) {
  WriteThreePorts();
  Open();
  // Takes the scripted double away, so the next message box is the system's own.
  vcl::Application->SetDialogs(nullptr);
  std::string shown_text, shown_caption;
  // Set up before the button is pressed, because PressParams does not return until the box is
  // closed. The callback reads the box, then closes it; the texts are kept outside it to be
  // compared afterwards.
  test::WhenModal([&] {
    // "#32770" is the window class of the system's dialogs, message boxes among them.
    HWND box = FindWindowA("#32770", "Orvanecfg");
    ASSERT_NE(box, nullptr);
    shown_caption = test::WindowText(box);
    // 0xFFFF is the control ID of the static text in a system message box.
    shown_text = test::WindowText(GetDlgItem(box, 0xFFFF));
    // The same command as a press of OK. It is posted, so the box closes after the callback is
    // done with it.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  PressParams();
  EXPECT_EQ(shown_caption, "Orvanecfg");
  EXPECT_EQ(shown_text, "Select a Port");
}

}  // namespace

namespace {

// A place partly off the work area, as another monitor or an old screen size leaves one.
struct OffPlace {
  const char* name;
  // Works the place out from the work area, which is known only when the test runs. The lambdas
  // below capture nothing, so they convert to this plain function pointer.
  POINT (*placed)(const RECT& work);
};

// No ports are written: what counts here is the window's frame, not its list.
class MainWindowPlace : public ::testing::TestWithParam<OffPlace> {
 protected:
  void SetUp() override { test::ResetProgram(dialogs); }
  void TearDown() override { test::EndProgram(); }
  platform::ScriptedDialogs dialogs;
};

// Placed partly off the work area, the main window comes up wholly inside it, moved as
// little as it takes.
TEST_P(MainWindowPlace, ComesUpWhollyInsideTheWorkArea) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const POINT placed = GetParam().placed(work);
  // Created but not yet shown, so the place can be set first. The correction has to be in effect
  // when Show returns, because the frame is read straight after it.
  test::CreateMainWindow();
  test::Main().SetLeft(placed.x);
  test::Main().SetTop(placed.y);
  test::Main().Show();
  RECT frame;
  GetWindowRect(test::Main().Handle(), &frame);
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  EXPECT_LE(frame.right, work.right);
  EXPECT_LE(frame.bottom, work.bottom);
  // Each place is off on one side only, so one coordinate must come through unchanged. In the case
  // "Left" the left edge moves in from work.left - 100 and the top stays at 200.
  EXPECT_TRUE(frame.left == placed.x || frame.top == placed.y) << "moved one way only";
}

// "Left" and "Above" start 100 pixels outside; "Right" and "Below" leave 50 and 20 pixels inside.
// The other coordinate is 200 throughout, and the window must fit there without a move, or it
// would be moved both ways.
INSTANTIATE_TEST_SUITE_P(
    OffTheWorkArea, MainWindowPlace,
    ::testing::Values(
        OffPlace{"Left", [](const RECT& work) { return POINT{work.left - 100, 200}; }},
        OffPlace{"Above", [](const RECT& work) { return POINT{200, work.top - 100}; }},
        OffPlace{"Right", [](const RECT& work) { return POINT{work.right - 50, 200}; }},
        OffPlace{"Below", [](const RECT& work) { return POINT{200, work.bottom - 20}; }}),
    [](const ::testing::TestParamInfo<OffPlace>& info) { return std::string(info.param.name); });

}  // namespace
