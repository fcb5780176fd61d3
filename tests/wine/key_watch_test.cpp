// The watch on a registry key, against the real registry and the system's events and
// timer, served as the main window's loop serves it: another change is followed once,
// asking again signals nothing by itself, and it follows the key when the key goes and
// comes back.
#include "platform/key_watch_win32.h"

#include <gtest/gtest.h>

#include "platform/registry_win32.h"
#include "tests/wine/support/orvane_registry.h"

namespace {

using platform::KeyWatch;

constexpr char kPorts[] = "Software\\Orvane\\Ports";

// What the loop saw: change events, and the watch due with changes to follow.
struct Served {
  int changes = 0;
  int follows = 0;
};

// Serves the watch for `within_ms`, as the main window's loop does.
Served Serve(platform::SystemKeyWatch& watch, ULONGLONG within_ms) {
  const HANDLE handles[] = {watch.EventOf(KeyWatch::kKey), watch.EventOf(KeyWatch::kAbove),
                            watch.Timer()};
  Served served;
  const ULONGLONG end = GetTickCount64() + within_ms;
  for (ULONGLONG now; (now = GetTickCount64()) < end;) {
    const DWORD woken = WaitForMultipleObjects(3, handles, FALSE, static_cast<DWORD>(end - now));
    if (woken == WAIT_OBJECT_0 + 2) {
      served.follows += watch.TimerSignalled().settled;
    } else if (woken < WAIT_OBJECT_0 + 2) {
      ++served.changes;
      watch.Signalled(woken == WAIT_OBJECT_0 ? KeyWatch::kKey : KeyWatch::kAbove);
    }
  }
  return served;
}

constexpr char kBeside[] = "Software\\Orvane\\Directories";
// Below HKLM\Software, where every 32-bit program writes, and not below the ports key.
constexpr char kElsewhere[] = "Software\\OrvaneWatchTestNeighbour";

// How often the watch woke while another program set a value in `key` (which exists),
// made a key below it and removed that again, each after the last was served.
int WakesOfWritesBelow(platform::SystemKeyWatch& watch, const std::string& key) {
  int wakes = 0;
  test::WriteString(key, "Size", "2");
  wakes += Serve(watch, 300).changes;
  test::WriteString(key + "\\Deeper", "Size", "3");
  wakes += Serve(watch, 300).changes;
  test::DeleteKey(key + "\\Deeper");
  wakes += Serve(watch, 300).changes;
  return wakes;
}

class KeyWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveOrvaneKeys();
    test::DeleteKey(kElsewhere);
  }
  void TearDown() override {
    test::RemoveOrvaneKeys();
    test::DeleteKey(kElsewhere);
  }

  platform::Win32Registry registry_;
};

TEST_F(KeyWatchTest, AChangeIsFollowedOnceAndAskingAgainIsQuiet) {
  test::WritePortKey("Port1", {{"Label", "One"}});
  platform::SystemKeyWatch watch(registry_, kPorts);
  Served served = Serve(watch, 300);
  EXPECT_EQ(served.changes, 0) << "nothing changed";

  test::WriteString(test::PortKeyPath(1), "Label", "Two");
  served = Serve(watch, 1000);
  EXPECT_EQ(served.changes, 1);
  EXPECT_EQ(served.follows, 1);
  served = Serve(watch, 500);
  EXPECT_EQ(served.changes, 0) << "asking again signalled by itself";
  EXPECT_EQ(served.follows, 0);

  test::WritePortKey("Port2", {{"Label", "New"}});
  EXPECT_EQ(Serve(watch, 1000).follows, 1) << "a key made below";
  EXPECT_FALSE(watch.Failure().has_value());
}

// The key removed, then made again: the key above it is watched meanwhile, for the names
// of its keys only (writes in a key beside wake nothing), and the key made again is
// watched in its place.
TEST_F(KeyWatchTest, TheKeyGoneAndMadeAgainIsFollowed) {
  test::WritePortKey("Port1", {{"Label", "One"}});
  test::WriteString(kBeside, "Root", "C:\\Orvane");
  platform::SystemKeyWatch watch(registry_, kPorts);
  test::DeleteKey(kPorts);
  EXPECT_EQ(Serve(watch, 1000).follows, 1);
  const Served after_the_move = Serve(watch, 500);
  EXPECT_EQ(after_the_move.changes, 0) << "the keys closed for the move signalled";
  EXPECT_EQ(WakesOfWritesBelow(watch, kBeside), 0);

  test::WritePortKey("Port3", {{"Label", "Back"}});
  EXPECT_EQ(Serve(watch, 1000).follows, 1);
  test::WriteString(test::PortKeyPath(3), "Label", "Changed");
  EXPECT_EQ(Serve(watch, 1000).follows, 1) << "below the key made again";
  EXPECT_FALSE(watch.Failure().has_value());
}

// An empty ports key deleted and made again before the watch looks: its own wait stood on
// the key deleted, and would never end; the key made again is watched in its place.
TEST_F(KeyWatchTest, AnEmptyKeyDeletedAndMadeAgainAtOnceIsWatchedAnew) {
  test::WritePortKey("Port1", {{"Label", "One"}});
  test::DeleteKey(test::PortKeyPath(1));
  platform::SystemKeyWatch watch(registry_, kPorts);
  test::DeleteKey(kPorts);
  test::WritePortKey("Port2", {{"Label", "Two"}});
  EXPECT_EQ(Serve(watch, 1000).follows, 1);
  test::WriteString(test::PortKeyPath(2), "Label", "Changed");
  EXPECT_EQ(Serve(watch, 1000).follows, 1) << "below the key made again";
}

// No Orvane key: HKLM\Software is watched for the names of its keys only, so that the
// writes of other programs below it wake nothing; the ports made later are followed.
TEST_F(KeyWatchTest, WithoutTheOrvaneKeyWritesElsewhereBelowSoftwareWakeNothing) {
  test::WriteString(kElsewhere, "Size", "1");
  platform::SystemKeyWatch watch(registry_, kPorts);
  EXPECT_EQ(WakesOfWritesBelow(watch, kElsewhere), 0);

  test::WritePortKey("Port1", {{"Label", "One"}});
  EXPECT_GE(Serve(watch, 1500).follows, 1) << "the Orvane key made with its ports";
  test::WriteString(test::PortKeyPath(1), "Label", "Changed");
  EXPECT_EQ(Serve(watch, 1000).follows, 1) << "below the ports key";
  EXPECT_EQ(WakesOfWritesBelow(watch, kElsewhere), 0);
  EXPECT_FALSE(watch.Failure().has_value());
}

}  // namespace
