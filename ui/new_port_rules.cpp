/*
 * Stateless helpers that work only on the port list and records passed in, so a result holds only
 * as long as that list is current.
 */
#include "ui/new_port_rules.h"

#include <algorithm>

#include "texts/texts.h"

using texts::Text;
using texts::TextId;

namespace new_port {

std::optional<int> LowestFreePort(const std::vector<int>& listed) {
  for (int port = 1; port <= kHighestPort; ++port) {
    if (std::find(listed.begin(), listed.end(), port) == listed.end()) return port;
  }
  return std::nullopt;
}

PortNumberCheck CheckPortNumber(std::string_view text, const std::vector<int>& listed) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  const std::string_view digits =
      first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  // At most three digits reach std::stoi, so it can neither throw nor overflow: " 007 " gives 7,
  // while "+5", "1 2" and "0007" fail here.
  const bool whole = !digits.empty() && digits.size() <= 3 &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int number = whole ? std::stoi(std::string(digits)) : 0;
  // Text that is not a number arrives as 0 and shares this refusal with a typed 0 or 100.
  if (number < 1 || number > kHighestPort) return {std::nullopt, Text<TextId::NotAPortNumber>()};
  if (std::find(listed.begin(), listed.end(), number) != listed.end())
    return {std::nullopt, Text<TextId::PortAlreadyListed>(number)};
  return {number, {}};
}

PortRecord CopyOfSettings(const PortRecord& source, const PortRecord& target) {
  PortRecord copy = target;
  // A field that kPortValues does not name keeps the target's value.
  for (const PortValue& value : kPortValues) {
    for (int i = 0; i < value.field_count; ++i) copy.*value.fields[i] = source.*value.fields[i];
  }
  return copy;
}

std::string CopyCaption(int source) { return Text<TextId::CopySettingsOfPort>(source); }

}  // namespace new_port
