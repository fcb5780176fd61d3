// StrToInt, WholeNumber, the editor's field number and the lenient decimal value on any
// bytes, each against a plain reading of its number rules written here: they agree on
// whether the text is a number and on its value, StrToInt's error names the text, and
// the number that Apply compares is the whole number or else the lenient value. The
// whole input is the text.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/exception.h"
#include "platform/strtoint.h"
#include "ui/port_editor_rules.h"

namespace {

bool IsDecimal(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsHexadecimal(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool AllOf(std::string_view text, bool (*is)(char)) {
  for (char c : text) {
    if (!is(c)) return false;
  }
  return true;
}

// Digits without their leading zeros: "" for zero.
std::string_view Significant(std::string_view digits) {
  return digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
}

// The value of at most 16 significant digits of `base`.
uint64_t ValueOf(std::string_view significant, int base) {
  return significant.empty() ? 0 : std::stoull(std::string(significant), nullptr, base);
}

// "$", "x", "X", "0x" or "0X", then 1 to any number of hexadecimal digits whose value
// needs at most 32 bits; the bits are the result's.
std::optional<int32_t> Hexadecimal(std::string_view digits) {
  if (digits.empty() || !AllOf(digits, IsHexadecimal)) return std::nullopt;
  const std::string_view significant = Significant(digits);
  if (significant.size() > 8) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(ValueOf(significant, 16)));
}

// Leading spaces, then a hexadecimal number, or an optional sign and decimal digits
// within the 32-bit range; nothing after them.
std::optional<int32_t> StrictInteger(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (text.starts_with(prefix)) return Hexadecimal(text.substr(prefix.size()));
  }
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !AllOf(text, IsDecimal)) return std::nullopt;
  const std::string_view significant = Significant(text);
  if (significant.size() > 10) return std::nullopt;
  const int64_t magnitude = static_cast<int64_t>(ValueOf(significant, 10));
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Leading white space, an optional sign, then the digits up to the first other
// character (none: 0), the value held within the 32-bit range.
int32_t LenientInteger(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  size_t digits = 0;
  while (digits < text.size() && IsDecimal(text[digits])) ++digits;
  const std::string_view significant = Significant(text.substr(0, digits));
  if (significant.size() > 10) return negative ? INT32_MIN : INT32_MAX;
  const int64_t magnitude = static_cast<int64_t>(ValueOf(significant, 10));
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> expected = StrictInteger(text);
  try {
    const int32_t value = platform::StrToInt(text);
    REQUIRE(expected && value == *expected);
  } catch (const platform::EConvertError& error) {
    REQUIRE(!expected);
    // The message is a C string: it ends at a zero byte of the text.
    const std::string message = "'" + text + "' is not a valid integer value";
    REQUIRE(error.what() == message.substr(0, message.find('\0')));
  }
  REQUIRE(platform::WholeNumber(text) == expected);
  REQUIRE(editor::FieldNumber(text) == expected);
  const int32_t lenient = LenientInteger(text);
  REQUIRE(editor::LenientDecimal(text) == lenient);
  REQUIRE(editor::NumberForComparison(text) == expected.value_or(lenient));
  return 0;
}
