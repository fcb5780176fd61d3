/*
 * Reads a whole number from text in two steps. The text, cleared of leading spaces, is taken as
 * hexadecimal if a prefix stands at its front, else as decimal with an optional sign. Both ways
 * share one digit reader that works in 64 bits under a limit, and the throwing form wraps the one
 * that returns nothing.
 */
#include "platform/strtoint.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/exception.h"
#include "texts/texts.h"

namespace platform {
namespace {

std::optional<int> DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (value < 0 || value >= base) return std::nullopt;
  return value;
}

// One or more digits of `base` and nothing after them, as long as the value stays
// within `limit`.
std::optional<uint64_t> ParseDigits(std::string_view digits, int base, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    auto digit = DigitValue(c, base);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
    // Checked after each digit, so the value stays below 2^32 before the next multiplication and
    // cannot overflow 64 bits, however long the text.
    if (value > limit) return std::nullopt;
  }
  return value;
}

// The text after a hexadecimal prefix, or nothing when the text has none.
std::optional<std::string_view> HexDigitsAfterPrefix(std::string_view text) {
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> WholeNumber(std::string_view text) {
  // For an empty text or one of spaces alone the search gives npos; the minimum turns that into
  // the whole length, and the empty rest fails in ParseDigits.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (auto hex = HexDigitsAfterPrefix(text)) {
    auto value = ParseDigits(*hex, 16, UINT32_MAX);
    if (!value) return std::nullopt;
    // The 32 bits are kept as they are: "$FFFFFFFF" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(*value));
  }
  // The prefix was looked for before the sign, so "-$10" arrives here and fails at its "$".
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // The negative side reaches one further: "-2147483648" is read, "2147483648" is not.
  const uint64_t limit = negative ? uint64_t{1} << 31 : INT32_MAX;
  auto value = ParseDigits(text, 10, limit);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(*value)
                                       : static_cast<int64_t>(*value));
}

int32_t StrToInt(std::string_view text) {
  if (auto value = WholeNumber(text)) return *value;
  throw EConvertError(texts::Text<texts::TextId::NotAnInteger>(text));
}

}  // namespace platform
