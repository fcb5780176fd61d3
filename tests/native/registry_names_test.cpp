// Registry names compared and ordered as the registry compares and orders them. Under
// Wine, tests/wine/registry_names_test.cpp checks the same tables against the system.
#include "platform/registry_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::DowncaseUnit;
using platform::UpcaseUnit;

struct NameCase {
  const char* what;
  std::string a, b;
  bool same;
};

TEST(RegistryNames, AreOneWhenEveryUnitRaisedIsOne) {
  const NameCase cases[] = {
      {"ASCII", "PORT7", "port7", true},
      {"ASCII marks are no letters", "@[", "`{", false},
      {"a name and its extension", "Port", "Ports", false},
      {"empty", "", "", true},
      {"Latin-1", "\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", true},                  // Été, éTÉ
      {"y with diaeresis, capital in Latin Extended-A", "\xc3\xbf", "\xc5\xb8", true},  // ÿ, Ÿ
      {"Greek", "\xce\xa9mega", "\xcf\x89MEGA", true},                           // Ωmega, ωMEGA
      {"Cyrillic", "\xd0\x96", "\xd0\xb6", true},                                // Ж, ж
      {"Georgian Mtavruli", "\xe1\xb2\x90", "\xe1\x83\x90", true},               // Ა, ა
      {"full-width", "\xef\xbc\xa1", "\xef\xbd\x81", true},                      // Ａ, ａ
      {"different UTF-8 lengths", "\xc9\x90x", "\xe2\xb1\xafX", true},           // ɐx, ⱯX
      {"sharp s", "\xc3\x9f", "SS", false},
      {"final sigma: no pair both ways", "\xcf\x82", "\xce\xa3", false},         // ς, Σ
      {"dotless i", "\xc4\xb1", "I", false},                                     // ı
      {"dotted capital I", "\xc4\xb0", "i", false},                              // İ
      {"long s", "\xc5\xbf", "S", false},                                        // ſ
      {"Kelvin sign", "\xe2\x84\xaa", "k", false},                               // U+212A
      {"micro sign", "\xc2\xb5", "\xce\xbc", false},                             // µ, μ
      {"outside the BMP", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", false},        // 𐐀, 𐐨
      {"a lone surrogate as itself", "\xed\xa0\xbd", "\xed\xa0\xbd", true},
      {"two lone surrogates", "\xed\xa0\xbd", "\xed\xa0\xbe", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(platform::SameRegistryName(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(platform::SameRegistryName(c.b, c.a), c.same) << c.what;
  }
}

// Wine's order: unit by unit in UTF-16, each lowered; a name before its extensions.
TEST(RegistryNames, OrderByTheirLoweredUnits) {
  const NameCase before[] = {
      {"lowered: '[' before 'z'", "Port[", "PORTZ", true},
      {"a name before its extension", "port", "Port1", true},
      {"lowered: U+00D7 before U+00E0", "\xc3\x97", "\xc3\x80", true},              // ×, À
      {"final sigma before sigma", "\xcf\x82", "\xce\xa3", true},                    // ς, Σ
      {"UTF-16: a surrogate before U+FF41", "\xf0\x9f\x93\xa1", "\xef\xbc\xa1", true},  // 📡, Ａ
      {"one name", "\xc3\x84", "\xc3\xa4", false},                                   // Ä, ä
  };
  for (const NameCase& c : before) {
    EXPECT_EQ(platform::RegistryNameBefore(c.a, c.b), c.same) << c.what;
    EXPECT_FALSE(platform::RegistryNameBefore(c.b, c.a)) << c.what;
  }
}

// The two tables pair the same letters, so that two names are one to the registry
// exactly when neither comes before the other; a surrogate has no partner.
TEST(RegistryNames, RaisingAndLoweringPairTheSameUnits) {
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const auto unit = static_cast<char16_t>(code);
    const char16_t upper = UpcaseUnit(unit), lower = DowncaseUnit(unit);
    ASSERT_EQ(UpcaseUnit(lower), upper) << std::hex << code;
    ASSERT_EQ(DowncaseUnit(upper), lower) << std::hex << code;
    ASSERT_EQ(UpcaseUnit(upper), upper) << std::hex << code;
    if (code >= 0xD800 && code <= 0xDFFF) {
      ASSERT_EQ(upper, unit) << std::hex << code;
      ASSERT_EQ(lower, unit) << std::hex << code;
    }
  }
}

}  // namespace
