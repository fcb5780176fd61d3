// The program in the operator's language. This test runs in the plain environment and
// once more under Wine started in a locale of each language spoken; ORVANE_EXPECTED_LANGUAGE
// names the language that it must find there (English when unset). The language comes
// from the system as start-up takes it; the main window, the editor, the save question
// and the refusals show that language's texts, read from the real controls and the
// system's own boxes; and what a save stores, announces and backs up is the same as
// under English, a backup written under one language restoring under the other.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/ui_languages_win32.h"
#include "platform/wide.h"
#include "tests/wine/support/accessible.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/driver_folder.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/ui_driver.h"
#include "texts/texts.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

using editor::Field;
using test::PortKeyPath;
using texts::Text;
using texts::TextId;

// ---------------------------------------------------------------- the language expected

std::string ExpectedCode() {
  const char* code = std::getenv("ORVANE_EXPECTED_LANGUAGE");
  return code && *code ? code : "en";
}

const texts::Language& English() { return texts::Languages()[0]; }

// The language that start-up shows on this system.
const texts::Language& ChosenAsAtStartUp() {
  return texts::ChooseLanguage(platform::PreferredUiLanguages());
}

// A few words of each language as its speakers write them, where English has others: a
// run that expects the language finds them in the windows, so that English texts (or
// another language's) cannot pass for it.
struct OwnWords {
  std::string_view code, main_caption, installed, apply;
};
constexpr OwnWords kOwnWords[] = {
    {"es", "Complemento", "instalados", "Aplicar"},
    {"de", "Ports-Add-In", "Installierte", "bernehmen"},
    {"fr", "Module", "installés", "Appliquer"},
    {"it", "Componente", "installate", "Applica"},
    {"pt", "Suplemento", "instaladas", "Aplicar"},
};

// The expected language's words; none when English is expected.
const OwnWords* ExpectedWords() {
  for (const OwnWords& words : kOwnWords) {
    if (words.code == ExpectedCode()) return &words;
  }
  return nullptr;
}

bool Holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- reading the windows

// The titles of a list view's columns, as it shows them.
std::vector<std::string> ColumnTitles(HWND list) {
  std::vector<std::string> titles;
  for (int column = 0;; ++column) {
    wchar_t title[256] = L"";
    LVCOLUMNW item{};
    item.mask = LVCF_TEXT;
    item.pszText = title;
    item.cchTextMax = ARRAYSIZE(title);
    if (!SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&item))) break;
    titles.push_back(platform::Utf8FromWide(title));
  }
  return titles;
}

// A system message box as it showed itself.
struct SeenBox {
  std::string caption, text;
};

// Reads the next system message box of this caption once it shows, and closes it with
// `button`.
void ReadAndCloseNextBox(const std::string& caption, int button, SeenBox& seen, int tries = 300) {
  test::WhenModal([caption, button, &seen, tries] {
    HWND box = FindWindowW(L"#32770", platform::Wide(caption).c_str());
    if (!box) {
      if (tries > 0) ReadAndCloseNextBox(caption, button, seen, tries - 1);
      return;
    }
    seen = {test::UnicodeText(box), test::UnicodeText(GetDlgItem(box, 0xFFFF))};
    PostMessageW(box, WM_COMMAND, button, 0);
  });
}

void PickItem(vcl::TComboBox& combo, const std::string& item) {
  const int index = combo.FindItem(item);
  ASSERT_NE(index, -1) << item;
  test::PickItem(combo.Handle(), index);
}

// The name of a backup with its digits (number, date and time) masked.
std::string FormOfName(std::string name) {
  for (char& c : name) {
    if (std::isdigit(static_cast<unsigned char>(c))) c = '#';
  }
  return name;
}

