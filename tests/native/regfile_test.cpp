// The registry editor's file format: the Unicode file and its frame, each value in the
// form that reads back as it is stored (text, number or bytes), the escapes, names
// outside any code page, removed values and keys.
#include "store/regfile.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/regfile_cases.h"

namespace {

using regfile_cases::TextOfFile;

constexpr char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Orvane\\Ports\\Port1";
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// The lines of one value in a file of one key.
std::string LinesOf(const RegFileValue& value) {
  const std::string text = TextOfFile(RegFileText({{kKey, false, {value}, {}}}));
  const std::string start = kHeader + std::string("[") + kKey + "]\r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
  return text.substr(start.size(), text.size() - start.size() - 4);
}

class RegFileLine : public ::testing::TestWithParam<regfile_cases::Case> {};

TEST_P(RegFileLine, IsTheFormThatReadsBackAsStored) {
  EXPECT_EQ(LinesOf(GetParam().value), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(EachValue, RegFileLine, ::testing::ValuesIn(regfile_cases::Cases()),
                         [](const auto& info) { return regfile_cases::TestName(info.param); });

// The file is UTF-16LE from its byte-order mark on, each character as one unit (or a
// surrogate pair), never a byte of a code page.
TEST(RegFileText, IsUtf16WithItsByteOrderMark) {
  using namespace std::string_literals;
  const std::string bytes = RegFileText(
      {{"HKEY_LOCAL_MACHINE\\X", false, {{"Ω", platform::kRegSz, regfile_cases::Sz(u"表")}}, {}}});
  const std::string expected_start = "\xff\xfeW\0i\0n\0d\0o\0w\0s\0 \0"s;
  EXPECT_EQ(bytes.substr(0, expected_start.size()), expected_start);
  EXPECT_NE(bytes.find("\"\0\xa9\x03\"\0=\0\"\0\x68\x88\"\0\r\0\n\0"s), std::string::npos)
      << "\"Ω\"=\"表\": U+03A9 and U+8868 as they are stored";
}

TEST(RegFileText, KeysInTheirOrderWithTheirRemovedValuesAndRemovedKeys) {
  const std::string text = TextOfFile(RegFileText({
      {"HKEY_LOCAL_MACHINE\\A\\Port3",
       false,
       {{"Com", platform::kRegSz, regfile_cases::Sz(u"1")}},
       {"Paclen", "", "Ωgone", "a\"b"}},
      {"HKEY_LOCAL_MACHINE\\A\\Port7", true, {}, {}},
      {"HKEY_LOCAL_MACHINE\\A\\Port9", false, {}, {"Mode"}},
  }));
  EXPECT_EQ(text,
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\A\\Port3]\r\n"
            "\"Com\"=\"1\"\r\n"
            "\"Paclen\"=-\r\n"
            "@=-\r\n"
            "\"Ωgone\"=-\r\n"
            "\"a\\\"b\"=-\r\n"
            "\r\n"
            "[-HKEY_LOCAL_MACHINE\\A\\Port7]\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\A\\Port9]\r\n"
            "\"Mode\"=-\r\n"
            "\r\n");
}

}  // namespace
