// Start-up under Wine: the main window comes up while its ports are read, on a registry
// that answers slowly, and lists them as it would have read them itself; what the
// operator does before they are listed waits for them; a close while they are read
// writes nothing. Another program that adds or removes a port key while they are read
// leaves each port listed once, as the keys then stand.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/registry_memory.h"
#include "platform/registry_win32.h"
#include "shared/recording_port_list.h"
#include "store/port_loader.h"
#include "tests/wine/support/backups.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/new_port_dialog.h"
#include "ui/services.h"

namespace {

using test::Row;

const std::string kPorts = "Software\\Orvane\\Ports";

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs);
    real_ = ui::AppServices().registry;
    ui::AppServices().registry = &registry;
  }
  void TearDown() override {
    test::EndProgram();  // the reading ends with the window, before the registry goes
    ui::AppServices().registry = real_;
  }

  // Ports 1 to 40 but 7, each with its label, and a key that is no port; every call
  // through the registry then takes a millisecond.
  void WriteSlowPorts() {
    for (int port = 1; port <= 40; ++port) {
      if (port == 7) continue;
      const std::string key = kPorts + "\\Port" + std::to_string(port);
      registry.SetText(key, "Driver", port % 2 ? "BPQ" : "TCP");
      registry.SetText(key, "Label", "Label " + std::to_string(port));
    }
    registry.CreateKey(kPorts + "\\Beacon");
    registry.OnEachCall([this] {
      ++calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }

  // The rows that a reading of the registry on this thread lists.
  std::vector<Row> RowsReadHere() {
    PortTable table;
    RecordingPortList list;
    LoadPorts(registry, table, list);
    std::vector<Row> rows;
    for (const ListRow& texts : list.rows) rows.push_back({texts.at(0), texts.at(1), texts.at(2)});
    return rows;
  }

  platform::ScriptedDialogs dialogs;
  platform::MemoryRegistry registry;
  std::atomic<int> calls{0};

 private:
  platform::Registry* real_ = nullptr;
};

TEST_F(StartUpTest, TheWindowIsUpBeforeItsPortsAreReadAndListsThemInTheirOrder) {
  WriteSlowPorts();
  const std::vector<Row> expected = RowsReadHere();
  ASSERT_EQ(expected.size(), 39u);
  EXPECT_EQ(expected[1], (Row{"10", "TCP", "Label 10"})) << "the registry's order";

  test::CreateMainWindow();
  test::Main().Show();
  EXPECT_TRUE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(test::Main().ReadingPorts()) << "shown before the ports are read";
  EXPECT_EQ(test::Main().portList.Count(), 0);

  test::WaitForPortList();
  EXPECT_EQ(test::ListedRows(), expected);
  EXPECT_EQ(test::Main().statusBar.SimpleText(), "");
  EXPECT_TRUE(IsWindowEnabled(test::Main().newButton.Handle()));
  EXPECT_TRUE(IsWindowVisible(test::Main().portList.Handle()));
  EXPECT_EQ(GetFocus(), test::Main().portList.Handle()) << "the keyboard in the list";
  EXPECT_EQ(registry.OpenHandleCount(), 2) << "but the watch's, of the ports key and the one above";
}

// New, pressed before the ports are listed, offers the lowest port that is not read:
// the ports are listed first.
TEST_F(StartUpTest, AnActionBeforeThePortsAreListedWaitsForThem) {
  WriteSlowPorts();
  test::CreateMainWindow();
  test::Main().Show();
  ASSERT_TRUE(test::Main().ReadingPorts());
  const std::string offered = test::PressNew([](NewPortDialog&) {}, {});
  EXPECT_EQ(offered, "7");
  EXPECT_FALSE(test::Main().ReadingPorts());
  EXPECT_EQ(test::ListedRows().size(), 39u);
}

// A close while the ports are read asks nothing and writes nothing.
TEST_F(StartUpTest, AClosingWhileThePortsAreReadAsksAndWritesNothing) {
  WriteSlowPorts();
  test::CreateMainWindow();
  test::Main().Show();
  ASSERT_TRUE(test::Main().ReadingPorts());
  test::CloseMainWindow();
  EXPECT_FALSE(IsWindowVisible(test::Main().Handle()));
  EXPECT_TRUE(dialogs.Boxes().empty()) << "no question: nothing was applied";
  EXPECT_EQ(RowsReadHere().size(), 39u) << "every port as it was";
  EXPECT_EQ(*registry.ReadText(kPorts + "\\Port1", "Label"), "Label 1");
}

// The window destroyed while its ports are read (the program ends) stops the reading at
// its next key.
TEST_F(StartUpTest, TheWindowGoneWhileThePortsAreReadEndsTheReading) {
  WriteSlowPorts();
  test::CreateMainWindow();
  ASSERT_TRUE(test::WaitUntil([&] { return calls > 20; }));
  test::EndProgram();
  const int calls_when_ended = calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls, calls_when_ended) << "the reading went on after the window";
  EXPECT_LT(calls, 300) << "every port was read";
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

// --- Another program writing the ports key while it is read ------------------------

// The real registry, where another program, the prefix's registry tool in a process of
// its own, writes below the ports key just before the enumeration call `at_call` of the
// reading, which waits until it has written; with a second command, it writes once more
// after the first.
class RegistryWrittenWhileListed : public platform::Win32Registry {
 public:
  RegistryWrittenWhileListed(int at_call, std::string arguments, const char* then)
      : at_call_(at_call), arguments_(std::move(arguments)), then_(then ? then : "") {}
  int32_t EnumKey(platform::RegKey key, uint32_t index, std::string* name,
                  uint64_t* last_written) override {
    if (++calls_ == at_call_) {
      written_ = test::RunWindowsProgram("system32\\reg.exe", arguments_) == 0 &&
                 (then_.empty() || test::RunWindowsProgram("system32\\reg.exe", then_) == 0);
    }
    return Win32Registry::EnumKey(key, index, name, last_written);
  }
  bool Written() const { return written_; }

 private:
  const int at_call_;
  const std::string arguments_, then_;
  std::atomic<int> calls_{0};
  std::atomic<bool> written_{false};
};

// Ports 2 and 3 in the real registry, BPQ, labelled "Label N".
void WritePorts2And3() {
  for (int port : {2, 3})
    test::WritePortKey("Port" + std::to_string(port),
                       {{"Driver", "BPQ"}, {"Label", "Label " + std::to_string(port)}});
}

struct WrittenWhileListed {
  const char* case_name;
  const char* arguments;  // of the registry tool, at the second enumeration call
  std::vector<Row> rows;  // listed, as the keys stand after it
  const char* then = nullptr;  // of the tool once more, right after
  // The keys written more than a second before the start: their last write times then
  // tell the reading that the keys changed, with no names compared.
  bool written_a_while_before = false;
};

void PrintTo(const WrittenWhileListed& written, std::ostream* out) { *out << written.case_name; }

class StartUpWhileAnotherProgramWrites : public ::testing::TestWithParam<WrittenWhileListed> {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs_);
    WritePorts2And3();
    if (GetParam().written_a_while_before) Sleep(1100);
    real_ = ui::AppServices().registry;
    ui::AppServices().registry = &registry_;
  }
  void TearDown() override {
    test::EndProgram();
    ui::AppServices().registry = real_;
  }

  platform::ScriptedDialogs dialogs_;
  RegistryWrittenWhileListed registry_{2, GetParam().arguments, GetParam().then};

 private:
  platform::Registry* real_ = nullptr;
};

