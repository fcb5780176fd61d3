/*
 * Counts the bytes a UTF-8 text takes in the modelled code page, walking it as UTF-16 units.
 */
#include "platform/codepage.h"

#include "platform/text.h"

namespace platform {

std::size_t ModelCodePage::ByteLength(std::string_view utf8) const {
  std::size_t length = 0;
  const std::u16string utf16 = Utf16FromUtf8(utf8);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() &&
                      utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
    if (pair) ++i;  // one character, one "?"
    // With double_byte_, U+3042 counts two, but half-width U+FF71 one; a surrogate, paired or
    // alone, counts one.
    const bool wide = double_byte_ && c >= 0x80 && !(c >= 0xFF61 && c <= 0xFF9F) &&
                      !(c >= 0xD800 && c <= 0xDFFF);
    length += wide ? 2 : 1;
  }
  return length;
}

}  // namespace platform
