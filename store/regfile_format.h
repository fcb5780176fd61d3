// The form of the registry editor's files that this program writes (store/regfile.cpp)
// and reads back (store/regfile_reader.cpp): the frame of the file, the escapes between
// quotes, and which texts stand in quotes at all. One place, so that the reader accepts
// exactly what the writer writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace regfile_format {

// The Unicode form, "Windows Registry Editor Version 5.00": the file is UTF-16, so every
// name and text stands in it as the registry stores it, whatever the system's ANSI code
// page. A REGEDIT4 file is read in that code page: a character it lacks would come back
// as "?", and under a double-byte code page a character whose second byte is 0x5C (a
// backslash, as in 表 or ソ) would be taken for the start of an escape.
inline constexpr std::string_view kByteOrderMark = "\xff\xfe";
inline constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
inline constexpr char16_t kLineEnd[] = u"\r\n";

// Hex data goes on to the next line after a comma: a backslash ends the line, and the
// next one starts with two spaces.
inline constexpr char16_t kContinuationMark = u'\\';
inline constexpr char16_t kContinuationIndent[] = u"  ";
inline constexpr size_t kLineWidth = 77;  // where hex data goes on to the next line

// Between quotes, each character below stands as a backslash and its letter; every other
// character stands as it is. Both registry editors read the file line by line, so a CR
// or LF cannot stand in a name as it is: it would cut the line, and the value would be
// lost. Wine's registry editor reads `\r` and `\n` between quotes as CR and LF, and
// writes them so itself: they are written so, and put the name back there. Windows'
// registry editor is documented with no escape but `\\` and `\"`: no form of the file is
// known to give it such a name back, and with these escapes the cost is that one value,
// which the save never changes. A text in quotes holds no CR or LF (see StandsAsText).
struct Escape {
  char16_t character;
  char16_t letter;  // after the backslash
};
inline constexpr Escape kEscapes[] = {{u'\\', u'\\'}, {u'"', u'"'}, {u'\r', u'r'}, {u'\n', u'n'}};

// The escape of a character, or null when it stands as it is.
inline const Escape* EscapeOf(char16_t character) {
  for (const Escape& escape : kEscapes) {
    if (escape.character == character) return &escape;
  }
  return nullptr;
}

// The escape that a letter after a backslash names, or null when none.
inline const Escape* EscapeNamed(char16_t letter) {
  for (const Escape& escape : kEscapes) {
    if (escape.letter == letter) return &escape;
  }
  return nullptr;
}

inline bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }
inline bool IsHighSurrogate(char16_t c) { return c >= 0xd800 && c <= 0xdbff; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xdc00 && c <= 0xdfff; }

inline bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

// Whether a REG_SZ's text (without its terminator) stands in the file in quotes, from
// which the registry editor stores that text and one terminator: no control character
// (a zero would end it, a line break cannot stand in a line, and Windows' editor reads
// no escape for it) and no surrogate without its partner. Any other REG_SZ stands as
// hex(1), with its bytes.
inline bool StandsAsText(std::u16string_view text) {
  return std::none_of(text.begin(), text.end(), IsControl) && !HasLoneSurrogate(text);
}

}  // namespace regfile_format
