// The watch of the ports key as the main window's message loop serves it, on a memory
// registry as strict as Windows (a wait asked for while one stands is counted) and on a
// clock of the test's own.
#include "platform/key_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry_memory.h"
#include "store/port_follower.h"

namespace {

using platform::KeyWatch;
using platform::MemoryEvent;
using platform::MemoryRegistry;
using platform::WatchFailure;

const std::string kOrvane = "Software\\Orvane";
const std::string kPorts = kOrvane + "\\Ports";
std::string Key(int port) { return kPorts + "\\Port" + std::to_string(port); }

// The main window's loop: each event seen signalled is served at once, and the watch
// when it is due, in the order of time.
struct WatchLoop {
  explicit WatchLoop(MemoryRegistry& registry) : watch(registry, kPorts, key_event, above_event, 0) {}

  // Lets the clock run to `until`.
  void RunUntil(int64_t until) {
    for (;;) {
      if (key_event.TakeSignal()) {
        ++wakes;
        watch.Signalled(KeyWatch::kKey, now);
      } else if (above_event.TakeSignal()) {
        ++wakes;
        watch.Signalled(KeyWatch::kAbove, now);
      } else if (const std::optional<int64_t> due = watch.NextDue(); due && *due <= until) {
        now = std::max(now, *due);
        const KeyWatch::Outcome outcome = watch.Due(now);
        if (outcome.settled) follows.push_back(now);
        if (outcome.stopped) stops.push_back(now);
      } else {
        break;
      }
    }
    now = until;
  }

  MemoryEvent key_event;
  MemoryEvent above_event;
  KeyWatch watch;
  int64_t now = 0;
  int wakes = 0;                 // events seen signalled
  std::vector<int64_t> follows;  // when the changes were followed
  std::vector<int64_t> stops;
};

class KeyWatchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    loop_.reset();
    EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open";
    EXPECT_EQ(registry_.ExtraWaits(), 0) << "a wait asked for while one stood";
  }
  WatchLoop& Start() { return loop_.emplace(registry_); }
  // Whether both waits stand, one each: the watch follows whatever comes next.
  void ExpectWatching() {
    EXPECT_EQ(registry_.PendingWaits(loop_->key_event), 1);
    EXPECT_EQ(registry_.PendingWaits(loop_->above_event), 1);
  }

  MemoryRegistry registry_;
  std::optional<WatchLoop> loop_;
};

// The keys at start, one change by another program at 100 ms, which waits it asked for
// again, and whether it was followed.
struct ChangeCase {
  const char* name;
  std::function<void(MemoryRegistry&)> keys;
  std::function<void(MemoryRegistry&)> change;
  bool key_asked_again;
  bool above_asked_again;
  bool followed;
};

void PortsWithPort1(MemoryRegistry& r) { r.SetText(Key(1), "Label", "One"); }

