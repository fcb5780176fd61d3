// The save on the real registry of the Wine prefix, with its announcements received by
// another process: the notify_listener program beside this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages_win32.h"
#include "platform/registry_win32.h"
#include "shared/recording_port_list.h"
#include "store/cargaregistro.h"
#include "store/saveports.h"
#include "wine/support/win32_registry_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr LPARAM kSentinel = -1;

std::string BesideThisProgram(const std::string& name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text = path;
  return text.substr(0, text.find_last_of("\\/") + 1) + name;
}

std::string Quoted(const std::string& text) {
  return std::string(1, '"').append(text).append(1, '"');
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

template <class Condition>
bool WaitFor(Condition condition) {
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms)) {
    if (condition()) return true;
  }
  return condition();
}

// The listener program, running while this object lives.
class Listener {
 public:
  Listener() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    record_ = std::string(temp) + "orvane_notify_" + std::to_string(GetCurrentProcessId()) +
              ".txt";
    DeleteFileA(record_.c_str());
    DeleteFileA((record_ + ".ready").c_str());
    std::string command = Quoted(BesideThisProgram("notify_listener.exe")) + " " + Quoted(record_);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process_);
    if (started_)
      ready_ = WaitFor([this] { return GetFileAttributesA((record_ + ".ready").c_str()) !=
                                       INVALID_FILE_ATTRIBUTES; });
    if (ready_) EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(this));
  }

  ~Listener() {
    if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (started_) {
      if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    DeleteFileA(record_.c_str());
    DeleteFileA((record_ + ".ready").c_str());
  }

  bool Ready() const { return window_ != nullptr; }

  // The lines recorded up to now: posts a last message to the listener's window, which
  // arrives after every message that this thread posted before it.
  std::vector<std::string> Received() {
    PostMessageA(window_, RegisterWindowMessageA("ORVANECFG_NOTIFY"), 0, kSentinel);
    std::vector<std::string> lines;
    const std::string sentinel_end = " 0 " + std::to_string(kSentinel);
    WaitFor([&] {
      lines = ReadLines(record_);
      return !lines.empty() && lines.back().ends_with(sentinel_end);
    });
    if (!lines.empty() && lines.back().ends_with(sentinel_end)) lines.pop_back();
    return lines;
  }

 private:
  static BOOL CALLBACK FindOwnWindow(HWND window, LPARAM self_pointer) {
    auto* self = reinterpret_cast<Listener*>(self_pointer);
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    char class_name[64] = "";
    GetClassNameA(window, class_name, sizeof class_name);
    if (process_id != self->process_.dwProcessId ||
        std::strcmp(class_name, "OrvaneNotifyListener") != 0)
      return TRUE;
    self->window_ = window;
    return FALSE;
  }

  std::string record_;
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
  bool ready_ = false;
  HWND window_ = nullptr;
};

class SaveOnWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    static PortRecord* const table = AllocatePortTable();
    std::memset(table, 0, sizeof(PortRecord) * kPortCount);
    PortTable = table;
    ConfigModified = true;
    NotifyMessage = messages_.Register("ORVANECFG_NOTIFY");
    fixture_.DeleteTree(kPortsKeyPath);
  }
  void TearDown() override { fixture_.DeleteTree(kPortsKeyPath); }

  std::string Key(int port) {
    return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port);
  }
  // The listener's line for the announcement of a port.
  std::string Line(int port) {
    return std::to_string(NotifyMessage) + " 0 " + std::to_string(port + 1);
  }
  std::optional<std::string> Stored(int port, const char* name) {
    return fixture_.ReadText(Key(port), name);
  }

  wine_registry::Win32RegistryFixture fixture_;
  platform::Win32Registry registry_;
  platform::Win32WindowMessages messages_;
  Listener listener_;
};

TEST_F(SaveOnWin32, WritesAppliedPortsAndAnnouncesThemInAscendingOrder) {
  ASSERT_TRUE(listener_.Ready());
  fixture_.SetText(Key(3), "Beacon", "untouched");
  fixture_.SetText(Key(5), "Paclen", "1280");
  fixture_.MakeKey(Key(12));
  PortRecord& twelve = PortTable[12];
  twelve.InUse = twelve.Changed = 1;
  StoreText(twelve.Driver, "TCP");
  StoreText(twelve.BaudRate, "6300");
  StoreText(twelve.FwdPeriod, "15");
  PortRecord& three = PortTable[3];
  three.InUse = three.Changed = 1;
  StoreText(three.UiListsFlag, "L");
  StoreText(three.ReadOnlyFlag, "R");
  StoreText(three.PortUse, "G");
  PortTable[5].InUse = 1;  // loaded, not applied

  EXPECT_TRUE(SavePorts(registry_, messages_).empty());

  EXPECT_EQ(listener_.Received(), (std::vector<std::string>{Line(3), Line(12)}));
  EXPECT_GE(NotifyMessage, 0xC000u);
  auto value = fixture_.Read(Key(12), "Driver");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<uint32_t>(REG_SZ));
  EXPECT_EQ(value->bytes, std::string("TCP\0", 4));
  EXPECT_EQ(Stored(12, "BaudRate"), "6300");
  EXPECT_EQ(Stored(12, "FwdPeriode"), "00/15");
  EXPECT_EQ(Stored(12, "Mode"), "G");
  EXPECT_EQ(Stored(12, "Label"), "Default");
  EXPECT_EQ(Stored(3, "Mode"), "LRG");
  EXPECT_EQ(Stored(3, "Driver"), "");
  EXPECT_EQ(Stored(3, "Paclen"), "80");
  EXPECT_EQ(Stored(3, "Beacon"), "untouched");
  EXPECT_EQ(Stored(5, "Paclen"), "1280");
  EXPECT_EQ(Stored(5, "Label"), "Default");
}

TEST_F(SaveOnWin32, AppliedPortWhoseKeyWasDeletedIsReportedAndNotAnnounced) {
  ASSERT_TRUE(listener_.Ready());
  fixture_.SetText(Key(3), "Driver", "BPQ");
  fixture_.SetText(Key(12), "Driver", "AGW");
  RecordingPortList list;
  LoadPorts(registry_, list);
  ASSERT_EQ(list.rows.size(), 2u);
  PortTable[3].Changed = PortTable[12].Changed = 1;
  fixture_.DeleteTree(Key(12));  // another program removes it after the loading

  auto failures = SavePorts(registry_, messages_);

  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(DescribeSaveFailures(failures), "Could not save port 12: the registry key is missing.");
  EXPECT_FALSE(fixture_.KeyExists(Key(12)));
  EXPECT_EQ(Stored(3, "Driver"), "BPQ");
  EXPECT_EQ(Stored(3, "Com"), "0");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{Line(3)});
}

}  // namespace
