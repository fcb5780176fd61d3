#include "platform/files.h"

#include "platform/text.h"

namespace platform {
namespace {

// The length in bytes of the character that begins a UTF-8 text: its lead byte and the
// continuation bytes that follow it; a byte that begins no sequence counts alone.
std::size_t FirstCharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t length = 1;
  while (length < expected && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    ++length;
  return length;
}

}  // namespace

bool MatchesFileMask(std::string_view mask, std::string_view name) {
  if (mask.empty()) return name.empty();
  const std::string_view rest = mask.substr(1);
  switch (mask.front()) {
    case '*':
      for (std::size_t skip = 0;; skip += FirstCharacterLength(name.substr(skip))) {
        if (MatchesFileMask(rest, name.substr(skip))) return true;
        if (skip == name.size()) return false;
      }
    case '?':
      if (name.empty() || name.front() == '.') {
        const std::size_t after = mask.find_first_not_of('?');
        return MatchesFileMask(after == std::string_view::npos ? "" : mask.substr(after), name);
      }
      return MatchesFileMask(rest, name.substr(FirstCharacterLength(name)));
    default:
      return !name.empty() && LowerAscii(mask.front()) == LowerAscii(name.front()) &&
             MatchesFileMask(rest, name.substr(1));
  }
}

FilePattern SplitFilePattern(std::string_view pattern) {
  const std::size_t cut = pattern.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {{}, pattern};
  return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
}

}  // namespace platform
