// Texts outside the ANSI code page, character for character, through every way the
// program shows, takes, finds and keeps them: the components (read back through the
// component and through the raw window, so that a conversion on one side only shows),
// typing, the system's message box, the driver folder, the backup folder and the code
// page's byte count. Also the end of the session: a critical one waits for nothing, a
// cancelled one is told to the main form.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/backups_win32.h"
#include "platform/codepage_win32.h"
#include "platform/dialogs_scripted.h"
#include "platform/files_win32.h"
#include "platform/text.h"
#include "platform/vcl/forms.h"
#include "platform/wide.h"
#include "tests/wine/support/accessible.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/ui_driver.h"

namespace {

namespace fs = std::filesystem;
using platform::Utf16FromUtf8;
using platform::Wide;

// Texts that no single-byte ANSI code page holds whole.
const char* const kTexts[] = {
    "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m",                            // Zoë Ångström
    "\xce\xa9mega \xe2\x98\x83",                                    // Ωmega ☃
    "\xe6\x97\xa5\xe6\x9c\xac \xe8\xa1\xa8 \xe3\x82\xbd",           // 日本 表 ソ
    "dish \xf0\x9f\x93\xa1 (U+1F4E1)",                              // a surrogate pair
    "",
};

// What a window holds, unit for unit, as the system reads it.
std::u16string RawWindowText(HWND window) {
  const std::wstring text = platform::WideWindowText(window);
  return {text.begin(), text.end()};
}

std::u16string RawComboItem(HWND combo, int index) {
  wchar_t buffer[512] = L"";
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
  return reinterpret_cast<const char16_t*>(buffer);
}

// The text of the hint that a tooltip window shows for `control`.
std::u16string RawHintText(HWND control) {
  HWND tooltip = nullptr;
  while ((tooltip = FindWindowExW(nullptr, tooltip, TOOLTIPS_CLASSW, nullptr))) {
    if (GetWindowThreadProcessId(tooltip, nullptr) == GetCurrentThreadId()) break;
  }
  wchar_t buffer[512] = L"";
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = buffer;
  SendMessageW(tooltip, TTM_GETTEXTW, ARRAYSIZE(buffer), reinterpret_cast<LPARAM>(&tool));
  return reinterpret_cast<const char16_t*>(buffer);
}

std::u16string RawStatusText(HWND bar, int panel) {
  wchar_t buffer[512] = L"";
  SendMessageW(bar, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(buffer));
  return reinterpret_cast<const char16_t*>(buffer);
}

// One component of each kind on a form; the combo box and the list each named by the
// label just before it.
class EveryComponent : public vcl::TForm {
 public:
  EveryComponent() : TForm(nullptr, {"Components", 400, 300}) {
    HWND form = Handle();
    // Without the OEM round trip, which on Windows replaces what the OEM code page
    // lacks (Wine leaves it out): what is tested here is the way from the queue.
    edit.Create(form, {8, 24, 200, 21}, {.oem_convert = false});
    button.Create(form, {8, 50, 75, 25}, "Button");
    check.Create(form, {90, 50, 100, 17}, "Check");
    group.Create(form, {210, 8, 180, 60}, "Group");
    label.Create(form, {8, 64, 100, 13}, "Label");
    editable.Create(form, {8, 80, 200, 21}, vcl::TComboBox::csDropDown, {});
    list_box.Create(form, {210, 80, 180, 21}, vcl::TComboBox::csDropDownList, {});
    list_label.Create(form, {8, 104, 100, 13}, "List");
    list.Create(form, {8, 120, 380, 140}, {{"Port", 50}, {"Type", 50}, {"Label", 200}});
    status.Create(form, {0, 281, 400, 19}, 100);
  }
  vcl::TLabel label, list_label;
  vcl::TEdit edit;
  vcl::TButton button;
  vcl::TCheckBox check;
  vcl::TGroupBox group;
  vcl::TComboBox editable, list_box;
  vcl::TListView list;
  vcl::TStatusBar status;
};

class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    vcl::Application->SetDialogs(&dialogs_);
    form_ = vcl::CreateForm<EveryComponent>();
  }
  void TearDown() override {
    form_.reset();
    vcl::Application->SetDialogs(nullptr);
    CoUninitialize();
  }
  platform::ScriptedDialogs dialogs_;
  std::unique_ptr<EveryComponent> form_;
};

