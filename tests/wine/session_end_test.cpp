// The end of the session as the system sends it: orvanecfg.exe runs in a process of its
// own, with port 1 edited and applied; WM_QUERYENDSESSION and WM_ENDSESSION are sent to
// its main window from this process, its boxes answered as they show, and the registry,
// the backups and the broadcast read as the BBS would see them.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/support/backups.h"
#include "tests/wine/support/effects.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"

namespace {

const char kQuestionCaption[] = "Orvane Ports Configurator";

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Paclen", "128"}, {"Label", "VHF"}});
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  // The editor's Paclen field.
  static HWND PaclenField(HWND editor) {
    return test::FieldControl(editor, editor::Field::Paclen);
  }
  // Starts the program, opens port 1 and types 200 into Paclen; the editor, or null.
  HWND StartAndTypeIntoPort1() {
    main_ = program_.Start();
    if (!main_) return nullptr;
    HWND editor = test::OpenFirstRow(main_, "Port 1");
    if (!editor) return nullptr;
    return test::TypeOver(PaclenField(editor), "200") ? editor : nullptr;
  }

  // The same, then Apply.
  void StartAndEditPort1() {
    HWND editor = StartAndTypeIntoPort1();
    ASSERT_NE(editor, nullptr);
    PostMessageA(test::Button(editor, texts::TextId::ApplyButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); })) << "applied";
    ASSERT_TRUE(test::Await(test::TextIs(test::StatusBar(main_), "Modified")));
  }

  std::string StatusText() const { return test::TextOf(test::StatusBar(main_)); }
  std::optional<std::string> Paclen() const {
    return test::ReadString(test::PortKeyPath(1), "Paclen");
  }

  // Sends WM_QUERYENDSESSION and waits for the answer, as the system does; meanwhile the
  // question "Save Configuration?" is answered with `button` (0: none is awaited). Gives
  // whether the session may end, and the text of the box answered.
  bool QueryEndSession(LPARAM reason, int button, std::string* asked = nullptr) {
    DWORD_PTR may_end = FALSE;
    std::thread system([&] {
      SendMessageTimeoutA(main_, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, 20000, &may_end);
    });
    if (button != 0) {
      const std::string text = test::AnswerMessageBox(kQuestionCaption, button).text;
      if (asked) *asked = text;
    }
    system.join();
    return may_end != FALSE;
  }
  void EndSession(bool ending, LPARAM reason) {
    SendMessageTimeoutA(main_, WM_ENDSESSION, ending, reason, SMTO_NORMAL, 20000, nullptr);
  }
  void Close() { PostMessageA(main_, WM_SYSCOMMAND, SC_CLOSE, 0); }


  test::Listener listener_;
  test::OwnLocalAppData local_{"orvane_session_end_local"};  // inherited by the program
  test::OutsideProgram program_;
  HWND main_ = nullptr;
};

// Yes at the query saves; another program then refuses the end. The save stands: the
// status bar no longer says "Modified", and closing neither asks nor writes again.
TEST_F(SessionEnd, YesSavesOnceForTheQueryAndTheCancelledEnd) {
  ASSERT_TRUE(listener_.Ready());
  StartAndEditPort1();
  std::string asked;
  EXPECT_TRUE(QueryEndSession(ENDSESSION_LOGOFF, IDYES, &asked));
  EXPECT_EQ(asked, "Save Configuration?");
  EXPECT_EQ(Paclen(), "200") << "saved before the session may end";

  EndSession(false, ENDSESSION_LOGOFF);
  EXPECT_TRUE(test::WaitUntil([&] { return StatusText().empty(); })) << StatusText();
  test::WriteString(test::PortKeyPath(1), "Paclen", "77");  // another program, meanwhile
  Close();

  ASSERT_TRUE(program_.Ended()) << "closed without a question";
  EXPECT_EQ(Paclen(), "77") << "nothing written twice";
  EXPECT_EQ(local_.BackupFiles().size(), 1u);
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(1)});
}

// No at the query lets the session end unsaved; when it goes on after all, the applied
// edit is still unsaved: closing asks again, and Yes saves.
TEST_F(SessionEnd, AfterNoAndACancelledEndClosingAsksAgain) {
  ASSERT_TRUE(listener_.Ready());
  StartAndEditPort1();
  EXPECT_TRUE(QueryEndSession(ENDSESSION_LOGOFF, IDNO));
  EXPECT_EQ(Paclen(), "128");

  EndSession(false, ENDSESSION_LOGOFF);
  EXPECT_EQ(StatusText(), "Modified");
  Close();

  EXPECT_EQ(test::AnswerMessageBox(kQuestionCaption, IDYES).text, "Save Configuration?");
  ASSERT_TRUE(program_.Ended());
  EXPECT_EQ(Paclen(), "200");
  EXPECT_EQ(local_.BackupFiles().size(), 1u);
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(1)});
}

// An end asked while the editor is up with an edit not applied: refused, the editor
// brought forward with its edit; nothing is asked, written or dropped.
TEST_F(SessionEnd, WhileTheEditorIsUpTheEndIsRefusedAndTheEditKept) {
  HWND editor = StartAndTypeIntoPort1();
  ASSERT_NE(editor, nullptr);
  HWND paclen = PaclenField(editor);

  EXPECT_FALSE(QueryEndSession(ENDSESSION_LOGOFF, 0));
  EXPECT_EQ(FindWindowA("#32770", kQuestionCaption), nullptr) << "no question";
  EXPECT_TRUE(IsWindow(editor) && IsWindowVisible(editor));
  EXPECT_EQ(GetForegroundWindow(), editor);
  EXPECT_EQ(test::TextOf(paclen), "200");
  EndSession(false, ENDSESSION_LOGOFF);

  PostMessageA(editor, WM_CLOSE, 0, 0);  // the editor's own close box: a cancel
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));
  Close();
  ASSERT_TRUE(program_.Ended());
  EXPECT_EQ(Paclen(), "128");
}

// A critical end waits for nobody: no question, nothing written.
TEST_F(SessionEnd, ACriticalEndAsksNothingAndWritesNothing) {
  ASSERT_TRUE(listener_.Ready());
  StartAndEditPort1();
  const test::RawValues before = test::ReadAllRaw(test::PortKeyPath(1));
  EXPECT_TRUE(QueryEndSession(ENDSESSION_CRITICAL, 0));
  EXPECT_EQ(FindWindowA("#32770", kQuestionCaption), nullptr) << "no question";

  EndSession(true, ENDSESSION_CRITICAL);

  EXPECT_TRUE(program_.Ended());
  EXPECT_EQ(test::ReadAllRaw(test::PortKeyPath(1)), before);
  EXPECT_TRUE(local_.BackupFiles().empty());
  EXPECT_TRUE(listener_.Received().empty());
}

}  // namespace
