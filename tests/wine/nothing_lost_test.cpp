// Nothing that the operator did not change is lost, through the real windows, the real
// registry of the prefix and its registry editor: texts outside the ANSI code page are
// listed, shown, typed and kept character for character; values stored in odd forms keep
// their type and bytes through an edit of another field; a save that changes nothing
// writes nothing; a retry after a partial failure writes only what failed. The build runs
// the CodePage932 tests once more under the double-byte code page 932.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/text.h"
#include "shared/regfile_cases.h"
#include "store/port_record.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

using editor::Field;

using contract::RawValue;
using regfile_cases::Sz;
using test::PortKeyPath;

// Types a new text over a field's, as the operator does: a click in the field (an edit
// for the fields that count clicks), its text selected, the keys.
void Retype(vcl::TEdit& field, const std::string& text) {
  test::ClickAndSelectAll(field.Handle());
  test::TypeText(field.Handle(), text);
}

void Apply(PortEditor& editor) { SendMessageA(editor.applyButton.Handle(), BM_CLICK, 0, 0); }

// Opens the editor on a listed port, runs `edit` on it, then Apply, which must close it.
void EditAndApply(int port, const std::function<void(PortEditor&)>& edit) {
  const bool still_open = test::WithEditorOn(port, [&](PortEditor& editor) {
    edit(editor);
    Apply(editor);
  });
  EXPECT_FALSE(still_open) << "port " << port << " not applied";
}

std::string TextOfBackup(const std::filesystem::path& file) {
  return regfile_cases::TextOfFile(test::FileContents(file));
}

class NothingLost : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetProgram(dialogs_); }
  void TearDown() override { test::EndProgram(); }

  // Closes the main window and answers Yes to "Save Configuration?".
  void CloseAndSave() {
    dialogs_.QueueAnswer(IDYES);
    test::CloseMainWindow();
  }

  // Restores a backup with the prefix's registry editor, as the operator would.
  static void Restore(const std::filesystem::path& file) {
    ASSERT_EQ(test::RunRegistryEditor("/S \"" + file.string() + "\""), 0) << file;
  }


  void LabelSurvivesEditsAndRestores(const std::u16string& label);

  platform::ScriptedDialogs dialogs_;
  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_nothing_lost_local"};
};

// A label that another tool stored: listed and shown exactly, kept byte for byte through
// an edit of Paclen and the save, whose backup, restored with the registry editor, puts
// back every value that the save changed. Then the label itself is changed and saved,
// and that save's backup brings it back.
void NothingLost::LabelSurvivesEditsAndRestores(const std::u16string& label) {
  const std::string path = PortKeyPath(4), text = platform::Utf8FromUtf16(label);
  test::WritePortKey("Port4", {{"Driver", "BPQ"}, {"Com", "1"}, {"Paclen", "128"}});
  test::WriteRaw(path, "Label", REG_SZ, Sz(label));
  const test::RawValues as_stored = test::ReadAllRaw(path);

  test::OpenMainWindow();
  EXPECT_EQ(test::UnicodeItemText(test::Main().portList.Handle(), 0, 2), text) << "listed";
  EditAndApply(4, [&](PortEditor& e) {
    EXPECT_EQ(test::UnicodeText(e.EditOf(Field::Label).Handle()), text) << "shown";
    Retype(e.EditOf(Field::Paclen), "200");
  });
  CloseAndSave();
  EXPECT_EQ(test::ReadRaw(path, "Label"), (RawValue{REG_SZ, Sz(label)}));
  EXPECT_EQ(test::ReadString(path, "Paclen"), "200");
  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  const std::string backup = TextOfBackup(local_.BackupFiles().back());
  for (const char* untouched : {"\"Label\"", "\"Driver\"", "\"Com\""})
    EXPECT_EQ(backup.find(untouched), std::string::npos) << "only what the save writes\n" << backup;
  Restore(local_.BackupFiles().back());
  EXPECT_EQ(test::ReadAllRaw(path), as_stored) << "the restore undoes the save";

  test::RestartProgram();
  EditAndApply(4, [](PortEditor& e) { Retype(e.EditOf(Field::Label), "VHF"); });
  CloseAndSave();
  EXPECT_EQ(test::ReadString(path, "Label"), "VHF");
  ASSERT_EQ(local_.BackupFiles().size(), 2u);
  Restore(local_.BackupFiles().back());
  EXPECT_EQ(test::ReadAllRaw(path), as_stored) << "the label comes back";
}

TEST_F(NothingLost, ALabelOutsideTheCodePageIsShownKeptAndRestoredWhole) {
  LabelSurvivesEditsAndRestores(u"\u03a9mega \u2603 \u65e5\u672c");  // Ωmega ☃ 日本
}

