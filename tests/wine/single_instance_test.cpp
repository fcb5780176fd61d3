// One tool per desktop, seen from outside: orvanecfg.exe started a second time while a
// first one runs brings the first to the front, as the operator left it, and ends
// without reading or writing anything of its own.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/wine/support/backups.h"
#include "tests/wine/support/effects.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"

namespace {

using test::WaitForWindow;
using test::WaitUntil;

// This test's own window answers while it waits.
void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// What a start could change: the port keys, every value as stored, and the backups.
struct Stored {
  test::RawValues port1, port2;
  std::vector<std::filesystem::path> backups;
  bool operator==(const Stored&) const = default;
};

BOOL CALLBACK FindVisibleOf(HWND window, LPARAM found_pointer) {
  auto& found = *reinterpret_cast<std::pair<DWORD, HWND>*>(found_pointer);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == found.first && IsWindowVisible(window)) found.second = window;
  return !found.second;
}

// A top-level window that a process shows; null when it shows none.
HWND VisibleWindowOf(DWORD process) {
  std::pair<DWORD, HWND> found{process, nullptr};
  EnumWindows(FindVisibleOf, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Com", "2"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
    front_ = CreateWindowExA(0, "STATIC", "Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             400, 400, 200, 100, nullptr, nullptr, nullptr, nullptr);
  }

  void TearDown() override {
    DestroyWindow(front_);
    test::RemoveOrvaneKeys();
  }

  Stored ReadStored() const {
    return {test::ReadAllRaw(test::PortKeyPath(1)), test::ReadAllRaw(test::PortKeyPath(2)),
            local_.BackupFiles()};
  }

  // A window takes the foreground, as when the operator turns to it. (Asked again
  // while waiting: the display's focus events of a window just shown may still be on
  // their way, and give the foreground back to the window they are for.)
  static bool InFront(HWND window) {
    return WaitUntil([&] {
      PumpMessages();
      if (GetForegroundWindow() == window) return true;
      SetForegroundWindow(window);
      return false;
    });
  }
  // Another program of the desktop in front.
  bool AnotherProgramInFront() { return InFront(front_); }

  // Starts orvanecfg.exe once more; true when it ended of itself, with status 0, and
  // left the registry and the backups as they were.
  ::testing::AssertionResult SecondStartEndsAtOnce() {
    const Stored before = ReadStored();
    test::OutsideProgram second;
    if (!second.Launch()) return ::testing::AssertionFailure() << "not started";
    if (!second.Ended(10000)) return ::testing::AssertionFailure() << "still running after 10 s";
    if (second.ExitCode() != 0) return ::testing::AssertionFailure() << "status " << second.ExitCode();
    if (!(ReadStored() == before)) return ::testing::AssertionFailure() << "stored values changed";
    return ::testing::AssertionSuccess();
  }

  // Minimizes the first's main window and puts a window of this program in front.
  bool MinimizeBehindAnother(HWND main) {
    ShowWindow(main, SW_MINIMIZE);
    return WaitUntil([&] { return IsIconic(main); }) && AnotherProgramInFront();
  }

  test::OwnLocalAppData local_{"orvane_single_instance_local"};
  test::OutsideProgram first_;
  HWND front_ = nullptr;
};

TEST_F(SingleInstanceTest, SecondStartRestoresTheMinimizedFirstAndEnds) {
  HWND main = first_.Start();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(MinimizeBehindAnother(main));

  EXPECT_TRUE(SecondStartEndsAtOnce());
  EXPECT_TRUE(WaitUntil([&] {
    PumpMessages();
    return !IsIconic(main) && IsWindowVisible(main) && GetForegroundWindow() == main;
  })) << "iconic " << IsIconic(main) << ", foreground " << GetForegroundWindow();
  EXPECT_EQ(first_.ExitCode(), STILL_ACTIVE);
  EXPECT_EQ(WaitForWindow(nullptr, "Orvane Ports Add-in"), main) << "no second main window";
}

TEST_F(SingleInstanceTest, FirstInFrontAlreadyStaysAsItIs) {
  HWND main = first_.Start();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(InFront(main));

  EXPECT_TRUE(SecondStartEndsAtOnce());
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_FALSE(IsIconic(main));
}

TEST_F(SingleInstanceTest, SecondStartRestoresTheMinimizedFirstWithItsEditorForward) {
  HWND main = first_.Start();
  ASSERT_NE(main, nullptr);
  HWND editor = test::OpenFirstRow(main, "Port 1");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(MinimizeBehindAnother(main));

  EXPECT_TRUE(SecondStartEndsAtOnce());
  EXPECT_TRUE(WaitUntil([&] {
    PumpMessages();
    return !IsIconic(main) && IsWindowVisible(editor) && GetForegroundWindow() == editor;
  })) << "iconic " << IsIconic(main) << ", foreground " << GetForegroundWindow();
}

BOOL CALLBACK PostCloseIfHiddenOf(HWND window, LPARAM process) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(process) && !IsWindowVisible(window)) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// A close posted to every window of the program (as Wine's taskkill does) reaches its
// hidden windows too: the first still answers a later start after one.
TEST_F(SingleInstanceTest, FirstStillAnswersAfterACloseOfItsHiddenWindows) {
  HWND main = first_.Start();
  ASSERT_NE(main, nullptr);
  EnumWindows(PostCloseIfHiddenOf, first_.ProcessId());
  ASSERT_TRUE(AnotherProgramInFront());

  EXPECT_TRUE(SecondStartEndsAtOnce());
  EXPECT_TRUE(WaitUntil([&] {
    PumpMessages();
    return GetForegroundWindow() == main;
  }));
}

