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
  auto& found = *reinterpret_cast<std::pair<DWORD, bool>*>(found_pointer);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == found.first && IsWindowVisible(window)) found.second = true;
  return !found.second;
}

// Whether a process shows a top-level window.
bool VisibleWindowOf(DWORD process) {
  std::pair<DWORD, bool> found{process, false};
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

// A first start that does not answer (its thread is held here) keeps the second
// waiting a few seconds at most; the second shows nothing meanwhile, and ends.
TEST_F(SingleInstanceTest, SecondStartShowsNothingWhileTheFirstDoesNotAnswer) {
  ASSERT_NE(first_.Start(), nullptr);
  ASSERT_NE(SuspendThread(first_.Thread()), static_cast<DWORD>(-1));
  const Stored before = ReadStored();
  test::OutsideProgram second;
  ASSERT_TRUE(second.Launch());
  bool shown = false;
  while (!second.Ended(100)) shown = shown || VisibleWindowOf(second.ProcessId());
  ResumeThread(first_.Thread());

  EXPECT_FALSE(shown);
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(ReadStored(), before);
  EXPECT_EQ(first_.ExitCode(), STILL_ACTIVE);
}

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
  HWND list = test::ControlAt(main, 30, 120);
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
