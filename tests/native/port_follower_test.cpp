/*
 * Tests how changes made to the registry since the ports were loaded are sorted: a port without
 * unsaved edits is read again from its key, while one that the operator applied or removed is kept
 * and only marked. Each case changes the loaded table, then the registry, and compares one look
 * with the expected lists and status text. The load has to come first, because a look tells
 * changes by comparing the keys with what was read. The same registry, table and follower serve
 * all looks of a test, so the result of a second look depends on the first.
 */
#include "store/port_follower.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/registry_memory.h"
#include "store/port_list.h"
#include "store/port_loader.h"
#include "store/port_saver.h"

namespace {

using platform::MemoryRegistry;

const std::string kPorts = "Software\\Orvane\\Ports";
// The number is written without padding: 7 gives "Port7". The "Port07" key in the cases below is
// therefore a different key, and stands for no port.
std::string Key(int port) { return kPorts + "\\Port" + std::to_string(port); }

class NoMessages : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return 0xC0DE; }
  void Broadcast(uint32_t, uintptr_t, intptr_t) override {}
};

// Ports 1, 2 and 3 as loaded at start-up; what the operator does, then what another
// program does, and what one look at the registry finds.
struct FollowCase {
  // Also becomes the test's name in gtest, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(PortTable&)> operator_does;
  std::function<void(MemoryRegistry&)> another_program_does;
  // Compared as a vector, so order counts: ports ascend, as in 1, 2, 3 when the whole ports key
  // goes.
  std::vector<PortChanged> reloaded;
  // Checked against both the newly marked ports and all marked ones; at a first look these are the
  // same.
  std::vector<int> marked;
  std::string status;
};

// The port was loaded before, so applying it makes an edit of an existing key, not a new port.
// Edited is replaced whole, so names put there earlier are lost.
void ApplyLabel(PortTable& table, int port, const std::string& label) {
  table[port].Label = label;
  table[port].MarkApplied();
  table[port].Edited = {"Label"};
}

// The entry stays unsaved and keeps what its key held when read; that is what a later change of
// the key is compared with.
void Remove(PortTable& table, int port) { table[port].MarkRemoved(); }

void ApplyNew(PortTable& table, int port) {
  table[port].MarkApplied();  // on a number not listed: new
  table[port].Driver = "TCP";
}

