/*
 * Pins down which texts StrToInt accepts as a 32-bit integer and which it refuses. One table pairs
 * texts with their values; the other lists texts that must raise EConvertError with the text
 * quoted unchanged in the message.
 */
#include "platform/strtoint.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

namespace {

using platform::StrToInt;

struct Number {
  const char* text;
  int32_t value;
};

class StrToIntNumber : public ::testing::TestWithParam<Number> {};

TEST_P(StrToIntNumber, GivesItsValue) {
  EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

// Hexadecimal digits fill the 32 bits as a pattern, so $FFFFFFFF gives -1, whereas decimal
// 2147483648 is refused as out of range. Leading zeros do not count towards the width.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntNumber,
    ::testing::Values(
        Number{"0", 0}, Number{"7", 7}, Number{"07", 7}, Number{"+12", 12}, Number{"-5", -5},
        Number{"   42", 42}, Number{"2147483647", INT32_MAX},
        Number{"-2147483648", INT32_MIN}, Number{"-0", 0},
        Number{"000000000000000099", 99}, Number{"$1F", 31}, Number{"$ff", 255},
        Number{"x10", 16}, Number{"X10", 16}, Number{"0x7fffffff", INT32_MAX},
        Number{"0XABC", 0xABC}, Number{"  $10", 16}, Number{"0x80000000", INT32_MIN},
        Number{"$FFFFFFFF", -1}, Number{"0x00000000FFFFFFFE", -2}));

class StrToIntNotANumber : public ::testing::TestWithParam<const char*> {};

TEST_P(StrToIntNotANumber, ThrowsConvertErrorNamingTheText) {
  const std::string text = GetParam();
  try {
    StrToInt(text);
    FAIL() << "no error for '" << text << "'";
  } catch (const platform::EConvertError& error) {
    EXPECT_EQ(error.what(), "'" + text + "' is not a valid integer value");
  }
}

// Spaces may lead but not trail, a tab is refused even in front, and a sign cannot stand before or
// after a hexadecimal prefix.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntNotANumber,
    ::testing::Values("", " ", "   ", "12 ", "1 2", "\t5", "5\n", "1a", "a", "+", "-", "+-1",
                      "- 1", "$", "0x", "x", "$G", "0x1g", "$-1", "-$1", "+0x1", "2147483648",
                      "-2147483649", "99999999999999999999", "$100000000", "0x123456789",
                      "0b101", "1.0", "1e3", "P0", "  x"));

}  // namespace