// ---------------------------------------------------------------- the fixture

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    test::ResetProgram(dialogs_);
    ShowAsAtStartUp(ChosenAsAtStartUp());
    drivers_.Register();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Com", "1"}, {"Label", "VHF"},
                                 {"Paclen", "250"}, {"Mode", "RU"}, {"Disabled", "false"}});
    test::WritePortKey("Port2", {{"Driver", "AGW"}, {"Label", "HF"}});
  }
  void TearDown() override {
    test::EndProgram();
    CoUninitialize();
  }

  // Shows a language as start-up does: before the application's title and the windows.
  static void ShowAsAtStartUp(const texts::Language& language) {
    texts::ShowLanguage(language);
    vcl::Application->SetTitle(Text<TextId::AppTitle>());
  }

  void CloseAnswering(int answer) {
    dialogs_.QueueAnswer(answer);
    test::CloseMainWindow();
  }

  // What one save of the edits below left: the port keys as stored, what the listener
  // received, and the save's backup.
  struct Saved {
    test::RawValues port1, port2;
    std::vector<std::string> announced;
    std::string backup_name, backup_bytes;
  };

  // Edits of every kind on the two ports, applied, then saved at closing: a number, the
  // label emptied (the save writes its fixed text), the Mode, an option, Disable and
  // COM on port 1; the driver type and the TCP port on port 2.
  Saved SaveTheEdits(const test::OwnLocalAppData& local) {
    test::Listener listener;
    EXPECT_TRUE(listener.Ready());
    EXPECT_FALSE(test::WithEditorOn(1, [](PortEditor& e) {
      test::Retype(e.EditOf(Field::Paclen).Handle(), "128");
      test::Retype(e.EditOf(Field::Label).Handle(), "");
      test::ClickMiddle(e.ChoiceOf(Field::PortUse).Button(2));
      test::ClickMiddle(e.TickOf(Field::Yapp).Handle());
      test::ClickMiddle(e.TickOf(Field::Disabled).Handle());
      test::PickItem(e.ListOf(Field::Com).Handle(), 3);
      SendMessageW(e.applyButton.Handle(), BM_CLICK, 0, 0);
    })) << "port 1 applied";
    EXPECT_FALSE(test::WithEditorOn(2, [](PortEditor& e) {
      PickItem(e.ListOf(Field::DriverType), "TCP");
      test::Retype(e.EditOf(Field::Address).Handle(), "8080");
      SendMessageW(e.applyButton.Handle(), BM_CLICK, 0, 0);
    })) << "port 2 applied";
    CloseAnswering(IDYES);
    Saved saved{test::ReadAllRaw(PortKeyPath(1)), test::ReadAllRaw(PortKeyPath(2)),
                listener.Received()};
    const auto backups = local.BackupFiles();
    EXPECT_EQ(backups.size(), 1u);
    if (!backups.empty()) {
      saved.backup_name = backups[0].filename().string();
      saved.backup_bytes = test::FileContents(backups[0]);
    }
    return saved;
  }

  // Restores the newest backup through the Backups dialog, confirmed.
  void RestoreTheNewestBackup() {
    test::WithBackups([&](BackupsDialog& dialog) {
      dialog.backupList.Select(0);
      dialogs_.QueueAnswer(IDYES);
      SendMessageW(dialog.restoreButton.Handle(), BM_CLICK, 0, 0);
    });
  }

  platform::ScriptedDialogs dialogs_;
  test::DriverFolder drivers_{"language", {"AGW.DLL", "BPQ.DLL", "TCP.DLL"}};
};

// ---------------------------------------------------------------- the tests

// The system's interface languages, as start-up reads them, give the language expected:
// in a locale of a language the program does not speak, English.
TEST_F(LanguageTest, TheSystemsLanguageIsTheOneExpected) {
  const std::vector<std::string> tags = platform::PreferredUiLanguages();
  std::string listed;
  for (const std::string& tag : tags) listed += tag + " ";
  EXPECT_EQ(texts::ChooseLanguage(tags).code, ExpectedCode()) << "the system gave " << listed;
}

