// The registry as the program uses it: open, create, enumerate, query, set and close
// keys, and be told of their changes, with the Win32 result codes. Two implementations:
// Win32Registry (advapi32, every key in the 32-bit view) and MemoryRegistry (in memory,
// for tests and for faults).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Win32 result codes that callers look at.
enum RegResult : int32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorWriteFault = 29,
  kErrorInvalidParameter = 87,  // a name or path with a zero character inside
  kErrorMoreData = 234,
  kErrorNoMoreItems = 259,
  kErrorStoppedOnSymlink = 681,  // the key is a link to another key, which is never followed
  kErrorKeyDeleted = 1018,  // the open key has been deleted meanwhile
};

// Access rights, numbered as Win32 numbers them.
enum RegAccess : uint32_t {
  kKeyQueryValue = 0x0001,
  kKeySetValue = 0x0002,
  kKeyCreateSubKey = 0x0004,
  kKeyEnumerateSubKeys = 0x0008,
  kKeyNotify = 0x0010,  // asking to be told of changes (NotifyChange)
  kDelete = 0x00010000,  // deleting the key itself
  kKeyAllAccess = 0xF003F,
};

// Value types, numbered as Win32 numbers them.
enum RegType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,  // a link key's target: a full path of the system's own, UTF-16LE
  kRegMultiSz = 7,
  kRegQword = 11,
};

// The value in which a key that is a link to another key holds its target (kRegLink).
inline constexpr char kLinkTargetValue[] = "SymbolicLinkValue";

