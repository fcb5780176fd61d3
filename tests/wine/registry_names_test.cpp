// The program's comparison and order of registry names (platform/registry_names.h) against
// the system's: every UTF-16 unit against CompareStringOrdinal, which compares through the
// system's upcase table, and against the real registry, whose names are one name, and
// come in the order, that the program's functions say.
#include "platform/registry_names.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "wine/support/win32_registry_fixture.h"

namespace {

using platform::DowncaseUnit;
using platform::UpcaseUnit;

// Every unit but U+0000, which ends a name, and the backslash, which splits a key's path.
std::vector<char16_t> NameUnits() {
  std::vector<char16_t> units;
  for (uint32_t code = 1; code <= 0xFFFF; ++code) {
    if (code != '\\') units.push_back(static_cast<char16_t>(code));
  }
  return units;
}

std::string Utf8(char16_t unit) { return platform::Utf8FromUtf16(std::u16string(1, unit)); }
std::wstring Wide(char16_t unit) { return std::wstring(1, static_cast<wchar_t>(unit)); }
char16_t UnitOf(const std::wstring& name) {
  return name.size() == 1 ? static_cast<char16_t>(name[0]) : u'\0';
}

// In the order of their raised units, each unit next to those it is one with, and the
// system must see the same order unit after unit: equal where the program's table says
// one, before where it says before. That leaves the system no pair the table lacks.
TEST(RegistryNamesAgainstTheSystem, EveryUnitRaisesAsCompareStringOrdinalRaisesIt) {
  std::vector<char16_t> units = NameUnits();
  units.push_back(u'\0');
  units.push_back(u'\\');
  std::sort(units.begin(), units.end(), [](char16_t a, char16_t b) {
    return UpcaseUnit(a) != UpcaseUnit(b) ? UpcaseUnit(a) < UpcaseUnit(b) : a < b;
  });
  int mismatches = 0;
  for (size_t i = 0; i + 1 < units.size() && mismatches < 20; ++i) {
    const wchar_t a = units[i], b = units[i + 1];
    const int expected = UpcaseUnit(a) == UpcaseUnit(b) ? CSTR_EQUAL : CSTR_LESS_THAN;
    const int seen = CompareStringOrdinal(&a, 1, &b, 1, TRUE);
    if (seen == expected) continue;
    ++mismatches;
    ADD_FAILURE() << std::hex << "U+" << static_cast<int>(a) << " and U+" << static_cast<int>(b)
                  << ": the system gives " << seen << ", the table " << expected;
  }
  EXPECT_EQ(mismatches, 0);
}

class RegistryNamesInTheRegistry : public ::testing::Test {
 protected:
  const std::string root_ = "Software\\OrvaneRegistryNames";

  void SetUp() override {
    fixture_.DeleteTree(root_);
    fixture_.MakeKey(root_);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(root_).c_str(), 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key_),
              ERROR_SUCCESS);
  }
  // The key goes with its values in one call (deleting them one by one takes seconds).
  void TearDown() override {
    RegCloseKey(key_);
    EXPECT_EQ(
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(root_).c_str(), KEY_WOW64_32KEY, 0),
        ERROR_SUCCESS);
  }
  DWORD Count(DWORD* subkeys, DWORD* values) {
    return RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, values,
                            nullptr, nullptr, nullptr, nullptr);
  }

  // The names the key holds, in the registry's order, with each value's DWORD.
  std::vector<std::pair<std::wstring, DWORD>> Values() {
    std::vector<std::pair<std::wstring, DWORD>> values;
    for (DWORD index = 0;; ++index) {
      wchar_t name[16];
      DWORD length = 16, data = 0, size = sizeof data;
      if (RegEnumValueW(key_, index, name, &length, nullptr, nullptr,
                        reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        break;
      values.emplace_back(std::wstring(name, length), data);
    }
    return values;
  }

  wine_registry::Win32RegistryFixture fixture_;
  HKEY key_ = nullptr;
};

// A value named by each unit, set in the program's order: the registry keeps one value
// for each set of units that the program takes for one name, under the first unit set,
// holding what the last one set, and lists them in the program's order. Deleted under
// another unit of its set, it is gone.
TEST_F(RegistryNamesInTheRegistry, AValueForEachUnitIsOneValueForEachNameAndInOrder) {
  std::vector<char16_t> units = NameUnits();
  std::sort(units.begin(), units.end(), [](char16_t a, char16_t b) {
    if (platform::RegistryNameBefore(Utf8(a), Utf8(b))) return true;
    return !platform::RegistryNameBefore(Utf8(b), Utf8(a)) && a < b;
  });
  std::vector<std::pair<std::wstring, DWORD>> expected;  // first unit set, last one set
  for (char16_t unit : units) {
    const DWORD data = unit;
    ASSERT_EQ(RegSetValueExW(key_, Wide(unit).c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&data), sizeof data),
              ERROR_SUCCESS);
    if (!expected.empty() &&
        platform::SameRegistryName(Utf8(UnitOf(expected.back().first)), Utf8(unit)))
      expected.back().second = data;
    else
      expected.emplace_back(Wide(unit), data);
  }
  const std::vector<std::pair<std::wstring, DWORD>> values = Values();
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(values[i], expected[i])
        << std::hex << "U+" << static_cast<int>(UnitOf(values[i].first)) << ", expected U+"
        << static_cast<int>(UnitOf(expected[i].first));
  }

  size_t paired = 0;
  for (const auto& [name, last] : expected) {
    const auto other = static_cast<wchar_t>(last);
    if (other == name[0]) continue;
    ++paired;
    ASSERT_EQ(RegDeleteValueW(key_, std::wstring(1, other).c_str()), ERROR_SUCCESS)
        << std::hex << "U+" << static_cast<int>(other);
  }
  EXPECT_GT(paired, 1000u) << "letters of every script";
  DWORD values_left = 0;
  ASSERT_EQ(Count(nullptr, &values_left), ERROR_SUCCESS);
  EXPECT_EQ(values_left, expected.size() - paired);
}

// A key made under each letter of a pair, small first: the capital opens and "makes" the
// same key, which keeps the small spelling, and deletes it.
TEST_F(RegistryNamesInTheRegistry, AKeyIsMadeOpenedAndDeletedUnderEitherLetterOfAPair) {
  std::map<char16_t, char16_t> pairs;  // small letter to capital
  for (char16_t unit : NameUnits()) {
    if (UpcaseUnit(unit) != unit) pairs.emplace(unit, UpcaseUnit(unit));
  }
  for (const auto& [small, capital] : pairs) {
    HKEY made = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(key_, Wide(small).c_str(), 0, nullptr, 0, KEY_READ, nullptr, &made,
                              &disposition),
              ERROR_SUCCESS);
    RegCloseKey(made);
    ASSERT_EQ(RegCreateKeyExW(key_, Wide(capital).c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                              &made, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(made);
    ASSERT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY))
        << std::hex << "U+" << static_cast<int>(capital);
  }
  DWORD subkeys = 0;
  ASSERT_EQ(Count(&subkeys, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(subkeys, pairs.size());
  for (const auto& [small, capital] : pairs) {
    wchar_t name[4];
    DWORD length = 4;
    ASSERT_EQ(RegEnumKeyExW(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(std::wstring(name, length), Wide(small)) << "the first spelling, in order";
    ASSERT_EQ(RegDeleteKeyExW(key_, Wide(capital).c_str(), KEY_WOW64_32KEY, 0), ERROR_SUCCESS)
        << std::hex << "U+" << static_cast<int>(capital);
  }
}

}  // namespace