// The status counts reloaded and marked ports together: with port 1 edited, port 2 untouched and
// both keys changed, one is marked and one reloaded, giving "2 ports". The wording about the
// operator's edits appears only when no port was reloaded.
const FollowCase kFollowCases[] = {
    {"NothingChanged", [](PortTable&) {}, [](MemoryRegistry&) {}, {}, {}, ""},
    {"AValueSetToWhatItHeld", [](PortTable&) {},
     [](MemoryRegistry& r) { r.SetText(Key(2), "Label", "Two"); }, {}, {}, ""},
    {"AnUntouchedPortChanged", [](PortTable&) {},
     [](MemoryRegistry& r) { r.SetText(Key(2), "Label", "Changed"); },
     {{2, PortChanged::kChanged}}, {}, "Port 2 was changed by another program"},
    {"AValueOfAnotherTypeIsAChange", [](PortTable&) {},
     [](MemoryRegistry& r) { r.SetRaw(Key(2), "Paclen", platform::kRegDword, std::string(4, '\0')); },
     {{2, PortChanged::kChanged}}, {}, "Port 2 was changed by another program"},
    {"APortAdded", [](PortTable&) {},
     [](MemoryRegistry& r) { r.SetText(Key(7), "Driver", "BPQ"); },
     {{7, PortChanged::kAdded}}, {}, "Port 7 was added by another program"},
    {"APortRemoved", [](PortTable&) {}, [](MemoryRegistry& r) { r.DeleteTree(Key(3)); },
     {{3, PortChanged::kRemoved}}, {}, "Port 3 was removed by another program"},
    {"TheWholePortsKeyRemoved", [](PortTable&) {}, [](MemoryRegistry& r) { r.DeleteTree(kPorts); },
     {{1, PortChanged::kRemoved}, {2, PortChanged::kRemoved}, {3, PortChanged::kRemoved}},
     {}, "3 ports changed by another program"},
    {"AKeyNotAPortIsNoChange", [](PortTable&) {},
     [](MemoryRegistry& r) { r.SetText(kPorts + "\\Port07", "Driver", "BPQ"); }, {}, {}, ""},
    {"AnAppliedPortChangedIsMarkedNotReloaded", [](PortTable& t) { ApplyLabel(t, 2, "Mine"); },
     [](MemoryRegistry& r) { r.SetText(Key(2), "Paclen", "128"); }, {}, {2},
     "Port 2 was changed by another program since your edit"},
    {"AnAppliedPortRemovedIsMarked", [](PortTable& t) { ApplyLabel(t, 2, "Mine"); },
     [](MemoryRegistry& r) { r.DeleteTree(Key(2)); }, {}, {2},
     "Port 2 was removed by another program since your edit"},
    {"ARemovedPortChangedIsMarked", [](PortTable& t) { Remove(t, 3); },
     [](MemoryRegistry& r) { r.SetText(Key(3), "Label", "Theirs"); }, {}, {3},
     "Port 3 was changed by another program since your edit"},
    {"ARemovedPortUnchangedIsNot", [](PortTable& t) { Remove(t, 3); },
     [](MemoryRegistry& r) { r.SetText(Key(1), "Label", "One"); }, {}, {}, ""},
    {"ANewPortWhoseKeyAnotherProgramMadeIsMarked", [](PortTable& t) { ApplyNew(t, 8); },
     [](MemoryRegistry& r) { r.SetText(Key(8), "Driver", "BPQ"); }, {}, {8},
     "Port 8 was changed by another program since your edit"},
    {"ANewPortAloneIsNoChange", [](PortTable& t) { ApplyNew(t, 8); }, [](MemoryRegistry&) {},
     {}, {}, ""},
    {"EditedAndUntouchedBoth",
     [](PortTable& t) { ApplyLabel(t, 1, "Mine"); },
     [](MemoryRegistry& r) {
       r.SetText(Key(1), "Label", "Theirs");
       r.SetText(Key(2), "Label", "Theirs");
     },
     {{2, PortChanged::kChanged}}, {1}, "2 ports changed by another program"},
    {"TwoEditedPorts",
     [](PortTable& t) {
       ApplyLabel(t, 1, "Mine");
       Remove(t, 2);
     },
     [](MemoryRegistry& r) {
       r.SetText(Key(1), "Label", "Theirs");
       r.SetText(Key(2), "Label", "Theirs");
     },
     {}, {1, 2}, "2 ports you edited were changed by another program"},
};

class PortFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry 0 is a filler, so that the index is the port number.
    const char* labels[] = {"", "One", "Two", "Three"};
    for (int port = 1; port <= 3; ++port) {
      registry_.SetText(Key(port), "Driver", "BPQ");
      registry_.SetText(Key(port), "Label", labels[port]);
    }
    // Must follow the writes above: what is loaded here is what later looks compare the keys with.
    Load();
  }
  void TearDown() override { EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open"; }
  void Load() {
    table_ = PortTable{};
    NoPortList list;
    LoadPorts(registry_, table_, list);
  }
  // Zero is no port's number, so by default no port is skipped.
  PortsFollowed Follow(int skipped = 0) { return follower_.Follow(registry_, table_, skipped); }

  MemoryRegistry registry_;
  PortTable table_;
  PortFollower follower_;
};

class PortFollowerCases : public PortFollowerTest,
                          public ::testing::WithParamInterface<FollowCase> {};

TEST_P(PortFollowerCases, FindsWhatAnotherProgramDidAndKeepsTheOperatorsPorts) {
  const FollowCase& c = GetParam();
  c.operator_does(table_);
  // Copied after the operator's step and before the look, since the look may change table_.
  const PortTable operators = table_;
  c.another_program_does(registry_);

  const PortsFollowed followed = Follow();
  EXPECT_EQ(followed.reloaded, c.reloaded);
  EXPECT_EQ(followed.newly_marked, c.marked);
  EXPECT_EQ(followed.marked, std::set<int>(c.marked.begin(), c.marked.end()));
  EXPECT_EQ(DescribeFollowed(followed), c.status);

  // Reloaded ports hold the key as it stands; the operator's are kept as they were.
  PortTable fresh;
  NoPortList list;
  LoadPorts(registry_, fresh, list);
  // Starts at 1 because entry 0 is no port.
  for (int port = 1; port < kPortCount; ++port) {
    // Asked of the copy, so a look that wrongly cleared a port's unsaved state still fails. For
    // new port 8, the table must keep the operator's "TCP", although a fresh load gives "BPQ".
    const bool operators_port = operators[port].Unsaved();
    EXPECT_EQ(table_[port], operators_port ? operators[port] : fresh[port]) << "port " << port;
  }

  // Told once: a second look with nothing new finds nothing, and the marks stay.
  const PortsFollowed again = Follow();
  EXPECT_TRUE(again.reloaded.empty());
  EXPECT_TRUE(again.newly_marked.empty());
  EXPECT_EQ(again.marked, followed.marked);
  EXPECT_EQ(DescribeFollowed(again), "");
}

