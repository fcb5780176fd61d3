#include "store/regfile_reader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/registry.h"
#include "platform/registry_names.h"
#include "platform/text.h"
#include "store/regfile_format.h"
#include "texts/texts.h"

namespace {

using namespace regfile_format;
using texts::Text;
using texts::TextId;


// A zero character ends a name or a text wherever the system reads it: what stands after
// it would be lost, or another value changed.
bool HasZero(std::u16string_view text) { return text.find(u'\0') != text.npos; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The number of a port key's name, "Port1" to "Port99" in any letter case, the number in
// decimal without a leading zero; 0 for any other name.
int PortNumber(std::string_view name) {
  constexpr std::string_view kPort = "Port";
  if (name.size() <= kPort.size() || name.size() > kPort.size() + 2 ||
      !platform::SameRegistryName(name.substr(0, kPort.size()), kPort))
    return 0;
  const std::string_view digits = name.substr(kPort.size());
  if (digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

// A line's units, taken from the front.
class UnitCursor {
 public:
  explicit UnitCursor(std::u16string_view text) : rest_(text) {}

  bool AtEnd() const { return rest_.empty(); }
  std::u16string_view rest() const { return rest_; }
  bool Peek(char16_t c) const { return !rest_.empty() && rest_.front() == c; }
  char16_t Next() {
    const char16_t c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }
  bool Take(char16_t c) { return Peek(c) && (Next(), true); }
  bool Take(std::u16string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }
  // A hex digit's value; -1 when there is none.
  int TakeHexDigit() {
    const int digit = rest_.empty() ? -1 : HexDigit(rest_.front());
    if (digit >= 0) rest_.remove_prefix(1);
    return digit;
  }
  // A byte of two hex digits; -1 when there is none.
  int TakeHexByte() {
    if (rest_.size() < 2 || HexDigit(rest_[0]) < 0 || HexDigit(rest_[1]) < 0) return -1;
    const int byte = HexDigit(rest_[0]) * 16 + HexDigit(rest_[1]);
    rest_.remove_prefix(2);
    return byte;
  }

 private:
  std::u16string_view rest_;
};

// Reads the lines of the file's text (after its byte-order mark) one after the other,
// and stops at the first bad one.
class FileReader {
 public:
  FileReader(std::u16string_view text, std::string_view ports_key)
      : rest_(text), ports_key_(ports_key) {}

  bool ReadAll();
  size_t lines_read() const { return line_; }
  const RegFileRefusal& refusal() const { return refusal_; }
  std::vector<RegFilePortKey> TakeKeys() { return std::move(keys_); }

 private:
  bool Refuse(std::string reason) {
    refusal_ = {std::max<size_t>(line_, 1), std::move(reason)};
    return false;
  }
  int PortOfKey(std::string_view path) const;
  bool TakeLine(std::u16string_view* line);
  bool ReadLine(std::u16string_view line);
  bool ReadKeyLine(std::u16string_view line);
  bool ReadValueLine(std::u16string_view line);
  bool ReadName(UnitCursor& cursor, std::u16string* name);
  bool ReadQuoted(UnitCursor& cursor, std::u16string* text);
  bool ReadData(UnitCursor& cursor, RegFileValue* value);
  bool ReadText(UnitCursor& cursor, RegFileValue* value);
  bool ReadDword(UnitCursor& cursor, RegFileValue* value);
  bool ReadHex(UnitCursor& cursor, RegFileValue* value);
  bool ReadType(UnitCursor& cursor, uint32_t* type);
  bool ReadHexBytes(UnitCursor& cursor, std::string* bytes);
  bool TakeContinuation(UnitCursor& cursor);

  std::u16string_view rest_;  // the lines not read yet
  size_t line_ = 0;           // the number of the line last taken
  const std::string ports_key_;
  std::vector<RegFilePortKey> keys_;
  RegFileRefusal refusal_;
};

bool FileReader::ReadAll() {
  std::u16string_view line;
  if (rest_.empty()) return Refuse(Text<TextId::NotTheHeader>());
  if (!TakeLine(&line)) return false;
  if (line != std::u16string_view(kHeader)) return Refuse(Text<TextId::NotTheHeader>());
  while (!rest_.empty()) {
    if (!TakeLine(&line) || !ReadLine(line)) return false;
  }
  return true;
}

// The next line without its CR LF; a line break of another kind, or none, is refused.
bool FileReader::TakeLine(std::u16string_view* line) {
  ++line_;
  const size_t end = rest_.find_first_of(u"\r\n");
  if (end == rest_.npos || rest_.substr(end) == u"\r") return Refuse(Text<TextId::EndsInLine>());
  if (rest_.substr(end, 2) != std::u16string_view(kLineEnd))
    return Refuse(Text<TextId::OtherLineBreak>());
  *line = rest_.substr(0, end);
  rest_.remove_prefix(end + 2);
  return true;
}

// The number of a port key right below the ports key; 0 for any other key. The parent's
// path is compared as the registry compares names, which may take it for the ports key
// in other bytes.
int FileReader::PortOfKey(std::string_view path) const {
  const size_t separator = path.rfind('\\');
  if (separator == path.npos || !platform::SameRegistryName(path.substr(0, separator), ports_key_))
    return 0;
  return PortNumber(path.substr(separator + 1));
}

bool FileReader::ReadLine(std::u16string_view line) {
  if (line.empty()) return true;
  if (line.front() == u'[') return ReadKeyLine(line);
  return ReadValueLine(line);
}

// "[path]" or "[-path]", the path a port key's.
bool FileReader::ReadKeyLine(std::u16string_view line) {
  if (line.size() < 2 || line.back() != u']') return Refuse(Text<TextId::KeyLineUnclosed>());
  line = line.substr(1, line.size() - 2);
  if (HasZero(line)) return Refuse(Text<TextId::ZeroInKeyName>());
  const bool removed = line.starts_with(u'-');
  if (removed) line.remove_prefix(1);
  std::string path = platform::Utf8FromUtf16(line);
  const int port = PortOfKey(path);
  if (port == 0) return Refuse(Text<TextId::KeyNotAPort>(ports_key_));
  keys_.push_back({port, {std::move(path), removed, {}, {}}});
  return true;
}

// A value of the last key: `name=data`, or `name=-` for a value to remove.
bool FileReader::ReadValueLine(std::u16string_view line) {
  UnitCursor cursor(line);
  std::u16string name;
  if (!ReadName(cursor, &name)) return false;
  if (keys_.empty()) return Refuse(Text<TextId::ValueBeforeKey>());
  RegFileKey& key = keys_.back().key;
  if (key.removed) return Refuse(Text<TextId::ValueOfRemovedKey>());
  if (!cursor.Take(u'=')) return Refuse(Text<TextId::NoEqualsSign>());
  if (cursor.rest() == u"-") {
    key.removed_values.push_back(platform::Utf8FromUtf16(name));
    return true;
  }
  if (!key.removed_values.empty())
    return Refuse(Text<TextId::SetAfterRemoved>());
  RegFileValue value{platform::Utf8FromUtf16(name), platform::kRegNone, {}};
  if (!ReadData(cursor, &value)) return false;
  key.values.push_back(std::move(value));
  return true;
}

// `@` (the default value: an empty name) or a name in quotes, never empty.
bool FileReader::ReadName(UnitCursor& cursor, std::u16string* name) {
  if (cursor.Take(u'@')) return true;
  if (!cursor.Peek(u'"')) return Refuse(Text<TextId::UnknownLine>());
  if (!ReadQuoted(cursor, name)) return false;
  if (name->empty()) return Refuse(Text<TextId::EmptyQuotedName>());
  if (HasZero(*name)) return Refuse(Text<TextId::ZeroInValueName>());
  return true;
}

// A name or text between quotes, its escapes undone.
bool FileReader::ReadQuoted(UnitCursor& cursor, std::u16string* text) {
  cursor.Take(u'"');
  for (;;) {
    if (cursor.AtEnd()) return Refuse(Text<TextId::QuoteNotClosed>());
    char16_t c = cursor.Next();
    if (c == u'"') return true;
    if (c == u'\\') {
      const Escape* escape = cursor.AtEnd() ? nullptr : EscapeNamed(cursor.Next());
      if (!escape) return Refuse(Text<TextId::UnknownEscape>());
      c = escape->character;
    }
    text->push_back(c);
  }
}

bool FileReader::ReadData(UnitCursor& cursor, RegFileValue* value) {
  if (cursor.Peek(u'"')) return ReadText(cursor, value);
  if (cursor.Take(u"dword:")) return ReadDword(cursor, value);
  if (cursor.Take(u"hex")) return ReadHex(cursor, value);
  return Refuse(Text<TextId::NoValueData>());
}

// A text in quotes: a REG_SZ, stored as the text and one terminator.
bool FileReader::ReadText(UnitCursor& cursor, RegFileValue* value) {
  std::u16string text;
  if (!ReadQuoted(cursor, &text)) return false;
  if (!cursor.AtEnd()) return Refuse(Text<TextId::MoreAfterText>());
  if (HasZero(text))
    return Refuse(Text<TextId::ZeroInText>());
  if (!StandsAsText(text))
    return Refuse(Text<TextId::ControlInText>());
  value->type = platform::kRegSz;
  value->bytes = platform::Utf16leBytes(text) + std::string(2, '\0');
  return true;
}

// Eight hex digits: a REG_DWORD, stored little-endian.
bool FileReader::ReadDword(UnitCursor& cursor, RegFileValue* value) {
  const std::u16string_view digits = cursor.rest();
  if (digits.size() != 8 ||
      !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return HexDigit(c) >= 0; }))
    return Refuse(Text<TextId::BadDword>());
  uint32_t number = 0;
  for (char16_t c : digits) number = number << 4 | static_cast<uint32_t>(HexDigit(c));
  value->type = platform::kRegDword;
  for (int i = 0; i < 4; ++i) value->bytes += static_cast<char>(number >> (8 * i) & 0xff);
  return true;
}

// `hex:` (REG_BINARY) or `hex(N):`, N the type in hex, and the bytes.
bool FileReader::ReadHex(UnitCursor& cursor, RegFileValue* value) {
  value->type = platform::kRegBinary;
  if (cursor.Take(u'(') && !ReadType(cursor, &value->type)) return false;
  if (!cursor.Take(u':')) return Refuse(Text<TextId::NoColonAfterHex>());
  return ReadHexBytes(cursor, &value->bytes);
}

// The N of `hex(N)` and its closing parenthesis.
bool FileReader::ReadType(UnitCursor& cursor, uint32_t* type) {
  uint64_t number = 0;
  int digits = 0;
  for (int digit; (digit = cursor.TakeHexDigit()) >= 0; ++digits) {
    number = number << 4 | static_cast<uint64_t>(digit);
    if (number > UINT32_MAX) return Refuse(Text<TextId::TypeBeyond32Bits>());
  }
  if (digits == 0 || !cursor.Take(u')'))
    return Refuse(Text<TextId::BadTypeNumber>());
  *type = static_cast<uint32_t>(number);
  return true;
}

// Bytes separated by commas; after a comma, a backslash at the line's end continues
// them on the next line.
bool FileReader::ReadHexBytes(UnitCursor& cursor, std::string* bytes) {
  if (cursor.AtEnd()) return true;  // no bytes
  for (;;) {
    const int byte = cursor.TakeHexByte();
    if (byte < 0) return Refuse(Text<TextId::BadHexBytes>());
    bytes->push_back(static_cast<char>(byte));
    if (cursor.AtEnd()) return true;
    if (!cursor.Take(u',') || cursor.AtEnd()) return Refuse(Text<TextId::BadHexBytes>());
    if (!cursor.Take(kContinuationMark)) continue;
    if (!cursor.AtEnd()) return Refuse(Text<TextId::BadHexBytes>());
    if (!TakeContinuation(cursor)) return false;
  }
}

// The line that continues hex data: two spaces, then the bytes.
bool FileReader::TakeContinuation(UnitCursor& cursor) {
  if (rest_.empty()) return Refuse(Text<TextId::HexPastEnd>());
  std::u16string_view line;
  if (!TakeLine(&line)) return false;
  if (!line.starts_with(kContinuationIndent))
    return Refuse(Text<TextId::HexContinuation>());
  cursor = UnitCursor(line.substr(std::u16string_view(kContinuationIndent).size()));
  return true;
}

RegFileReading Refused(size_t line, std::string reason) {
  return {{}, RegFileRefusal{line, std::move(reason)}};
}

}  // namespace

RegFileReading ReadRegFile(std::string_view file_bytes, std::string_view ports_key_path) {
  if (!file_bytes.starts_with(kByteOrderMark))
    return Refused(1, Text<TextId::NoByteOrderMark>());
  const std::u16string text = platform::Utf16FromLeBytes(file_bytes.substr(kByteOrderMark.size()));
  FileReader reader(text, ports_key_path);
  if (!reader.ReadAll()) return {{}, reader.refusal()};
  // An odd last byte, dropped from the text, is half a unit on a line of its own.
  if (file_bytes.size() % 2 != 0)
    return Refused(reader.lines_read() + 1, Text<TextId::EndsInCharacter>());
  return {reader.TakeKeys(), std::nullopt};
}
