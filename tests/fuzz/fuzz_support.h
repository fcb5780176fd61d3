// What the fuzz targets share: reading the fuzzer's bytes, stopping at a broken
// invariant, and whether a key of the memory registry opens.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry_memory.h"

// Aborts with the condition's text when it does not hold, so that libFuzzer keeps the
// input as a crash.
#define REQUIRE(condition)                                                       \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, \
                   #condition);                                                  \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

// Reads a fuzz input from the front, as bytes and length-prefixed texts, so that seed
// inputs can be written by hand (see make_corpus.sh). Past the end every byte reads
// as 0 and every text as empty; a length beyond the end takes what is left.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }

  uint8_t Byte() { return empty() ? 0 : data_[position_++]; }

  // A text of any bytes after a one-byte length.
  std::string ShortText() { return Take(Byte()); }

  // A text of any bytes after a two-byte length, low byte first.
  std::string LongText() {
    const size_t low = Byte();
    return Take(low | size_t{Byte()} << 8);
  }

 private:
  std::string Take(size_t length) {
    const size_t available = size_ - std::min(position_, size_);
    const size_t taken = std::min(length, available);
    std::string text(reinterpret_cast<const char*>(data_) + position_, taken);
    position_ += taken;
    return text;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Whether the key at `path` under HKEY_LOCAL_MACHINE opens with `access`.
inline bool CanOpen(platform::MemoryRegistry& registry, const std::string& path,
                    uint32_t access) {
  platform::RegKey key = 0;
  if (registry.OpenKey(platform::kHkeyLocalMachine, path.c_str(), access, &key) !=
      platform::kErrorSuccess)
    return false;
  registry.CloseKey(key);
  return true;
}