// Typed as WM_CHAR through the queue to the real field, as an input method delivers
// characters: xdotool does not bring characters outside the X keymap to Wine whole (see
// TypeCharacters).
TEST_F(NothingLost, TextTypedIntoLabelIsSavedCharacterForCharacter) {
  const struct {
    int port;
    const char* typed;  // UTF-8
    std::u16string stored;
  } cases[] = {
      {1, "Zo\xc3\xab", u"Zo\u00eb"},                  // Zoë
      {2, "Z\xce\xa9\xe2\x98\x83", u"Z\u03a9\u2603"},  // ZΩ☃
  };
  for (const auto& c : cases)
    test::WritePortKey("Port" + std::to_string(c.port), {{"Driver", "BPQ"}, {"Label", "VHF"}});
  test::OpenMainWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EditAndApply(c.port, [&](PortEditor& e) {
      test::ClickAndSelectAll(e.EditOf(Field::Label).Handle());
      test::TypeCharacters(e.EditOf(Field::Label).Handle(), c.typed);
      EXPECT_EQ(test::UnicodeText(e.EditOf(Field::Label).Handle()), c.typed);
    });
  }
  CloseAndSave();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(test::ReadRaw(PortKeyPath(c.port), "Label"), (RawValue{REG_SZ, Sz(c.stored)}));
  }
}

// ---------------------------------------------------------------- values left as stored

// A value that another program stored in a form of its own, and when it did.
struct Untouched {
  const char* what;
  test::Values key;  // the port's other values
  const char* name;  // the value that must stay exactly as stored
  RawValue stored;
  enum When { kBeforeStart, kWhileToolOpen, kWhileEditorOpen } when;
  bool (*shown_as_stored)(PortEditor&);  // how the editor shows it; null: not checked
};

std::vector<Untouched> UntouchedCases() {
  using namespace std::string_literals;
  const test::Values bpq = {{"Driver", "BPQ"}};
  return {
      {"Disabled \"TRUE\", shown unticked",
       bpq,
       "Disabled",
       {REG_SZ, Sz(u"TRUE")},
       Untouched::kBeforeStart,
       [](PortEditor& e) { return !e.TickOf(Field::Disabled).Checked(); }},
      {"FwdPeriode \"%s%n/%s%n\"",
       bpq,
       "FwdPeriode",
       {REG_SZ, Sz(u"%s%n/%s%n")},
       Untouched::kBeforeStart,
       [](PortEditor& e) {
         return e.EditOf(Field::FwdMinute).Text() == "%s%n" &&
                e.EditOf(Field::FwdPeriod).Text() == "%s%n";
       }},
      {"an empty Canal on DED",
       {{"Driver", "DED"}},
       "Canal",
       {REG_SZ, Sz(u"")},
       Untouched::kBeforeStart,
       [](PortEditor& e) { return e.EditOf(Field::Multi).Text().empty(); }},
      {"an empty Canal on XYZ",
       {{"Driver", "XYZ"}},
       "Canal",
       {REG_SZ, Sz(u"")},
       Untouched::kBeforeStart,
       [](PortEditor& e) { return e.EditOf(Field::Multi).Text().empty(); }},
      {"a REG_EXPAND_SZ Label",
       bpq,
       "Label",
       {REG_EXPAND_SZ, Sz(u"%TEMP%\\beacon")},
       Untouched::kBeforeStart,
       [](PortEditor& e) { return e.EditOf(Field::Label).Text() == "%TEMP%\\beacon"; }},
      {"a Label \"A\\0B\"",
       bpq,
       "Label",
       {REG_SZ, Sz(std::u16string(u"A\0B", 3))},
       Untouched::kBeforeStart,
       [](PortEditor& e) { return e.EditOf(Field::Label).Text() == "A"; }},
      {"a Label that another program changes while the editor is open",
       {{"Driver", "BPQ"}, {"Label", "VHF"}},
       "Label",
       {REG_SZ, Sz(u"theirs")},
       Untouched::kWhileEditorOpen,
       nullptr},
      {"a Paclen that another program adds while the tool is open",
       bpq,
       "Paclen",
       {REG_DWORD, "\x80\0\0\0"s},
       Untouched::kWhileToolOpen,
       [](PortEditor& e) { return e.EditOf(Field::Paclen).Text().empty(); }},
  };
}