TEST_F(LanguageTest, TheMainWindowSpeaksIt) {
  test::OpenMainWindow();
  MainWindow& main = test::Main();
  EXPECT_EQ(test::UnicodeText(main.Handle()), Text<TextId::MainWindowCaption>());
  EXPECT_EQ(test::UnicodeText(main.installedPortsCaption.Handle()), Text<TextId::InstalledPorts>());
  const struct {
    vcl::TButton& button;
    TextId caption;
  } buttons[] = {{main.paramsButton, TextId::ParamsButton},
                 {main.newButton, TextId::NewButton},
                 {main.removeButton, TextId::RemoveButton},
                 {main.backupsButton, TextId::BackupsButton}};
  for (const auto& [button, caption] : buttons) {
    EXPECT_EQ(test::UnicodeText(button.Handle()), texts::TextOf(caption));
  }
  EXPECT_EQ(ColumnTitles(main.portList.Handle()),
            (std::vector<std::string>{Text<TextId::PortColumn>(), Text<TextId::TypeColumn>(),
                                      Text<TextId::LabelColumn>()}));

  SendMessageW(main.paramsButton.Handle(), BM_CLICK, 0, 0);  // no port selected
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, Text<TextId::SelectAPort>());
  EXPECT_EQ(dialogs_.Boxes()[0].caption, Text<TextId::BoxCaption>());
  test::ApplyLabel(1, "Changed");
  EXPECT_EQ(main.statusBar.PanelText(0), Text<TextId::Modified>());

  if (const OwnWords* words = ExpectedWords()) {
    EXPECT_TRUE(Holds(test::UnicodeText(main.Handle()), words->main_caption));
    EXPECT_TRUE(Holds(test::UnicodeText(main.installedPortsCaption.Handle()), words->installed));
  }
}

TEST_F(LanguageTest, TheEditorSpeaksIt) {
  test::OpenMainWindow();
  std::string tcp_port_caption;
  EXPECT_TRUE(test::WithEditorOn(1, [&](PortEditor& e) {
    EXPECT_EQ(test::UnicodeText(e.Handle()), Text<TextId::PortNumbered>(1));
    for (const editor::FieldRow& row : editor::kFields) {
      SCOPED_TRACE(texts::English(row.caption));
      if (editor::HasLabel(row)) {
        EXPECT_EQ(test::UnicodeText(e.LabelOf(row.field).Handle()), texts::TextOf(row.caption));
      } else {
        EXPECT_EQ(test::UnicodeText(e.ControlOf(row.field).Handle()), texts::TextOf(row.caption));
      }
    }
    for (std::size_t i = 0; i < editor::kPortUseItems.size(); ++i) {
      EXPECT_EQ(test::UnicodeText(e.ChoiceOf(Field::PortUse).Button(static_cast<int>(i))),
                texts::TextOf(editor::kPortUseItems[i]));
    }
    EXPECT_EQ(test::UnicodeText(e.optionsGroup.Handle()), Text<TextId::OptionsGroup>());
    EXPECT_EQ(test::UnicodeText(e.applyButton.Handle()), Text<TextId::ApplyButton>());
    EXPECT_EQ(test::UnicodeText(e.cancelButton.Handle()), Text<TextId::EditorCancelButton>());
    EXPECT_EQ(test::AccessibleName(e.EditOf(Field::Paclen).Handle()),
              Text<TextId::PaclenCaption>());
    EXPECT_EQ(test::AccessibleDescription(e.EditOf(Field::Paclen).Handle()),
              Text<TextId::PaclenHelp>());
    if (const OwnWords* words = ExpectedWords()) {
      EXPECT_TRUE(Holds(test::UnicodeText(e.applyButton.Handle()), words->apply));
    }
    PickItem(e.ListOf(Field::DriverType), "TCP");
    tcp_port_caption = test::UnicodeText(e.LabelOf(Field::Address).Handle());
  }));
  EXPECT_EQ(tcp_port_caption, Text<TextId::TcpPortCaption>()) << "the address's label for TCP";
}

