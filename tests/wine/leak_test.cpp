// What the port editor leaves behind: nothing of its own. It is opened and closed 500
// times. The process's USER and GDI object counts end where they were (where the
// system keeps them: Wine does not). The process heap, where the system and the common
// controls keep what they attach to windows, grows no more than it does for the same
// windows made with plain Win32 calls (Wine's own controls keep a few bytes of some
// windows after they are gone).
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

constexpr int kOpenings = 500;

// The bytes in use in the process heap.
std::size_t ProcessHeapInUse() {
  HANDLE heap = GetProcessHeap();
  std::size_t in_use = 0;
  HeapLock(heap);
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) in_use += entry.cbData;
  }
  HeapUnlock(heap);
  return in_use;
}

// How much the process heap grows, per run, over `runs` runs of `step` (after a few
// runs that make whatever is made once).
template <class Step>
std::size_t HeapGrowthPerRun(int runs, Step step) {
  for (int i = 0; i < 5; ++i) step();
  const std::size_t before = ProcessHeapInUse();
  for (int i = 0; i < runs; ++i) step();
  const std::size_t after = ProcessHeapInUse();
  return after > before ? (after - before) / runs : 0;
}

// A window of the editor as plain Win32 calls make it: its class, styles, text, place,
// font and hint, below the window it stands in.
struct Blueprint {
  std::string window_class, text, hint;
  DWORD style, ex_style;
  RECT place;
  HFONT font;
  int parent;  // index of the window it stands in; -1 for the top-level window
};

std::string ClassName(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The editor's windows that it made itself: the form, the controls on it and in its
// groups (not the windows that the controls make for their own parts), with hints.
std::vector<Blueprint> BlueprintOf(HWND form) {
  std::vector<Blueprint> windows;
  std::vector<HWND> made;
  auto add = [&](HWND window, int parent) {
    Blueprint b{ClassName(window), test::WindowText(window), "",
                static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
                static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), test::ChildRect(window),
                reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), parent};
    windows.push_back(b);
    made.push_back(window);
  };
  add(form, -1);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const bool holds_controls = i == 0 || (windows[i].ex_style & WS_EX_CONTROLPARENT);
    if (!holds_controls) continue;
    for (HWND child = GetWindow(made[i], GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      add(child, static_cast<int>(i));
  }
  // The hints: one tooltip per hinted field.
  for (HWND tip = nullptr; (tip = FindWindowExA(nullptr, tip, TOOLTIPS_CLASSA, nullptr));) {
    if (GetWindow(tip, GW_OWNER) != form) continue;
    char text[128] = "";
    TOOLINFOA tool{TTTOOLINFOA_V1_SIZE};
    tool.lpszText = text;
    if (!SendMessageA(tip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool))) continue;
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (made[i] == reinterpret_cast<HWND>(tool.uId)) windows[i].hint = text;
    }
  }
  return windows;
}

// The system's own classes stand as they are; the program's (its forms and groups)
// are made as plain windows of a class that leaves everything to the system.
const char* PlainClass(const std::string& window_class) {
  static const char kPlain[] = "PlainWindow";
  static const bool registered = [] {
    WNDCLASSA plain{};
    plain.lpfnWndProc = DefWindowProcA;
    plain.hInstance = GetModuleHandleA(nullptr);
    plain.lpszClassName = kPlain;
    return RegisterClassA(&plain) != 0;
  }();
  return registered && window_class.rfind("Orvane", 0) == 0 ? kPlain : window_class.c_str();
}

// Makes the windows of a blueprint with plain Win32 calls, shows them and destroys them.
void MakeAndDestroy(const std::vector<Blueprint>& blueprint) {
  std::vector<HWND> made;
  for (const Blueprint& b : blueprint) {
    HWND parent = b.parent < 0 ? nullptr : made[b.parent];
    const RECT& r = b.place;
    HWND window = CreateWindowExA(b.ex_style, PlainClass(b.window_class), b.text.c_str(),
                                  b.style & ~WS_VISIBLE, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, parent, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    if (b.font) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(b.font), TRUE);
    made.push_back(window);
    if (b.hint.empty()) continue;
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               made[0], nullptr, GetModuleHandleA(nullptr), nullptr);
    TOOLINFOA tool{TTTOOLINFOA_V1_SIZE};
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = const_cast<char*>(b.hint.c_str());
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
  ShowWindow(made[0], SW_SHOWNA);
  test::Pump();
  DestroyWindow(made[0]);
  test::Pump();
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    test::WritePortKey("Port1", {{"Driver", "TCP"}, {"Label", "Net"}});
    test::OpenMainWindow();
    test::ClickRow(0);
  }
  void TearDown() override { test::EndProgram(); }

  platform::ScriptedDialogs dialogs_;
};

TEST_F(ResourcesTest, OpeningAndClosingTheEditorLeavesNothingOfItsOwnBehind) {
  std::vector<Blueprint> blueprint;
  ASSERT_TRUE(test::WithEditor([&](PortEditor& e) { blueprint = BlueprintOf(e.Handle()); }));
  ASSERT_GT(blueprint.size(), 35u);
  const DWORD user_objects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  const DWORD gdi_objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);

  const std::size_t editor = HeapGrowthPerRun(kOpenings, [] {
    ASSERT_TRUE(test::WithEditor([](PortEditor&) {}));
  });
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user_objects);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi_objects);
  const std::size_t plain = HeapGrowthPerRun(kOpenings, [&] { MakeAndDestroy(blueprint); });
  EXPECT_LE(editor, plain) << "bytes kept per opening, against the same windows made plainly";
  std::printf("heap kept per opening: %zu bytes, %zu by the same windows made plainly\n", editor,
              plain);
}

}  // namespace