// Each case on a port of its own (the case's position plus one), all edited in one run of
// the window and saved at once: only MaxFrame is edited.
TEST_F(NothingLost, WhatIsNotEditedStaysExactlyAsStored) {
  const std::vector<Untouched> cases = UntouchedCases();
  auto store = [](int port, const Untouched& c) {
    test::WriteRaw(PortKeyPath(port), c.name, c.stored.type, c.stored.bytes);
  };
  auto each = [&](const std::function<void(int port, const Untouched&)>& step) {
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].what);
      step(static_cast<int>(i) + 1, cases[i]);
    }
  };
  each([&](int port, const Untouched& c) {
    test::WritePortKey("Port" + std::to_string(port), c.key);
    if (c.when == Untouched::kBeforeStart) store(port, c);
  });
  test::OpenMainWindow();
  each([&](int port, const Untouched& c) {
    if (c.when == Untouched::kWhileToolOpen) store(port, c);
  });
  each([&](int port, const Untouched& c) {
    EditAndApply(port, [&](PortEditor& e) {
      if (c.shown_as_stored) {
        EXPECT_TRUE(c.shown_as_stored(e)) << "shown as stored";
      }
      if (c.when == Untouched::kWhileEditorOpen) store(port, c);
      Retype(e.EditOf(Field::MaxFrame), "5");
    });
  });
  CloseAndSave();
  ASSERT_FALSE(IsWindowVisible(test::Main().Handle())) << "saved";
  each([&](int port, const Untouched& c) {
    EXPECT_EQ(test::ReadRaw(PortKeyPath(port), c.name), c.stored);
    EXPECT_EQ(test::ReadString(PortKeyPath(port), "MaxFrame"), "5");
  });
}

// ---------------------------------------------------------------- what a save writes

// A port whose key holds all fourteen values as the save would write them: "4" typed over
// maxFrameEdit's "4" and applied is no change, and the save writes, backs up and announces
// nothing.
TEST_F(NothingLost, ASaveThatChangesNothingWritesNothing) {
  ASSERT_TRUE(listener_.Ready());
  test::WritePortKey("Port1", {{"Com", "1"}, {"Driver", "BPQ"}, {"HexAddress", "0"},
                               {"BaudRate", "0"}, {"NumChannels", "7"}, {"Canal", "1"},
                               {"Paclen", "250"}, {"MaxFrame", "4"}, {"NumFwdChannels", "2"},
                               {"MaxBlock", "50"}, {"Disabled", "false"},
                               {"FwdPeriode", "00/30"}, {"Mode", "RG"}, {"Label", "VHF"}});
  const test::RawValues before = test::ReadAllRaw(PortKeyPath(1));
  test::OpenMainWindow();
  EditAndApply(1, [](PortEditor& e) { Retype(e.EditOf(Field::MaxFrame), "4"); });
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");

  CloseAndSave();

  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, "Save Configuration?");
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(local_.BackupFiles().empty());
  EXPECT_TRUE(listener_.Received().empty());
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(1)), before);
}

// Ports 1 and 2 edited, port 2's Paclen changed by another program before the save, and
// No answered: port 1 is saved, port 2 gets only the values its key lacked, and its edit
// is kept unsaved. The next close, answered Yes, writes, backs up and announces port 2's
// Paclen alone.
TEST_F(NothingLost, ARetryAfterAPartialSaveWritesOnlyWhatWasLeft) {
  ASSERT_TRUE(listener_.Ready());
  const test::Values port = {{"Driver", "BPQ"}, {"Paclen", "128"}, {"Label", "VHF"}};
  test::WritePortKey("Port1", port);
  test::WritePortKey("Port2", port);
  test::OpenMainWindow();
  for (int n : {1, 2}) {
    EditAndApply(n, [](PortEditor& e) { Retype(e.EditOf(Field::Paclen), "200"); });
  }
  test::WriteString(PortKeyPath(2), "Paclen", "150");  // another program

  dialogs_.QueueAnswer(IDYES);  // Save Configuration?
  dialogs_.QueueAnswer(IDNO);   // leave theirs
  test::CloseMainWindow();

  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::Main().statusBar.PanelText(0), "Modified");
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Paclen"), "200");
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "Paclen"), "150");
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "Mode"), "G") << "a value it lacked";
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(1), test::Listener::Line(2)}));
  ASSERT_EQ(local_.BackupFiles().size(), 1u);
  const std::string first = TextOfBackup(local_.BackupFiles()[0]);
  EXPECT_NE(first.find("\\Port1]"), std::string::npos) << first;
  EXPECT_EQ(first.find("\"Paclen\"=\"150\""), std::string::npos) << first;

  test::WriteString(PortKeyPath(1), "Paclen", "77");  // another program, after the save
  const test::RawValues port2_before = test::ReadAllRaw(PortKeyPath(2));

  dialogs_.QueueAnswer(IDYES);  // Save Configuration?
  dialogs_.QueueAnswer(IDYES);  // write yours over theirs
  test::CloseMainWindow();

  ASSERT_EQ(dialogs_.Boxes().size(), 4u) << "asked again, and no error";
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_EQ(test::ReadString(PortKeyPath(1), "Paclen"), "77") << "port 1 not written again";
  EXPECT_EQ(test::ReadString(PortKeyPath(2), "Paclen"), "200");
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(1), test::Listener::Line(2),
                                      test::Listener::Line(2)}));
  ASSERT_EQ(local_.BackupFiles().size(), 2u);
  const std::string second = TextOfBackup(local_.BackupFiles()[1]);
  EXPECT_NE(second.find("\\Port2]\r\n\"Paclen\"=\"150\"\r\n\r\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("\\Port1]"), std::string::npos) << second;
  Restore(local_.BackupFiles()[1]);
  EXPECT_EQ(test::ReadAllRaw(PortKeyPath(2)), port2_before);
}

