/*
 * Checks the conversions between UTF-8 and UTF-16, the stored form of registry strings, ASCII-only
 * case folding and the byte counts of a model ANSI code page. Each test but the odd-byte one walks
 * a table whose rows name an edge case, and that name or the texts compared go into the failure
 * message. Tables of rows that survive both directions are kept apart from tables where reading
 * loses something, because only the first kind can be checked against its own input. The tests
 * share no state, so they run in any order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <initializer_list>

#include "platform/codepage.h"

namespace {

using platform::Utf16FromUtf8;
using platform::Utf8FromUtf16;

// The code units of a UTF-16 text, written out: a literal cannot hold a lone surrogate.
std::u16string Units(std::initializer_list<char16_t> units) { return units; }

// Bytes as hexadecimal, for the messages of failed checks.
std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The loop variable is unsigned so that the shift gives an index from 0 to 15 for bytes above
    // 0x7F too: 0xC2 gives kDigits[12] and kDigits[2], appended as "C2 ".
    out += {kDigits[c >> 4], kDigits[c & 15], ' '};
  }
  return out;
}

// A row here must hold the one UTF-8 form that writing produces, since the same pair is compared
// in both directions; input that reading changes belongs in FromUtf8.
struct BothWays {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// A lone surrogate keeps its value by taking the three-byte pattern: 0xD83D is written ED A0 BD
// and read back as the same unit, so damaged text is not turned into U+FFFD.
TEST(TextConversion, GoesBothWaysUnchanged) {
  const BothWays cases[] = {
      {"empty", "", u""},
      {"ASCII", "Port7 BPQ", u"Port7 BPQ"},
      {"two bytes, the first and last", "\xC2\x80 \xDF\xBF", Units({0x80, ' ', 0x7FF})},
      {"three bytes, the first and last", "\xE0\xA0\x80 \xEF\xBF\xBF", Units({0x800, ' ', 0xFFFF})},
      {"text outside the ANSI code page", "\xCE\xA9mega \xE2\x98\x83 \xE6\x97\xA5\xE6\x9C\xAC",
       u"\u03A9mega \u2603 \u65E5\u672C"},
      {"U+1F4E1, four bytes and a surrogate pair", "\xF0\x9F\x93\xA1", Units({0xD83D, 0xDCE1})},
      {"U+10FFFF, the last", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
      {"U+FFFD itself", "\xEF\xBF\xBD", Units({0xFFFD})},
      {"a lone high surrogate", "\xED\xA0\xBD", Units({0xD83D})},
      {"a lone low surrogate", "\xED\xB3\xA1", Units({0xDCE1})},
      {"a low surrogate before a high one", "\xED\xB3\xA1\xED\xA0\xBD", Units({0xDCE1, 0xD83D})},
      {"a high surrogate before a letter", "\xED\xA0\xBD" "a", Units({0xD83D, 'a'})},
      {"embedded zeros", std::string("a\0b\0", 4), Units({'a', 0, 'b', 0})},
  };
  for (const BothWays& c : cases) {
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(Hex(Utf8FromUtf16(c.utf16)), Hex(c.utf8)) << c.name;
  }
}

// A row for reading only: utf8 need not be what writing utf16 would give, so it is not compared
// with the way back.
struct FromUtf8 {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Each byte that begins no character becomes one U+FFFD, and the reading goes on at the
// next byte; whatever comes out then goes to UTF-8 and back unchanged.
TEST(TextConversion, TakesEveryByteThatBeginsNoCharacterAsAReplacement) {
  constexpr char16_t R = 0xFFFD;
  const FromUtf8 cases[] = {
      {"a lone continuation byte", "a\x80z\xBF", Units({'a', R, 'z', R})},
      {"overlong two bytes", "\xC0\xAF\xC1\xBF", Units({R, R, R, R})},
      {"overlong three bytes", "\xE0\x80\xAF", Units({R, R, R})},
      {"overlong four bytes", "\xF0\x80\x80\xAF", Units({R, R, R, R})},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Units({R, R, R, R})},
      {"a lead byte of five", "\xF8\x88\x80\x80\x80", Units({R, R, R, R, R})},
      {"bytes that lead nothing", "\xFE\xFF", Units({R, R})},
      {"a character cut short at the end", "a\xE6\x97", Units({'a', R, R})},
      {"a character cut short by a letter", "\xF0\x9F\x93z", Units({R, R, R, 'z'})},
      {"a lead byte before a lead byte", "\xCE\xCE\xA9", Units({R, 0x3A9})},
      {"a pair's surrogates written apart", "\xED\xA0\xBD\xED\xB3\xA1", Units({0xD83D, 0xDCE1})},
  };
  for (const FromUtf8& c : cases) {
    const std::u16string utf16 = Utf16FromUtf8(c.utf8);
    EXPECT_EQ(utf16, c.utf16) << c.name;
    // The round trip starts from the units, not from the input bytes, which may be lost: C0 AF
    // reads as two U+FFFD and writes as EF BF BD twice. Surrogates written apart also change form,
    // as ED A0 BD ED B3 A1 reads as a pair and then writes as F0 9F 93 A1.
    EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(utf16)), utf16) << c.name;
  }
}

struct StoredForm {
  const char* name;
  std::string bytes;  // as the registry stores them
  std::string text;   // as the program holds it
};

TEST(StoredString, IsTheTextAsUtf16leWithOneTerminator) {
  const StoredForm cases[] = {
      {"empty", std::string(2, '\0'), ""},
      {"ASCII", std::string("B\0P\0Q\0\0\0", 8), "BPQ"},
      {"outside the code page", std::string("\xA9\x03m\0\xE5\x65\0\0", 8), "\xCE\xA9m\xE6\x97\xA5"},
      {"outside the BMP", std::string("\x3D\xD8\xE1\xDC\0\0", 6), "\xF0\x9F\x93\xA1"},
      {"a lone low surrogate", std::string("\xE1\xDC\0\0", 4), "\xED\xB3\xA1"},
  };
  for (const StoredForm& c : cases) {
    EXPECT_EQ(Hex(platform::StoredString(c.text)), Hex(c.bytes)) << c.name;
    EXPECT_EQ(platform::TextOfStoredString(c.bytes), c.text) << c.name;
  }
  // This stands outside the table because it goes one way: three characters give four units with
  // the terminator, eight bytes, but reading those bytes back would yield only "a".
  EXPECT_EQ(Hex(platform::StoredString(std::string("a\0b", 3))), Hex(std::string("a\0\0\0b\0\0\0", 8)))
      << "a zero is written as it stands; reading stops at it";
}

// The terminator is a whole zero unit, not a zero byte: 00 50 is the single unit 0x5000 and reads
// as E5 80 80. Bytes here need not be what StoredString writes, so only reading is checked.
TEST(TextOfStoredString, EndsAtTheFirstTerminatorOrWhereTheBytesEnd) {
  const StoredForm cases[] = {
      {"no bytes", "", ""},
      {"a terminator first", std::string("\0\0P\0", 4), ""},
      {"text after the terminator", std::string("P\0o\0\0\0r\0t\0", 10), "Po"},
      {"no terminator", std::string("P\0o\0", 4), "Po"},
      {"an odd last byte", std::string("P\0o\0r", 5), "Po"},
      {"one byte", "P", ""},
      {"a zero byte that is half a unit", std::string("\0P", 2), "\xE5\x80\x80"},
      {"a lone high surrogate at the end", std::string("a\0\x3D\xD8", 4), "a\xED\xA0\xBD"},
      {"a high surrogate before a terminator", std::string("\x3D\xD8\0\0\xE1\xDC", 6), "\xED\xA0\xBD"},
  };
  for (const StoredForm& c : cases)
    EXPECT_EQ(Hex(platform::TextOfStoredString(c.bytes)), Hex(c.text)) << c.name;
}

TEST(Utf16LeBytes, DropsAnOddLastByteAndOtherwiseGoesBothWays) {
  // Seven bytes make three units and a leftover "z". The zero unit in the middle is kept, unlike
  // in TextOfStoredString, where it would end the text.
  const std::string bytes("\x3D\xD8\0\0\xA9\x03z", 7);
  const std::u16string units = platform::Utf16FromLeBytes(bytes);
  EXPECT_EQ(units, Units({0xD83D, 0, 0x3A9}));
  EXPECT_EQ(Hex(platform::Utf16leBytes(units)), Hex(bytes.substr(0, 6)));
}

TEST(AsciiCase, OnlyAsciiLettersAreLowered) {
  // The characters next to the letter ranges guard the bounds: "@" and "[" enclose A to Z, "`" and
  // "{" enclose a to z. The last four bytes are parts of UTF-8 characters and must pass unchanged.
  const std::string upper = "@AZ[`az{\xC3\x89\xCE\xA9";
  const std::string lowered = "@az[`az{\xC3\x89\xCE\xA9";
  for (size_t i = 0; i < upper.size(); ++i)
    EXPECT_EQ(platform::LowerAscii(upper[i]), lowered[i]) << "byte " << i;

  struct Pair {
    const char* a;
    const char* b;
    bool equal;
  };
  // "@[" and "`{" differ only in bit 0x20, as the two cases of a letter do, so a comparison that
  // merely ignored that bit would wrongly call them equal.
  const Pair pairs[] = {
      {"PORT7", "port7", true},           {"Port", "Ports", false},
      {"", "", true},                     {"@[", "`{", false},
      {"\xCE\xA9mega", "\xCE\xA9MEGA", true},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: no letter outside ASCII is folded
  };
  for (const Pair& p : pairs)
    EXPECT_EQ(platform::EqualsIgnoringAsciiCase(p.a, p.b), p.equal) << p.a << " ~ " << p.b;
}

struct Length {
  const char* name;
  std::string utf8;
  size_t single_byte;
  size_t double_byte;
};

// For "Ωmega ☃ 日本" the single-byte page counts one byte for each of ten characters. The
// double-byte page counts two for Ω, ☃, 日 and 本 and one for each of the other six: 8 + 6 = 14.
TEST(ModelCodePage, CountsBytesAsTheAnsiCodePageHoldsTheText) {
  const Length cases[] = {
      {"empty", "", 0, 0},
      {"ASCII", "Port7", 5, 5},
      {"two-byte UTF-8", "\xC3\xA9t\xC3\xA9", 3, 5},
      {"three-byte UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC", 2, 4},
      {"text outside the ANSI code page", "\xCE\xA9mega \xE2\x98\x83 \xE6\x97\xA5\xE6\x9C\xAC", 10, 14},
      {"half-width katakana U+FF61 to U+FF9F", "\xEF\xBD\xA1\xEF\xBD\xB6\xEF\xBE\x9F", 3, 3},
      {"full-width around them", "\xEF\xBD\xA0\xEF\xBE\xA0", 2, 4},
      {"outside the BMP: one replacement", "\xF0\x9F\x93\xA1" "a", 2, 2},
      {"a lone low surrogate: one replacement", "\xED\xB3\xA1" "a", 2, 2},
      {"a lone high surrogate: one replacement", "\xED\xA0\xBD" "ab", 3, 3},
      {"an embedded zero", std::string("a\0b", 3), 3, 3},
  };
  for (const Length& c : cases) {
    EXPECT_EQ(platform::ModelCodePage(false).ByteLength(c.utf8), c.single_byte) << c.name;
    EXPECT_EQ(platform::ModelCodePage(true).ByteLength(c.utf8), c.double_byte) << c.name;
  }
}

}  // namespace
