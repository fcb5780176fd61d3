// Removing a port and opening the backups from the keys, from outside: orvanecfg.exe in a
// process of its own, real key presses through the X server, at 100 % and 150 %. The
// results are read from the windows: the rows, the boxes, the focus, the places.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/text.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"
#include "tests/wine/support/ui_driver.h"

namespace {

using namespace std::chrono_literals;
using test::Await;
using test::Press;

class RemoveAndBackupsKeys : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
  }
  void TearDown() override {
    program_.reset();
    test::RemoveOrvaneKeys();
  }

  int Scale(int design) const { return MulDiv(design, GetParam(), 96); }
  // Starts the program at the test's dpi with the keyboard in the port list.
  ::testing::AssertionResult Start() {
    test::SystemDpi dpi(GetParam());
    program_ = std::make_unique<test::OutsideProgram>();
    main_ = program_->Start();
    if (!main_) return ::testing::AssertionFailure() << "the main window did not show";
    list_ = test::PortList(main_);
    if (!test::FocusForKeys(main_)) return ::testing::AssertionFailure() << "no X focus";
    return Await(test::FocusOn(*program_, list_));
  }
  // The program's message box ("Orvanecfg") shown with the keyboard in it.
  test::Effect BoxOpened(HWND* box) const { return test::Opened(*program_, "Orvanecfg", box); }
  int Rows() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
  static HWND Box() {
    HWND box = FindWindowA("#32770", "Orvanecfg");
    return box && IsWindowVisible(box) ? box : nullptr;
  }
  static std::string BoxText(HWND box) {
    return test::TextOf(GetDlgItem(box, 0xFFFF));  // the static text of a message box
  }
  static bool NoBoxFor(std::chrono::milliseconds time) {
    for (auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
      if (Box()) return false;
    }
    return true;
  }
  // Every control of a window shows, inside its client area and clear of the others.
  static void ExpectChildrenInside(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      EXPECT_TRUE(IsWindowVisible(child)) << test::TextOf(child);
    test::ExpectControlsClearInside(window);
  }

  // The reason stands where the list of backups stood, which is hidden: from its top left
  // corner, no wider than the list.
  static void ExpectInThePlaceOfTheHiddenList(HWND dialog, HWND reason) {
    HWND list = FindWindowExA(dialog, nullptr, WC_LISTVIEWA, nullptr);  // the first
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindowVisible(list));
    const RECT place = test::ChildRect(list), at = test::ChildRect(reason);
    EXPECT_EQ(at.left, place.left);
    EXPECT_EQ(at.top, place.top);
    EXPECT_LE(at.right, place.right);
  }

  // One backup of a save that changed port 1's label, in the folder that the program
  // started from here uses.
  void WriteABackup() {
    std::filesystem::create_directories(local_.Backups());
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]\r\n"
        "\"Label\"=\"Old\"\r\n\r\n";
    std::ofstream(local_.Backups() / "ports-000001-20261201-080000.reg", std::ios::binary)
        << "\xff\xfe" << platform::Utf16leBytes(platform::Utf16FromUtf8(text));
  }

  test::OwnLocalAppData local_{"orvane_keys_local"};  // inherited by the program
  std::unique_ptr<test::OutsideProgram> program_;
  HWND main_ = nullptr, list_ = nullptr;
};

// Delete asks, and Enter answers No, the default: the box goes for good and the port
// stays; Y removes its row. Nothing is written before the save.
TEST_P(RemoveAndBackupsKeys, DeleteAsksWithNoTheDefaultAndYRemovesTheRow) {
  ASSERT_TRUE(Start());
  ExpectChildrenInside(main_);
  ASSERT_TRUE(Press("Home", test::RowSelected(list_, 0)));
  HWND box = nullptr;
  ASSERT_TRUE(Press("Delete", BoxOpened(&box)));
  EXPECT_EQ(BoxText(box).rfind("Remove port 1?", 0), 0u) << BoxText(box);
  ASSERT_TRUE(Press("Return", test::Closed(box)));
  EXPECT_TRUE(NoBoxFor(700ms)) << "the box came back";
  EXPECT_EQ(Rows(), 2);
  EXPECT_TRUE(Await(test::FocusOn(*program_, list_)));

  ASSERT_TRUE(Press("Delete", BoxOpened(&box)));
  ASSERT_TRUE(Press("y", {"one row left", [&] { return Rows() == 1; }}));
  EXPECT_TRUE(Await(test::TextIs(test::StatusBar(main_), "Modified")));
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Driver"), "BPQ");
}