// A first start that does not answer: the second waits a few seconds at most, showing
// nothing meanwhile, then says so in a box of its own; OK, pressed on the keyboard, ends
// it with status 0, and it has read and written nothing.
// Runs an action when it goes, however the test ends.
class OnExit {
 public:
  explicit OnExit(std::function<void()> action) : action_(std::move(action)) {}
  ~OnExit() {
    if (action_) action_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;
  bool Armed() const { return static_cast<bool>(action_); }

 private:
  std::function<void()> action_;
};

struct SilentFirstCase {
  const char* name;
  // Holds the session's mutex as a first start that does not answer would; returns what
  // lets it go again.
  std::function<std::function<void()>(test::OutsideProgram& first)> hold;
};

void PrintTo(const SilentFirstCase& silent, std::ostream* out) { *out << silent.name; }

class SingleInstanceSilentFirstTest : public SingleInstanceTest,
                                      public ::testing::WithParamInterface<SilentFirstCase> {};

const char kTitle[] = "Orvane Configuration Ports Tool";
const char kNoAnswer[] =
    "Orvanecfg is already running, but it does not answer.\n\n"
    "Wait a moment and start it again. If it still does not answer, end it in the Task "
    "Manager (the edits it has not saved are lost) and start it again.";

// The texts of a box's visible buttons, and whether it shows an icon.
struct BoxControls {
  std::vector<std::string> buttons;
  bool icon = false;
};

BOOL CALLBACK AddShownControl(HWND control, LPARAM controls_pointer) {
  auto& controls = *reinterpret_cast<BoxControls*>(controls_pointer);
  if (!IsWindowVisible(control)) return TRUE;
  const std::string window_class = test::ClassOf(control);
  if (window_class == "Button") controls.buttons.push_back(test::TextOf(control));
  if (window_class == "Static" && (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
    controls.icon = true;
  return TRUE;
}

// The box of a later start that got no answer, once it shows with its caption; null
// when the start shows another window or ends first.
HWND NoAnswerBoxOf(test::OutsideProgram& start) {
  HWND box = nullptr, other = nullptr;
  WaitUntil([&] {
    PumpMessages();
    HWND shown = VisibleWindowOf(start.ProcessId());
    const bool is_box = shown && test::ClassOf(shown) == "#32770" && test::TextOf(shown) == kTitle;
    (is_box ? box : other) = shown;
    // A box is visible a moment before its caption is set: wait for the caption.
    return is_box || start.ExitCode() != STILL_ACTIVE;
  });
  EXPECT_NE(box, nullptr) << "other window: " << test::ClassOf(other) << " \""
                          << test::TextOf(other) << "\", status " << start.ExitCode();
  if (box) {
    EXPECT_EQ(test::TextOf(GetDlgItem(box, 0xFFFF)), kNoAnswer);
  }
  return box;
}

// The closed boxes' X windows are gone before the next test's windows take the focus.
bool NoAnswerBoxGone() {
  return WaitUntil([] {
    return !test::Xdotool(std::string("search --onlyvisible --name '^") + kTitle + "$'");
  });
}

TEST_P(SingleInstanceSilentFirstTest, SecondStartSaysTheFirstDoesNotAnswerAndEnds) {
  const OnExit release(GetParam().hold(first_));
  ASSERT_TRUE(release.Armed());
  const Stored before = ReadStored();
  test::OutsideProgram second;
  ASSERT_TRUE(second.Launch());
  HWND box = NoAnswerBoxOf(second);
  ASSERT_NE(box, nullptr);
  BoxControls controls;
  EnumChildWindows(box, AddShownControl, reinterpret_cast<LPARAM>(&controls));
  EXPECT_EQ(controls.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(controls.icon);
  EXPECT_EQ(second.ExitCode(), STILL_ACTIVE) << "the box waits for the operator";

  EXPECT_TRUE(WaitUntil([&] {
    PumpMessages();
    return GetForegroundWindow() == box;
  }))
      << "in front: " << test::TextOf(GetForegroundWindow());
  ASSERT_TRUE(test::FocusForKeys(box));
  ASSERT_TRUE(test::Press("Return", test::Closed(box)));
  EXPECT_TRUE(second.Ended(10000));
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(ReadStored(), before);
  EXPECT_TRUE(NoAnswerBoxGone());
}

INSTANTIATE_TEST_SUITE_P(
    Holds, SingleInstanceSilentFirstTest,
    ::testing::Values(
        // Its thread held here: the hidden window is found, and does not answer.
        SilentFirstCase{"FirstsThreadHeld",
                        [](test::OutsideProgram& first) -> std::function<void()> {
                          if (!first.Start() ||
                              SuspendThread(first.Thread()) == static_cast<DWORD>(-1))
                            return {};
                          return [&first] {
                            ResumeThread(first.Thread());
                            EXPECT_EQ(first.ExitCode(), STILL_ACTIVE);
                          };
                        }},
        // The mutex owned by this test, with no window to ask.
        SilentFirstCase{"MutexWithoutWindow",
                        [](test::OutsideProgram&) -> std::function<void()> {
                          HANDLE mutex =
                              CreateMutexW(nullptr, TRUE, L"Local\\OrvanecfgSingleInstance");
                          if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return {};
                          return [mutex] {
                            ReleaseMutex(mutex);
                            CloseHandle(mutex);
                          };
                        }}),
    [](const ::testing::TestParamInfo<SilentFirstCase>& info) {
      return std::string(info.param.name);
    });

// Each start comes after the one before has ended: each runs on its own, as the
// benchmark's and the scripts' repeated starts do.
TEST_F(SingleInstanceTest, AfterTheFirstEndsTheNextStartRunsOnItsOwn) {
  for (int start = 0; start < 2; ++start) {
    test::OutsideProgram program;
    HWND main = program.Start();
    ASSERT_NE(main, nullptr) << "start " << start;
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Ended()) << "start " << start;
    EXPECT_EQ(program.ExitCode(), 0u);
  }
}

// Three starts while the first hangs: the second and the third say that it does not
// answer. Once the first is gone, a start runs as the first while their boxes are still
// up (they hold nothing that marks a first start), and a start after it comes to it.
TEST_F(SingleInstanceTest, OnceAHangingFirstIsGoneTheNextStartIsFirstWhileBoxesAreUp) {
  ASSERT_NE(first_.Start(), nullptr);
  ASSERT_NE(SuspendThread(first_.Thread()), static_cast<DWORD>(-1));
  test::OutsideProgram second, third;
  ASSERT_TRUE(second.Launch());
  ASSERT_NE(NoAnswerBoxOf(second), nullptr);
  ASSERT_TRUE(third.Launch());
  HWND third_box = NoAnswerBoxOf(third);
  ASSERT_NE(third_box, nullptr);

  ASSERT_TRUE(first_.Kill());
  test::OutsideProgram next;
  HWND main = next.Start();
  EXPECT_NE(main, nullptr) << "shown by the next start: "
                           << test::TextOf(VisibleWindowOf(next.ProcessId()));
  EXPECT_EQ(second.ExitCode(), STILL_ACTIVE) << "the second's box is still up";
  EXPECT_TRUE(IsWindowVisible(third_box));
  if (main) {
    ASSERT_TRUE(AnotherProgramInFront());
    EXPECT_TRUE(SecondStartEndsAtOnce());
    EXPECT_TRUE(WaitUntil([&] {
      PumpMessages();
      return GetForegroundWindow() == main;
    }));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(next.Ended());
  }

  for (test::OutsideProgram* waiting : {&second, &third}) {
    HWND box = VisibleWindowOf(waiting->ProcessId());
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waiting->Ended(10000));
    EXPECT_EQ(waiting->ExitCode(), 0u);
  }
  EXPECT_TRUE(NoAnswerBoxGone());
}

// A handle to the mutex held by a program that does not own it: as a start that got no
// answer held it before, or after its owner ended without letting go (abandoned). Neither
// keeps a start from running as the first.
struct LeftHandleCase {
  const char* name;
  bool owned_by_an_ended_thread;
};

void PrintTo(const LeftHandleCase& left, std::ostream* out) { *out << left.name; }

class SingleInstanceLeftHandleTest : public SingleInstanceTest,
                                     public ::testing::WithParamInterface<LeftHandleCase> {};

const wchar_t kMutex[] = L"Local\\OrvanecfgSingleInstance";

// Takes the mutex and ends without letting go of it.
DWORD WINAPI OwnAndEnd(void* handle) {
  *static_cast<HANDLE*>(handle) = CreateMutexW(nullptr, TRUE, kMutex);
  return 0;
}

TEST_P(SingleInstanceLeftHandleTest, AStartRunsAsTheFirst) {
  HANDLE handles[2] = {CreateMutexW(nullptr, FALSE, kMutex), nullptr};
  const OnExit close([&handles] {
    for (HANDLE handle : handles)
      if (handle) CloseHandle(handle);
  });
  ASSERT_NE(handles[0], nullptr);
  if (GetParam().owned_by_an_ended_thread) {
    HANDLE owner = CreateThread(nullptr, 0, OwnAndEnd, &handles[1], 0, nullptr);
    ASSERT_NE(owner, nullptr);
    WaitForSingleObject(owner, INFINITE);
    CloseHandle(owner);
    ASSERT_NE(handles[1], nullptr);
  }

  HWND main = first_.Start();
  ASSERT_NE(main, nullptr) << "shown: " << test::TextOf(VisibleWindowOf(first_.ProcessId()));
  ASSERT_TRUE(AnotherProgramInFront());
  EXPECT_TRUE(SecondStartEndsAtOnce());
  EXPECT_TRUE(WaitUntil([&] {
    PumpMessages();
    return GetForegroundWindow() == main;
  }));
}

INSTANTIATE_TEST_SUITE_P(Handles, SingleInstanceLeftHandleTest,
                         ::testing::Values(LeftHandleCase{"HeldWithoutOwning", false},
                                           LeftHandleCase{"AbandonedByItsOwner", true}),
                         [](const ::testing::TestParamInfo<LeftHandleCase>& info) {
                           return std::string(info.param.name);
                         });

// A window of the first that takes input in place of its main window, and how the
// operator opens it there: the step awaited to have `opened` as its effect.
struct ModalCase {
  const char* name;
  std::function<::testing::AssertionResult(test::OutsideProgram&, HWND main,
                                           const test::Effect& opened)>
      open;
  const char* caption;
};

void PrintTo(const ModalCase& modal, std::ostream* out) { *out << modal.name; }

class SingleInstanceModalTest : public SingleInstanceTest,
                                public ::testing::WithParamInterface<ModalCase> {};

TEST_P(SingleInstanceModalTest, SecondStartBringsTheFirstsOpenWindowForward) {
  const ModalCase& modal = GetParam();
  HWND main = first_.Start();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(InFront(main)) << "the keyboard in the first";
  HWND window = nullptr;
  ASSERT_TRUE(modal.open(first_, main, test::Opened(first_, modal.caption, &window)));
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }));
  ASSERT_TRUE(AnotherProgramInFront());

  EXPECT_TRUE(SecondStartEndsAtOnce());
  EXPECT_TRUE(WaitUntil([&] {
    PumpMessages();
    return GetForegroundWindow() == window;
  })) << "foreground " << GetForegroundWindow() << ", main " << main;
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowEnabled(main)) << "the main window still waits for it";
}

::testing::AssertionResult SelectFirstRow(HWND main) {
  HWND list = test::PortList(main);
  const POINT row = test::FirstListRow(list);
  test::PostClick(list, row.x, row.y);
  return test::Await(test::RowSelected(list, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SingleInstanceModalTest,
    ::testing::Values(
        ModalCase{"Editor",
                  [](test::OutsideProgram&, HWND main, const test::Effect& opened) {
                    test::OpenFirstRow(main, "Port 1");
                    return test::Await(opened);
                  },
                  "Port 1"},
        ModalCase{"NewPortDialog",
                  [](test::OutsideProgram& program, HWND, const test::Effect& opened) {
                    return program.PressWithAlt('N', opened);
                  },
                  "New Port"},
        ModalCase{"BackupsDialog",
                  [](test::OutsideProgram& program, HWND, const test::Effect& opened) {
                    return program.PressWithAlt('B', opened);
                  },
                  "Backups"},
        ModalCase{"RemoveQuestion",
                  [](test::OutsideProgram& program, HWND main, const test::Effect& opened) {
                    if (auto selected = SelectFirstRow(main); !selected) return selected;
                    return program.PressWithAlt('R', opened);
                  },
                  "Orvanecfg"}),
    [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

}  // namespace
