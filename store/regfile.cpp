#include "store/regfile.h"

#include <cstdio>
#include <string_view>

#include "platform/registry.h"
#include "platform/text.h"
#include "store/regfile_format.h"

namespace {

using namespace regfile_format;

std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

// A name or text between quotes, escaped as kEscapes says. A text holds no control
// character here (see StandsAsText); a value name may, and every one but CR and LF
// stands as it is, where the registry editor takes it as part of the name.
std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted = u"\"";
  for (char16_t c : text) {
    if (const Escape* escape = EscapeOf(c)) {
      quoted += u'\\';
      quoted += escape->letter;
    } else {
      quoted += c;
    }
  }
  return quoted + u"\"";
}

std::u16string NamePart(const std::string& name) {
  return name.empty() ? u"@" : Quoted(platform::Utf16FromUtf8(name));
}

// A REG_SZ that the registry editor stores back exactly from "text": UTF-16 ending in
// one terminator, its text one that StandsAsText. Any other REG_SZ goes as hex(1).
bool ReadsBackAsText(const RegFileValue& value) {
  if (value.type != platform::kRegSz || value.bytes.size() < 2 || value.bytes.size() % 2 != 0)
    return false;
  const std::u16string text = platform::Utf16FromLeBytes(value.bytes);
  return text.back() == u'\0' && StandsAsText(std::u16string_view(text).substr(0, text.size() - 1));
}

// "hex:" or "hex(N):" and the bytes, on lines continued with a backslash and two spaces
// as the registry editor writes them; `column` is where the data starts on its line.
std::u16string HexData(const RegFileValue& value, size_t column) {
  char number[16];
  std::u16string data = u"hex";
  if (value.type != platform::kRegBinary) {
    std::snprintf(number, sizeof number, "(%x)", static_cast<unsigned>(value.type));
    data += Ascii(number);
  }
  data += u':';
  column += data.size();
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    std::snprintf(number, sizeof number, "%02x", static_cast<unsigned char>(value.bytes[i]));
    data += Ascii(number);
    if (i + 1 == value.bytes.size()) break;
    data += u',';
    column += 3;
    if (column >= kLineWidth) {
      data += kContinuationMark;
      data += kLineEnd;
      data += kContinuationIndent;
      column = std::u16string_view(kContinuationIndent).size();
    }
  }
  return data;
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