const ChangeCase kChangeCases[] = {
    {"AValueSetInAPortKey", PortsWithPort1, [](MemoryRegistry& r) { r.SetText(Key(1), "Label", "New"); },
     true, false, true},
    {"AKeyMadeBelowAPortKey", PortsWithPort1,
     [](MemoryRegistry& r) { r.CreateKey(Key(1) + "\\Extra"); }, true, false, true},
    {"APortKeyMade", PortsWithPort1, [](MemoryRegistry& r) { r.SetText(Key(2), "Label", "Two"); },
     true, false, true},
    {"APortKeyDeleted", PortsWithPort1, [](MemoryRegistry& r) { r.DeleteTree(Key(1)); }, true,
     false, true},
    {"AValueOfTheKeyAboveSet", PortsWithPort1,
     [](MemoryRegistry& r) { r.SetText(kOrvane, "Note", "x"); }, false, false, false},
    {"AKeyMadeBesideThePortsKey", PortsWithPort1,
     [](MemoryRegistry& r) { r.CreateKey(kOrvane + "\\Directories"); }, false, true, true},
    {"ThePortsKeyDeleted", PortsWithPort1, [](MemoryRegistry& r) { r.DeleteTree(kPorts); }, true,
     true, true},
    {"ThePortsKeyDeletedAndMadeAgainAtOnce", PortsWithPort1,
     [](MemoryRegistry& r) {
       r.DeleteTree(kPorts);
       r.SetText(Key(1), "Label", "Again");
     },
     true, true, true},
    // Its own wait never ends: it stands on the key deleted.
    {"AnEmptyPortsKeyDeletedAndMadeAgainAtOnce", [](MemoryRegistry& r) { r.CreateKey(kPorts); },
     [](MemoryRegistry& r) {
       r.DeleteTree(kPorts);
       r.CreateKey(kPorts);
     },
     true, true, true},
    {"TheOrvaneKeyDeleted", PortsWithPort1, [](MemoryRegistry& r) { r.DeleteTree(kOrvane); }, true,
     true, true},
    {"ThePortsKeyMadeWhereItWasMissing", [](MemoryRegistry& r) { r.CreateKey(kOrvane); },
     PortsWithPort1, true, true, true},
    {"TheOrvaneKeyMadeWhereItWasMissing", [](MemoryRegistry& r) { r.CreateKey("Software"); },
     PortsWithPort1, true, true, true},
    {"NothingAtAllAndThenThePorts", [](MemoryRegistry&) {}, PortsWithPort1, true, true, true},
};

class KeyWatchChanges : public KeyWatchTest, public ::testing::WithParamInterface<ChangeCase> {};

