#include "platform/key_watch.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace platform {
namespace {

// The path of the key above; none above the root.
std::optional<std::string> Above(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const size_t above = path.find_last_of('\\');
  return above == std::string::npos ? std::string() : path.substr(0, above);
}

// The right to query tells a key deleted meanwhile (Deleted).
constexpr uint32_t kWatchAccess = kKeyNotify | kKeyQueryValue;
// A key deleted between the look and the wait is looked for again, this often at once.
constexpr int kLooks = 3;

}  // namespace

KeyWatch::KeyWatch(Registry& registry, std::string path, ChangeEvent& key_changed,
                   ChangeEvent& above_changed, int64_t now_ms)
    : registry_(registry),
      path_(std::move(path)),
      key_{key_changed},
      above_{above_changed, false, kNotifyChangeName},
      thread_(std::this_thread::get_id()) {
  Arm(true, now_ms);
}

KeyWatch::~KeyWatch() {
  Close(key_);
  Close(above_);
}

void KeyWatch::Signalled(Scope scope, int64_t now_ms) {
  if (failure_) return;
  (scope == kKey ? key_ : above_).pending = false;
  Changed(now_ms);
  // Below the key itself, its wait alone is asked for again; anything else may mean that
  // a key on the way came or went, and a wait that failed is tried again with it.
  Arm(scope == kAbove || watched_ != path_ || retry_at_, now_ms);
}

void KeyWatch::Changed(int64_t now_ms) {
  last_change_ = now_ms;
  if (!first_unfollowed_) first_unfollowed_ = now_ms;
}

int64_t KeyWatch::SettleTime() const {
  return std::min(last_change_ + kSettleMs, *first_unfollowed_ + kLongestWaitMs);
}

std::optional<int64_t> KeyWatch::NextDue() const {
  std::optional<int64_t> due = retry_at_;
  if (first_unfollowed_) due = std::min(due.value_or(SettleTime()), SettleTime());
  return due;
}

// A watch that stops follows once more what came before it stopped.
KeyWatch::Outcome KeyWatch::Due(int64_t now_ms) {
  Outcome outcome;
  if (failure_) return outcome;
  if (retry_at_ && *retry_at_ <= now_ms) outcome.stopped = !Retry(now_ms);
  if (outcome.stopped || (first_unfollowed_ && SettleTime() <= now_ms)) {
    first_unfollowed_.reset();
    outcome.settled = true;
  }
  return outcome;
}

void KeyWatch::Arm(bool look, int64_t now_ms) {
  Trouble trouble;
  for (int tries = 0; tries < kLooks; ++tries, look = true) {
    trouble = look ? Look() : Keep(key_, watched_);
    if (!trouble || trouble->error != kErrorKeyDeleted) break;
  }
  if (!trouble) {
    retries_ = 0;
    retry_at_.reset();
    return;
  }
  last_trouble_ = *trouble;
  if (!retry_at_) retry_at_ = now_ms + kRetryMs;
}

bool KeyWatch::Retry(int64_t now_ms) {
  retry_at_.reset();
  Arm(true, now_ms);
  if (!retry_at_) {
    Changed(now_ms);  // what changed while it was not watched
    return true;
  }
  if (++retries_ < kRetries) return true;
  retry_at_.reset();
  Close(key_);
  Close(above_);
  failure_ = last_trouble_;
  return false;
}

// Both waits, on the nearest key of the path that exists and on the one above it.
KeyWatch::Trouble KeyWatch::Look() {
  std::string nearest;
  if (Trouble trouble = FindNearest(&nearest)) return trouble;
  watched_ = nearest;
  WatchWhole(nearest == path_);
  if (Trouble trouble = Keep(key_, nearest)) return trouble;
  return Keep(above_, Above(nearest));
}

// The key watched with everything below it; a key above it, while it is missing, for
// the names of its own keys only, so that another program's writes elsewhere below it
// wake nothing (below HKLM\Software, that is every program's). The wait changes with
// the key it stands on, which is opened anew then.
void KeyWatch::WatchWhole(bool whole) {
  key_.subtree = whole;
  key_.filter = whole ? kNotifyChangeName | kNotifyChangeLastSet : kNotifyChangeName;
}

KeyWatch::Trouble KeyWatch::FindNearest(std::string* nearest) {
  for (std::optional<std::string> path = path_; path; path = Above(*path)) {
    ScopedKey probe(registry_);  // nothing awaited on it: closing it signals nothing
    const int32_t result = probe.Open(kHkeyLocalMachine, *path, kWatchAccess);
    if (result == kErrorFileNotFound) continue;
    if (result != kErrorSuccess) return WatchFailure{*path, result};
    *nearest = *path;
    return std::nullopt;
  }
  return WatchFailure{"", kErrorFileNotFound};
}

// Keeps `wait` on the key at `path` (none: no wait). A wait that stands on that key stays
// as it is; one that is over is asked for again, on the key opened anew when it is
// another key or was deleted meanwhile.
KeyWatch::Trouble KeyWatch::Keep(Wait& wait, const std::optional<std::string>& path) {
  if (wait.key && (!path || wait.path != *path || (wait.pending && Deleted(wait)))) Close(wait);
  if (!path || wait.pending) return std::nullopt;
  if (!wait.key) {
    if (int32_t result = registry_.OpenKey(kHkeyLocalMachine, *path, kWatchAccess, &wait.key)) {
      wait.key = 0;
      return WatchFailure{*path, result};
    }
    wait.path = *path;
  }
  assert(std::this_thread::get_id() == thread_ && "a wait ends with the thread that asked for it");
  const int32_t result = registry_.NotifyChange(wait.key, wait.subtree, wait.filter, wait.event);
  if (result == kErrorSuccess) {
    wait.pending = true;
    return std::nullopt;
  }
  if (result == kErrorKeyDeleted) Close(wait);
  return WatchFailure{*path, result};
}

// A key deleted and made again has the same path: its old wait would never end.
bool KeyWatch::Deleted(const Wait& wait) {
  return registry_.QueryValue(wait.key, "", nullptr, nullptr) == kErrorKeyDeleted;
}

// Closing a key whose wait stands signals its event: that signal is no change, and goes.
void KeyWatch::Close(Wait& wait) {
  if (wait.key) registry_.CloseKey(wait.key);
  if (wait.pending) wait.event.Reset();
  wait.key = 0;
  wait.path.clear();
  wait.pending = false;
}

}  // namespace platform
