// Values in the registry editor's file, one case each: the value as stored and the line
// that the file gives it. The native tests check the lines; the Windows tests import the
// lines with the prefix's registry editor and read the values back. Every case has a
// name of its own, so that they can all stand in one key.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"
#include "store/regfile.h"

namespace regfile_cases {

using namespace std::string_literals;

// UTF-16LE bytes as the registry stores them; Sz adds the terminator of a REG_SZ.
inline std::string Utf16(std::u16string_view text) { return platform::Utf16leBytes(text); }
inline std::string Sz(std::u16string_view text) { return Utf16(text) + "\0\0"s; }

// A file's bytes as text: UTF-8 from the UTF-16LE after the byte-order mark, which must
// be there ("no byte-order mark" otherwise).
inline std::string TextOfFile(const std::string& bytes) {
  if (bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xff\xfe") != 0) return "no byte-order mark";
  return platform::Utf8FromUtf16(platform::Utf16FromLeBytes(bytes.substr(2)));
}

// What the registry editor stores from a value's line. Wine's, given the bytes of a
// string type (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) that do not end in a zero UTF-16
// unit, adds one; of an odd count, it writes that zero over the last byte and stores
// one byte more, from beyond its data. No line of the file says otherwise.
enum class Restored {
  kAsStored,        // the type and bytes as they were
  kWithTerminator,  // the bytes and a zero unit
  kTypeOnly,        // the type; the bytes spoilt
};

struct Case {
  const char* what;
  RegFileValue value;
  std::string line;  // UTF-8, continuation lines included
  Restored restored = Restored::kAsStored;
};

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// A description as a test name: "a line break in a text" gives ALineBreakInAText.
inline std::string TestName(const char* what) {
  std::string name;
  bool word_start = true;
  for (const char* p = what; *p; ++p) {
    const char ch = *p;
    const bool letter =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!letter) {
      word_start = true;
      continue;
    }
    name += word_start && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    word_start = false;
  }
  return name;
}

inline std::string TestName(const Case& c) { return TestName(c.what); }

// Bytes 0, 1, 2, ... `count` of them: a value long enough to go on over lines.
inline std::string CountingBytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(i);
  return bytes;
}

