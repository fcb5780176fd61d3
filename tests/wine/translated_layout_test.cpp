// Every window in every language that the program speaks, at 100 % and 150 %: each
// control's text fits in it whole, no control hides another and no two share an access
// key; in English each window keeps its design's size. Run once more started in a
// locale of each language spoken, where the language is the one the system gives.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/text.h"
#include "platform/ui_languages_win32.h"
#include "platform/vcl/dpi.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/serial_device_map.h"
#include "tests/wine/support/ui_driver.h"
#include "texts/texts.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/new_port_dialog.h"
#include "ui/port_editor.h"

namespace {

using namespace std::string_literals;

// The languages to look at: the one the system gives when the run names the language it
// must be, else every one.
std::vector<const texts::Language*> LanguagesToCheck() {
  std::vector<const texts::Language*> languages;
  if (const char* expected = std::getenv("ORVANE_EXPECTED_LANGUAGE")) {
    const texts::Language& chosen = texts::ChooseLanguage(platform::PreferredUiLanguages());
    EXPECT_EQ(chosen.code, expected) << "the language the system gives";
    languages.push_back(&chosen);
  } else {
    for (const texts::Language& language : texts::Languages()) languages.push_back(&language);
  }
  return languages;
}

// As the system tells a window that it now shows on a monitor of `dpi`.
void MoveToMonitorOfDpi(HWND form, int dpi) {
  RECT suggested;
  GetWindowRect(form, &suggested);
  SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// The window at 96 and at 144 dpi, then back: every text fits, nothing overlaps and each
// column stands lined up; in English the client area and every control's place are the
// design's, scaled. No two of its controls share an access key.
void ExpectLaidOut(HWND form, SIZE design, bool english) {
  test::ExpectAccessKeysApart(form);
  for (int dpi : {96, 144, 96}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    MoveToMonitorOfDpi(form, dpi);
    test::ExpectTextsFit(form, dpi);
    test::ExpectControlsClearInside(form);
    test::ExpectColumnsLinedUp(form);
    const SIZE client = ClientSize(form);
    EXPECT_EQ(client.cy, vcl::ScaleToDpi(design.cy, dpi));
    if (english) {
      EXPECT_EQ(client.cx, vcl::ScaleToDpi(design.cx, dpi));
      test::ExpectDesignPlaces(form, dpi);
    } else {
      EXPECT_GE(client.cx, vcl::ScaleToDpi(design.cx, dpi));
    }
  }
}

class TranslatedLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::WritePortKey("Port2", {{"Driver", "TCP"}, {"Label", "Internet"}, {"Address", "6300"}});
    test::WritePortKey("Port3", {{"Driver", "TLN"}, {"Label", "Telnet"}, {"Address", "23"}});
  }
  void TearDown() override {
    test::EndProgram();
    texts::ShowLanguage(texts::Languages().front());
  }

  // Runs `check` in each language, on the main window opened anew in it.
  static void InEachLanguage(const std::function<void(bool english)>& check) {
    bool open = false;
    for (const texts::Language* language : LanguagesToCheck()) {
      SCOPED_TRACE(std::string(language->name));
      texts::ShowLanguage(*language);
      open ? test::RestartProgram() : test::OpenMainWindow();
      open = true;
      check(language->code == "en");
    }
  }


  test::DriverFolder drivers_{"translated-layout", {"BPQ.DLL", "TCP.DLL", "TLN.DLL"}};
  platform::ScriptedDialogs dialogs_;
  test::OwnLocalAppData local_{"orvane_translated_layout_local"};
};

TEST_F(TranslatedLayoutTest, TheMainWindow) {
  InEachLanguage([](bool english) {
    test::Main().statusBar.SetPanelText(0, texts::Text<texts::TextId::Modified>());
    ExpectLaidOut(test::Main().Handle(), {328, 329}, english);
  });
}

// Each item of the COM list, every one marked as a port of this machine, shows whole
// with its mark beside it in the drop-down list, beside the list's scroll bar.
void ExpectMarkedItemsFit(PortEditor& editor, int dpi) {
  MoveToMonitorOfDpi(editor.Handle(), dpi);
  const vcl::TComboBox& com = editor.ListOf(editor::Field::Com);
  const int mark = test::TextWidth(com.Handle(), texts::Text<texts::TextId::PresentMark>());
  const int list = static_cast<int>(SendMessageW(com.Handle(), CB_GETDROPPEDWIDTH, 0, 0));
  int marked = 0;
  for (int item = 0; item < com.Count(); ++item) {
    if (!com.Marked(item)) continue;
    ++marked;
    SCOPED_TRACE(com.Item(item) + " at " + std::to_string(dpi) + " dpi");
    EXPECT_LE(test::TextWidth(com.Handle(), com.Item(item)) + MulDiv(4, dpi, 96) + mark +
                  GetSystemMetrics(SM_CXVSCROLL),
              list);
  }
  EXPECT_EQ(marked, 10);
}

// A port of each kind of address: hexadecimal, a TCP port, a TLN port; on a machine
// whose serial ports are COM1 to COM10, all marked in the COM list.
TEST_F(TranslatedLayoutTest, TheEditorOfEachKindOfAddress) {
  std::vector<std::wstring> com_ports;
  for (int n = 1; n <= 10; ++n) com_ports.push_back(L"COM" + std::to_wstring(n));
  test::SerialDeviceMap map(com_ports);
  InEachLanguage([](bool english) {
    for (int port : {1, 2, 3}) {
      SCOPED_TRACE("port " + std::to_string(port));
      EXPECT_TRUE(test::WithEditorOn(port, [&](PortEditor& editor) {
        ExpectLaidOut(editor.Handle(), {391, 344}, english);
        if (port == 1) {  // a BPQ port has a COM port
          for (int dpi : {96, 144}) ExpectMarkedItemsFit(editor, dpi);
        }
      }));
    }
  });
}

TEST_F(TranslatedLayoutTest, TheNewPortDialogWithItsCopyBox) {
  InEachLanguage([](bool english) {
    ASSERT_TRUE(test::SelectPort(3));
    test::PressNew([&](NewPortDialog& dialog) {
      ASSERT_TRUE(IsWindowVisible(dialog.copyBox.Handle()));
      ExpectLaidOut(dialog.Handle(), {232, 88 + 23}, english);
    });
  });
}

// With a backup listed and selected, and with the reason shown in the list's place when
// the folder cannot be listed.
TEST_F(TranslatedLayoutTest, TheBackupsDialog) {
  const std::filesystem::path backup = local_.Backups() / "ports-000001-20261214-091500.reg";
  InEachLanguage([&](bool english) {
    std::filesystem::create_directories(local_.Backups());
    std::ofstream(backup, std::ios::binary)
        << "\xff\xfe"s + platform::Utf16leBytes(platform::Utf16FromUtf8(
                             "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1]"
                             "\r\n\"Paclen\"=\"128\"\r\n\r\n"));
    test::WithBackups([&](BackupsDialog& dialog) {
      ASSERT_EQ(dialog.backupList.Count(), 1);
      dialog.backupList.Select(0);
      ExpectLaidOut(dialog.Handle(), {356, 324}, english);
    });
    std::filesystem::remove_all(local_.Backups());
    std::ofstream(local_.Backups()) << "a file where the folder goes";
    test::WithBackups([&](BackupsDialog& dialog) {
      ASSERT_TRUE(IsWindowVisible(dialog.unlistedText.Handle()));
      ExpectLaidOut(dialog.Handle(), {356, 324}, english);
    });
    std::filesystem::remove(local_.Backups());
  });
}

}  // namespace
