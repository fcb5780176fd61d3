#include "platform/codepage_win32.h"

#include <windows.h>

#include "platform/text.h"

namespace platform {

std::size_t Win32CodePage::ByteLength(std::string_view utf8) const {
  const std::u16string utf16 = Utf16FromUtf8(utf8);
  if (utf16.empty()) return 0;
  const int length =
      WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(utf16.data()),
                          static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  return length > 0 ? static_cast<std::size_t>(length) : utf16.size();
}

}  // namespace platform
