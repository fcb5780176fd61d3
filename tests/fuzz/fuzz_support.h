// What the fuzz targets share: reading the fuzzer's bytes, stopping at a broken
// invariant, plain readings of the text conversions, and whether a key of the memory
// registry opens.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// --- The text conversions of platform/text.h, read plainly and written apart from them

// The UTF-16 code units of little-endian bytes; an odd last byte is dropped.
inline std::u16string UnitsOfLeBytes(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) +
                                     256 * static_cast<uint8_t>(bytes[2 * i + 1]));
  }
  return units;
}

// UTF-8 of UTF-16: a high surrogate directly followed by a low one is one character of
// four bytes; every other unit, a lone surrogate too, is the character of its own value.
inline std::string PlainUtf8(std::u16string_view units) {
  std::string utf8;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t value = units[i];
    const bool pair = value >= 0xD800 && value < 0xDC00 && i + 1 < units.size() &&
                      units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
    if (pair) value = 0x10000 + (value - 0xD800) * 0x400 + (units[++i] - 0xDC00);
    if (value < 0x80) {
      utf8 += static_cast<char>(value);
      continue;
    }
    const int trailing = value < 0x800 ? 1 : value < 0x10000 ? 2 : 3;
    const uint8_t lead_marks[] = {0, 0xC0, 0xE0, 0xF0};
    utf8 += static_cast<char>(lead_marks[trailing] | value >> (6 * trailing));
    for (int k = trailing - 1; k >= 0; --k) utf8 += static_cast<char>(0x80 | (value >> (6 * k) & 0x3F));
  }
  return utf8;
}

// UTF-16 of bytes read as UTF-8: a sequence in its shortest form of a value up to
// U+10FFFF (a surrogate's value too) gives that value; any other byte gives U+FFFD,
// and the reading goes on at the next byte.
inline std::u16string PlainUtf16(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t lead = static_cast<uint8_t>(bytes[i]);
    int length = 0;  // the count of leading one bits: the sequence's length
    while (length < 8 && (lead << length & 0x80)) ++length;
    uint32_t value = lead;
    bool valid = length == 0;
    if (length >= 2 && length <= 4 && i + length <= bytes.size()) {
      value = lead & (0x7F >> length);
      valid = true;
      for (int k = 1; k < length; ++k) {
        const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
        valid = valid && (next & 0xC0) == 0x80;
        value = value * 64 + (next & 0x3F);
      }
      const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = valid && value >= shortest[length] && value <= 0x10FFFF;
    }
    if (!valid) {
      units += u'\uFFFD';
      ++i;
    } else if (value >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
      i += length;
    } else {
      units += static_cast<char16_t>(value);
      i += std::max(length, 1);
    }
  }
  return units;
}

// The text of a string value's stored bytes: its units up to the first zero unit.
inline std::string PlainStoredText(std::string_view bytes) {
  const std::u16string units = UnitsOfLeBytes(bytes);
  return PlainUtf8(std::u16string_view(units).substr(0, units.find(u'\0')));
}

// A name as the registry or the file search gives it: UTF-8 of any UTF-16 units, here
// the little-endian units of the fuzzer's bytes, without the characters in `left_out`
// (a terminator, which no name holds, or a key path's separator).
inline std::string NameOfLeBytes(std::string_view bytes, std::u16string_view left_out) {
  std::u16string units = UnitsOfLeBytes(bytes);
  std::erase_if(units, [left_out](char16_t unit) { return left_out.find(unit) != left_out.npos; });
  return PlainUtf8(units);
}
