// Texts at the wide (UTF-16) functions of Windows: the program holds UTF-8, and converts
// where a text goes into or comes out of a system call. On Windows wchar_t is 16 bits,
// one UTF-16 unit, so a wide text is a UTF-16 text.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/win32.h"

namespace platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds one UTF-16 unit");

// A UTF-8 text as the wide functions take it (c_str() for the terminated form).
inline std::wstring Wide(std::string_view utf8) {
  const std::u16string utf16 = Utf16FromUtf8(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size());
}

// A wide text as the program holds it.
inline std::string Utf8FromWide(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()),
                                           wide.size()));
}

// A window's text, whole, as the window holds it.
inline std::wstring WideWindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

}  // namespace platform
