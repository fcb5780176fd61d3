// The text conversions of platform/text.h on any input, read both as UTF-16LE units and
// as UTF-8 bytes. Checked: each conversion gives what its plain reading gives
// (fuzz_support.h); any UTF-16 goes to UTF-8 and back unchanged, lone surrogates
// included; the UTF-16 of any bytes goes to UTF-8 and back unchanged, and the UTF-8 so
// made is itself kept by the round trip; a text goes to a string value's bytes (UTF-16LE
// and one terminator) and back unchanged up to its first U+0000, and any stored bytes go
// to a text and back unchanged up to their first terminator; little-endian bytes go to
// units and back unchanged but for an odd last byte; a text equals its ASCII upper
// case ignoring ASCII case, but not a text of another length; and registry names
// (platform/registry_names.h) compare as their units raised, and order as their units
// lowered, compared as UTF-16, a name being one with itself raised or lowered and
// before each of its extensions, the order and the sameness telling the same.
//
// Input: the whole of it, in both readings; for two names, the two halves of the UTF-16
// reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/registry_names.h"
#include "platform/text.h"

namespace {

using platform::Utf16FromUtf8;
using platform::Utf8FromUtf16;

bool KeptByRoundTrip(const std::string& utf8) { return Utf8FromUtf16(Utf16FromUtf8(utf8)) == utf8; }

void CheckUtf16(const std::u16string& units) {
  const std::string utf8 = Utf8FromUtf16(units);
  REQUIRE(utf8 == PlainUtf8(units));
  REQUIRE(Utf16FromUtf8(utf8) == units);
  REQUIRE(KeptByRoundTrip(utf8));
}

void CheckUtf8(std::string_view bytes) {
  const std::u16string units = Utf16FromUtf8(bytes);
  REQUIRE(units == PlainUtf16(bytes));
  const std::string utf8 = Utf8FromUtf16(units);
  REQUIRE(Utf16FromUtf8(utf8) == units);
  REQUIRE(KeptByRoundTrip(utf8));
}

std::u16string_view UpToZero(std::u16string_view units) { return units.substr(0, units.find(u'\0')); }

// A string value's bytes: UTF-16LE and one terminator.
std::string Stored(std::u16string_view units) {
  return platform::Utf16leBytes(units) + std::string(2, '\0');
}

// A text written as a string value reads back up to its first U+0000; any stored bytes
// read as a text write back as the same units up to their first terminator.
void CheckStoredString(std::string_view bytes) {
  const std::u16string units = Utf16FromUtf8(bytes);
  const std::string stored = platform::StoredString(bytes);
  REQUIRE(stored == Stored(units));
  REQUIRE(platform::TextOfStoredString(stored) == Utf8FromUtf16(UpToZero(units)));

  const std::string text = platform::TextOfStoredString(bytes);
  REQUIRE(text == PlainStoredText(bytes));
  REQUIRE(platform::StoredString(text) == Stored(UpToZero(UnitsOfLeBytes(bytes))));
}

void CheckLeBytes(std::string_view bytes) {
  const std::u16string units = platform::Utf16FromLeBytes(bytes);
  REQUIRE(units == UnitsOfLeBytes(bytes));
  REQUIRE(platform::Utf16leBytes(units) == bytes.substr(0, bytes.size() & ~size_t{1}));
}

void CheckAsciiCase(std::string_view bytes) {
  std::string upper(bytes);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  REQUIRE(platform::EqualsIgnoringAsciiCase(bytes, upper));
  REQUIRE(!platform::EqualsIgnoringAsciiCase(bytes, upper + "a"));
  REQUIRE(platform::SameRegistryName(bytes, upper));  // any bytes: ASCII letters stand alone
}

// The units of a UTF-8 name, each mapped.
std::u16string MappedUnits(std::string_view name, char16_t (*map)(char16_t)) {
  std::u16string units = Utf16FromUtf8(name);
  for (char16_t& unit : units) unit = map(unit);
  return units;
}

void CheckRegistryName(const std::string& name) {
  using platform::RegistryNameBefore;
  for (auto map : {platform::UpcaseUnit, platform::DowncaseUnit}) {
    const std::string mapped = Utf8FromUtf16(MappedUnits(name, map));
    REQUIRE(platform::SameRegistryName(name, mapped));
    REQUIRE(!RegistryNameBefore(name, mapped) && !RegistryNameBefore(mapped, name));
  }
  REQUIRE(!platform::SameRegistryName(name, name + "a"));
  REQUIRE(RegistryNameBefore(name, name + "a") && !RegistryNameBefore(name + "a", name));
}

void CheckRegistryNames(std::u16string_view units) {
  const std::string a = Utf8FromUtf16(units.substr(0, units.size() / 2));
  const std::string b = Utf8FromUtf16(units.substr(units.size() / 2));
  CheckRegistryName(a);
  CheckRegistryName(b);
  const bool same = platform::SameRegistryName(a, b);
  const bool before = platform::RegistryNameBefore(a, b);
  const bool after = platform::RegistryNameBefore(b, a);
  auto raised = [](const std::string& name) { return MappedUnits(name, platform::UpcaseUnit); };
  auto lowered = [](const std::string& name) { return MappedUnits(name, platform::DowncaseUnit); };
  REQUIRE(same == (raised(a) == raised(b)));
  REQUIRE(before == (lowered(a) < lowered(b)));
  REQUIRE(same == (!before && !after));
  REQUIRE(!(before && after));
  REQUIRE(same == platform::SameRegistryName(b, a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckUtf16(UnitsOfLeBytes(bytes));
  CheckUtf8(bytes);
  CheckStoredString(bytes);
  CheckLeBytes(bytes);
  CheckAsciiCase(bytes);
  CheckRegistryNames(UnitsOfLeBytes(bytes));
  return 0;
}
