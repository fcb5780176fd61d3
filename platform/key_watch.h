// Tells when a key of HKEY_LOCAL_MACHINE, or anything below it, changes: another program
// adds, removes or sets a key or a value there. While the key does not exist, the nearest
// key above it that exists is watched for its keys' names only, so that the making of
// the next key on the way is seen, and the watch moves down to it; the key above the one
// watched is watched for its keys' names, so that the one watched is seen going.
//
// The registry signals a wait once, so each of the two waits is asked for again once its
// event was seen signalled, and only then: on Windows a wait asked for while the last one
// still stands is one more wait, which lasts as long as the key is open. The other wait
// stays as it is.
//
// The watch waits on nothing itself: the program's message loop waits on the two events
// and on a timer set to NextDue(), and calls Signalled and Due. Every wait is asked for
// on the thread that made the watch, which must be the thread that runs that loop and
// lives as long as the watch: a wait ends when the thread that asked for it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/registry.h"

namespace platform {

// Why a watch stopped: the key that could not be watched, and the registry's result.
struct WatchFailure {
  std::string path;  // below HKEY_LOCAL_MACHINE; empty for the root itself
  int32_t error = 0;
  bool operator==(const WatchFailure&) const = default;
};

class KeyWatch {
 public:
  // The two waits: on the key watched and everything below it (on the names of its keys
  // while it is a key above the one to watch), and on the names of the keys of the key
  // above it.
  enum Scope { kKey, kAbove };
  // Changes are followed once they settle: this long after the last one seen, or at the
  // latest this long after the first one not yet followed, while changes keep coming.
  static constexpr int64_t kSettleMs = 200;
  static constexpr int64_t kLongestWaitMs = 1000;
  // A watch that cannot be armed is tried again this often, this long apart; then it
  // stops.
  static constexpr int kRetries = 3;
  static constexpr int64_t kRetryMs = 200;

  // Watches `path` (below HKEY_LOCAL_MACHINE, UTF-8) at once. Times are milliseconds on
  // any clock that every call shares.
  KeyWatch(Registry& registry, std::string path, ChangeEvent& key_changed,
           ChangeEvent& above_changed, int64_t now_ms);
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // The event of `scope` was seen signalled: that wait is over. It is asked for again,
  // on the keys as they now stand, and the changes are followed once they settle.
  void Signalled(Scope scope, int64_t now_ms);
  // When Due is to be called next; none while nothing is awaited.
  std::optional<int64_t> NextDue() const;
  struct Outcome {
    bool settled = false;  // follow the changes now
    bool stopped = false;  // the watch stopped just now: Failure says why
  };
  Outcome Due(int64_t now_ms);
  // Why the watch stopped; none while it watches.
  const std::optional<WatchFailure>& Failure() const { return failure_; }

 private:
  struct Wait {
    ChangeEvent& event;
    bool subtree = false;
    uint32_t filter = kNotifyChangeName;
    RegKey key = 0;
    std::string path;      // of `key`
    bool pending = false;  // asked for, and its event not seen signalled since
  };
  using Trouble = std::optional<WatchFailure>;

  void Changed(int64_t now_ms);
  int64_t SettleTime() const;
  // Keeps both waits on the keys as they stand (`look`), or the wait on the key watched
  // alone; a failure is tried again later.
  void Arm(bool look, int64_t now_ms);
  // Arms anew, after a failure; false once it failed too often, and stopped.
  bool Retry(int64_t now_ms);
  Trouble Look();
  void WatchWhole(bool whole);
  Trouble FindNearest(std::string* nearest);
  Trouble Keep(Wait& wait, const std::optional<std::string>& path);
  bool Deleted(const Wait& wait);
  void Close(Wait& wait);

  Registry& registry_;
  const std::string path_;
  Wait key_;
  Wait above_;
  std::string watched_;  // the key, or the nearest key above it that exists
  std::optional<int64_t> first_unfollowed_;
  int64_t last_change_ = 0;
  std::optional<int64_t> retry_at_;
  int retries_ = 0;
  WatchFailure last_trouble_;
  std::optional<WatchFailure> failure_;
  const std::thread::id thread_;  // that asks for every wait
};

}  // namespace platform
