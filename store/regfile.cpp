#include "store/regfile.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/registry.h"
#include "platform/text.h"

namespace {

// The Unicode form, "Windows Registry Editor Version 5.00": the file is UTF-16, so every
// name and text stands in it as the registry stores it, whatever the system's ANSI code
// page. A REGEDIT4 file is read in that code page: a character it lacks would come back
// as "?", and under a double-byte code page a character whose second byte is 0x5C (a
// backslash, as in 表 or ソ) would be taken for the start of an escape.
constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr std::string_view kByteOrderMark = "\xff\xfe";
constexpr size_t kLineWidth = 77;  // where hex data goes on to the next line

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }
bool IsHighSurrogate(char16_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool IsLowSurrogate(char16_t c) { return c >= 0xdc00 && c <= 0xdfff; }

bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

// A name or text between quotes, each `\` and `"` escaped. A text holds no control
// character here (see ReadsBackAsText); a value name may. Both registry editors read the
// file line by line, so a CR or LF cannot stand in a name as it is: it would cut the
// line, and the value would be lost. Wine's registry editor reads `\r` and `\n` between
// quotes as CR and LF, and writes them so itself: they are written so, and put the name
// back there. Windows' registry editor is documented with no escape but `\\` and `\"`:
// no form of the file is known to give it such a name back, and with these escapes the
// cost is that one value, which the save never changes. Every other control character
// stands as it is between the quotes, where the registry editor takes it as part of the
// name.
std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted = u"\"";
  for (char16_t c : text) {
    if (c == u'\r') {
      quoted += u"\\r";
    } else if (c == u'\n') {
      quoted += u"\\n";
    } else {
      if (c == u'\\' || c == u'"') quoted += u'\\';
      quoted += c;
    }
  }
  return quoted + u"\"";
}

std::u16string NamePart(const std::string& name) {
  return name.empty() ? u"@" : Quoted(platform::Utf16FromUtf8(name));
}

// A REG_SZ that the registry editor stores back exactly from "text": it stores the
// text and one terminator, so the bytes must be UTF-16 ending in one terminator, with
// no other zero; no control character (a line break cannot stand in a line, and Windows'
// editor reads no escape for it) and no surrogate without its partner. Any other REG_SZ
// goes as hex(1), with its bytes.
bool ReadsBackAsText(const RegFileValue& value) {
  if (value.type != platform::kRegSz || value.bytes.size() < 2 || value.bytes.size() % 2 != 0)
    return false;
  const std::u16string text = platform::Utf16FromLeBytes(value.bytes);
  const std::u16string_view body = std::u16string_view(text).substr(0, text.size() - 1);
  return text.back() == u'\0' && std::none_of(body.begin(), body.end(), IsControl) &&
         !HasLoneSurrogate(body);
}

// "hex:" or "hex(N):" and the bytes, on lines continued with a backslash and two spaces
// as the registry editor writes them; `column` is where the data starts on its line.
std::u16string HexData(const RegFileValue& value, size_t column) {
  char number[16];
  std::string data = "hex";
  if (value.type != platform::kRegBinary) {
    std::snprintf(number, sizeof number, "(%x)", static_cast<unsigned>(value.type));
    data += number;
  }
  data += ':';
  column += data.size();
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    std::snprintf(number, sizeof number, "%02x", static_cast<unsigned char>(value.bytes[i]));
    data += number;
    if (i + 1 == value.bytes.size()) break;
    data += ',';
    column += 3;
    if (column >= kLineWidth) {
      data += "\\\r\n  ";
      column = 2;
    }
  }
  return Ascii(data);
}

std::u16string DwordData(const std::string& bytes) {
  uint32_t number = 0;
  for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(bytes[i]);
  char text[16];
  std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(number));
  return Ascii(text);
}

std::u16string ValueLine(const RegFileValue& value) {
  const std::u16string line = NamePart(value.name) + u"=";
  if (ReadsBackAsText(value)) {
    std::u16string text = platform::Utf16FromLeBytes(value.bytes);
    text.pop_back();
    return line + Quoted(text);
  }
  if (value.type == platform::kRegDword && value.bytes.size() == 4)
    return line + DwordData(value.bytes);
  return line + HexData(value, line.size());
}

std::u16string KeyLines(const RegFileKey& key) {
  const std::u16string path = platform::Utf16FromUtf8(key.path);
  if (key.removed) return u"[-" + path + u"]" + kLineEnd;
  std::u16string lines = u"[" + path + u"]" + kLineEnd;
  for (const RegFileValue& value : key.values) lines += ValueLine(value) + kLineEnd;
  for (const std::string& name : key.removed_values) lines += NamePart(name) + u"=-" + kLineEnd;
  return lines;
}

}  // namespace

std::string RegFileText(const std::vector<RegFileKey>& keys) {
  std::u16string text = std::u16string(kHeader) + kLineEnd;
  for (const RegFileKey& key : keys) text += kLineEnd + KeyLines(key);
  return std::string(kByteOrderMark) + platform::Utf16leBytes(text + kLineEnd);
}