// The system's own boxes, read as they show: two refusals in the editor, and the save
// question at closing.
TEST_F(LanguageTest, TheRefusalsAndTheSaveQuestionSpeakIt) {
  test::OpenMainWindow();
  vcl::Application->SetDialogs(nullptr);
  SeenBox not_a_number, out_of_range, question;
  EXPECT_FALSE(test::WithEditorOn(2, [&](PortEditor& e) {
    ReadAndCloseNextBox(Text<TextId::BoxCaption>(), IDOK, not_a_number);
    test::Retype(e.EditOf(Field::Paclen).Handle(), "q");
    test::CancelWhenModal();

    PickItem(e.ListOf(Field::DriverType), "TCP");
    test::Retype(e.EditOf(Field::Address).Handle(), "70000");
    ReadAndCloseNextBox(Text<TextId::BoxCaption>(), IDOK, out_of_range);
    SendMessageW(e.applyButton.Handle(), BM_CLICK, 0, 0);
    test::CancelWhenModal();
    test::Retype(e.EditOf(Field::Address).Handle(), "8080");
    SendMessageW(e.applyButton.Handle(), BM_CLICK, 0, 0);
  }));
  EXPECT_EQ(not_a_number.caption, Text<TextId::BoxCaption>());
  EXPECT_EQ(not_a_number.text, Text<TextId::MustBeANumber>(Text<TextId::PaclenName>()));
  EXPECT_EQ(out_of_range.text, Text<TextId::MustBeAPortNumber>(Text<TextId::TcpPortName>()));

  ReadAndCloseNextBox(Text<TextId::SaveBoxCaption>(), IDNO, question);
  PostMessageW(test::Main().Handle(), WM_CLOSE, 0, 0);
  test::Pump();
  test::CancelWhenModal();
  EXPECT_EQ(question.caption, Text<TextId::SaveBoxCaption>());
  EXPECT_EQ(question.text, Text<TextId::SaveConfiguration>());
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "Driver"), "AGW") << "No saves nothing";
}

// The same edits saved once with English shown and once with the system's language: the
// same values, types and bytes; the same announcements; a backup of the same name and
// bytes; and each backup restores with the other language shown.
TEST_F(LanguageTest, WhatIsStoredIsTheSameInEveryLanguage) {
  const texts::Language& language = texts::ShownLanguage();
  const test::RawValues one = test::ReadAllRaw(PortKeyPath(1));
  const test::RawValues two = test::ReadAllRaw(PortKeyPath(2));

  ShowAsAtStartUp(English());
  test::OpenMainWindow();
  auto local = std::make_unique<test::OwnLocalAppData>("orvane_language_english");
  const Saved english = SaveTheEdits(*local);
  const test::Values saved = {
      {"Paclen", "128"}, {"Label", "Default"}, {"Mode", "YRB"}, {"Disabled", "true"}, {"Com", "4"}};
  for (const auto& [name, value] : saved) {
    EXPECT_EQ(test::ReadString(PortKeyPath(1), name), value) << "the edit saved: " << name;
  }
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "BaudRate"), "8080");

  ShowAsAtStartUp(language);
  test::RestartProgram();
  RestoreTheNewestBackup();
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one) << "restored with " << language.code;
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), two);

  local.reset();
  local = std::make_unique<test::OwnLocalAppData>("orvane_language_shown");
  test::RestartProgram();
  const Saved shown = SaveTheEdits(*local);
  EXPECT_EQ(shown.port1, english.port1);
  EXPECT_EQ(shown.port2, english.port2);
  EXPECT_EQ(shown.announced, english.announced);
  EXPECT_EQ(english.announced,
            (std::vector<std::string>{test::Listener::Line(1), test::Listener::Line(2)}));
  EXPECT_EQ(FormOfName(shown.backup_name), FormOfName(english.backup_name));
  EXPECT_TRUE(shown.backup_bytes == english.backup_bytes) << "the backups' bytes";

  ShowAsAtStartUp(English());
  test::RestartProgram();
  RestoreTheNewestBackup();
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), one) << "restored with English";
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), two);
}

// The program itself, started as another process in the test's locale, is titled in the
// language expected.
TEST_F(LanguageTest, TheProgramStartedInTheLocaleIsTitledInIt) {
  test::OutsideProgram program;
  ASSERT_TRUE(program.Launch());
  struct Search {
    DWORD process;
    HWND found;
  } search{program.ProcessId(), nullptr};
  ASSERT_TRUE(test::WaitUntil([&] {
    EnumWindows(
        [](HWND window, LPARAM search_pointer) -> BOOL {
          auto* s = reinterpret_cast<Search*>(search_pointer);
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          if (process != s->process || !IsWindowVisible(window)) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }));
  const std::string title = test::UnicodeText(search.found);
  EXPECT_EQ(title, Text<TextId::MainWindowCaption>());
  if (const OwnWords* words = ExpectedWords()) {
    EXPECT_TRUE(Holds(title, words->main_caption));
  }
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.Ended());
}

}  // namespace
