// Texts as the program holds them: UTF-8 everywhere, converted to and from UTF-16 at the
// edge of the system (registry, windows, files). A UTF-16 text that holds a surrogate
// without its partner (the registry and the file system allow it) is kept in the
// generalised form of UTF-8 that encodes the lone surrogate as three bytes, so that
// every UTF-16 text goes to UTF-8 and back unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 from UTF-8; a byte that begins no character becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);

// The units of Utf16FromUtf8(utf8), one at a time, without making the whole text.
class Utf16Units {
 public:
  explicit Utf16Units(std::string_view utf8) : utf8_(utf8) {}
  bool AtEnd() const { return next_ == utf8_.size() && low_surrogate_ == 0; }
  char16_t Next();  // only before AtEnd()

 private:
  std::string_view utf8_;
  size_t next_ = 0;             // the byte that begins the next character
  char16_t low_surrogate_ = 0;  // the second unit of a character outside the BMP
};

// UTF-8 from UTF-16, lone surrogates included.
std::string Utf8FromUtf16(std::u16string_view utf16);

// A UTF-16 text as little-endian bytes, as the registry stores it, and back (an odd
// last byte is dropped).
std::string Utf16leBytes(std::u16string_view utf16);
std::u16string Utf16FromLeBytes(std::string_view bytes);

// A REG_SZ value's bytes for a UTF-8 text: UTF-16LE with its terminator.
std::string StoredString(std::string_view utf8);
// The text of a string value's bytes, up to its first terminator.
std::string TextOfStoredString(std::string_view bytes);

// ASCII letters lowered or raised; every other byte as it is. For file names and texts;
// registry names compare as platform/registry_names.h compares them.
char LowerAscii(char c);
std::string UpperAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
