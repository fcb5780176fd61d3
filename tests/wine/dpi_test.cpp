// Both windows at other dpi: designed at 96 dots per inch, scaled when created on a
// monitor of another dpi (Wine's LogPixels setting, the program in a process of its own)
// and when moved to one (WM_DPICHANGED, in this process).
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/vcl/dpi.h"
#include "tests/wine/support/effects.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

const SIZE kMainDesign = {328, 329};
const SIZE kEditorDesign = {391, 344};

int Scale(int design, int dpi) { return MulDiv(design, dpi, 96); }

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// A control of a form, at its place within its parent's client area.
struct Place {
  std::string window_class, text;
  RECT rect;
  HWND parent;
  int text_width;  // a label's caption on one line in its font; -1: not measured
};

bool IsLabel(const Place& place) { return place.window_class == "Static"; }

// The caption's width as it shows on one line in the window's font; measured only in
// this process, which alone may use the window's font.
int TextWidth(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return -1;
  const std::string text = test::TextOf(window);
  HDC dc = GetDC(window);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT extent = {};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old_font);
  ReleaseDC(window, dc);
  return extent.right;
}

// Every control of a form, in window order; the inner parts of combo boxes and lists
// (placed by the controls themselves) left out.
std::vector<Place> ControlPlaces(HWND form) {
  std::vector<Place> places;
  EnumChildWindows(
      form,
      [](HWND child, LPARAM list) -> BOOL {
        HWND parent = GetParent(child);
        std::string parent_class = test::ClassOf(parent);
        if (parent_class == "ComboBox" || parent_class == "SysListView32") return TRUE;
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
        reinterpret_cast<std::vector<Place>*>(list)->push_back(
            {test::ClassOf(child), test::TextOf(child), rect, parent, TextWidth(child)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&places));
  return places;
}

// Each control at `dpi` where its 96-dpi place puts it: left, top, width and height
// scaled (a combo box's height is its selection field's, which its font decides). A
// label is wider only when its whole caption needs it (a title centred over the window
// grows on both sides); controls apart at 96 dpi stay apart.
void ExpectScaledPlaces(const std::vector<Place>& at_96, const std::vector<Place>& scaled,
                        int dpi) {
  ASSERT_EQ(at_96.size(), scaled.size());
  for (std::size_t i = 0; i < at_96.size(); ++i) {
    const RECT& design = at_96[i].rect;
    const RECT& shown = scaled[i].rect;
    SCOPED_TRACE(at_96[i].window_class + " \"" + at_96[i].text + "\"");
    EXPECT_EQ(scaled[i].text, at_96[i].text);
    const int width = Scale(design.right - design.left, dpi);
    if (IsLabel(scaled[i]) && scaled[i].text_width > width) {  // a title stays centred
      EXPECT_NEAR(shown.left, Scale(design.left, dpi), (scaled[i].text_width - width + 1) / 2);
    } else if (IsLabel(scaled[i]) && scaled[i].text_width < 0) {  // not measured from here
      EXPECT_NEAR(shown.left, Scale(design.left, dpi), 1);
    } else {
      EXPECT_EQ(shown.left, Scale(design.left, dpi));
    }
    EXPECT_EQ(shown.top, Scale(design.top, dpi));
    if (!IsLabel(scaled[i])) {
      EXPECT_EQ(shown.right - shown.left, width);
    } else if (scaled[i].text_width >= 0) {
      EXPECT_EQ(shown.right - shown.left, std::max(width, scaled[i].text_width));
    } else {
      EXPECT_GE(shown.right - shown.left, width);
    }
    if (at_96[i].window_class != "ComboBox") {
      EXPECT_EQ(shown.bottom - shown.top, Scale(design.bottom - design.top, dpi));
    }
    for (std::size_t j = 0; j < i; ++j) {
      RECT common;
      if (at_96[j].parent != at_96[i].parent || IntersectRect(&common, &design, &at_96[j].rect))
        continue;
      EXPECT_FALSE(IntersectRect(&common, &shown, &scaled[j].rect))
          << "overlaps " << at_96[j].window_class << " \"" << at_96[j].text << "\"";
    }
  }
}

int FontHeight(HWND window) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// The face that the program's font should have on this system: the TrueType Microsoft
// Sans Serif where it is installed, else MS Sans Serif.
std::string InstalledFace() {
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyA(wanted.lfFaceName, "Microsoft Sans Serif");
  bool true_type = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(
      screen, &wanted,
      [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM found) -> int {
        if ((type & TRUETYPE_FONTTYPE) && lstrcmpiA(font->lfFaceName, "Microsoft Sans Serif") == 0)
          *reinterpret_cast<bool*>(found) = true;
        return 1;
      },
      reinterpret_cast<LPARAM>(&true_type), 0);
  ReleaseDC(nullptr, screen);
  return true_type ? "Microsoft Sans Serif" : "MS Sans Serif";
}

// The character set of the user's code page, which the default one stands for.
int CodePageCharset() {
  CHARSETINFO info{};
  TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(GetACP())), &info,
                       TCI_SRCCODEPAGE);
  return static_cast<int>(info.ciCharset);
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Every window of a form that has a font has the program's: 8 points at `dpi`, of the
// installed face, in the default character set; and the system gives that very face,
// with the glyphs of the user's code page.
void ExpectProgramFonts(HWND form, int dpi) {
  const std::string face = InstalledFace();
  int checked = 0;
  for (HWND window : Descendants(form)) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    if (!font) continue;
    SCOPED_TRACE(test::ClassOf(window) + " \"" + test::TextOf(window) + "\"");
    LOGFONTA asked{};
    ASSERT_EQ(GetObjectA(font, sizeof asked, &asked), static_cast<int>(sizeof asked));
    EXPECT_STREQ(asked.lfFaceName, face.c_str());
    EXPECT_EQ(asked.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(asked.lfHeight, -MulDiv(8, dpi, 72));
    EXPECT_EQ(asked.lfWeight, FW_NORMAL);
    HDC dc = GetDC(window);
    HGDIOBJ old_font = SelectObject(dc, font);
    char given[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof given, given);
    EXPECT_STREQ(given, face.c_str()) << "the system gave another face";
    EXPECT_EQ(GetTextCharset(dc), CodePageCharset());
    SelectObject(dc, old_font);
    ReleaseDC(window, dc);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

// As the system tells a window that it now shows on a monitor of `dpi`.
void MoveToMonitorOfDpi(HWND form, int dpi) {
  RECT suggested;
  GetWindowRect(form, &suggested);
  SendMessageA(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Moves a form to monitors of 125, 150 and 200 % and back, checking it at each.
void ExpectRescaledOnDpiChange(HWND form, SIZE design) {
  const std::vector<Place> at_96 = ControlPlaces(form);
  HWND first_control = GetWindow(form, GW_CHILD);
  EXPECT_EQ(FontHeight(first_control), -11);

  for (int dpi : {120, 144, 192}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    MoveToMonitorOfDpi(form, dpi);
    SIZE client = ClientSize(form);
    EXPECT_EQ(client.cx, Scale(design.cx, dpi));
    EXPECT_EQ(client.cy, Scale(design.cy, dpi));
    ExpectScaledPlaces(at_96, ControlPlaces(form), dpi);
    EXPECT_EQ(FontHeight(first_control), -MulDiv(8, dpi, 72));  // 8 points
    ExpectProgramFonts(form, dpi);
  }

  MoveToMonitorOfDpi(form, 96);
  SIZE client = ClientSize(form);
  EXPECT_EQ(client.cx, design.cx);
  EXPECT_EQ(client.cy, design.cy);
  ExpectScaledPlaces(at_96, ControlPlaces(form), 96);
  EXPECT_EQ(FontHeight(first_control), -11);
  ExpectProgramFonts(form, 96);
}

class DpiChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs);
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
  }
  void TearDown() override { test::EndProgram(); }
  platform::ScriptedDialogs dialogs;
};

TEST_F(DpiChangeTest, TheMainWindowFollowsItsMonitor) {
  test::OpenMainWindow();
  ExpectRescaledOnDpiChange(test::Main().Handle(), kMainDesign);
  EXPECT_EQ(ListView_GetColumnWidth(test::Main().portList.Handle(), 2), 185);
  MoveToMonitorOfDpi(test::Main().Handle(), 144);
  test::ExpectColumnsFill(test::Main().portList.Handle(), false);  // the Label column's width left
}

// Twelve ports need the vertical scroll bar, one does not: the Label column takes the
// width left at 96 and 144 dpi, as another program adds and removes ports.
TEST_F(DpiChangeTest, TheListOfPortsNeverScrollsSideways) {
  const auto write_ports = [](int first, int last) {
    for (int port = first; port <= last; ++port)
      test::WritePortKey("Port" + std::to_string(port), {{"Driver", "BPQ"}, {"Label", "L"}});
  };
  write_ports(2, 12);
  test::OpenMainWindow();
  HWND main = test::Main().Handle();
  HWND list = test::Main().portList.Handle();
  const auto rows_become = [&](int count) {
    return test::WaitUntil([&] {
      test::ServeFor(20);  // the list follows the registry from the program's loop
      return ListView_GetItemCount(list) == count;
    });
  };
  for (int dpi : {96, 144}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    MoveToMonitorOfDpi(main, dpi);
    ASSERT_EQ(ListView_GetItemCount(list), 12);
    test::ExpectColumnsFill(list, true);

    for (int port = 2; port <= 12; ++port) test::DeleteKey(test::PortKeyPath(port));
    ASSERT_TRUE(rows_become(1));
    test::ExpectColumnsFill(list, false);

    write_ports(2, 12);
    ASSERT_TRUE(rows_become(12));
    test::ExpectColumnsFill(list, true);
  }
}

TEST_F(DpiChangeTest, TheEditorFollowsItsMonitor) {
  test::OpenMainWindow();
  test::ClickRow(0);
  test::WithEditor([](PortEditor& editor) { ExpectRescaledOnDpiChange(editor.Handle(), kEditorDesign); });
}

// Runs `check` on each window as the operator has it open: the main window, then the
// editor over it.
void OnEachWindow(const std::function<void(HWND form, SIZE design)>& check) {
  test::OpenMainWindow();
  {
    SCOPED_TRACE("the main window");
    check(test::Main().Handle(), kMainDesign);
  }
  test::ClickRow(0);
  test::WithEditor([&](PortEditor& editor) {
    SCOPED_TRACE("the editor");
    check(editor.Handle(), kEditorDesign);
  });
}

// The outer size of `form` with a client area of `client` at `dpi`, as the system
// measures a window of its styles.
SIZE FrameAt(HWND form, SIZE client, int dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
  RECT frame = {0, 0, client.cx, client.cy};
  EXPECT_TRUE(adjust && adjust(&frame, GetWindowLongA(form, GWL_STYLE), FALSE,
                               GetWindowLongA(form, GWL_EXSTYLE), dpi));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

SIZE Scale(SIZE design, int dpi) { return {Scale(design.cx, dpi), Scale(design.cy, dpi)}; }

SIZE FrameSize(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// Before it moves a window to a monitor of another dpi, the system asks it the size it
// will need there: the frame around its design scaled to that dpi, exactly.
TEST_F(DpiChangeTest, EachWindowTellsTheExactSizeItNeedsAtAnotherDpi) {
  OnEachWindow([](HWND form, SIZE design) {
    for (int dpi : {96, 120, 144, 168, 192, 288}) {
      SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
      SIZE needed = {-1, -1};  // the system offers its own guess here
      EXPECT_EQ(SendMessageA(form, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&needed)),
                TRUE);
      const SIZE exact = FrameAt(form, Scale(design, dpi), dpi);
      EXPECT_EQ(needed.cx, exact.cx);
      EXPECT_EQ(needed.cy, exact.cy);
    }
    // Where the window is now, the frame that it has.
    SIZE needed = {};
    SendMessageA(form, WM_GETDPISCALEDSIZE, 96, reinterpret_cast<LPARAM>(&needed));
    EXPECT_EQ(needed.cx, FrameSize(form).cx);
    EXPECT_EQ(needed.cy, FrameSize(form).cy);
  });
}

// Counts the moves and resizes of one window, as they reach it.
class PositionChanges {
 public:
  explicit PositionChanges(HWND window) {
    window_ = window;
    count_ = 0;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, Seen, nullptr, GetCurrentThreadId());
  }
  ~PositionChanges() { UnhookWindowsHookEx(hook_); }
  int Count() const { return count_; }

 private:
  static LRESULT CALLBACK Seen(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && sent->hwnd == window_ && sent->message == WM_WINDOWPOSCHANGED) {
      const auto* change = reinterpret_cast<const WINDOWPOS*>(sent->lParam);
      if ((change->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) ++count_;
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  static inline HWND window_;
  static inline int count_;
  HHOOK hook_;
};

// Moved to a monitor of another dpi, a window takes the rectangle that the system
// suggests, place and size in one step, and its client area is its design at that dpi.
// (Under Wine the title bar keeps its size when a test announces another dpi, so the
// suggested rectangle is made here from the window's real borders, as the system makes
// it from the size the window asked for.)
TEST_F(DpiChangeTest, EachWindowTakesTheSuggestedRectangleInOneStep) {
  OnEachWindow([](HWND form, SIZE design) {
    const std::vector<Place> at_96 = ControlPlaces(form);
    for (int dpi : {120, 144, 192, 96}) {
      SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
      RECT now;
      GetWindowRect(form, &now);
      const SIZE client = ClientSize(form), scaled = Scale(design, dpi);
      RECT suggested = {now.left + 40, now.top + 30, 0, 0};
      suggested.right = suggested.left + FrameSize(form).cx - client.cx + scaled.cx;
      suggested.bottom = suggested.top + FrameSize(form).cy - client.cy + scaled.cy;
      PositionChanges changes(form);
      SendMessageA(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      EXPECT_EQ(changes.Count(), 1);
      RECT shown;
      GetWindowRect(form, &shown);
      EXPECT_TRUE(EqualRect(&shown, &suggested))
          << shown.left << "," << shown.top << " " << shown.right - shown.left << "x"
          << shown.bottom - shown.top;
      EXPECT_EQ(ClientSize(form).cx, scaled.cx);
      EXPECT_EQ(ClientSize(form).cy, scaled.cy);
      ExpectScaledPlaces(at_96, ControlPlaces(form), dpi);
    }
  });
}

// ---------------------------------------------------------------- created at a dpi

// What an operator meets at one dpi, from outside.
struct ShownProgram {
  std::vector<Place> main, editor;
  std::vector<int> editor_tab_order;  // control IDs, from the first control on
};

class ScaledProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Com", "2"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  // Starts the program at `dpi`, checks its windows' sizes and the editor's place, and
  // works it with the keyboard: Alt+P opens the editor, Tab walks it, Esc and Alt+C
  // close it.
  static ShownProgram RunAt(int dpi) {
    test::SystemDpi system_dpi(dpi);
    test::OutsideProgram program;
    ShownProgram shown;
    HWND main = program.Start();
    if (!main) {
      ADD_FAILURE() << "the program did not show its window";
      return shown;
    }
    SIZE client = ClientSize(main);
    EXPECT_EQ(client.cx, Scale(kMainDesign.cx, dpi));
    EXPECT_EQ(client.cy, Scale(kMainDesign.cy, dpi));
    shown.main = ControlPlaces(main);

    HWND list = test::PortList(main);
    EXPECT_EQ(test::ClassOf(list), "SysListView32");
    RECT header;
    GetWindowRect(ListView_GetHeader(list), &header);
    test::PostClick(list, Scale(20, dpi), header.bottom - header.top + Scale(5, dpi));
    EXPECT_TRUE(test::WaitUntil([&] { return program.Focus() == list; }));

    HWND editor = nullptr;
    if (!program.PressWithAlt('P', test::Opened(program, "Port 1", &editor))) {
      ADD_FAILURE() << "Alt+P opened no editor with the focus in it";
      return shown;
    }
    client = ClientSize(editor);
    EXPECT_EQ(client.cx, Scale(kEditorDesign.cx, dpi));
    EXPECT_EQ(client.cy, Scale(kEditorDesign.cy, dpi));
    RECT main_frame, editor_frame;
    GetWindowRect(main, &main_frame);
    GetWindowRect(editor, &editor_frame);
    EXPECT_EQ(editor_frame.top, main_frame.top + Scale(20, dpi));
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(editor_frame.left, std::max(main_frame.left - Scale(35, dpi), work.left))
        << "further left, as far as the work area goes";
    shown.editor = ControlPlaces(editor);

    HWND first = program.Focus();
    for (HWND focus = first; focus && shown.editor_tab_order.size() < 40;) {
      shown.editor_tab_order.push_back(GetDlgCtrlID(focus));
      if (!program.PressKey(VK_TAB, test::FocusMoved(program))) {
        ADD_FAILURE() << "Tab moved no focus from control " << GetDlgCtrlID(focus);
        break;
      }
      focus = program.Focus();
      if (focus == first) break;
    }
    EXPECT_TRUE(program.PressKey(VK_ESCAPE, test::Closed(editor))) << "Esc";

    EXPECT_TRUE(program.PressWithAlt('P', test::Opened(program, "Port 1", &editor)))
        << "Alt+P again";
    EXPECT_TRUE(program.PressWithAlt('C', test::Closed(editor))) << "Alt+C";

    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);  // nothing applied: no question
    EXPECT_TRUE(program.Ended());
    return shown;
  }
};

TEST_F(ScaledProgramTest, At144DpiBothWindowsAreOneAndAHalfTimesTheirDesign) {
  ShownProgram at_96 = RunAt(96);
  ShownProgram at_144 = RunAt(144);
  ExpectScaledPlaces(at_96.main, at_144.main, 144);
  ExpectScaledPlaces(at_96.editor, at_144.editor, 144);
  EXPECT_GE(at_96.editor_tab_order.size(), 10u);  // the fields that a BPQ port uses
  EXPECT_EQ(at_144.editor_tab_order, at_96.editor_tab_order);
}

}  // namespace