class TextsOutsideTheCodePage : public ComponentsTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(TextsOutsideTheCodePage, WindowTextsComeBackAsTheyWereSet) {
  const std::string text = GetParam();
  const std::u16string units = Utf16FromUtf8(text);
  EveryComponent& f = *form_;
  const struct {
    const char* what;
    vcl::TWinControl& control;
  } controls[] = {{"edit", f.edit},   {"label", f.label}, {"button", f.button},
                  {"check box", f.check}, {"group box", f.group}, {"form", f}};
  for (const auto& c : controls) {
    SCOPED_TRACE(c.what);
    c.control.SetText(text);
    EXPECT_EQ(c.control.Text(), text);
    EXPECT_EQ(RawWindowText(c.control.Handle()), units);
  }
  f.label.SetCaption(text);
  EXPECT_EQ(f.label.Caption(), text);
  f.SetCaption(text);
  EXPECT_EQ(f.Caption(), text);
  EXPECT_EQ(RawWindowText(f.Handle()), units);
}

TEST_P(TextsOutsideTheCodePage, AFieldsHintShowsItsText) {
  const std::string text = GetParam();
  if (text.empty()) GTEST_SKIP() << "an empty hint shows nothing";
  form_->edit.SetHint(text);
  EXPECT_EQ(RawHintText(form_->edit.Handle()), Utf16FromUtf8(text));
}

TEST_P(TextsOutsideTheCodePage, ComboBoxesKeepTheirItemsAndText) {
  const std::string text = GetParam();
  const std::u16string units = Utf16FromUtf8(text);
  for (vcl::TComboBox* combo : {&form_->editable, &form_->list_box}) {
    combo->AddItem("first");
    combo->AddItem(text);
    EXPECT_EQ(combo->Item(1), text);
    EXPECT_EQ(RawComboItem(combo->Handle(), 1), units);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), text);
  }
  form_->editable.SetText(text + "!");
  EXPECT_EQ(form_->editable.Text(), text + "!");
  EXPECT_EQ(RawWindowText(form_->editable.Handle()), units + u"!");
  // A pick shows the item in the edit part, as the handlers read it.
  std::string picked;
  form_->editable.OnChange = [&](vcl::TObject*) { picked = form_->editable.Text(); };
  test::PickItem(form_->editable.Handle(), 1);
  EXPECT_EQ(picked, text);
}

TEST_P(TextsOutsideTheCodePage, ListRowsAndSubItemsKeepTheirText) {
  const std::string text = GetParam();
  const std::u16string units = Utf16FromUtf8(text);
  vcl::TListView& list = form_->list;
  const int row = list.AddRow({text, "BPQ", text});
  EXPECT_EQ(list.Caption(row), text);
  EXPECT_EQ(list.SubItem(row, 1), "BPQ");
  EXPECT_EQ(list.SubItem(row, 2), text);
  EXPECT_EQ(test::ItemUnits(list.Handle(), row, 0), units);
  EXPECT_EQ(test::ItemUnits(list.Handle(), row, 2), units);
}

TEST_P(TextsOutsideTheCodePage, StatusBarKeepsItsText) {
  const std::string text = GetParam();
  vcl::TStatusBar& status = form_->status;
  status.SetPanelText(0, text);
  EXPECT_EQ(status.PanelText(0), text);
  EXPECT_EQ(RawStatusText(status.Handle(), 0), Utf16FromUtf8(text));
  status.SetSimpleText(text + " simple");
  EXPECT_EQ(status.SimpleText(), text + " simple");
}

// A field is read aloud by its label's text, the access-key mark left out.
TEST_P(TextsOutsideTheCodePage, AssistiveTechnologyReadsTheLabelsAsTheyAre) {
  const std::string text = GetParam();
  if (text.empty()) GTEST_SKIP() << "an empty label names nothing";
  form_->label.SetCaption("&" + text);
  form_->list_label.SetCaption(text + " &&");
  EXPECT_EQ(test::AccessibleNameUnits(form_->editable.Handle()), Utf16FromUtf8(text));
  EXPECT_EQ(test::AccessibleNameUnits(form_->list.Handle()), Utf16FromUtf8(text + " &"));
}

