// Registry names compared as the registry compares them. The registry takes two key or
// value names for one when they are one once each UTF-16 unit is raised through the
// system's upcase table (RtlUpcaseUnicodeChar): "Ä" and "ä", "Σ" and "σ", "Ж" and "ж",
// "Ａ" and "ａ" are one name; "ß" and "SS" are two, and so are a character outside the BMP
// and its small letter, whose surrogates compare as they are (a lone one too). Names are
// UTF-8, as everywhere in the program (platform/text.h).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A unit raised, or lowered, as the system's case tables do it: only letters that map
// to each other both ways (see tools/make_case_table.py); any other unit as it is.
char16_t UpcaseUnit(char16_t unit);
char16_t DowncaseUnit(char16_t unit);

// Whether the registry takes `a` and `b` for the same name.
bool SameRegistryName(std::string_view a, std::string_view b);

// The name with each UTF-16 unit raised as SameRegistryName raises it: two names are the
// same exactly when their keys are equal, so that names can be looked up by hash.
std::u16string RegistryNameKey(std::string_view name);

// The order in which Wine keeps a key's subkeys and values, and enumerates them: unit by
// unit with each unit lowered, a name before its extensions ("Port[" before "Portz",
// "à" after "×"). Two names are in no order exactly when SameRegistryName holds. Windows
// documents no order for either.
bool RegistryNameBefore(std::string_view a, std::string_view b);

// RegistryNameBefore for ordered containers, looked up by any string view.
struct RegistryNameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return RegistryNameBefore(a, b);
  }
};

}  // namespace platform