// Whether a name holds a zero character, which no registry call takes.
inline bool HoldsZero(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// An open key, or a predefined root. 0 is no key.
using RegKey = std::uintptr_t;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;

// What a change notification waits for, numbered as Win32 numbers them.
enum RegNotifyFilter : uint32_t {
  kNotifyChangeName = 0x1,     // a subkey made or deleted
  kNotifyChangeLastSet = 0x4,  // a value set or deleted
};

// The event that a change notification signals (Registry::NotifyChange): an event object
// of the system for the real registry, an object in memory for the memory one. Each
// signal lasts until a wait sees it, or until Reset.
class ChangeEvent {
 public:
  virtual ~ChangeEvent() = default;
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // The system's event handle (a Win32 HANDLE); 0 for an event in memory only.
  virtual std::uintptr_t SystemHandle() const = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // Every name and path is UTF-8 (see platform/text.h), taken whole with its length; the
  // registry is used through its wide functions, so that every name and text is seen as
  // it is stored. The empty name is the key's default value. A name or path with a zero
  // character inside cannot reach the system whole: it is refused with
  // kErrorInvalidParameter, never cut at the zero.
  //
  // No link is followed at the key that a call names (the last part of its path): a key
  // that is a link to another key (made with REG_OPTION_CREATE_LINK, its target in
  // kLinkTargetValue) is refused with kErrorStoppedOnSymlink, so that a program that may
  // make keys below one of ours cannot have the tool write or delete anywhere else. A key
  // is taken for a link when, opened as itself (REG_OPTION_OPEN_LINK), it holds
  // kLinkTargetValue of type kRegLink. Where the key denies the right to read its values,
  // it cannot be told, and is opened as itself all the same: a link opened so takes no
  // value but its target, and deleting it deletes the link alone.

  // RegOpenKeyExW: opens `path` below `parent` (a root or an open key) with the access
  // asked for. Never creates a key. On success *key receives the open key, with exactly
  // the rights asked for.
  virtual int32_t OpenKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key) = 0;

  // RegCreateKeyExW (REG_OPTION_NON_VOLATILE): opens `path` below `parent` with the access
  // asked for, making it, and any missing key on the way, when it does not exist.
  // *created tells whether it was made (REG_CREATED_NEW_KEY) or existed already
  // (REG_OPENED_EXISTING_KEY). Making a key takes KEY_CREATE_SUB_KEY on `parent`.
  virtual int32_t CreateKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key,
                            bool* created) = 0;

  // RegEnumKeyExW: the name of the subkey at `index` (in the registry's order, see
  // platform/registry_names.h); kErrorNoMoreItems past the last subkey. With
  // `last_written`, the subkey's last write time too (see CountSubkeys), in the same call.
  virtual int32_t EnumKey(RegKey key, uint32_t index, std::string* name,
                          uint64_t* last_written = nullptr) = 0;

  // RegQueryInfoKeyW: how many subkeys the key holds now; with `last_written`, its last
  // write time too, in the same call. Takes KEY_QUERY_VALUE.
  //
  // A key's last write time is the time of Now's clock at which the key was made, a value
  // was last set or deleted in it, or a key right below it was last made or deleted (a
  // change further down leaves it; a key renamed is stamped itself, its parent is not, as
  // Wine shows). Windows' clock moves in ticks of up to 15.6 ms: changes within one tick
  // share a stamp, so that two stamps alike tell no change only for a key stamped before
  // the tick that the clock stood in when they were first read.
  virtual int32_t CountSubkeys(RegKey key, uint32_t* count, uint64_t* last_written = nullptr) = 0;

  // The clock of the last write times (GetSystemTimeAsFileTime: 100-nanosecond steps
  // since 1601): a change made after it is read is stamped no earlier. No registry call.
  virtual uint64_t Now() = 0;

  // RegQueryValueExW: the value's stored type and its bytes, whole, exactly as stored
  // (a string as UTF-16LE, with its terminator when it was stored with one). Either
  // pointer may be null; kErrorFileNotFound when there is no such value.
  virtual int32_t QueryValue(RegKey key, std::string_view name, uint32_t* type,
                             std::string* bytes) = 0;

  // RegEnumValueW: the value at `index`, with its name, type and stored bytes as
  // QueryValue gives them. Values come in no promised order; kErrorNoMoreItems past
  // the last one.
  virtual int32_t EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                            std::string* bytes) = 0;

  // RegSetValueExW with REG_SZ: the text as UTF-16LE and its terminator.
  virtual int32_t SetString(RegKey key, std::string_view name, std::string_view text) = 0;

  // RegSetValueExW: a value of any type, its bytes exactly as given.
  virtual int32_t SetValue(RegKey key, std::string_view name, uint32_t type,
                           std::string_view bytes) = 0;

  // Deletes the key `name` below `parent` (an open key), in the 32-bit view, as
  // RegDeleteKeyExW does, but never through a link: the key is opened as itself with the
  // right to delete it, checked, and deleted through that very handle (RegDeleteKeyExW
  // would delete what a link leads to). A key that holds subkeys is not deleted:
  // kErrorAccessDenied. kErrorFileNotFound when there is no such key (or it went
  // meanwhile).
  virtual int32_t DeleteKey(RegKey parent, std::string_view name) = 0;

  // RegDeleteValueW: takes KEY_SET_VALUE; kErrorFileNotFound when there is no such value.
  virtual int32_t DeleteValue(RegKey key, std::string_view name) = 0;

  // RegCloseKey.
  virtual int32_t CloseKey(RegKey key) = 0;

  // RegNotifyChangeKeyValue, asynchronous: signals `event` once, at the next change of
  // what `filter` names in `key` (opened with KEY_NOTIFY), or below it with `subtree`;
  // the wait then is over, and another call waits again. As Windows documents it, each
  // call on a key whose wait is not over yet adds another wait that lasts (Wine replaces
  // the wait), closing the key ends its wait and signals the event, and without
  // REG_NOTIFY_THREAD_AGNOSTIC a wait also ends when the thread that asked for it ends.
  virtual int32_t NotifyChange(RegKey key, bool subtree, uint32_t filter, ChangeEvent& event) = 0;

  // Whether `key` holds a value called `name`, of any type.
  bool ValueExists(RegKey key, std::string_view name) {
    return QueryValue(key, name, nullptr, nullptr) == kErrorSuccess;
  }
};

// Holds one open key and closes it when it goes out of scope.
class ScopedKey {
 public:
  explicit ScopedKey(Registry& registry) : registry_(registry) {}
  ~ScopedKey() { Close(); }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  // Registry::OpenKey into this holder, closing what it held before.
  int32_t Open(RegKey parent, std::string_view path, uint32_t access) {
    Close();
    return registry_.OpenKey(parent, path, access, &key_);
  }
  // Takes a key opened otherwise (a key made, say), closing what it held before.
  void Adopt(RegKey key) {
    Close();
    key_ = key;
  }
  void Close() {
    if (key_ != 0) registry_.CloseKey(key_);
    key_ = 0;
  }
  RegKey get() const { return key_; }

 private:
  Registry& registry_;
  RegKey key_ = 0;
};

}  // namespace platform