INSTANTIATE_TEST_SUITE_P(Texts, TextsOutsideTheCodePage, ::testing::ValuesIn(kTexts));

// A row's text longer than any fixed buffer comes back whole.
TEST_F(ComponentsTest, ALongListTextComesBackWhole) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\xe6\x97\xa5\xf0\x9f\x93\xa1";  // 日 and U+1F4E1
  const int row = form_->list.AddRow({"1", text});
  EXPECT_EQ(form_->list.SubItem(row, 1), text);
}

// ---------------------------------------------------------------- typing

// Characters typed into a real field arrive through the queue as UTF-16 units, a
// character outside the BMP as its two surrogates, and reach the field whole.
TEST_F(ComponentsTest, CharactersTypedIntoAFieldAreItsText) {
  vcl::TEdit& edit = form_->edit;
  int changes = 0;
  edit.OnChange = [&](vcl::TObject*) { ++changes; };
  form_->Show();
  edit.SetFocus();
  const std::u16string typed = u"Z\u03a9\u2603\U0001F4E1\u00e9";  // ZΩ☃, U+1F4E1, é
  for (char16_t unit : typed) PostMessageW(edit.Handle(), WM_CHAR, unit, 1);
  test::Pump();
  EXPECT_EQ(edit.Text(), platform::Utf8FromUtf16(typed));
  EXPECT_EQ(RawWindowText(edit.Handle()), typed);
  EXPECT_GE(changes, 5) << "a change for each character";
}

// ---------------------------------------------------------------- the system's box

