// Another program adds, removes and changes port keys while orvanecfg.exe runs in a
// process of its own: the list follows, keeps the operator's selection, first row shown,
// applied edits and open editor, and the status bar says what happened. The list and the
// status bar are read from outside, as a screen reader would.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <tlhelp32.h>

#include <commctrl.h>

#include <set>
#include <string>
#include <vector>

#include "tests/wine/support/effects.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/outside.h"

namespace {

using editor::Field;
using test::ListRow;

class FollowRegistry : public ::testing::Test {
 protected:
  void SetUp() override { test::RemoveOrvaneKeys(); }
  void TearDown() override { test::RemoveOrvaneKeys(); }

  // Ports 1 to `count`, BPQ, labelled "Label N".
  static void WritePorts(int count) {
    for (int port = 1; port <= count; ++port)
      test::WritePortKey("Port" + std::to_string(port),
                         {{"Driver", "BPQ"}, {"Label", "Label " + std::to_string(port)}});
  }
  bool Start() {
    main_ = program_.Start();
    if (!main_) return false;
    list_ = test::PortList(main_);
    status_ = test::StatusBar(main_);
    return list_ && status_;
  }

  std::vector<ListRow> Rows() const { return test::RowsOf(list_, 3); }
  // The row of a port, or an empty row when it is not listed.
  ListRow RowOf(int port) const {
    for (const ListRow& row : Rows()) {
      if (row.texts[0] == std::to_string(port)) return row;
    }
    return {};
  }
  std::string Label(int port) const {
    const ListRow row = RowOf(port);
    return row.texts.empty() ? "(not listed)" : row.texts[2];
  }
  std::string PortAt(int row) const {
    const std::vector<ListRow> rows = Rows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row].texts[0] : "(none)";
  }
  std::string TopPort() const {
    return PortAt(static_cast<int>(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0)));
  }
  std::string SelectedPort() const {
    return PortAt(static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED)));
  }
  std::string Status() const { return test::StatusTextOf(status_); }

  test::OutsideProgram program_;
  HWND main_ = nullptr;
  HWND list_ = nullptr;
  HWND status_ = nullptr;
};

// The list scrolled to its end and its first row shown clicked; then ports changed, added
// above that row and removed above it: each row follows, the selection and the first row
// shown stay, and the status bar names the port.
TEST_F(FollowRegistry, UntouchedRowsFollowAndTheOperatorKeepsTheirPlace) {
  WritePorts(20);
  ASSERT_TRUE(Start());
  SendMessageW(list_, LVM_ENSUREVISIBLE, 19, FALSE);
  const POINT first_shown = test::FirstListRow(list_);
  test::PostClick(list_, first_shown.x, first_shown.y);
  ASSERT_TRUE(test::WaitUntil([&] { return SelectedPort() == TopPort(); }));
  const std::string top = TopPort();
  ASSERT_NE(top, "1") << "the list scrolled";

  test::WriteString(test::PortKeyPath(5), "Label", "Changed");
  EXPECT_TRUE(test::WaitUntil([&] { return Label(5) == "Changed"; })) << Label(5);
  EXPECT_EQ(Status(), "Port 5 was changed by another program");
  EXPECT_EQ(RowOf(5), (ListRow{{"5", "BPQ", "Changed"}, false}));

  test::WritePortKey("Port21", {{"Driver", "TCP"}, {"Label", "Added"}});  // sorts above
  EXPECT_TRUE(test::WaitUntil([&] { return Label(21) == "Added"; })) << Label(21);
  EXPECT_EQ(RowOf(21), (ListRow{{"21", "TCP", "Added"}, false}));
  EXPECT_EQ(Status(), "Port 21 was added by another program");
  EXPECT_EQ(TopPort(), top);
  EXPECT_EQ(SelectedPort(), top);

  test::DeleteKey(test::PortKeyPath(15));
  EXPECT_TRUE(test::WaitUntil([&] { return RowOf(15).texts.empty(); }));
  EXPECT_EQ(Status(), "Port 15 was removed by another program");
  EXPECT_EQ(Rows().size(), 20u);
  EXPECT_EQ(TopPort(), top);
  EXPECT_EQ(SelectedPort(), top);

  // The operator carries on from the keyboard on the same row: Enter opens it.
  HWND editor = nullptr;
  const std::string caption = "Port " + top;
  ASSERT_TRUE(program_.PressKey(VK_RETURN, test::Opened(program_, caption.c_str(), &editor)));
  PostMessageA(editor, WM_CLOSE, 0, 0);
}

