/*
 * Fills a pattern's numbered places and joins items into a list through texts of the language
 * shown.
 */
#include "texts/texts.h"

namespace texts {

std::string Format(std::string_view pattern, std::span<const std::string> args) {
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // %2 gives index 1; a character below '1' wraps to a huge index, so %0 stays as written.
    const std::size_t place = i + 1 < pattern.size() && pattern[i] == '%'
                                  ? static_cast<std::size_t>(pattern[i + 1] - '1')
                                  : args.size();
    if (place < args.size()) {
      text += args[place];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

std::string ListOf(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The list so far is the first argument of each join: "3", "3, 5", then "3, 5 and 7".
    if (i == 0)
      list = items[i];
    else if (i + 1 == items.size())
      list = Text<TextId::ListLast>(list, items[i]);
    else
      list = Text<TextId::ListNext>(list, items[i]);
  }
  return list;
}

}  // namespace texts
