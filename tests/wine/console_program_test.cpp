// The real orvanecfg.com on the real registry of the prefix, started as a script starts
// it (directly, and by `cmd /c` from its folder, where it is found before orvanecfg.exe),
// while the window program is open on the same registry: what it writes on standard
// output and standard error, read back from files, and its exit codes.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/backups_win32.h"
#include "platform/messages_win32.h"
#include "platform/registry_win32.h"
#include "platform/text.h"
#include "store/port_record.h"
#include "store/port_saver.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"
#include "tests/wine/support/real_input.h"
#include "tests/wine/support/roles.h"

namespace {

// "Nœud 東京 ✓ 📡": outside every ANSI code page that holds the others.
const std::string kLabel = "N\xc5\x93ud \xe6\x9d\xb1\xe4\xba\xac \xe2\x9c\x93 \xf0\x9f\x93\xa1";

// The code stays -1 when the program could not be started or did not end within the wait, so no
// test that expects 0, 1 or 2 can pass by accident.
struct Ran {
  int code = -1;
  std::string out, err;  // as written, byte for byte
};

// With kCmd the exit code read is that of cmd, which hands on the code of the command it ran.
enum class Via { kDirect, kCmd };
const char* NameOf(Via via) { return via == Via::kDirect ? "Direct" : "Cmd"; }

// On Windows wchar_t is a 16-bit unit, so the UTF-16 units are copied one for one, surrogate pairs
// included.
std::wstring Wide(const std::string& utf8) {
  const std::u16string text = platform::Utf16FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

// A file of its own for each run: the console host that Wine starts for a console
// program holds copies of its handles for a while after the program has ended.
std::filesystem::path TempFile(const char* what) {
  // The process ID and this counter make each name new, as CREATE_NEW in RunConsole requires: the
  // first run's files end in _1_out and _2_err.
  static int runs = 0;
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::filesystem::path(folder) / ("orvane_console_" + std::to_string(GetCurrentProcessId()) +
                                          "_" + std::to_string(++runs) + "_" + what);
}

// Runs the console program with `arguments` (UTF-8), its standard output and error into
// files, and waits for it to end.
Ran RunConsole(const std::string& arguments, Via via) {
  const std::string program = test::BesideThisProgram("orvanecfg.com");
  const std::string folder = program.substr(0, program.find_last_of('\\'));
  // The direct line quotes the full path, which may hold spaces. The cmd line gives the bare name
  // without an extension, so cmd itself has to find the program in the current folder.
  std::wstring line = via == Via::kDirect
                          ? Wide("\"" + program + "\" " + arguments)
                          : Wide("cmd.exe /c orvanecfg " + arguments);
  const std::filesystem::path out = TempFile("out"), err = TempFile("err");
  // The TRUE here makes the file handles inheritable. The child gets them only together with the
  // TRUE for inheriting handles in CreateProcessW below.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  // Sharing read, write and delete lets the files be read and removed while another process still
  // holds a copy of the handles.
  auto open = [&](const std::filesystem::path& file) {
    return CreateFileW(file.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE out_file = open(out), err_file = open(err);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag CreateProcessW ignores the three standard handles set below.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  PROCESS_INFORMATION process{};
  Ran ran;
  // The child's current folder, on which the search by cmd depends.
  const std::wstring in = Wide(folder);
  // CreateProcessW may write into the command line it is given, hence the writable buffer of
  // `line`. The process handles are valid only after success, so they are waited on and closed
  // inside this branch.
  if (test::StartProgram([&] {
        return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                              nullptr, in.c_str(), &startup, &process);
      })) {
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      ran.code = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out_file);
  CloseHandle(err_file);
  ran.out = test::FileContents(out);
  ran.err = test::FileContents(err);
  // With an error code, remove does not throw: a file that cannot be deleted yet stays behind and
  // the test goes on.
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return ran;
}

// Each test starts from the same two ports. As text "Port12" sorts before "Port3", so a listing
// that gives 3 first shows that ports are ordered by number.
class ConsoleProgram : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::WritePortKey("Port12", {{"Driver", "TCP"}});
    test::WriteString(test::PortKeyPath(12), "Label", "Node B");
    test::WritePortKey("Port3", {{"Driver", "BPQ"}});
    test::WriteString(test::PortKeyPath(3), "Label", kLabel);
    // A DWORD is stored low byte first, so 2a 00 00 00 is 42. The length 4 is given because the
    // string would otherwise end at the first zero byte.
    test::WriteRaw(test::PortKeyPath(3), "Extra", REG_DWORD, std::string("\x2a\0\0\0", 4));
  }
  void TearDown() override { test::RemoveOrvaneKeys(); }
  Ran Run(const std::string& arguments) { return RunConsole(arguments, GetParam()); }
};

TEST_P(ConsoleProgram, ListsThePortsWhileTheWindowIsOpenAndLeavesTheWindowAsItWas) {
  test::OutsideProgram window;
  const HWND main = window.Start();
  ASSERT_TRUE(main);
  const HWND list = test::PortList(main);
  // Rows and foreground window are taken before the run, to be compared with what is there after
  // it.
  const std::vector<test::ListRow> rows = test::RowsOf(list, 3);
  const HWND foreground = GetForegroundWindow();

  const Ran ran = Run("list");

  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.out, "3\tBPQ\t" + kLabel + "\r\n12\tTCP\tNode B\r\n") << "UTF-8 into a file";
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(window.ExitCode(), STILL_ACTIVE);
  EXPECT_EQ(test::RowsOf(list, 3), rows);
  EXPECT_EQ(GetForegroundWindow(), foreground) << "no window brought forward";
  EXPECT_TRUE(window.Kill());
}

