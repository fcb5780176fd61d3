#include "platform/files.h"

namespace platform {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesFileMask(std::string_view mask, std::string_view name) {
  if (mask.empty()) return name.empty();
  const std::string_view rest = mask.substr(1);
  switch (mask.front()) {
    case '*':
      for (std::size_t skip = 0; skip <= name.size(); ++skip) {
        if (MatchesFileMask(rest, name.substr(skip))) return true;
      }
      return false;
    case '?':
      if (name.empty() || name.front() == '.') {
        const std::size_t after = mask.find_first_not_of('?');
        return MatchesFileMask(after == std::string_view::npos ? "" : mask.substr(after), name);
      }
      return MatchesFileMask(rest, name.substr(1));
    default:
      return !name.empty() && Lower(mask.front()) == Lower(name.front()) &&
             MatchesFileMask(rest, name.substr(1));
  }
}

FilePattern SplitFilePattern(std::string_view pattern) {
  const std::size_t cut = pattern.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {{}, pattern};
  return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
}

}  // namespace platform