// Alt+B opens the backups over the main window, every control shown at its scale; Enter
// asks once to restore the backup chosen, and Enter again answers No; Esc closes the
// dialog and the keyboard is back in the main window, on the button that opened it.
TEST_P(RemoveAndBackupsKeys, AltBOpensTheBackupsEnterAsksAndEscCloses) {
  WriteABackup();
  ASSERT_TRUE(Start());
  HWND dialog = nullptr;
  ASSERT_TRUE(Press("alt+b", test::Opened(*program_, "Backups", &dialog)));
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, Scale(356));
  EXPECT_EQ(client.bottom, Scale(324));
  ExpectChildrenInside(dialog);
  EXPECT_TRUE(Await({"the keyboard in the list",
                     [&] { return test::ClassOf(program_->Focus()) == "SysListView32"; },
                     [&] { return test::ClassOf(program_->Focus()); }}));
  // Below the list, read as a screen reader reads it: what Restore would change now.
  HWND changes = test::NamedBy(dialog, texts::TextId::RestoringChanges);
  EXPECT_EQ(test::RowsOf(changes, 1),
            (std::vector<test::ListRow>{{{"Port 1  Label  VHF -> Old"}, false}}));
  HWND box = nullptr;
  ASSERT_TRUE(Press("Return", BoxOpened(&box)));
  EXPECT_EQ(BoxText(box).rfind("Restore the ports as they were before the save of "
                               "2026-12-01 08:00:00 (port 1)?", 0),
            0u)
      << BoxText(box);
  ASSERT_TRUE(Press("Return", test::Closed(box)));
  EXPECT_TRUE(NoBoxFor(700ms)) << "asked again";
  EXPECT_TRUE(IsWindowVisible(dialog)) << "No keeps the dialog";
  EXPECT_EQ(test::ReadString(test::PortKeyPath(1), "Label"), "VHF");
  ASSERT_TRUE(Press("Escape", test::Hidden(dialog)));
  // The access key pressed the button as a click does: the keyboard is back on it.
  HWND backups_button = test::Button(main_, texts::TextId::BackupsButton);
  EXPECT_TRUE(Await(test::FocusOn(*program_, backups_button)));
}

// The backup folder replaced by a file: the dialog opens with the reason in the list's
// place and the keyboard on Close; Alt+O says the same in a box, which Enter closes for
// good; Esc closes the dialog. Opened again, Enter closes it: nothing to restore.
TEST_P(RemoveAndBackupsKeys, AFolderThatCannotBeListedIsToldAndEnterCloses) {
  std::filesystem::create_directories(local_.path() / "Orvane");
  std::ofstream(local_.Backups(), std::ios::binary) << "a file";
  const std::string folder = local_.Backups().string();
  const std::string why = "The backup folder \"" + folder + "\" cannot be listed: \"" + folder +
                          "\" is a file, not a folder.";
  ASSERT_TRUE(Start());
  HWND dialog = nullptr;
  ASSERT_TRUE(Press("alt+b", test::Opened(*program_, "Backups", &dialog)));
  HWND reason = test::ChildShowing(dialog, why);
  ASSERT_NE(reason, nullptr);
  ExpectInThePlaceOfTheHiddenList(dialog, reason);
  test::ExpectControlsClearInside(dialog);
  EXPECT_TRUE(Await({"the focus on Close",
                     [&] { return test::TextOf(program_->Focus()) == "Close"; },
                     [&] { return test::TextOf(program_->Focus()); }}));

  HWND box = nullptr;
  ASSERT_TRUE(Press("alt+o", BoxOpened(&box)));
  EXPECT_EQ(BoxText(box), why);
  ASSERT_TRUE(Press("Return", test::Closed(box)));
  EXPECT_TRUE(NoBoxFor(700ms)) << "the box came back";
  EXPECT_TRUE(IsWindowVisible(dialog));
  ASSERT_TRUE(Press("Escape", test::Hidden(dialog)));

  // The closed dialog's X window is gone before the keys go to the main window again.
  ASSERT_TRUE(
      test::WaitUntil([] { return !test::Xdotool("search --onlyvisible --name '^Backups$'"); }));
  ASSERT_TRUE(test::FocusForKeys(main_));
  ASSERT_TRUE(Press("alt+b", test::Opened(*program_, "Backups", &dialog)));
  EXPECT_TRUE(Press("Return", test::Hidden(dialog)));
  EXPECT_TRUE(NoBoxFor(700ms)) << "Enter pressed Close, not Restore";
  EXPECT_EQ(test::FileContents(local_.Backups()), "a file");
}

INSTANTIATE_TEST_SUITE_P(Scales, RemoveAndBackupsKeys, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Dpi" + std::to_string(info.param);
                         });

}  // namespace
