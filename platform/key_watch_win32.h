// A KeyWatch for the program's message loop: its two events and its timer are objects of
// the system, which the loop waits on together with the window's messages. Made, and
// served, on the thread that runs the loop (see platform/key_watch.h).
#pragma once

#include <string>

#include "platform/key_watch.h"
#include "platform/registry_win32.h"
#include "platform/win32.h"

namespace platform {

class SystemKeyWatch {
 public:
  // Watches `path` below HKEY_LOCAL_MACHINE at once.
  SystemKeyWatch(Registry& registry, const std::string& path);
  ~SystemKeyWatch();
  SystemKeyWatch(const SystemKeyWatch&) = delete;
  SystemKeyWatch& operator=(const SystemKeyWatch&) = delete;

  // Signalled at a change: then call Signalled with its scope.
  HANDLE EventOf(KeyWatch::Scope scope) const;
  // Signalled when the watch is due: then call TimerSignalled.
  HANDLE Timer() const { return timer_; }
  void Signalled(KeyWatch::Scope scope);
  // Whether to follow the changes now, and whether the watch stopped just now.
  KeyWatch::Outcome TimerSignalled();
  const std::optional<WatchFailure>& Failure() const { return watch_.Failure(); }

 private:
  // The timer, set to when the watch is next due, or stopped.
  void SetTimer();

  SystemEvent key_changed_;
  SystemEvent above_changed_;
  HANDLE timer_;
  KeyWatch watch_;
};

}  // namespace platform
