// After each of the system's message boxes and each modal form, the window that opened it
// is the active and the foreground window again. A box gets its owner enabled: the box
// disables it itself, and enables it again before it goes, so that the system hands the
// activation back to it; a modal form disables its owner, and enables it before it hides.
// The real MessageBoxW, watched as it is called and, by a hook, as it comes and goes;
// every box and form closed with real keys through the X server.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/dialogs_win32.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/real_input.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/new_port_dialog.h"
#include "ui/port_editor.h"

namespace {

// What a hook on the thread saw of the last system dialog (a message box) made on it.
struct SeenBox {
  HWND box = nullptr, owner = nullptr;
  // Visible windows of the thread that took input while the box was being activated.
  std::vector<HWND> enabled_behind;
  bool owner_enabled_when_called = false, owner_enabled_when_destroyed = false;
};
SeenBox seen;

bool IsDialogClass(const wchar_t* name) {
  if (IS_INTRESOURCE(name)) return reinterpret_cast<ULONG_PTR>(name) == 32770;
  return std::wstring_view(name) == L"#32770";
}

BOOL CALLBACK CollectEnabled(HWND window, LPARAM box) {
  wchar_t window_class[32] = {};
  GetClassNameW(window, window_class, 32);
  if (window != reinterpret_cast<HWND>(box) && IsWindowVisible(window) &&
      IsWindowEnabled(window) && std::wstring_view(window_class) != TOOLTIPS_CLASSW)
    seen.enabled_behind.push_back(window);
  return TRUE;
}

LRESULT CALLBACK WatchBoxes(int code, WPARAM wparam, LPARAM lparam) {
  const HWND window = reinterpret_cast<HWND>(wparam);
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTW& created = *reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs;
    if (IsDialogClass(created.lpszClass)) {
      seen.box = window;
      seen.owner = created.hwndParent;
    }
  } else if (code == HCBT_ACTIVATE && window == seen.box) {
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, wparam);
  } else if (code == HCBT_DESTROYWND && window == seen.box) {
    seen.owner_enabled_when_destroyed = IsWindowEnabled(seen.owner);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The system's box, as the program calls it; whether its owner was enabled at the call.
// (The box disables its owner before it makes its window: a hook sees it disabled.)
class SystemBoxes : public platform::Win32Dialogs {
 public:
  int MessageBox(platform::WindowHandle owner, const std::string& text,
                 const std::string& caption, unsigned flags) override {
    seen.owner_enabled_when_called = IsWindowEnabled(static_cast<HWND>(owner));
    return Win32Dialogs::MessageBox(owner, text, caption, flags);
  }
};

// Presses a real key in a window once it shows, from within the modal loop that runs
// it; `window` is asked for again until it gives one.
void PressWhenShown(const std::function<HWND()>& window, const std::string& key, int tries = 300) {
  test::WhenModal([=] {
    HWND shown = window();
    if (!shown || !IsWindowVisible(shown)) {
      if (tries > 0) PressWhenShown(window, key, tries - 1);
      return;
    }
    EXPECT_TRUE(test::FocusForKeys(shown));
    EXPECT_TRUE(test::Xdotool("key " + key));
  });
}

::testing::AssertionResult ActiveAndInFront(HWND window) {
  if (!test::WaitUntil([&] { test::Pump(); return GetForegroundWindow() == window; }))
    return ::testing::AssertionFailure() << "in front: " << test::WindowText(GetForegroundWindow());
  if (GetActiveWindow() != window)
    return ::testing::AssertionFailure() << "active: " << test::WindowText(GetActiveWindow());
  return ::testing::AssertionSuccess();
}

class BackToTheOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::OpenMainWindow();
    vcl::Application->SetDialogs(&system_boxes_);
    hook_ = SetWindowsHookExW(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(test::FocusForKeys(test::Main().Handle()));
  }
  void TearDown() override {
    UnhookWindowsHookEx(hook_);
    test::CancelWhenModal();
    test::EndProgram();
  }

  // `open_box` shows a box from `opener`, which Return closes (answering No to a
  // question); the box then hands the activation back.
  static void ExpectBoxGivesActivationBack(HWND opener, const std::function<void()>& open_box) {
    seen = {};
    PressWhenShown([] { return seen.box; }, "Return");
    open_box();
    test::CancelWhenModal();
    ASSERT_NE(seen.box, nullptr) << "no box";
    EXPECT_FALSE(IsWindow(seen.box)) << "the box is closed";
    EXPECT_EQ(seen.owner, opener);
    EXPECT_TRUE(seen.enabled_behind.empty()) << "no window of the program takes input behind it";
    EXPECT_TRUE(seen.owner_enabled_when_called) << "the box found its owner enabled";
    EXPECT_TRUE(seen.owner_enabled_when_destroyed) << "and enabled it again before it went";
    EXPECT_TRUE(ActiveAndInFront(opener));
  }

  platform::ScriptedDialogs dialogs_;
  SystemBoxes system_boxes_;
  test::DriverFolder drivers_{"back_to_the_opener", {"BPQ.DLL"}};
  test::OwnLocalAppData local_{"orvane_back_to_the_opener_local"};
  HHOOK hook_ = nullptr;
};