// After the change, two more below the ports key: the watch follows each, wherever it
// had moved, and never asks for a wait while one stands.
TEST_P(KeyWatchChanges, ReArmsOnlyTheWaitThatEndedAndKeepsFollowing) {
  const ChangeCase& c = GetParam();
  c.keys(registry_);
  WatchLoop& loop = Start();
  loop.RunUntil(100);
  const int key_waits = registry_.WaitsAskedFor(loop.key_event);
  const int above_waits = registry_.WaitsAskedFor(loop.above_event);
  c.change(registry_);
  loop.RunUntil(1000);
  EXPECT_EQ(registry_.WaitsAskedFor(loop.key_event) > key_waits, c.key_asked_again);
  EXPECT_EQ(registry_.WaitsAskedFor(loop.above_event) > above_waits, c.above_asked_again);
  EXPECT_EQ(loop.follows, c.followed ? std::vector<int64_t>{300} : std::vector<int64_t>{});
  EXPECT_EQ(registry_.ExtraWaits(), 0);
  ExpectWatching();

  registry_.SetText(Key(9), "Label", "Later");
  loop.RunUntil(3000);
  registry_.SetText(Key(9), "Label", "Last");
  loop.RunUntil(5000);
  const std::vector<int64_t> later(loop.follows.end() - std::min<size_t>(2, loop.follows.size()),
                                   loop.follows.end());
  EXPECT_EQ(later, (std::vector<int64_t>{1200, 3200}));
  ExpectWatching();
  EXPECT_TRUE(loop.stops.empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeyWatchChanges, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key on the way to the ports key missing: the nearest key above that exists, what
// another program writes elsewhere below it, one write after the other, and the keys
// still to make.
using Write = std::function<void(MemoryRegistry&)>;
struct MissingKeyCase {
  const char* name;
  Write keys;
  std::vector<Write> writes_elsewhere;
  std::vector<std::string> to_make;
};

const std::string kOther = "Software\\Other";
const MissingKeyCase kMissingKeyCases[] = {
    {"NoOrvaneKey", [](MemoryRegistry& r) { r.SetText(kOther + "\\Settings", "Size", "1"); },
     {[](MemoryRegistry& r) { r.SetText(kOther + "\\Settings", "Size", "2"); },
      [](MemoryRegistry& r) { r.SetText(kOther, "Note", "x"); },
      [](MemoryRegistry& r) { r.CreateKey(kOther + "\\Settings\\Deeper"); },
      [](MemoryRegistry& r) { r.DeleteTree(kOther + "\\Settings\\Deeper"); },
      [](MemoryRegistry& r) { r.SetText("Software", "Note", "x"); }},
     {kOrvane, kPorts}},
    {"NoPortsKey", [](MemoryRegistry& r) { r.SetText(kOrvane + "\\Directories", "Root", "C:"); },
     {[](MemoryRegistry& r) { r.SetText(kOrvane + "\\Directories", "Root", "D:"); },
      [](MemoryRegistry& r) { r.CreateKey(kOrvane + "\\Directories\\Drivers"); },
      [](MemoryRegistry& r) { r.SetText(kOrvane, "Note", "x"); }},
     {kPorts}},
};

void PrintTo(const MissingKeyCase& c, std::ostream* out) { *out << c.name; }

class KeyWatchMissingKey : public KeyWatchTest,
                           public ::testing::WithParamInterface<MissingKeyCase> {};

// Above the missing key only the names of the nearest key's keys are watched, not what
// lies below them: another program's writes elsewhere wake nothing. Each key made on the
// way moves the watch down, and the ports made with the ports key are listed.
TEST_P(KeyWatchMissingKey, WritesElsewhereWakeNothingAndTheKeysMadeAreFollowed) {
  const MissingKeyCase& c = GetParam();
  c.keys(registry_);
  WatchLoop& loop = Start();
  int64_t at = 100;
  for (const Write& write : c.writes_elsewhere) {
    loop.RunUntil(at += 100);
    write(registry_);
  }
  loop.RunUntil(1000);
  EXPECT_EQ(loop.wakes, 0) << "of " << c.writes_elsewhere.size() << " writes";
  EXPECT_TRUE(loop.follows.empty());
  ExpectWatching();

  at = 1000;
  for (const std::string& key : c.to_make) {
    if (key == kPorts) {
      registry_.SetText(Key(1), "Label", "One");
      registry_.SetText(Key(2), "Label", "Two");
    } else {
      registry_.CreateKey(key);
    }
    loop.RunUntil(at += 1000);
    EXPECT_EQ(loop.follows.size(), static_cast<size_t>(at / 1000 - 1)) << key << " made";
  }
  PortTable table;
  PortFollower follower;
  EXPECT_EQ(follower.Follow(registry_, table, 0).reloaded,
            (std::vector<PortChanged>{{1, PortChanged::kAdded}, {2, PortChanged::kAdded}}));

  const int wakes = loop.wakes;
  registry_.SetText(Key(1), "Label", "Changed");
  loop.RunUntil(at += 1000);
  EXPECT_EQ(loop.wakes, wakes + 1) << "below the ports key, the whole subtree";
  EXPECT_EQ(loop.follows.back(), at - 1000 + KeyWatch::kSettleMs);
  ExpectWatching();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWatchMissingKey, ::testing::ValuesIn(kMissingKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// When changes below the ports key come, and when the list follows them: once they
// settle, or a second after the first one not yet followed while they go on.
struct TimingCase {
  const char* name;
  std::vector<int64_t> changes;
  std::vector<int64_t> follows;
};

const TimingCase kTimingCases[] = {
    {"OneChange", {100}, {300}},
    {"ABurst", {100, 110, 180, 350}, {550}},
    {"TwoApart", {100, 500}, {300, 700}},
    {"EveryHundredAndFiftyMs", {100, 250, 400, 550, 700, 850, 1000, 1150}, {1100, 1350}},
};

class KeyWatchTiming : public KeyWatchTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(KeyWatchTiming, FollowsOnceTheChangesSettleOrASecondAfterTheFirst) {
  PortsWithPort1(registry_);
  WatchLoop& loop = Start();
  int written = 0;
  for (int64_t at : GetParam().changes) {
    loop.RunUntil(at);
    registry_.SetText(Key(1), "Label", "Write " + std::to_string(++written));
  }
  loop.RunUntil(5000);
  EXPECT_EQ(loop.follows, GetParam().follows);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeyWatchTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program writes every 100 ms for five seconds: the list follows at least once a
// second meanwhile, and once more after the last write.
TEST_F(KeyWatchTest, ContinuousChangesAreFollowedAtLeastOnceASecond) {
  PortsWithPort1(registry_);
  WatchLoop& loop = Start();
  constexpr int64_t kFirst = 50, kLast = 5050;
  for (int64_t at = kFirst; at <= kLast; at += 100) {
    loop.RunUntil(at);
    registry_.SetText(Key(1), "Label", "At " + std::to_string(at));
  }
  loop.RunUntil(8000);
  ASSERT_FALSE(loop.follows.empty());
  EXPECT_LE(loop.follows.front(), kFirst + KeyWatch::kLongestWaitMs);
  for (size_t i = 1; i < loop.follows.size(); ++i)
    EXPECT_LE(loop.follows[i] - loop.follows[i - 1], KeyWatch::kLongestWaitMs) << i;
  EXPECT_EQ(loop.follows.back(), kLast + KeyWatch::kSettleMs);
  ExpectWatching();
}

// A wait that the registry refuses `refused` times, from the change at 100 ms on: tried
// again 200 ms apart, and given up after the third retry.
struct RefusalCase {
  const char* name;
  int refused;
  std::vector<int64_t> stops;
};

const RefusalCase kRefusalCases[] = {
    {"Once", 1, {}},
    {"AsOftenAsRetried", KeyWatch::kRetries, {}},
    {"OnceMoreThanRetried", KeyWatch::kRetries + 1, {700}},
};

class KeyWatchRefused : public KeyWatchTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KeyWatchRefused, IsTriedAgainThenStopsSayingWhy) {
  PortsWithPort1(registry_);
  WatchLoop& loop = Start();
  registry_.FailNotifications(kPorts, GetParam().refused);
  loop.RunUntil(100);
  registry_.SetText(Key(1), "Label", "New");
  loop.RunUntil(2000);
  EXPECT_EQ(loop.stops, GetParam().stops);
  ASSERT_FALSE(loop.follows.empty()) << "what came before is followed all the same";
  if (!GetParam().stops.empty()) {
    EXPECT_EQ(loop.follows.back(), GetParam().stops.back());
    EXPECT_EQ(loop.watch.Failure(), (WatchFailure{kPorts, MemoryRegistry::kErrorNoSystemResources}));
    EXPECT_EQ(DescribeWatchStopped(*loop.watch.Failure()),
              "Changes by other programs are no longer followed: HKLM\\Software\\Orvane\\Ports "
              "cannot be watched (error 1450)");
    EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a stopped watch holds no key";
    EXPECT_FALSE(loop.watch.NextDue().has_value());
    return;
  }
  EXPECT_FALSE(loop.watch.Failure().has_value());
  ExpectWatching();
  const size_t followed = loop.follows.size();
  registry_.SetText(Key(1), "Label", "Later");
  loop.RunUntil(4000);
  EXPECT_EQ(loop.follows.size(), followed + 1) << "watched again";
}

INSTANTIATE_TEST_SUITE_P(Waits, KeyWatchRefused, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A ports key that may not be watched stops the watch from the start, and says so.
TEST_F(KeyWatchTest, AKeyThatMayNotBeWatchedStopsTheWatchSayingWhy) {
  PortsWithPort1(registry_);
  registry_.DenyAccess(kPorts, platform::kKeyNotify);
  WatchLoop& loop = Start();
  loop.RunUntil(2000);
  EXPECT_EQ(loop.stops, (std::vector<int64_t>{600}));
  EXPECT_EQ(loop.watch.Failure(), (WatchFailure{kPorts, platform::kErrorAccessDenied}));
  EXPECT_EQ(DescribeWatchStopped(*loop.watch.Failure()),
            "Changes by other programs are no longer followed: HKLM\\Software\\Orvane\\Ports "
            "cannot be watched (access denied)");
}

}  // namespace
