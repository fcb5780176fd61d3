// Writes every control's place and size, and each form's client size, for every form in
// every language at 96 and 144 dpi, to the file that ORVANE_LAYOUT_DUMP names: one line a
// control, so that two builds' layouts compare with diff. A tool, not a test: run it
// under Wine on a virtual display as the tests run.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "platform/dialogs_scripted.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/ui_driver.h"
#include "texts/texts.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/new_port_dialog.h"
#include "ui/port_editor.h"

namespace {

using namespace std::string_literals;

// Gathers the lines of all forms and languages; the file is written only at the end of the test,
// so a failed ASSERT before that leaves none.
std::ostringstream dump;

// Only the message is sent, with the dpi in both halves of wParam. The suggested rectangle is the
// one the form has now, and SendMessageW returns once the form has handled it, so it can be
// measured straight after.
void MoveToMonitorOfDpi(HWND form, int dpi) {
  RECT suggested;
  GetWindowRect(form, &suggested);
  SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void DumpChildren(HWND form, HWND parent, const std::string& indent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    // Both corners are converted to the client area of the form, not of the direct parent: nested
    // controls share one origin, and where the form stands on the screen does not show in the
    // dump. With the client origin at 100,100, a corner at 110,140 is written as 10,40.
    MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
    dump << indent << test::ClassOf(child) << " \"" << test::TextOf(child) << "\" "
         << (IsWindowVisible(child) ? "" : "(hidden) ") << r.left << "," << r.top << " "
         << r.right - r.left << "x" << r.bottom - r.top;
    // Adds the size the button itself asks for, also for check boxes and group boxes, which share
    // the class. Two dumps compare only if the variable was set for both or for neither.
    if (std::getenv("ORVANE_IDEAL") && test::ClassOf(child) == "Button") {
      SIZE ideal{};
      SendMessageW(child, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
      dump << " ideal " << ideal.cx << "x" << ideal.cy;
    }
    dump << "\n";
    const std::string name = test::ClassOf(child);
    // The inner windows of these two are their own parts, not placed by the form, so the walk
    // stops there.
    if (name != "ComboBox" && name != "SysListView32") DumpChildren(form, child, indent + "  ");
  }
}

void DumpForm(const std::string& what, HWND form) {
  for (int dpi : {96, 144}) {
    MoveToMonitorOfDpi(form, dpi);
    RECT client;
    GetClientRect(form, &client);
    dump << "== " << texts::ShownLanguage().code << " " << what << " at " << dpi
         << " dpi: client " << client.right << "x" << client.bottom << "\n";
    DumpChildren(form, form, "  ");
  }
  // The main window stays open while the other forms are dumped, so it is put back to 96 dpi.
  MoveToMonitorOfDpi(form, 96);
}

class LayoutDump : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    // Each port's Driver below is the name of a DLL in this folder without its extension, such as
    // BPQ for BPQ.DLL.
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "TCP"}, {"Label", "Internet"}, {"Address", "6300"}});
    test::WritePortKey("Port3", {{"Driver", "TLN"}, {"Label", "Telnet"}, {"Address", "23"}});
    test::WritePortKey("Port4", {{"Driver", "SCS"}, {"Label", "Pactor"}});
  }
  void TearDown() override {
    test::EndProgram();
    texts::ShowLanguage(texts::Languages().front());
  }
  test::DriverFolder drivers_{"layout-dump", {"BPQ.DLL", "TCP.DLL", "TLN.DLL", "SCS.DLL"}};
  platform::ScriptedDialogs dialogs_;
  test::OwnLocalAppData local_{"orvane_layout_dump_local"};
};

TEST_F(LayoutDump, EveryFormInEveryLanguage) {
  const std::filesystem::path backup = local_.Backups() / "ports-000001-20261214-091500.reg";
  bool open = false;
  for (const texts::Language& language : texts::Languages()) {
    texts::ShowLanguage(language);
    // The language is already chosen here, so the new main window comes up in it; only the first
    // round has no program to restart.
    open ? test::RestartProgram() : test::OpenMainWindow();
    open = true;
    test::Main().statusBar.SetPanelText(0, texts::Text<texts::TextId::Modified>());
    DumpForm("main window", test::Main().Handle());
    for (int port : {1, 2, 3, 4}) {
      test::WithEditorOn(port, [&](PortEditor& editor) {
        DumpForm("editor of port " + std::to_string(port), editor.Handle());
      });
    }
    // A failure ends the whole test here, as the dumps that follow count on the selected port.
    ASSERT_TRUE(test::SelectPort(3));
    test::PressNew([&](NewPortDialog& dialog) { DumpForm("new port", dialog.Handle()); });
    std::filesystem::create_directories(local_.Backups());
    // The stream is a temporary, closed at the end of the statement, so the backup is complete on
    // disk before the dialog opens. The two leading bytes are the UTF-16LE byte order mark.
    std::ofstream(backup, std::ios::binary)
        << "\xff\xfe"s + platform::Utf16leBytes(platform::Utf16FromUtf8(
                             "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]"
                             "\r\n\"Paclen\"=\"128\"\r\n\r\n"));
    test::WithBackups([&](BackupsDialog& dialog) {
      dialog.backupList.Select(0);
      DumpForm("backups", dialog.Handle());
    });
    // A plain file takes the folder's name, so no backups can be listed and the dialog shows its
    // other state. It is removed afterwards, or create_directories would fail in the next
    // language.
    std::filesystem::remove_all(local_.Backups());
    std::ofstream(local_.Backups()) << "a file where the folder goes";
    test::WithBackups([&](BackupsDialog& dialog) { DumpForm("backups unlisted", dialog.Handle()); });
    std::filesystem::remove(local_.Backups());
  }
  const char* path = std::getenv("ORVANE_LAYOUT_DUMP");
  // Binary mode keeps the line ends as bare "\n"; without the variable the file goes into the
  // current directory.
  std::ofstream(path ? path : "layout-dump.txt", std::ios::binary) << dump.str();
}

}  // namespace
