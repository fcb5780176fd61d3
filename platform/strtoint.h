#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A whole number in 32 bits: after any leading spaces, an optional sign and decimal
// digits (-2147483648 to 2147483647), or "$", "x", "X", "0x", "0X" and hexadecimal
// digits that fit in 32 bits. Nothing may follow. Otherwise throws EConvertError
// with "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);
// The same reading without the exception: nothing for a text that is not a whole number.
std::optional<int32_t> WholeNumber(std::string_view text);

}  // namespace platform
