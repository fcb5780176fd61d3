// The registry editor's file format, value by value: which values are written as text,
// which as numbers and which as bytes, the escapes, removed values and keys.
#include "store/regfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

constexpr char kKey[] = "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Ports\\Port1";

// The line of one value in a file of one key.
std::string LineOf(const RegFileValue& value) {
  const std::string text = RegFileText({{kKey, false, {value}, {}}});
  const std::string start = "REGEDIT4\r\n\r\n[" + std::string(kKey) + "]\r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
  return text.substr(start.size(), text.size() - start.size() - 4);
}

TEST(RegFileText, EachValueInTheFormThatReadsBackAsItIs) {
  struct Case {
    const char* what;
    RegFileValue value;
    std::string line;
  };
  const Case cases[] = {
      {"text", {"Driver", 1, "BPQ\0"s}, R"("Driver"="BPQ")"},
      {"empty text", {"Label", 1, "\0"s}, R"("Label"="")"},
      {"backslashes and quotes", {"Label", 1, "C:\\BBS \"main\"\0"s},
       R"("Label"="C:\\BBS \"main\"")"},
      {"letters beyond ASCII, in the code page", {"Label", 1, "\xe9t\xe9\0"s},
       "\"Label\"=\"\xe9t\xe9\""},
      {"a line break", {"Label", 1, "a\r\nb\0"s}, R"("Label"=hex(1):61,0d,0a,62,00)"},
      {"a tab", {"Label", 1, "a\tb\0"s}, R"("Label"=hex(1):61,09,62,00)"},
      {"a zero inside", {"Label", 1, "a\0b\0"s}, R"("Label"=hex(1):61,00,62,00)"},
      {"no terminator", {"Label", 1, "ab"s}, R"("Label"=hex(1):61,62)"},
      {"no bytes", {"Label", 1, ""s}, R"("Label"=hex(1):)"},
      {"number", {"Paclen", 4, "\x80\0\0\0"s}, R"("Paclen"=dword:00000080)"},
      {"large number", {"Paclen", 4, "\x04\x03\x02\xf1"s}, R"("Paclen"=dword:f1020304)"},
      {"number of the wrong size", {"Paclen", 4, "\x80\0"s}, R"("Paclen"=hex(4):80,00)"},
      {"big-endian number", {"Paclen", 5, "\0\0\0\x80"s}, R"("Paclen"=hex(5):00,00,00,80)"},
      {"bytes", {"Blob", 3, "\x01\0\xff"s}, R"("Blob"=hex:01,00,ff)"},
      {"no bytes, binary", {"Blob", 3, ""s}, R"("Blob"=hex:)"},
      {"no type", {"Nothing", 0, "\x01"s}, R"("Nothing"=hex(0):01)"},
      {"lines", {"Lines", 7, "a\0b\0\0"s}, R"("Lines"=hex(7):61,00,62,00,00)"},
      {"expandable", {"Path", 2, "%T%\0"s}, R"("Path"=hex(2):25,54,25,00)"},
      {"64-bit number", {"Big", 11, "\1\2\3\4\5\6\7\x08"s},
       R"("Big"=hex(b):01,02,03,04,05,06,07,08)"},
      {"default value", {"", 1, "x\0"s}, R"(@="x")"},
      {"name with escapes", {"a\"b\\c", 1, "x\0"s}, R"("a\"b\\c"="x")"},
  };
  for (const Case& c : cases) EXPECT_EQ(LineOf(c.value), c.line) << c.what;
}

// Long data goes on over lines ending in a backslash, each within 80 characters, as the
// registry editor writes it; the bytes are all there, in order.
TEST(RegFileText, LongDataGoesOnOverContinuedLines) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i);
  const std::string text = LineOf({"Blob", 3, bytes});
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  ASSERT_GT(lines.size(), 10u);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 80u) << i;
    if (i > 0) {
      EXPECT_EQ(line.substr(0, 2), "  ") << i;
      EXPECT_NE(line[2], ' ') << i;
    }
    if (i + 1 < lines.size()) {
      EXPECT_EQ(line.substr(line.size() - 2), ",\\") << i;
      joined += line.substr(i > 0 ? 2 : 0, line.size() - (i > 0 ? 3 : 1));
    } else {
      joined += line.substr(2);
    }
  }
  std::string expected = "\"Blob\"=hex:";
  for (int i = 0; i < 300; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", i & 0xff);
    expected += hex;
  }
  EXPECT_EQ(joined, expected);
}

TEST(RegFileText, KeysInTheirOrderWithTheirRemovedValuesAndRemovedKeys) {
  const std::string text = RegFileText({
      {"HKEY_LOCAL_MACHINE\\A\\Port3", false, {{"Com", 1, "1\0"s}}, {"Paclen", ""}},
      {"HKEY_LOCAL_MACHINE\\A\\Port7", true, {}, {}},
      {"HKEY_LOCAL_MACHINE\\A\\Port9", false, {}, {"Mode"}},
  });
  EXPECT_EQ(text,
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\A\\Port3]\r\n"
            "\"Com\"=\"1\"\r\n"
            "\"Paclen\"=-\r\n"
            "@=-\r\n"
            "\r\n"
            "[-HKEY_LOCAL_MACHINE\\A\\Port7]\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\A\\Port9]\r\n"
            "\"Mode\"=-\r\n"
            "\r\n");
}

}  // namespace
