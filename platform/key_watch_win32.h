// Tells when a key of HKEY_LOCAL_MACHINE (in the 32-bit view), or anything below it,
// changes: another program adds, removes or sets a key or a value there. The system
// signals the event once per arming, so the watch is armed again after each signal.
// While the key does not exist, the nearest key above it that exists is watched, so
// that its making is seen too; the key above the one watched is watched for its keys'
// names, so that the one watched is seen going.
#pragma once

#include <array>
#include <string>

#include "platform/win32.h"

namespace platform {

class KeyWatch {
 public:
  // `path` below HKEY_LOCAL_MACHINE, UTF-8. Watches at once.
  KeyWatch(const std::string& path, int settle_ms);
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // Signalled (each reset by the wait that sees it) when something below the key
  // changed, or when the key went: wait on both. Each has a registration of its own, as
  // arming resets the event it arms.
  std::array<HANDLE, 2> ChangeEvents() const { return {changed_, above_changed_}; }
  // Signalled once the changes have settled: `settle_ms` after the last one seen. A
  // program that writes a key and its values one after the other is seen once, done.
  HANDLE Settled() const { return settled_; }
  // After a change event was signalled: watches again, from the keys as they now stand, and
  // waits anew for the changes to settle.
  void Rearm();

 private:
  // Watches again, from the keys as they now stand.
  void Arm();
  // The path of the key, or of the nearest key above it that exists; empty when none does.
  std::wstring NearestExisting() const;
  // Asks for `event` at the next change of `key` (below it too with `subtree`, else of
  // its keys' names only); false when the key is gone.
  static bool Register(HKEY key, bool subtree, HANDLE event);
  bool ArmOnce();
  // Closing a key whose change is awaited signals its event: keys are closed only when
  // the key watched is another one, never to arm again.
  void Close();

  std::wstring path_;
  int settle_ms_;
  HANDLE changed_ = nullptr;        // for key_
  HANDLE above_changed_ = nullptr;  // for parent_
  HANDLE settled_ = nullptr;  // a waitable timer
  std::wstring watched_;      // the path of key_
  HKEY key_ = nullptr;        // the key, or the nearest one above it that exists
  HKEY parent_ = nullptr;     // the key above that one: its going is a change of names there
};

}  // namespace platform
