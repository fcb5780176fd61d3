// A registry held in memory, with the semantics of the Win32 registry as Wine shows
// them: names compared as the registry compares them, subkeys and values enumerated in
// Wine's order (platform/registry_names.h), access rights checked on every handle, changes
// notified, last write times stamped by a clock of its own, links to other keys followed
// as Windows follows them (see Registry for the keys that the interface's calls name,
// which are never followed). Tests set it up through paths below HKEY_LOCAL_MACHINE,
// and can make it deny access or fail writes, which the real registry cannot be made to
// do on demand.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace platform {

// A change event in memory, which a test looks at.
class MemoryEvent : public ChangeEvent {
 public:
  void Set() override { signalled_ = true; }
  void Reset() override { signalled_ = false; }
  std::uintptr_t SystemHandle() const override { return 0; }
  // Whether it was signalled, reset as a wait that sees it resets it.
  bool TakeSignal() { return signalled_.exchange(false); }

 private:
  std::atomic<bool> signalled_{false};
};

struct StoredValue {
  uint32_t type = kRegSz;
  std::string bytes;  // exactly as stored: a REG_SZ text is UTF-16LE with its terminator
  bool operator==(const StoredValue&) const = default;
};

class MemoryRegistry : public Registry {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  int32_t OpenKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key) override;
  int32_t CreateKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key,
                    bool* created) override;
  int32_t EnumKey(RegKey key, uint32_t index, std::string* name,
                  uint64_t* last_written = nullptr) override;
  int32_t CountSubkeys(RegKey key, uint32_t* count, uint64_t* last_written = nullptr) override;
  uint64_t Now() override;
  int32_t EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                    std::string* bytes) override;
  int32_t QueryValue(RegKey key, std::string_view name, uint32_t* type, std::string* bytes) override;
  int32_t SetString(RegKey key, std::string_view name, std::string_view text) override;
  int32_t SetValue(RegKey key, std::string_view name, uint32_t type, std::string_view bytes) override;
  int32_t DeleteKey(RegKey parent, std::string_view name) override;
  int32_t DeleteValue(RegKey key, std::string_view name) override;
  int32_t CloseKey(RegKey key) override;
  int32_t NotifyChange(RegKey key, bool subtree, uint32_t filter, ChangeEvent& event) override;

  // Set-up and inspection. Paths are below HKEY_LOCAL_MACHINE, parts separated by
  // backslashes; missing keys on the way are created. As another program's calls that
  // do not open keys as themselves, they follow every link on the way, the key named
  // last included (DeleteTree excepted: it deletes that key itself).
  void CreateKey(std::string_view path);
  // A key that is a link to `target`, the system's full path of a key
  // ("\\Registry\\Machine\\Software\\Victim"), held in kLinkTargetValue as REG_LINK
  // (UTF-16LE, no terminator), as REG_OPTION_CREATE_LINK makes it. A link leads to the
  // key its target names when it is followed; it takes no value but its target
  // (kErrorAccessDenied), as Windows keeps it.
  void MakeLink(std::string_view path, std::string_view target);
  // Whether the key at `path`, taken as itself, is a link.
  bool IsLink(std::string_view path) const;
  // REG_SZ: the UTF-8 text stored as UTF-16LE with its terminator.
  void SetText(std::string_view path, std::string_view name, std::string_view text);
  void SetRaw(std::string_view path, std::string_view name, uint32_t type,
              std::string_view bytes);
  void RemoveValue(std::string_view path, std::string_view name);  // when it is there
  void DeleteTree(std::string_view path);  // open handles to it then see it deleted
  bool KeyExists(std::string_view path) const;
  std::optional<StoredValue> ReadValue(std::string_view path, std::string_view name) const;
  // The text of a string value up to its terminator, as UTF-8; nothing for a missing
  // value.
  std::optional<std::string> ReadText(std::string_view path, std::string_view name) const;

  // Faults. Opening the key with any of `rights` gives kErrorAccessDenied; with
  // KEY_CREATE_SUB_KEY among them, no key can be made below it either. A link is
  // denied them itself.
  void DenyAccess(std::string_view path, uint32_t rights);
  // Setting this value (or, without a name, any value) under the key gives
  // kErrorWriteFault and changes nothing.
  void FailSetValue(std::string_view path, std::string_view name);
  void FailSetValues(std::string_view path);
  // Making a key right below this key gives kErrorWriteFault and makes nothing; opening
  // an existing one still works.
  void FailCreateKeys(std::string_view path);

  // Handles opened and not yet closed.
  int OpenHandleCount() const;
  // Whether a handle to this key is open.
  bool IsOpen(std::string_view path) const;
  // Calls made, in all, through a handle whose key was deleted meanwhile: how often a
  // caller met a key that another program deleted under it.
  int CallsOnDeletedKeys() const { return calls_on_deleted_keys_; }

  // Change notification as Windows keeps it, whoever changes the keys (the set-up
  // above too): each wait ends, its event signalled, at the first change in its scope
  // or when its key is closed. A wait on a key that is deleted ends when the key is
  // closed, as Wine shows (Windows may end it at the deletion). Every call to
  // NotifyChange on a key whose wait is not over yet is counted: on Windows each is one
  // more wait, which lasts.
  int ExtraWaits() const;
  // Waits asked for with this event, in all; and those of them not over yet.
  int WaitsAskedFor(const ChangeEvent& event) const;
  int PendingWaits(const ChangeEvent& event) const;
  // Fault: the next `count` notifications asked for on this key give
  // kErrorNoSystemResources and wait for nothing.
  void FailNotifications(std::string_view path, int count);
  static constexpr int32_t kErrorNoSystemResources = 1450;

  // The clock of the last write times moves only when a test moves it, by this many
  // 100-nanosecond steps: every change made meanwhile takes one stamp, as changes within
  // one tick of Windows' clock do.
  void MoveClock(uint64_t steps) { now_ += steps; }
  static constexpr uint64_t kTickOfWindowsClock = 156250;  // 15.625 ms

  // Runs `hook` at the start of every call through the Registry interface, on the
  // caller's thread, before the call takes the registry: tests slow calls down or hold
  // them with it. Every call may come from any thread.
  void OnEachCall(std::function<void()> hook);

 private:
  struct Node;
  using NodePtr = std::shared_ptr<Node>;
  struct Wait {
    ChangeEvent* event;
    bool subtree;
    uint32_t filter;
  };
  struct Handle {
    NodePtr node;  // shared, so that a key deleted while open can still be closed
    uint32_t access;
    std::vector<Wait> waits;  // not over yet
  };

  // The key that `path` below `node` names, as the registry reaches it: a link on the
  // way is followed to its target, and so is the key named last unless `as_itself`.
  // None when a key is missing or a link leads nowhere.
  NodePtr Walk(NodePtr node, std::string_view path, bool as_itself, int hops = 0) const;
  NodePtr Follow(const Node& link, int hops) const;
  Node* Find(std::string_view path) const;
  Node& FindOrCreate(std::string_view path, int hops = 0);
  // Makes the key `name` below `parent`, as its caller has checked that it may.
  NodePtr AddKey(Node& parent, std::string_view name);
  // Stamps `node` with the clock, as a change of `what` in it does, and ends, signalled,
  // every wait that the change concerns.
  void Report(Node* node, uint32_t what);
  // A key deleted with everything below it, from the bottom up, as a program deletes
  // a tree: each key that loses a key of its own is a change of names.
  void ReportDeleted(const Node& doomed);
  int32_t Lookup(RegKey key, uint32_t needed, Node** node) const;
  RegKey NewHandle(NodePtr node, uint32_t access);
  // Runs the hook, then holds the registry for the call.
  std::unique_lock<std::recursive_mutex> Call();

  std::shared_ptr<Node> root_;
  std::map<RegKey, Handle> handles_;
  RegKey next_handle_ = 0x1000;
  int extra_waits_ = 0;
  std::map<const ChangeEvent*, int> waits_asked_;
  mutable std::recursive_mutex mutex_;
  std::function<void()> hook_;
  mutable std::atomic<int> calls_on_deleted_keys_{0};
  std::atomic<uint64_t> now_{133500000000000000};  // a day of 2024
};

}  // namespace platform
