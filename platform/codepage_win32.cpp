/*
 * Sizes a text's ANSI form by way of UTF-16, without producing it.
 */
#include "platform/codepage_win32.h"

#include "platform/wide.h"

namespace platform {

std::size_t Win32CodePage::ByteLength(std::string_view utf8) const {
  const std::wstring wide = Wide(utf8);
  // WideCharToMultiByte fails on a length of zero, so the empty text is answered here.
  if (wide.empty()) return 0;
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  return static_cast<std::size_t>(length);
}

}  // namespace platform
