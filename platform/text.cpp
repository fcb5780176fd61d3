/*
 * Converts text between UTF-8, UTF-16 and little-endian bytes, and folds ASCII case. UTF-8 is
 * decoded one code point at a time, and Utf16Units turns each into one or two units; the
 * whole-text conversion and the stored strings are built on it. The way back joins surrogate pairs
 * before encoding. Malformed input is not reported as an error: it is replaced, kept as a lone
 * surrogate or, for an odd last byte, dropped.
 */
#include "platform/text.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point that begins at `utf8[*i]`, moving *i past it.
char32_t NextCodePoint(std::string_view utf8, size_t* i) {
  // Only the first byte is consumed here; the others are passed once the whole sequence has proved
  // valid. After a failure reading resumes at the very next byte: E2 82 41 gives U+FFFD, U+FFFD
  // and "A".
  const auto lead = static_cast<unsigned char>(utf8[(*i)++]);
  if (lead < 0x80) return lead;
  // Bytes 80 to BF only continue a character, and C0 and C1 could begin only overlong forms, so
  // they get length 0.
  int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // F5 and above fell into the three-byte case of the line before.
  if (lead >= 0xF5) length = 0;
  if (length == 0 || *i + length - 1 > utf8.size()) return kReplacement;
  // Keeps the lead's payload bits: for length 3 the mask is 0xFF >> 4 = 0x0F, so E2 leaves 2.
  char32_t c = lead & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[*i + k - 1]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = c << 6 | (next & 0x3F);
  }
  // Overlong forms and values past U+10FFFF begin no character.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and is refused. Surrogates
  // pass: ED A0 80 gives D800, which the round trip of lone surrogates needs.
  if (c < kSmallest[length] || c > 0x10FFFF) return kReplacement;
  *i += length - 1;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char16_t Utf16Units::Next() {
  // The second half of a pair goes out before any more bytes are read.
  if (low_surrogate_ != 0) return std::exchange(low_surrogate_, 0);
  const char32_t c = NextCodePoint(utf8_, &next_);
  if (c < 0x10000) return static_cast<char16_t>(c);
  // U+1F600 less 0x10000 is 0xF600: its low ten bits, 0x200, give DE00, and the rest, 0x3D, gives
  // D83D.
  low_surrogate_ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, as no byte yields more than one unit.
  out.reserve(utf8.size());
  for (Utf16Units units(utf8); !units.AtEnd();) out += units.Next();
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // The low unit is consumed together with the high one, so the loop does not see it again.
    if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1]))
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    AppendUtf8(out, c);  // a lone surrogate as its own three bytes
  }
  return out;
}

std::string Utf16leBytes(std::u16string_view utf16) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (char16_t unit : utf16) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::u16string Utf16FromLeBytes(std::string_view bytes) {
  std::u16string utf16;
  utf16.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the unsigned casts a byte from 80 up could extend its sign over the other half of
    // the unit.
    utf16 += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return utf16;
}

std::string StoredString(std::string_view utf8) {
  std::u16string utf16 = Utf16FromUtf8(utf8);
  utf16 += u'\0';
  return Utf16leBytes(utf16);
}

std::string TextOfStoredString(std::string_view bytes) {
  const std::u16string utf16 = Utf16FromLeBytes(bytes);
  // Without a terminator find gives npos, and substr then keeps the whole text.
  return Utf8FromUtf16(std::u16string_view(utf16).substr(0, utf16.find(u'\0')));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

}  // namespace platform
