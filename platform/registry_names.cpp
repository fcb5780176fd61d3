/*
 * Compares UTF-8 names one UTF-16 unit at a time, without building converted copies, mapping each
 * unit through the case ranges: raised units decide whether names are the same, lowered ones their
 * order.
 */
#include "platform/registry_names.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "platform/registry_case_table.h"
#include "platform/text.h"

namespace platform {
namespace {

using registry_case::CaseRange;

// Needs `ranges` sorted by `first` without overlaps: then only the last range starting at or
// before `unit` can hold it.
char16_t Mapped(char16_t unit, std::span<const CaseRange> ranges) {
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), unit,
                                      [](char16_t u, const CaseRange& r) { return u < r.first; });
  if (after == ranges.begin()) return unit;
  const CaseRange& range = *std::prev(after);
  // With step 2, a range from 0x101 to 0x12F and delta -1 turns 0x103 into 0x102, but leaves 0x102
  // alone.
  if (unit > range.last || (unit - range.first) % range.step != 0) return unit;
  return static_cast<char16_t>(unit + range.delta);
}

// <0, 0 or >0 as `a` comes before, with or after `b`, unit by unit with each unit mapped.
template <char16_t (*Map)(char16_t)>
int CompareMapped(std::string_view a, std::string_view b) {
  Utf16Units left(a), right(b);
  while (!left.AtEnd() && !right.AtEnd()) {
    const char16_t x = Map(left.Next()), y = Map(right.Next());
    if (x != y) return x < y ? -1 : 1;
  }
  // One name has run out: "Port" against "Port[" gives 0 - 1, so the shorter comes first.
  return static_cast<int>(!left.AtEnd()) - static_cast<int>(!right.AtEnd());
}

}  // namespace

// ASCII, the units of nearly every name, at once: the tables map only its letters.
char16_t UpcaseUnit(char16_t unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
  return Mapped(unit, registry_case::kUpcase);
}
char16_t DowncaseUnit(char16_t unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
  return Mapped(unit, registry_case::kDowncase);
}

bool SameRegistryName(std::string_view a, std::string_view b) {
  return CompareMapped<UpcaseUnit>(a, b) == 0;
}

std::u16string RegistryNameKey(std::string_view name) {
  std::u16string key;
  // Valid UTF-8 never has fewer bytes than UTF-16 units, so this room suffices.
  key.reserve(name.size());
  for (Utf16Units units(name); !units.AtEnd();) key.push_back(UpcaseUnit(units.Next()));
  return key;
}

bool RegistryNameBefore(std::string_view a, std::string_view b) {
  // Raising would reverse some pairs: "z" would become 0x5A, before "[" at 0x5B.
  return CompareMapped<DowncaseUnit>(a, b) < 0;
}

}  // namespace platform
