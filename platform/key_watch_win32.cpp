#include "platform/key_watch_win32.h"

#include "platform/wide.h"

namespace platform {

KeyWatch::KeyWatch(const std::string& path, int settle_ms)
    : path_(Wide(path)),
      settle_ms_(settle_ms),
      changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      above_changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      settled_(CreateWaitableTimerW(nullptr, FALSE, nullptr)) {
  Arm();
}

KeyWatch::~KeyWatch() {
  Close();  // ends the watch
  if (changed_) CloseHandle(changed_);
  if (above_changed_) CloseHandle(above_changed_);
  if (settled_) CloseHandle(settled_);
}

void KeyWatch::Rearm() {
  Arm();
  LARGE_INTEGER due;
  due.QuadPart = -10'000LL * settle_ms_;  // relative, in 100 ns
  if (settled_) SetWaitableTimer(settled_, &due, 0, nullptr, nullptr, FALSE);
}

void KeyWatch::Close() {
  if (key_) RegCloseKey(key_);
  if (parent_) RegCloseKey(parent_);
  key_ = parent_ = nullptr;
  watched_.clear();
}

namespace {

HKEY OpenToWatch(const std::wstring& path) {
  HKEY key = nullptr;
  if (path.empty() || RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0,
                                    KEY_NOTIFY | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

std::wstring Above(const std::wstring& path) {
  const size_t above = path.find_last_of(L'\\');
  return above == std::wstring::npos ? std::wstring() : path.substr(0, above);
}

}  // namespace

std::wstring KeyWatch::NearestExisting() const {
  for (std::wstring path = path_; !path.empty(); path = Above(path)) {
    if (HKEY probe = OpenToWatch(path)) {
      RegCloseKey(probe);  // nothing awaited on it: closing it signals nothing
      return path;
    }
  }
  return {};
}

bool KeyWatch::Register(HKEY key, bool subtree, HANDLE event) {
  const DWORD what = REG_NOTIFY_CHANGE_NAME | (subtree ? REG_NOTIFY_CHANGE_LAST_SET : 0);
  return RegNotifyChangeKeyValue(key, subtree, what, event, TRUE) == ERROR_SUCCESS;
}

bool KeyWatch::ArmOnce() {
  const std::wstring nearest = NearestExisting();
  if (nearest.empty()) return true;  // not even the top key: nothing to watch
  if (nearest != watched_ || !key_) {
    Close();
    key_ = OpenToWatch(nearest);
    parent_ = OpenToWatch(Above(nearest));
    watched_ = nearest;
  }
  return key_ && Register(key_, true, changed_) &&
         (!parent_ || Register(parent_, false, above_changed_));
}

void KeyWatch::Arm() {
  if (!changed_ || !above_changed_) return;
  // A key removed between the look and the arming is looked for again.
  for (int tries = 0; tries < 3; ++tries) {
    if (ArmOnce()) return;
    Close();
  }
}

}  // namespace platform