// The names of a key's values in the order that the registry gives them (Windows keeps
// the order they were made in, Wine sorts them).
std::vector<std::string> NamesInTheRegistrysOrder(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  // The key is looked up in the 32-bit view of the registry. One that cannot be opened gives an
  // empty list.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                    &key) != ERROR_SUCCESS)
    return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Set again on each round, because the call replaces the buffer's size with the length of the
    // name found, without its terminating zero.
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.push_back(platform::Utf8FromUtf16(std::u16string(name, name + length)));
  }
  RegCloseKey(key);
  return names;
}

TEST_P(ConsoleProgram, ShowsEachValueAsStoredInTheRegistrysOrder) {
  const Ran ran = Run("show 3");
  EXPECT_EQ(ran.code, 0) << ran.err;
  // Only the order comes from the registry; the texts are fixed here. A value name missing from
  // this map makes at() throw, which fails the test.
  const std::map<std::string, std::string> shown = {
      {"Driver", "BPQ"}, {"Label", kLabel}, {"Extra", "42"}};
  std::string expected;
  for (const std::string& name : NamesInTheRegistrysOrder(test::PortKeyPath(3)))
    expected += name + "=" + shown.at(name) + "\r\n";
  EXPECT_EQ(ran.out, expected);
  EXPECT_EQ(ran.err, "");
}

// What a backup of the same keys holds: the one that the save writes before it removes them.
std::string BackupOfRemoving(const std::vector<int>& ports) {
  test::OwnLocalAppData local("orvane_console_backup");
  PortTable table;
  for (int port : ports) {
    table[port].MarkRead();
    table[port].MarkRemoved();
  }
  platform::Win32Registry registry;
  platform::Win32WindowMessages messages;
  platform::Win32BackupFolder backups;
  // This is a real save on the registry, so the ports' keys are gone afterwards.
  const SaveResult saved =
      SavePorts(table, registry, messages, messages.Register("ORVANECFG_NOTIFY"), &backups);
  EXPECT_TRUE(saved.Whole());
  // When no backup was written the result is empty, which cannot equal an export that starts with
  // its two-byte mark.
  return saved.backup_file.empty() ? "" : test::FileContents(saved.backup_file);
}

TEST_P(ConsoleProgram, ExportsIntoAFileByteForByteWhatABackupOfTheSameKeysHolds) {
  const std::filesystem::path file = TempFile("export.reg");
  const Ran into_file = Run("export 12 3 --to \"" + file.string() + "\"");
  EXPECT_EQ(into_file.code, 0) << into_file.err;
  EXPECT_EQ(into_file.out, "");
  const std::string bytes = test::FileContents(file);
  std::filesystem::remove(file);
  // Asserted, not merely expected, because substr(2) below drops the mark and would throw on a
  // shorter text.
  ASSERT_TRUE(bytes.starts_with("\xff\xfe")) << "UTF-16LE with its mark, as the registry editor writes";
  // Without port numbers the export covers both ports, and its text must equal that of "export 12
  // 3": the order of the arguments does not show in the result.
  const Ran all = Run("export");
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.out, platform::Utf8FromUtf16(platform::Utf16FromLeBytes(bytes.substr(2))))
      << "on standard output the same text, in UTF-8";
  EXPECT_NE(all.out.find("\"Label\"=\"" + kLabel + "\""), std::string::npos) << all.out;

  // This comes last, since the save behind it removes the keys that both exports read.
  EXPECT_EQ(bytes, BackupOfRemoving({3, 12}));
}

