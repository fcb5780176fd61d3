// The watch on a registry key, against the real registry: another change signals it,
// arming it again signals nothing by itself, and it follows the key when the key goes
// and comes back.
#include "platform/key_watch_win32.h"

#include <gtest/gtest.h>

#include "tests/wine/support/orvane_registry.h"

namespace {

constexpr char kPorts[] = "Software\\Orvane\\Ports";

bool Signalled(HANDLE event, DWORD within_ms = 2000) {
  return WaitForSingleObject(event, within_ms) == WAIT_OBJECT_0;
}

// Either change event.
bool Changed(const platform::KeyWatch& watch, DWORD within_ms = 2000) {
  const auto events = watch.ChangeEvents();
  return WaitForMultipleObjects(2, events.data(), FALSE, within_ms) < WAIT_OBJECT_0 + 2;
}

class KeyWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RemoveOrvaneKeys(); }
  void TearDown() override { test::RemoveOrvaneKeys(); }
};

TEST_F(KeyWatchTest, AChangeSignalsOnceAndArmingAgainIsQuiet) {
  test::WritePortKey("Port1", {{"Label", "One"}});
  platform::KeyWatch watch(kPorts, 50);
  EXPECT_FALSE(Changed(watch, 200)) << "nothing changed";

  test::WriteString(test::PortKeyPath(1), "Label", "Two");
  ASSERT_TRUE(Changed(watch));
  watch.Rearm();
  EXPECT_TRUE(Signalled(watch.Settled())) << "settles after the change";
  EXPECT_FALSE(Changed(watch, 300)) << "arming again signalled by itself";

  test::WritePortKey("Port2", {{"Label", "New"}});
  EXPECT_TRUE(Changed(watch)) << "a key made below";
}

// The key removed, then made again: the key above it is watched meanwhile.
TEST_F(KeyWatchTest, TheKeyGoneAndMadeAgainIsFollowed) {
  test::WritePortKey("Port1", {{"Label", "One"}});
  platform::KeyWatch watch(kPorts, 50);
  test::DeleteKey(kPorts);
  ASSERT_TRUE(Changed(watch));
  // Keys closed for the move to the key above signal once; then it is quiet.
  int rearmed = 0;
  do {
    watch.Rearm();
  } while (++rearmed < 5 && Changed(watch, 300));
  EXPECT_LT(rearmed, 5) << "arming again keeps signalling";

  test::WritePortKey("Port3", {{"Label", "Back"}});
  EXPECT_TRUE(Changed(watch));
}

}  // namespace