// A port the operator applied keeps the texts they applied when another program changes
// it: its row gets the mark, and the status bar says so; the other rows stay unmarked.
TEST_F(FollowRegistry, AnAppliedPortKeepsItsTextsAndIsMarked) {
  WritePorts(2);
  ASSERT_TRUE(Start());
  HWND editor = test::OpenFirstRow(main_, "Port 1");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(test::TypeOver(test::FieldControl(editor, Field::Label), "Mine"));
  PostMessageA(test::Button(editor, texts::TextId::ApplyButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));
  ASSERT_TRUE(test::Await({"port 1 listed as applied", [&] { return Label(1) == "Mine"; },
                           [&] { return Label(1); }}));

  test::WriteString(test::PortKeyPath(1), "Label", "Theirs");
  EXPECT_TRUE(test::WaitUntil([&] { return RowOf(1).marked; }));
  EXPECT_EQ(Rows(), (std::vector<ListRow>{{{"1", "BPQ", "Mine"}, true},
                                          {{"2", "BPQ", "Label 2"}, false}}));
  EXPECT_EQ(Status(), "Port 1 was changed by another program since your edit");
}

// While the editor is open on a port, that port's row and the editor stay as they are;
// once the editor closes without Apply, the row follows.
TEST_F(FollowRegistry, AnOpenEditorIsNotTouchedAndItsRowFollowsOnceItCloses) {
  WritePorts(2);
  ASSERT_TRUE(Start());
  HWND editor = test::OpenFirstRow(main_, "Port 1");
  ASSERT_NE(editor, nullptr);
  HWND label = test::FieldControl(editor, Field::Label);
  ASSERT_EQ(test::TextOf(label), "Label 1");

  test::WriteString(test::PortKeyPath(1), "Label", "Theirs");
  test::WriteString(test::PortKeyPath(2), "Label", "Seen");
  EXPECT_TRUE(test::WaitUntil([&] { return Label(2) == "Seen"; })) << "the list follows meanwhile";
  EXPECT_EQ(Label(1), "Label 1");
  EXPECT_EQ(test::TextOf(label), "Label 1");

  PostMessageA(editor, WM_CLOSE, 0, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(editor); }));
  EXPECT_TRUE(test::WaitUntil([&] { return Label(1) == "Theirs"; })) << Label(1);
  EXPECT_EQ(Status(), "Port 1 was changed by another program");
}

// With no ports key at start, the nearest key above it is watched: ports made later are
// listed; the ports key removed empties the list, and made again lists its ports.
TEST_F(FollowRegistry, ThePortsKeyMadeRemovedAndMadeAgainIsFollowed) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Rows().empty());
  test::WritePortKey("Port4", {{"Driver", "AGW"}, {"Label", "Made"}});
  EXPECT_TRUE(test::WaitUntil([&] { return Label(4) == "Made"; })) << Label(4);
  EXPECT_EQ(Status(), "Port 4 was added by another program");

  test::DeleteKey("Software\\Orvane\\Ports");
  EXPECT_TRUE(test::WaitUntil([&] { return Rows().empty(); }));
  EXPECT_EQ(Status(), "Port 4 was removed by another program");

  test::WritePortKey("Port6", {{"Driver", "AGW"}, {"Label", "Again"}});
  EXPECT_TRUE(test::WaitUntil([&] { return Label(6) == "Again"; })) << Label(6);
}

