#include "store/regfile.h"

#include <algorithm>
#include <cstdio>

namespace {

// The header: always REGEDIT4, whose file the registry editor reads in the system's ANSI
// code page. A Unicode file ("Windows Registry Editor Version 5.00") would be needed
// only for names or texts with characters outside that code page, and this program
// never holds any: it reads every name and value through the ANSI registry functions,
// which give them in that very code page. Any type and any bytes are then written
// faithfully, as text where the registry editor reads them back as they are and as
// hex(N) otherwise; the registry editor converts the bytes of a string type in a
// REGEDIT4 file from the ANSI code page as it does its texts.
constexpr char kHeader[] = "REGEDIT4\r\n";
constexpr char kLineEnd[] = "\r\n";
constexpr uint32_t kRegSz = 1, kRegBinary = 3, kRegDword = 4;
constexpr size_t kLineWidth = 77;  // where hex data goes on to the next line

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string NamePart(const std::string& name) { return name.empty() ? "@" : Quoted(name); }

// A text that reads back as it is stored: one terminator at its end, and no control
// characters, which the registry editors do not all read back the same way. (A text
// without its terminator gets one when it is read back, whatever its form.)
bool IsPlainText(const RegFileValue& value) {
  if (value.type != kRegSz || value.bytes.empty() || value.bytes.back() != '\0') return false;
  return std::all_of(value.bytes.begin(), value.bytes.end() - 1,
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

// "hex:" or "hex(N):" and the bytes, on lines continued with a backslash as the
// registry editor writes them.
std::string HexData(const RegFileValue& value, size_t column) {
  char number[16];
  std::string data = "hex";
  if (value.type != kRegBinary) {
    std::snprintf(number, sizeof number, "(%x)", static_cast<unsigned>(value.type));
    data += number;
  }
  data += ':';
  column += data.size();
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    std::snprintf(number, sizeof number, "%02x", static_cast<unsigned char>(value.bytes[i]));
    data += number;
    column += 2;
    if (i + 1 == value.bytes.size()) break;
    data += ',';
    ++column;
    if (column >= kLineWidth) {
      data += "\\\r\n  ";
      column = 2;
    }
  }
  return data;
}

std::string ValueLine(const RegFileValue& value) {
  std::string line = NamePart(value.name) + "=";
  if (IsPlainText(value)) return line + Quoted(value.bytes.substr(0, value.bytes.size() - 1));
  if (value.type == kRegDword && value.bytes.size() == 4) {
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.bytes[i]);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(number));
    return line + text;
  }
  return line + HexData(value, line.size());
}

}  // namespace

std::string RegFileText(const std::vector<RegFileKey>& keys) {
  std::string text = kHeader;
  text += kLineEnd;
  for (const RegFileKey& key : keys) {
    if (key.removed) {
      text += "[-" + key.path + "]" + kLineEnd + kLineEnd;
      continue;
    }
    text += "[" + key.path + "]" + kLineEnd;
    for (const RegFileValue& value : key.values) text += ValueLine(value) + kLineEnd;
    for (const std::string& name : key.removed_values) text += NamePart(name) + "=-" + kLineEnd;
    text += kLineEnd;
  }
  return text;
}