// ---------------------------------------------------------------- code page 932

// Whether this is the run under code page 932 (the build sets ORVANE_CODE_PAGE for it).
bool RunUnderCodePage932() {
  const char* asked = std::getenv("ORVANE_CODE_PAGE");
  return asked != nullptr && std::atoi(asked) == 932;
}

class CodePage932 : public NothingLost {
 protected:
  void SetUp() override {
    if (!RunUnderCodePage932()) GTEST_SKIP() << "for the run under code page 932";
    ASSERT_EQ(GetACP(), 932u) << "the Japanese locale gives code page 932";
    NothingLost::SetUp();
  }
};

// 表 and ソ end in the byte 0x5C ("\") in code page 932.
TEST_F(CodePage932, ALabelWhoseCharactersEndInByte5CSurvivesEditsAndRestores) {
  LabelSurvivesEditsAndRestores(u"\u8868 VHF \u30bd");  // 表 VHF ソ
}

// The program in a process of its own, started with this run's locale, driven by real
// keys through the X server where the focus decides.
class CodePage932Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RunUnderCodePage932()) GTEST_SKIP() << "for the run under code page 932";
    ASSERT_EQ(GetACP(), 932u) << "the Japanese locale gives code page 932";
    test::RemoveOrvaneKeys();
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  test::OwnLocalAppData local_{"orvane_cp932_local"};  // inherited by the program
  test::OutsideProgram program_;
};

// 26 kanji (52 bytes in code page 932) typed into Label are refused at Apply; the Enter
// that closes the box leaves the focus in Label, where Backspace takes one away; Enter
// then applies the 25 (50 bytes), and the save stores them.
TEST_F(CodePage932Keyboard, TheLabelLimitCountsTwoBytesForEachKanji) {
  const std::u16string kanji(26, u'\u8868');  // 表
  test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
  HWND main = program_.Start();
  ASSERT_NE(main, nullptr);
  HWND editor = test::OpenFirstRow(main, "Port 1");
  ASSERT_NE(editor, nullptr);
  HWND label = test::FieldControl(editor, editor::Field::Label);
  ASSERT_TRUE(test::FocusForKeys(editor));
  ASSERT_TRUE(test::ClickOn(label, test::FocusOn(program_, label)));
  ASSERT_TRUE(test::SelectWholeText(label));
  const std::string typed = platform::Utf8FromUtf16(kanji);
  test::TypeCharacters(label, typed);
  ASSERT_TRUE(test::Await({"the kanji typed", [&] { return test::UnicodeText(label) == typed; }}));

  HWND box = nullptr;  // Apply, the default button
  ASSERT_TRUE(test::Press("Return", test::Opened(program_, "Orvanecfg", &box))) << "26 refused";
  EXPECT_EQ(test::TextOf(GetDlgItem(box, 0xFFFF)),
            "Label\nis too long for the BBS: it has room for 50 bytes, and this text takes 52 "
            "bytes in the system's code page (26 characters, some of two bytes each).");
  ASSERT_TRUE(test::Press("Return", test::Closed(box)));
  ASSERT_TRUE(test::Await(test::FocusOn(program_, label))) << "back in Label";
  ASSERT_TRUE(test::Await(test::WholeTextSelected(label))) << "typing would replace it";
  ASSERT_TRUE(test::Press("End", test::CaretAtEnd(label)));
  const std::string shorter = platform::Utf8FromUtf16(kanji.substr(0, 25));
  ASSERT_TRUE(test::Press("BackSpace", {"one kanji taken away",
                                        [&] { return test::UnicodeText(label) == shorter; }}));
  ASSERT_TRUE(test::Press("Return", test::Closed(editor))) << "25 applied";

  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(test::AnswerMessageBox("Orvane Ports Configurator", IDYES).text,
            "Save Configuration?");
  ASSERT_TRUE(program_.Ended());
  EXPECT_EQ(test::ReadRaw(PortKeyPath(1), "Label"),
            (RawValue{REG_SZ, Sz(kanji.substr(0, 25))}));
}

}  // namespace