INSTANTIATE_TEST_SUITE_P(Each, PortFollowerCases, ::testing::ValuesIn(kFollowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A port marked is told again only when another program changes it again; once another
// program puts back what the tool read, the mark goes.
TEST_F(PortFollowerTest, AMarkIsToldAgainOnANewChangeAndGoesWhenTheKeyIsAsRead) {
  ApplyLabel(table_, 2, "Mine");
  registry_.SetText(Key(2), "Label", "Theirs");
  EXPECT_EQ(Follow().newly_marked, std::vector<int>{2});
  registry_.SetText(Key(2), "Label", "Theirs again");
  EXPECT_EQ(Follow().newly_marked, std::vector<int>{2});
  // "Two" is the label SetUp wrote and Load read. The operator's "Mine" plays no part in whether
  // the mark goes.
  registry_.SetText(Key(2), "Label", "Two");
  const PortsFollowed followed = Follow();
  EXPECT_TRUE(followed.newly_marked.empty());
  EXPECT_TRUE(followed.marked.empty());
}

// The port open in the editor is left alone, and caught up with at the next look.
TEST_F(PortFollowerTest, ThePortInTheEditorWaitsForTheNextLook) {
  registry_.SetText(Key(2), "Label", "Theirs");
  registry_.SetText(Key(3), "Label", "Theirs");
  EXPECT_EQ(Follow(2).reloaded, (std::vector<PortChanged>{{3, PortChanged::kChanged}}));
  // Still the old label, so the key still differs from the table and the next look can report port
  // 2.
  EXPECT_EQ(table_[2].Label, "Two");
  EXPECT_EQ(Follow().reloaded, (std::vector<PortChanged>{{2, PortChanged::kChanged}}));
  EXPECT_EQ(table_[2].Label, "Theirs");
}

// What the tool writes itself is no other program's change: after a save, a look finds
// nothing, and the port saved is an ordinary port again.
TEST_F(PortFollowerTest, TheToolsOwnSaveIsNotAnotherProgramsChange) {
  ApplyLabel(table_, 2, "Mine");
  NoMessages messages;
  const SaveResult saved = SavePorts(table_, registry_, messages, 0xC0DE, nullptr);
  // Stops the test here on failure, as the checks below mean nothing unless the edit was saved.
  ASSERT_TRUE(saved.Whole());
  const PortsFollowed followed = Follow();
  EXPECT_TRUE(followed.reloaded.empty());
  EXPECT_TRUE(followed.marked.empty());
  // Reloaded and not marked: the save ended the port's unsaved state.
  registry_.SetText(Key(2), "Label", "Theirs");
  EXPECT_EQ(Follow().reloaded, (std::vector<PortChanged>{{2, PortChanged::kChanged}}));
}

// A ports key that cannot be read is no sign that the ports went: nothing changes.
TEST_F(PortFollowerTest, AnUnreadablePortsKeyChangesNothing) {
  // Denied only after SetUp has loaded the three ports. Compare the case where the ports key is
  // deleted: there all three are reported as removed.
  registry_.DenyAccess(kPorts, platform::kKeyEnumerateSubKeys);
  const PortTable before = table_;
  const PortsFollowed followed = Follow();
  EXPECT_TRUE(followed.reloaded.empty());
  EXPECT_TRUE(followed.marked.empty());
  EXPECT_EQ(table_[1], before[1]);
  EXPECT_EQ(table_[2], before[2]);
  EXPECT_EQ(table_[3], before[3]);
}

}  // namespace