inline const std::vector<Case>& Cases() {
  using namespace platform;
  static const std::vector<Case> cases = {
      {"text", {"Driver", kRegSz, Sz(u"BPQ")}, R"("Driver"="BPQ")"},
      {"empty text", {"Empty", kRegSz, Sz(u"")}, R"("Empty"="")"},
      {"backslashes", {"Folder", kRegSz, Sz(u"C:\\BBS\\")}, R"("Folder"="C:\\BBS\\")"},
      {"quotes", {"Quoted", kRegSz, Sz(u"say \"73\"")}, R"("Quoted"="say \"73\"")"},
      {"letters beyond ASCII", {"Accents", kRegSz, Sz(u"été")}, R"("Accents"="été")"},
      {"a character beyond the 16-bit range", {"Emoji", kRegSz, Sz(u"x\U0001F4FBy")},
       "\"Emoji\"=\"x\U0001F4FBy\""},
      {"double-byte texts whose second byte is a backslash", {"Kanji", kRegSz, Sz(u"表ソ")},
       R"("Kanji"="表ソ")"},
      {"a label ending in such a character", {"Label", kRegSz, Sz(u"VHFソ")},
       R"("Label"="VHFソ")"},
      {"names and texts outside the code page", {"Data☃", kRegSz, Sz(u"x☃y")},
       R"("Data☃"="x☃y")"},
      {"a name outside the code page", {"Ωname", kRegDword, "\x01\0\0\0"s},
       R"("Ωname"=dword:00000001)"},
      {"a name in a double-byte code page", {"表ソ", kRegSz, Sz(u"ソ")}, R"("表ソ"="ソ")"},
      {"a name with escapes", {"a\"b\\c", kRegSz, Sz(u"x")}, R"("a\"b\\c"="x")"},
      {"the default value", {"", kRegSz, Sz(u"default")}, R"(@="default")"},
      {"a line break in a text", {"Beacon", kRegSz, Sz(u"CQ\r\nde")},
       R"("Beacon"=hex(1):43,00,51,00,0d,00,0a,00,64,00,65,00,00,00)"},
      {"a tab in a text", {"Tabbed", kRegSz, Sz(u"a\tb")},
       R"("Tabbed"=hex(1):61,00,09,00,62,00,00,00)"},
      {"a zero inside a text", {"Inside", kRegSz, Utf16(u"a\0b\0"s)},
       R"("Inside"=hex(1):61,00,00,00,62,00,00,00)"},
      {"two terminators", {"Twice", kRegSz, Utf16(u"a\0\0"s)},
       R"("Twice"=hex(1):61,00,00,00,00,00)"},
      {"a text without its terminator", {"Unended", kRegSz, Utf16(u"ab")},
       R"("Unended"=hex(1):61,00,62,00)", Restored::kWithTerminator},
      {"a text of an odd size", {"Odd", kRegSz, "a\0b"s}, R"("Odd"=hex(1):61,00,62)",
       Restored::kTypeOnly},
      {"bytes of an odd size", {"OddBlob", kRegBinary, "\1\2\3"s}, R"("OddBlob"=hex:01,02,03)"},
      {"a text without bytes", {"NoBytes", kRegSz, ""s}, R"("NoBytes"=hex(1):)"},
      {"a surrogate without its partner", {"Lone", kRegSz, Sz(u"a\xd800z")},
       R"("Lone"=hex(1):61,00,00,d8,7a,00,00,00)"},
      {"a number", {"Paclen", kRegDword, "\x80\0\0\0"s}, R"("Paclen"=dword:00000080)"},
      {"a large number", {"Large", kRegDword, "\x04\x03\x02\xf1"s},
       R"("Large"=dword:f1020304)"},
      {"a number of the wrong size", {"Short", kRegDword, "\x80\0"s},
       R"("Short"=hex(4):80,00)"},
      {"a big-endian number", {"BigEndian", kRegDwordBigEndian, "\0\0\0\x80"s},
       R"("BigEndian"=hex(5):00,00,00,80)"},
      {"a 64-bit number", {"Qword", kRegQword, "\1\2\3\4\5\6\7\x08"s},
       R"("Qword"=hex(b):01,02,03,04,05,06,07,08)"},
      {"bytes", {"Blob", kRegBinary, "\x01\0\xff"s}, R"("Blob"=hex:01,00,ff)"},
      {"no bytes", {"NoBlob", kRegBinary, ""s}, R"("NoBlob"=hex:)"},
      {"no type", {"Nothing", kRegNone, "\x01\x02"s}, R"("Nothing"=hex(0):01,02)"},
      {"lines", {"Lines", kRegMultiSz, Utf16(u"one\0two\0\0"s)},
       R"("Lines"=hex(7):6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00)"},
      {"an expandable text", {"Path", kRegExpandSz, Sz(u"%T%")},
       R"("Path"=hex(2):25,00,54,00,25,00,00,00)"},
      {"a type of its own", {"Custom", 0x1234, "\x07"s}, R"("Custom"=hex(1234):07)"},
      {"a line break in a name", {"Two\r\nlines", kRegSz, Sz(u"x")},
       R"("Two\r\nlines"="x")"},
      {"other control characters in a name", {"Tab\tand\x01", kRegSz, Sz(u"x")},
       "\"Tab\tand\x01\"=\"x\""},
      {"long bytes go on over lines", {"LongBlob", kRegBinary, CountingBytes(60)},
       "\"LongBlob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\r\n"
       "  15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,\\\r\n"
       "  2e,2f,30,31,32,33,34,35,36,37,38,39,3a,3b"},
  };
  return cases;
}

}  // namespace regfile_cases
