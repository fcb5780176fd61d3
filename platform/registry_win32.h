// The real registry through the wide functions of advapi32. Every key is opened in the 32-bit view
// (KEY_WOW64_32KEY), where the 32-bit BBS programs keep their keys.
#pragma once

#include "platform/registry.h"

namespace platform {

class Win32Registry : public Registry {
 public:
  int32_t OpenKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key) override;
  int32_t CreateKey(RegKey parent, std::string_view path, uint32_t access, RegKey* key,
                    bool* created) override;
  int32_t EnumKey(RegKey key, uint32_t index, std::string* name,
                  uint64_t* last_written = nullptr) override;
  int32_t CountSubkeys(RegKey key, uint32_t* count, uint64_t* last_written = nullptr) override;
  uint64_t Now() override;
  int32_t QueryValue(RegKey key, std::string_view name, uint32_t* type, std::string* bytes) override;
  int32_t EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                    std::string* bytes) override;
  int32_t SetString(RegKey key, std::string_view name, std::string_view text) override;
  int32_t SetValue(RegKey key, std::string_view name, uint32_t type, std::string_view bytes) override;
  int32_t DeleteKey(RegKey parent, std::string_view name) override;
  int32_t DeleteValue(RegKey key, std::string_view name) override;
  int32_t CloseKey(RegKey key) override;
  // Takes an event of the system (SystemEvent).
  int32_t NotifyChange(RegKey key, bool subtree, uint32_t filter, ChangeEvent& event) override;
};

// An event object of the system that resets itself when a wait sees it.
class SystemEvent : public ChangeEvent {
 public:
  SystemEvent();
  ~SystemEvent() override;
  SystemEvent(const SystemEvent&) = delete;
  SystemEvent& operator=(const SystemEvent&) = delete;

  void Set() override;
  void Reset() override;
  std::uintptr_t SystemHandle() const override;
  void* Handle() const { return handle_; }

 private:
  void* handle_;  // a HANDLE
};

}  // namespace platform
