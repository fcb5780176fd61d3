// Direct access to the store behind a Registry, for tests that prepare keys and read
// back what was written: the memory registry's own set-up natively, advapi32 under Wine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/registry.h"

namespace contract {

struct RawValue {
  uint32_t type;
  std::string bytes;
  bool operator==(const RawValue&) const = default;
};

// The type and every byte in hex, so that a failed comparison shows where they differ.
inline void PrintTo(const RawValue& value, std::ostream* out) {
  *out << "{type " << value.type << ", bytes" << std::hex;
  for (unsigned char c : value.bytes) *out << ' ' << static_cast<int>(c);
  *out << std::dec << "}";
}

inline constexpr uint32_t kTypeSz = platform::kRegSz;
inline constexpr uint32_t kTypeDword = platform::kRegDword;

// Paths are below HKEY_LOCAL_MACHINE.
class RegistryFixture {
 public:
  virtual ~RegistryFixture() = default;
  virtual platform::Registry& registry() = 0;
  virtual void MakeKey(const std::string& path) = 0;  // with the keys on the way
  virtual void SetRaw(const std::string& path, const std::string& name, uint32_t type,
                      const std::string& bytes) = 0;
  virtual std::optional<RawValue> Read(const std::string& path, const std::string& name) = 0;
  virtual bool KeyExists(const std::string& path) = 0;
  // Every key of the tree as itself: a link in it goes, never what it leads to. Nothing
  // when it is missing.
  virtual void DeleteTree(const std::string& path) = 0;
  // Makes the key `path` a link to the key `target`, as another program makes one with
  // REG_OPTION_CREATE_LINK, its target held as the system's full path. Both paths as the
  // registry under test names them.
  virtual void MakeLink(const std::string& path, const std::string& target) = 0;
  // Whether the key at `path`, taken as itself, is a link.
  virtual bool IsLink(const std::string& path) = 0;
  // Makes the key (when missing) and refuses `rights` to whoever opens it from then on;
  // a link is refused them itself.
  virtual void DenyRights(const std::string& path, uint32_t rights) = 0;
  // An event that the registry's change notification can signal, and whether it is
  // signalled (seen, the signal goes).
  virtual std::unique_ptr<platform::ChangeEvent> NewEvent() = 0;
  virtual bool TakeSignal(platform::ChangeEvent& event) = 0;
  // Lets the registry's clock move on by more than a tick of Windows' clock, so that a
  // change made after it is stamped later than one made before.
  virtual void LetTheClockMove() = 0;
};

}  // namespace contract
