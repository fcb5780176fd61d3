// Reading back a backup of the ports, a file that RegFileText wrote, for a restore: the
// whole file is checked before anything is returned, and only the keys of ports are
// accepted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/regfile.h"

// A port's key as the file describes it.
struct RegFilePortKey {
  int port;        // 1 to 99: the N of the key's name, Port<N>
  RegFileKey key;  // its path as the file spells it
  bool operator==(const RegFilePortKey&) const = default;
};

// Why a file is refused, for a message that names the file and the line.
struct RegFileRefusal {
  size_t line;         // the first bad line, counted from 1 (the header line)
  std::string reason;  // short, in English
};

struct RegFileReading {
  std::vector<RegFilePortKey> keys;       // in the file's order; none when refused
  std::optional<RegFileRefusal> refusal;  // none: every line was read
};

// The keys of a file in the form that RegFileText writes, exactly as it was given them:
// names in UTF-8, a text in quotes as a REG_SZ's bytes (UTF-16LE and one terminator),
// every other value with its type and bytes. `ports_key_path` is the ports key as the
// registry editor of this machine names it, on 64-bit Windows
// "HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Orvane\Ports"; every key of the file must be
// Port1 to Port99 right below it, letter case ignored as the registry ignores it.
//
// Refused, at the first bad line: a file without the UTF-16LE byte-order mark or the
// header line "Windows Registry Editor Version 5.00"; a line that is not a key, a
// value, a continuation of hex data or blank; an escape that the writer does not write;
// hex data that is not two hex digits a byte, comma-separated; dword data that is not
// eight hex digits; a zero character inside a key's name, a value's name or a text in
// quotes (a text with a zero inside is written as hex(1), and read so); a text in quotes
// that the writer would have written as hex(1) for another reason; any other key; a
// value before any key or below a key to remove; a value set after one removed from the
// same key (the list keeps removals last); and a file cut short (its last line without
// CR LF, hex data continued past its end, an odd count of bytes).
RegFileReading ReadRegFile(std::string_view file_bytes, std::string_view ports_key_path);