TEST(SystemMessageBox, ShowsTheTextAndCaptionAsTheyAre) {
  vcl::Application->SetDialogs(nullptr);
  const std::string text = std::string(kTexts[1]) + "\n" + kTexts[2] + " " + kTexts[3];
  const std::string caption = kTexts[0];
  std::u16string shown_text, shown_caption;
  bool found = false;
  test::WhenModal([&] {
    HWND box = FindWindowW(L"#32770", Wide(caption).c_str());
    found = box != nullptr;
    if (!box) return;
    shown_caption = RawWindowText(box);
    shown_text = RawWindowText(GetDlgItem(box, 0xFFFF));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(vcl::Application->MessageBox(text, caption, MB_OK), IDOK);
  ASSERT_TRUE(found) << "no box captioned " << caption;
  EXPECT_EQ(shown_caption, Utf16FromUtf8(caption));
  EXPECT_EQ(shown_text, Utf16FromUtf8(text));
}

// ---------------------------------------------------------------- folders

// A folder of the temporary folder under a name of its own, removed with what it holds.
class ScopedWideFolder {
 public:
  explicit ScopedWideFolder(const std::string& name)
      : path_(fs::temp_directory_path() / fs::path(Wide(name))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScopedWideFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::string Utf8() const { return platform::Utf8FromWide(path_.wstring()); }
  void AddFile(const std::string& name, const std::string& bytes = "") const {
    std::ofstream(path_ / fs::path(Wide(name)), std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

TEST(DriverFolder, NamesOutsideTheCodePageAreListedAsTheyAre) {
  const ScopedWideFolder folder("orvane-Zo\xc3\xab-\xe6\x97\xa5\xe6\x9c\xac-drivers");
  const std::vector<std::string> matching = {
      "\xc3\xa9t\xc3\xa9.dll",          // été
      "\xe6\x97\xa5\xe6\x9c\xac.DLL",   // 日本
      "\xf0\x9f\x93\xa1.dll",           // U+1F4E1, one character of two units
      "bpq.dll"};
  for (const std::string& name : matching) folder.AddFile(name);
  folder.AddFile("\xe6\x97\xa5\xe6\x9c\xac\xe8\xa1\xa8\xe3\x82\xbd.dll");  // four characters
  folder.AddFile("\xce\xa9.txt");
  std::vector<std::string> found = platform::Win32FileSearch().Find(folder.Utf8() + "\\???.dll");
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = matching;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

class FixedClockFolder : public platform::Win32BackupFolder {
 public:
  platform::LocalTime Now() override { return {2024, 5, 17, 9, 30, 5}; }
};

TEST(BackupFolder, IsMadeAndWrittenBelowAFolderNamedOutsideTheCodePage) {
  const ScopedWideFolder local("orvane-Zo\xc3\xab-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x93\xa1");
  const test::KnownLocalAppData scoped(local.path());
  FixedClockFolder folder;
  const platform::BackupWritten written = platform::WriteBackup(folder, "backup bytes");
  ASSERT_EQ(written.error, "");
  EXPECT_EQ(written.file, local.Utf8() + "\\Orvane\\Backups\\ports-000001-20240517-093005.reg");
  EXPECT_EQ(test::FileContents(local.path() / "Orvane" / "Backups" / "ports-000001-20240517-093005.reg"),
            "backup bytes");
  std::vector<std::string> names;
  std::string error;
  EXPECT_TRUE(folder.List("ports-*.reg", &names, &error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"ports-000001-20240517-093005.reg"});
  EXPECT_TRUE(folder.Remove("ports-000001-20240517-093005.reg"));
  EXPECT_FALSE(fs::exists(local.path() / "Orvane" / "Backups" / "ports-000001-20240517-093005.reg"));
}

// Before the folder is made, or once making it failed, there is no folder to write in
// or delete from: nothing lands at the drive's root, and nothing there is deleted. A
// name that would reach out of the folder is refused as well.
TEST(BackupFolder, WritesAndDeletesNothingOutsideTheFolder) {
  const std::string name = "ports-000001-20240517-093005.reg";
  wchar_t root_file[MAX_PATH];
  GetFullPathNameW(Wide("\\" + name).c_str(), MAX_PATH, root_file, nullptr);
  DeleteFileW(root_file);
  std::string error;

  platform::Win32BackupFolder unmade;
  EXPECT_EQ(unmade.CreateNew(name, "stray", &error), platform::FileCreation::kFailed);
  EXPECT_NE(error, "");
  EXPECT_EQ(GetFileAttributesW(root_file), INVALID_FILE_ATTRIBUTES) << "written at the root";
  std::vector<std::string> names;
  EXPECT_FALSE(unmade.List("*", &names, &error));
  EXPECT_TRUE(names.empty());

  HANDLE bait = CreateFileW(root_file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(bait, INVALID_HANDLE_VALUE);
  CloseHandle(bait);
  EXPECT_FALSE(unmade.Remove(name));
  EXPECT_NE(GetFileAttributesW(root_file), INVALID_FILE_ATTRIBUTES) << "deleted at the root";

  const ScopedWideFolder local("orvane-backups-\xce\xa9");
  const test::KnownLocalAppData scoped(local.path());
  local.AddFile("Orvane", "a file where the folder goes");
  platform::Win32BackupFolder blocked;
  std::string path;
  EXPECT_FALSE(blocked.MakeFolder(&path, &error));
  error.clear();
  EXPECT_EQ(blocked.CreateNew(name, "stray", &error), platform::FileCreation::kFailed);
  EXPECT_NE(error, "");
  EXPECT_FALSE(blocked.Remove(name));
  EXPECT_NE(GetFileAttributesW(root_file), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(root_file);

  fs::remove(local.path() / "Orvane");
  platform::Win32BackupFolder made;
  ASSERT_TRUE(made.MakeFolder(&path, &error)) << error;
  for (const char* outside : {"..\\ports-out.reg", "../ports-out.reg", "C:ports-out.reg"}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(made.CreateNew(outside, "stray", &error), platform::FileCreation::kFailed);
    EXPECT_FALSE(made.Remove(outside));
  }
  EXPECT_FALSE(fs::exists(local.path() / "Orvane" / "ports-out.reg"));
}

// ---------------------------------------------------------------- code page

// The tests run under the code page that the build asks for, when it asks for one.
TEST(AnsiCodePage, IsTheOneAsked) {
  const char* asked = std::getenv("ORVANE_CODE_PAGE");
  if (!asked) GTEST_SKIP() << "the system's own: " << GetACP();
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(asked)));
}

// The byte count of a text as an ANSI program reads it: under 1252 (what Wine gives an
// English or C locale) a character the code page lacks becomes one "?"; under 932
// (Japanese, double-byte) most characters beyond ASCII take two bytes, the half-width
// katakana one.
TEST(Win32CodePage, CountsTheBytesOfTheAnsiCodePage) {
  const UINT code_page = GetACP();
  if (code_page != 1252 && code_page != 932) GTEST_SKIP() << "no cases for " << code_page;
  const platform::Win32CodePage codepage;
  const struct {
    const char* text;
    std::size_t cp1252, cp932;
  } cases[] = {
      {"", 0, 0},
      {"BPQ", 3, 3},
      {"\xc3\xa9", 1, 1},                          // é: itself, or one byte in its place
      {kTexts[0], 12, 12},                         // Zoë Ångström
      {"\xe6\x97\xa5\xe6\x9c\xac", 2, 4},          // 日本
      {"\xce\xa9mega \xe2\x98\x83", 7, 8},         // Ω (in 932 only) and ☃ (in neither)
      {"\xef\xbd\xbf\xe3\x82\xbd", 2, 3},          // half-width ｿ, full-width ソ
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codepage.ByteLength(c.text), code_page == 932 ? c.cp932 : c.cp1252) << c.text;
  }
  // What the system puts in place of the characters it lacks, counted as it gives them.
  for (const char* text : kTexts) {
    const std::wstring wide = Wide(text);
    char bytes[256];
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           bytes, sizeof bytes, nullptr, nullptr);
    EXPECT_EQ(codepage.ByteLength(text), static_cast<std::size_t>(length)) << text;
  }
}

// ---------------------------------------------------------------- the session's end

class SessionForm : public vcl::TForm {
 public:
  SessionForm() : TForm(nullptr, {"Session", 200, 100}) {
    OnCloseQuery = [this](vcl::TObject*, bool& can_close) {
      ++close_queries;
      can_close = may_close;
    };
    OnClose = [this](vcl::TObject*, vcl::TCloseAction&) { ++closes; };
    OnEndSessionCancelled = [this](vcl::TObject*) { ++cancellations; };
  }
  bool may_close = false;
  int close_queries = 0, closes = 0, cancellations = 0;
};

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::Application->SetDialogs(&dialogs_);
    vcl::Application->CreateForm(form_);
    form_->Show();
  }
  void TearDown() override {
    delete form_;
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    vcl::Application->ResetMainForm();
    vcl::Application->SetDialogs(nullptr);
  }
  LRESULT Query(LPARAM reason) {
    return SendMessageW(form_->Handle(), WM_QUERYENDSESSION, 0, reason);
  }
  void End(bool ending) { SendMessageW(form_->Handle(), WM_ENDSESSION, ending, 0); }

  platform::ScriptedDialogs dialogs_;
  SessionForm* form_ = nullptr;
};

TEST_F(SessionEnd, ACriticalEndIsAllowedAtOnceWithoutTheCloseQuestion) {
  EXPECT_EQ(Query(ENDSESSION_CRITICAL), TRUE);
  EXPECT_EQ(Query(ENDSESSION_CRITICAL | ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(form_->close_queries, 0);
  EXPECT_EQ(form_->closes, 0);
  EXPECT_TRUE(dialogs_.Boxes().empty());
  // An ordinary end still asks, and here is refused.
  EXPECT_EQ(Query(ENDSESSION_LOGOFF), FALSE);
  EXPECT_EQ(form_->close_queries, 1);
  End(true);
  EXPECT_TRUE(vcl::Application->Terminated()) << "the end comes all the same";
  EXPECT_EQ(form_->cancellations, 0);
}

TEST_F(SessionEnd, ACancelledEndIsToldToTheMainFormAndTheProgramGoesOn) {
  form_->may_close = true;
  EXPECT_EQ(Query(ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(form_->closes, 1);
  End(false);
  EXPECT_EQ(form_->cancellations, 1);
  EXPECT_FALSE(vcl::Application->Terminated());

  // Another form hears nothing of it.
  auto other = vcl::CreateForm<SessionForm>();
  SendMessageW(other->Handle(), WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(other->cancellations, 0);
  EXPECT_EQ(form_->cancellations, 1);
}

}  // namespace
