// A registry held in memory, with the semantics of the Win32 registry as Wine shows
// them: names compared as the registry compares them, subkeys and values enumerated in
// Wine's order (platform/registry_names.h), access rights checked on every handle. Tests set
// it up through paths below HKEY_LOCAL_MACHINE, and can make it deny access or fail
// writes, which the real registry cannot be made to do on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform {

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
  int32_t EnumKey(RegKey key, uint32_t index, std::string* name) override;
  int32_t CountSubkeys(RegKey key, uint32_t* count) override;
  int32_t EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                    std::string* bytes) override;
  int32_t QueryValue(RegKey key, std::string_view name, uint32_t* type, std::string* bytes) override;
  int32_t SetString(RegKey key, std::string_view name, std::string_view text) override;
  int32_t SetValue(RegKey key, std::string_view name, uint32_t type, std::string_view bytes) override;
  int32_t DeleteKey(RegKey parent, std::string_view name) override;
  int32_t DeleteValue(RegKey key, std::string_view name) override;
  int32_t CloseKey(RegKey key) override;

  // Set-up and inspection. Paths are below HKEY_LOCAL_MACHINE, parts separated by
  // backslashes; missing keys on the way are created.
  void CreateKey(std::string_view path);
  // REG_SZ: the UTF-8 text stored as UTF-16LE with its terminator.
  void SetText(std::string_view path, std::string_view name, std::string_view text);
  void SetRaw(std::string_view path, std::string_view name, uint32_t type,
              std::string_view bytes);
  void DeleteTree(std::string_view path);  // open handles to it then see it deleted
  bool KeyExists(std::string_view path) const;
  std::optional<StoredValue> ReadValue(std::string_view path, std::string_view name) const;
  // The text of a string value up to its terminator, as UTF-8; nothing for a missing
  // value.
  std::optional<std::string> ReadText(std::string_view path, std::string_view name) const;

  // Faults. Opening the key with any of `rights` gives kErrorAccessDenied; with
  // KEY_CREATE_SUB_KEY among them, no key can be made below it either.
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

  // Runs `hook` at the start of every call through the Registry interface, on the
  // caller's thread, before the call takes the registry: tests slow calls down or hold
  // them with it. Every call may come from any thread.
  void OnEachCall(std::function<void()> hook);

 private:
  struct Node;
  using NodePtr = std::shared_ptr<Node>;
  struct Handle {
    NodePtr node;  // shared, so that a key deleted while open can still be closed
    uint32_t access;
  };

  static NodePtr Descend(NodePtr node, std::string_view path);
  Node* Find(std::string_view path) const;
  Node& FindOrCreate(std::string_view path);
  int32_t Lookup(RegKey key, uint32_t needed, Node** node) const;
  RegKey NewHandle(NodePtr node, uint32_t access);
  // Runs the hook, then holds the registry for the call.
  std::unique_lock<std::recursive_mutex> Call();

  std::shared_ptr<Node> root_;
  std::map<RegKey, Handle> handles_;
  RegKey next_handle_ = 0x1000;
  mutable std::recursive_mutex mutex_;
  std::function<void()> hook_;
};

}  // namespace platform