struct Refused {
  const char* arguments;
  int code;
  const char* err;  // how standard error starts
};

TEST_P(ConsoleProgram, RefusesWithItsExitCodeAndSaysWhyOnStandardError) {
  // Code 1 stands for a port that does not exist, 2 for a command line that cannot be followed or
  // a file that cannot be written.
  const Refused cases[] = {
      {"show 40", 1, "Port 40 does not exist\r\n"},
      {"export 3 40", 1, "Port 40 does not exist\r\n"},
      {"show Port3", 2, "\"Port3\" is not a port: a port is a number from 1 to 99\r\n"},
      {"show", 2, "show needs a port number\r\n"},
      {"frob", 2, "Unknown command \"frob\""},
      {"", 2, "Usage: orvanecfg COMMAND"},
      {"export 3 --to C:\\no\\such\\folder\\ports.reg", 2,
       "C:\\no\\such\\folder\\ports.reg cannot be written: "},
  };
  for (const Refused& c : cases) {
    const Ran ran = Run(c.arguments);
    EXPECT_EQ(ran.code, c.code) << c.arguments;
    // This holds for "export 3 40" too: port 3 exists, yet nothing of it is written once port 40
    // is refused.
    EXPECT_EQ(ran.out, "") << c.arguments << ": standard output carries only data";
    EXPECT_TRUE(ran.err.starts_with(c.err)) << c.arguments << ": " << ran.err;
  }
}

TEST_P(ConsoleProgram, SaysItsCommandsOnStandardOutput) {
  for (const char* asked : {"help", "/?", "--help"}) {
    const Ran ran = Run(asked);
    EXPECT_EQ(ran.code, 0) << asked;
    EXPECT_TRUE(ran.out.starts_with("Usage: orvanecfg COMMAND [ARGUMENTS]\r\n")) << ran.out;
    EXPECT_NE(ran.out.find("export [PORT...] [--to FILE]"), std::string::npos);
    EXPECT_EQ(ran.err, "");
  }
}

// The clipboard's Unicode text, as UTF-8; empty when it holds none.
std::string ClipboardText() {
  std::string text;
  // A clipboard that another program holds open also reads as empty, so a comparison simply does
  // not match at that moment.
  if (!OpenClipboard(nullptr)) return text;
  // The handle stays the clipboard's own: it is not freed here, and its text is copied before the
  // clipboard is closed.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      text = platform::Utf8FromUtf16(units);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

// Ctrl+C pressed on the keyboard in the window's port list copies the selected port as
// the console program exports it.
TEST(CopyInTheList, CtrlCCopiesTheSelectedPortAsExportWritesIt) {
  test::RemoveOrvaneKeys();
  test::WritePortKey("Port3", {{"Driver", "BPQ"}});
  test::WriteString(test::PortKeyPath(3), "Label", kLabel);
  test::WritePortKey("Port12", {{"Driver", "TCP"}, {"Label", "Node B"}});
  // Text left from earlier must not pass for the copy that Ctrl+C is to make.
  EmptyTheClipboard();
  test::OutsideProgram window;
  const HWND main = window.Start();
  ASSERT_TRUE(main);
  const HWND list = test::PortList(main);
  const std::vector<test::ListRow> rows = test::RowsOf(list, 3);
  // The loop below indexes rows 0 and 1, so both must be there.
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(test::FocusForKeys(main));
  ASSERT_TRUE(test::Await(test::FocusOn(window, list)));
  // End selects row 1, port 12, and Home then row 0, port 3. The two exports differ, so the first
  // copy cannot satisfy the second check.
  for (const auto& [key, row] : {std::pair<const char*, int>{"End", 1}, {"Home", 0}}) {
    ASSERT_TRUE(test::Press(key, test::RowSelected(list, row)));
    const std::string port = rows[row].texts[0];
    // The expected text comes from the program's own export, so the format is not spelled out a
    // second time here.
    const Ran exported = RunConsole("export " + port, Via::kDirect);
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_TRUE(test::Press("ctrl+c", {"the clipboard holding port " + port + "'s key",
                                       [&] { return ClipboardText() == exported.out; },
                                       [] { return ClipboardText(); }}));
    if (port == "3") EXPECT_NE(ClipboardText().find(kLabel), std::string::npos) << "its label whole";
  }
  EXPECT_TRUE(window.Kill());
  test::RemoveOrvaneKeys();
}

// Every ConsoleProgram test runs twice, its name ending in /Direct or /Cmd. The clipboard test is
// a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(AsAScriptStartsIt, ConsoleProgram,
                         ::testing::Values(Via::kDirect, Via::kCmd),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