TEST_F(BackToTheOpener, AfterABoxOfTheMainWindow) {
  ExpectBoxGivesActivationBack(test::Main().Handle(), [] {  // "Select a Port"
    SendMessageA(test::Main().paramsButton.Handle(), BM_CLICK, 0, 0);
  });
}

TEST_F(BackToTheOpener, AfterABoxOfEachModalForm) {
  ASSERT_TRUE(test::SelectPort(1));
  test::WithEditor([](PortEditor& editor) {
    SCOPED_TRACE("port editor");
    ExpectBoxGivesActivationBack(editor.Handle(), [&] {
      test::Retype(editor.EditOf(editor::Field::Paclen).Handle(), "q");
    });
  });
  test::PressNew([](NewPortDialog& dialog) {
    SCOPED_TRACE("new-port dialog");
    ExpectBoxGivesActivationBack(dialog.Handle(), [&] {  // port 1 is taken
      dialog.numberEdit.SetText("1");
      SendMessageA(dialog.okButton.Handle(), BM_CLICK, 0, 0);
    });
  });
  std::filesystem::create_directories(local_.Backups());
  std::ofstream(local_.Backups() / "ports-000001-20261201-080000.reg") << "not a backup";
  test::WhenModal([] {
    BackupsDialog* dialog = test::ModalForm<BackupsDialog>();
    ASSERT_NE(dialog, nullptr);
    SCOPED_TRACE("backups dialog");
    ExpectBoxGivesActivationBack(dialog->Handle(), [&] {  // the file is refused
      test::PressKey(dialog->backupList.Handle(), VK_RETURN);  // Restore is disabled for it
    });
    dialog->SetModalResult(vcl::mrCancel);
  });
  SendMessageA(test::Main().backupsButton.Handle(), BM_CLICK, 0, 0);
}

// Each modal form, closed with Esc: the main window is active and in front again.
struct ModalCase {
  const char* name;
  vcl::TButton MainWindow::*opens;
};

class AfterAModalForm : public BackToTheOpener, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(AfterAModalForm, TheMainWindowIsActiveAndInFrontAgain) {
  ASSERT_TRUE(test::SelectPort(1));
  HWND form = nullptr, owner = nullptr;
  bool owner_enabled_while_up = true;
  PressWhenShown(
      [&] {
        form = GetActiveWindow() != test::Main().Handle() ? GetActiveWindow() : nullptr;
        if (!form) return form;
        owner = GetWindow(form, GW_OWNER);
        owner_enabled_while_up = IsWindowEnabled(owner);
        return form;
      },
      "Escape");
  SendMessageA((test::Main().*GetParam().opens).Handle(), BM_CLICK, 0, 0);
  test::CancelWhenModal();
  ASSERT_NE(form, nullptr) << "no modal form";
  EXPECT_FALSE(IsWindow(form) && IsWindowVisible(form)) << "Esc closed it";
  EXPECT_EQ(owner, test::Main().Handle());
  EXPECT_FALSE(owner_enabled_while_up);
  EXPECT_TRUE(IsWindowEnabled(test::Main().Handle()));
  EXPECT_TRUE(ActiveAndInFront(test::Main().Handle()));
}

INSTANTIATE_TEST_SUITE_P(Forms, AfterAModalForm,
                         ::testing::Values(ModalCase{"PortEditor", &MainWindow::paramsButton},
                                           ModalCase{"NewPort", &MainWindow::newButton},
                                           ModalCase{"Backups", &MainWindow::backupsButton}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
