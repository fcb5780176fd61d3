// Start-up under Wine: the main window comes up while its ports are read, on a registry
// that answers slowly, and lists them as it would have read them itself; what the
// operator does before they are listed waits for them; a close while they are read
// writes nothing.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/registry_memory.h"
#include "shared/recording_port_list.h"
#include "store/port_loader.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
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

}  // namespace