// Another program writes a port's label every 100 ms for four seconds: the list follows
// while it writes, at least once a second (labels written meanwhile are shown before the
// last one is written), and shows the last one once it stops.
TEST_F(FollowRegistry, ContinuousWritesAreFollowedWhileTheyGoOn) {
  WritePorts(2);
  ASSERT_TRUE(Start());
  constexpr int kWrites = 40;
  const std::string last = "Write " + std::to_string(kWrites);
  std::set<std::string> shown_meanwhile;
  ULONGLONG next_write = GetTickCount64();
  for (int written = 0; written < kWrites; Sleep(10)) {
    if (GetTickCount64() >= next_write) {
      test::WriteString(test::PortKeyPath(1), "Label", "Write " + std::to_string(++written));
      next_write += 100;
    }
    if (const std::string label = Label(1); label.starts_with("Write ") && label != last)
      shown_meanwhile.insert(label);
  }
  EXPECT_GE(shown_meanwhile.size(), 2u) << "followed less than once a second while written";
  EXPECT_TRUE(test::WaitUntil([&] { return Label(1) == last; })) << Label(1);
  EXPECT_EQ(Status(), "Port 1 was changed by another program");
  EXPECT_EQ(Label(2), "Label 2");
}

// A ports key whose permissions refuse to tell of its changes, as an administrator may
// set them: the ports are listed all the same, and once the watch was tried again and
// given up, the status bar says that other programs' changes are no longer followed.
TEST_F(FollowRegistry, APortsKeyThatMayNotBeWatchedIsSaidInTheStatusBar) {
  const std::string ports = "Software\\Orvane\\Ports";
  WritePorts(2);
  test::DenyRights(ports, KEY_NOTIFY);
  EXPECT_TRUE(Start());
  const std::string stopped =
      "Changes by other programs are no longer followed: HKLM\\Software\\Orvane\\Ports "
      "cannot be watched (access denied)";
  EXPECT_TRUE(test::WaitUntil([&] { return Status() == stopped; })) << Status();
  EXPECT_EQ(Rows().size(), 2u);
  test::GrantEveryRight(ports);  // so that the keys can be removed
}

// The process's threads and the processor time they take, from outside.
struct ProcessCost {
  int threads = 0;
  ULONGLONG time_100ns = 0;
};

ProcessCost CostOf(DWORD process_id) {
  ProcessCost cost;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 thread{sizeof thread};
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
    cost.threads += thread.th32OwnerProcessID == process_id;
  CloseHandle(snapshot);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  FILETIME created, ended, kernel, user;
  if (GetProcessTimes(process, &created, &ended, &kernel, &user)) {
    auto ticks = [](FILETIME t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    cost.time_100ns = ticks(kernel) + ticks(user);
  }
  CloseHandle(process);
  return cost;
}

// Watching costs nothing while nothing changes: no thread is added for it, and idle the
// program takes no processor time to speak of (a loop that looked, or a timer that
// polled, would); it still follows the next change.
TEST_F(FollowRegistry, WatchingIdleTakesNoThreadAndNoTime) {
  WritePorts(20);
  ASSERT_TRUE(Start());
  test::WriteString(test::PortKeyPath(3), "Label", "Once");
  ASSERT_TRUE(test::WaitUntil([&] { return Label(3) == "Once"; }));
  Sleep(500);
  const ProcessCost before = CostOf(program_.ProcessId());
  Sleep(3000);
  const ProcessCost idle = CostOf(program_.ProcessId());
  EXPECT_EQ(idle.threads, before.threads);
  EXPECT_LT(idle.time_100ns - before.time_100ns, 1'000'000u) << "more than 100 ms in 3 s idle";

  test::WriteString(test::PortKeyPath(3), "Label", "Twice");
  EXPECT_TRUE(test::WaitUntil([&] { return Label(3) == "Twice"; }));
  EXPECT_EQ(CostOf(program_.ProcessId()).threads, before.threads);
}

}  // namespace
