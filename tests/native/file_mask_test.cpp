// File masks over UTF-8 names: a "?" stands for one character however many bytes it
// takes, and only ASCII letters are compared without case.
#include <gtest/gtest.h>

#include "platform/files.h"

namespace {

struct MaskCase {
  const char* mask;
  const char* name;
  bool matches;
};

class FileMaskOverUtf8 : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FileMaskOverUtf8, MatchesAsTheFileSearchDoes) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(platform::MatchesFileMask(c.mask, c.name), c.matches)
      << "mask \"" << c.mask << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileMaskOverUtf8,
    ::testing::Values(
        // One "?" per character: two bytes, three, four (outside the BMP).
        MaskCase{"???.dll", "\xc3\xa9t\xc3\xa9.dll", true},           // "été"
        MaskCase{"???.dll", "\xe6\x97\xa5\xe6\x9c\xac.dll", true},    // "日本", and nothing
        MaskCase{"?.dll", "\xf0\x9f\x93\xa1.dll", true},              // U+1F4E1
        MaskCase{"??.dll", "\xf0\x9f\x93\xa1.dll", true},             // the second: nothing
        MaskCase{"???.dll", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xa1\xa8x.dll", false},
        MaskCase{"?.dll", "\xc3\xa9t.dll", false},
        MaskCase{"a?c", "a\xce\xa9" "c", true},                       // "aΩc"
        MaskCase{"a?c", "a\xce\xa9\xce\xa9" "c", false},
        // A character outside ASCII is compared as it is: no case folding.
        MaskCase{"\xc3\xa9*", "\xc3\xa9t\xc3\xa9.dll", true},
        MaskCase{"\xc3\x89*", "\xc3\xa9t\xc3\xa9.dll", false},        // "É" is not "é"
        MaskCase{"*\xc3\xa9.DLL", "\xc3\xa9t\xc3\xa9.dll", true},
        // A "*" never stops inside a character: what follows it starts on one.
        MaskCase{"*?", "\xe6\x97\xa5", true},
        MaskCase{"*\xa5", "\xe6\x97\xa5", false},
        // Bytes that begin no character count one each.
        MaskCase{"??.dll", "\xff\xfe.dll", true},
        MaskCase{"?.dll", "\xff\xfe.dll", false},
        MaskCase{"?.dll", "\xe6\x97.dll", true}));  // a sequence cut short

}  // namespace