// Port 2 is listed when the other program writes: the keys after it move under the
// reading. The main window's watch then sees the change too, and its list stays.
TEST_P(StartUpWhileAnotherProgramWrites, ListsEachPortOnceAsTheKeysThenStand) {
  test::CreateMainWindow();
  test::Main().Show();
  test::WaitForPortList();
  ASSERT_TRUE(registry_.Written()) << "reg " << GetParam().arguments;
  EXPECT_EQ(test::ListedRows(), GetParam().rows);
  test::ServeFor(1000);
  EXPECT_EQ(test::ListedRows(), GetParam().rows) << "once the watch has seen the change";
  EXPECT_EQ(test::Main().statusBar.SimpleText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    ThePortsKey, StartUpWhileAnotherProgramWrites,
    ::testing::Values(
        WrittenWhileListed{"APortAddedBeforeTheOthers",
                           "add HKLM\\Software\\Orvane\\Ports\\Port1 /v Driver /d AGW /f /reg:32",
                           {{"1", "AGW", ""}, {"2", "BPQ", "Label 2"}, {"3", "BPQ", "Label 3"}}},
        WrittenWhileListed{"ThePortListedRemoved",
                           "delete HKLM\\Software\\Orvane\\Ports\\Port2 /f /reg:32",
                           {{"3", "BPQ", "Label 3"}}},
        // The count stays: the key after the one removed moves to its place, under the
        // reading, and the key added comes after it.
        WrittenWhileListed{"ThePortListedRemovedAndAnotherAddedLast",
                           "delete HKLM\\Software\\Orvane\\Ports\\Port2 /f /reg:32",
                           {{"3", "BPQ", "Label 3"}, {"4", "AGW", ""}},
                           "add HKLM\\Software\\Orvane\\Ports\\Port4 /v Driver /d AGW /f /reg:32"},
        WrittenWhileListed{"ThePortListedRemovedAndAnotherAddedLastAWhileAfterTheirWriting",
                           "delete HKLM\\Software\\Orvane\\Ports\\Port2 /f /reg:32",
                           {{"3", "BPQ", "Label 3"}, {"4", "AGW", ""}},
                           "add HKLM\\Software\\Orvane\\Ports\\Port4 /v Driver /d AGW /f /reg:32",
                           true}),
    [](const ::testing::TestParamInfo<WrittenWhileListed>& info) { return info.param.case_name; });

// A list that holds a port twice, as a reading used to leave it, and another program
// that then changes that port: the list follows with one row for it, or none.
struct FollowedChange {
  const char* case_name;
  void (*make)();
  std::vector<Row> rows;
};
void PrintTo(const FollowedChange& change, std::ostream* out) { *out << change.case_name; }

class FollowingAPortListedTwice : public ::testing::TestWithParam<FollowedChange> {
 protected:
  void SetUp() override { test::ResetProgram(dialogs_); }
  void TearDown() override { test::EndProgram(); }

  platform::ScriptedDialogs dialogs_;
};

TEST_P(FollowingAPortListedTwice, LeavesOneRowForItAtMost) {
  WritePorts2And3();
  test::OpenMainWindow();
  test::Main().portList.AddRow({"2", "BPQ", "Label 2"});
  ASSERT_EQ(test::ListedRows().size(), 3u);
  GetParam().make();
  test::ServeFor(1000);
  EXPECT_EQ(test::ListedRows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherProgram, FollowingAPortListedTwice,
    ::testing::Values(
        FollowedChange{"Changed",
                       [] { test::WriteString(test::PortKeyPath(2), "Label", "Changed"); },
                       {{"2", "BPQ", "Changed"}, {"3", "BPQ", "Label 3"}}},
        FollowedChange{"Removed", [] { test::DeleteKey(test::PortKeyPath(2)); },
                       {{"3", "BPQ", "Label 3"}}}),
    [](const ::testing::TestParamInfo<FollowedChange>& info) { return info.param.case_name; });

}  // namespace
