// The system's ANSI code page, in which the BBS (an ANSI program) reads every text: its
// limits count the bytes of a text in that code page, two for a double-byte character.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class CodePage {
 public:
  virtual ~CodePage() = default;
  // The length in bytes of a UTF-8 text in the code page, without terminator; a
  // character it lacks counts as the one byte of its replacement.
  virtual std::size_t ByteLength(std::string_view utf8) const = 0;
};

// A model for tests: a single-byte code page, or a double-byte one in which every
// character from U+0080 on takes two bytes but the half-width katakana (U+FF61 to
// U+FF9F), as in code page 932.
class ModelCodePage : public CodePage {
 public:
  explicit ModelCodePage(bool double_byte = false) : double_byte_(double_byte) {}
  std::size_t ByteLength(std::string_view utf8) const override;

 private:
  bool double_byte_;
};

}  // namespace platform
