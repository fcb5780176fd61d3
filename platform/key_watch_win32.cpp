/*
 * Runs a KeyWatch on the system's events, a steady clock and one timer. Every call that may move
 * the next due time ends by setting the timer again.
 */
#include "platform/key_watch_win32.h"

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The timer resets itself once a wait has seen it. watch_ is declared last, so the events it
// refers to are made before it and outlive it.
SystemKeyWatch::SystemKeyWatch(Registry& registry, const std::string& path)
    : timer_(CreateWaitableTimerW(nullptr, FALSE, nullptr)),
      watch_(registry, path, key_changed_, above_changed_, NowMs()) {
  SetTimer();
}

SystemKeyWatch::~SystemKeyWatch() {
  if (timer_) CloseHandle(timer_);
}

HANDLE SystemKeyWatch::EventOf(KeyWatch::Scope scope) const {
  return (scope == KeyWatch::kKey ? key_changed_ : above_changed_).Handle();
}

void SystemKeyWatch::Signalled(KeyWatch::Scope scope) {
  watch_.Signalled(scope, NowMs());
  SetTimer();
}

KeyWatch::Outcome SystemKeyWatch::TimerSignalled() {
  const KeyWatch::Outcome outcome = watch_.Due(NowMs());
  SetTimer();
  return outcome;
}

// A timer that fires a little before the clock reaches the time is set again, for the
// rest.
void SystemKeyWatch::SetTimer() {
  const std::optional<int64_t> due = watch_.NextDue();
  if (!due) {
    CancelWaitableTimer(timer_);
    return;
  }
  LARGE_INTEGER relative;
  // A negative time is relative to now: 200 ms gives -2,000,000. A time already past still waits 1
  // ms.
  relative.QuadPart = -10'000LL * std::max<int64_t>(*due - NowMs(), 1);  // in 100 ns
  SetWaitableTimer(timer_, &relative, 0, nullptr, nullptr, FALSE);
}

}  // namespace platform
