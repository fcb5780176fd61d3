// The registry editor's files against the prefix's own registry editor: each value of
// the table, set with the wide registry functions in a key of the 32-bit view, written
// to a file, deleted (once with its whole key) and imported with "regedit /S", comes
// back with its type and bytes; a file that marks values and a key as removed takes
// exactly those away. The build runs it twice: in the system's code page, and in the
// double-byte code page 932.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shared/regfile_cases.h"
#include "store/regfile.h"
#include "tests/wine/support/backups.h"

namespace {

using namespace std::string_literals;
using regfile_cases::Sz;

// A key of the 32-bit view, as the program's keys are, and its name in the 64-bit
// registry editor.
constexpr wchar_t kScratchParent[] = L"Software\\OrvaneTests";
constexpr wchar_t kScratch[] = L"Software\\OrvaneTests\\RegFile";
constexpr char kScratchInEditor[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\OrvaneTests\\RegFile";

std::wstring Wide(const std::string& utf8) {
  const std::u16string utf16 = platform::Utf16FromUtf8(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string Utf8(const std::wstring& wide) {
  return platform::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

struct Stored {
  DWORD type;
  std::string bytes;
  bool operator==(const Stored&) const = default;
};

// Every value of a key, by UTF-8 name ("" the default value), read with the wide
// functions: the bytes as stored.
using KeyValues = std::map<std::string, Stored>;

void PrintTo(const Stored& value, std::ostream* out) {
  *out << "type " << value.type << ", bytes";
  for (unsigned char c : value.bytes) *out << ' ' << std::hex << static_cast<int>(c) << std::dec;
}

// The scratch key or a key below it, made when missing (or only opened), in the 32-bit
// view; closed at the end.
class Key {
 public:
  enum Access { kMake, kOpenOnly };
  explicit Key(const std::wstring& below = L"", Access access = kMake) {
    const std::wstring path = std::wstring(kScratch) + (below.empty() ? L"" : L"\\" + below);
    const REGSAM rights = KEY_ALL_ACCESS | KEY_WOW64_32KEY;
    result_ = access == kMake ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                rights, nullptr, &key_, nullptr)
                              : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, rights, &key_);
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  bool Exists() const { return result_ == ERROR_SUCCESS; }

  void Set(const RegFileValue& value) {
    // Units past the count that are not zero: the registry counts a terminator that
    // directly follows a string's bytes as part of them.
    const std::string padded = value.bytes + "XX";
    ASSERT_EQ(RegSetValueExW(key_, Wide(value.name).c_str(), 0, value.type,
                             reinterpret_cast<const BYTE*>(padded.data()),
                             static_cast<DWORD>(value.bytes.size())),
              ERROR_SUCCESS)
        << value.name;
  }
  void Delete(const std::string& name) {
    EXPECT_EQ(RegDeleteValueW(key_, Wide(name).c_str()), ERROR_SUCCESS) << name;
  }

  KeyValues Values() const {
    KeyValues values;
    for (DWORD index = 0;; ++index) {
      std::wstring name(16384, L'\0');
      std::string data(1 << 16, '\0');
      DWORD name_length = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size());
      DWORD type = 0;
      if (RegEnumValueW(key_, index, name.data(), &name_length, nullptr, &type,
                        reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return values;
      data.resize(size);
      values[Utf8(name.substr(0, name_length))] = Stored{type, data};
    }
  }

 private:
  HKEY key_ = nullptr;
  LONG result_ = ERROR_FILE_NOT_FOUND;
};

// Removes the scratch key's parent with all it holds.
void DeleteScratchKeys() {
  HKEY tests = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScratchParent, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                    &tests) != ERROR_SUCCESS)
    return;
  RegDeleteTreeW(tests, nullptr);
  RegCloseKey(tests);
  EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kScratchParent, KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
}

// Writes the file and imports it as an operator would, with the prefix's registry
// editor.
void Import(const std::vector<RegFileKey>& keys) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "orvane_regfile_test.reg";
  std::ofstream(file, std::ios::binary) << RegFileText(keys);
  ASSERT_EQ(test::RunRegistryEditor("/S \"" + file.string() + "\""), 0);
  std::filesystem::remove(file);
}

class RegFileRestore : public ::testing::Test {
 protected:
  void SetUp() override { DeleteScratchKeys(); }
  void TearDown() override { DeleteScratchKeys(); }
};

class EachValue : public RegFileRestore,
                  public ::testing::WithParamInterface<regfile_cases::Case> {};

// Checks the value of a case as the import left it in `values`.
void ExpectRestored(const regfile_cases::Case& c, const KeyValues& values) {
  SCOPED_TRACE(c.what);
  const auto found = values.find(c.value.name);
  ASSERT_NE(found, values.end());
  const Stored& restored = found->second;
  EXPECT_EQ(restored.type, c.value.type);
  switch (c.restored) {
    case regfile_cases::Restored::kAsStored:
      EXPECT_EQ(restored.bytes, c.value.bytes);
      break;
    case regfile_cases::Restored::kWithTerminator:
      EXPECT_EQ(restored.bytes, c.value.bytes + "\0\0"s);
      break;
    case regfile_cases::Restored::kTypeOnly:
      EXPECT_NE(restored.bytes, c.value.bytes) << "put back whole now: the table must say so";
      break;
  }
}

// The value alone in its key: deleted, then imported; the key holds it again, and
// nothing else.
TEST_P(EachValue, ComesBackWithItsTypeAndBytes) {
  const regfile_cases::Case& c = GetParam();
  Key key;
  ASSERT_TRUE(key.Exists());
  key.Set(c.value);
  ASSERT_EQ(key.Values(), (KeyValues{{c.value.name, Stored{c.value.type, c.value.bytes}}}));
  key.Delete(c.value.name);
  ASSERT_TRUE(key.Values().empty());

  Import({{kScratchInEditor, false, {c.value}, {}}});

  const KeyValues restored = key.Values();
  EXPECT_EQ(restored.size(), 1u);
  ExpectRestored(c, restored);
}

INSTANTIATE_TEST_SUITE_P(Table, EachValue, ::testing::ValuesIn(regfile_cases::Cases()),
                         [](const auto& info) { return regfile_cases::TestName(info.param); });

// Every value of the table in one key, the whole key deleted: the import makes it again
// with every value.
TEST_F(RegFileRestore, AKeyDeletedWholeComesBackWithEveryValue) {
  RegFileKey file_key{kScratchInEditor, false, {}, {}};
  {
    Key key;
    for (const regfile_cases::Case& c : regfile_cases::Cases()) {
      key.Set(c.value);
      file_key.values.push_back(c.value);
    }
    ASSERT_EQ(key.Values().size(), regfile_cases::Cases().size());
  }
  DeleteScratchKeys();
  ASSERT_FALSE(Key(L"", Key::kOpenOnly).Exists());

  Import({file_key});

  const KeyValues restored = Key(L"", Key::kOpenOnly).Values();
  EXPECT_EQ(restored.size(), regfile_cases::Cases().size());
  for (const regfile_cases::Case& c : regfile_cases::Cases()) ExpectRestored(c, restored);
}

// Values marked as removed (names outside the code page and the default value among
// them) and a key marked as removed go; the other values and keys stay as they were.
TEST_F(RegFileRestore, WhatTheFileMarksAsRemovedGoesAndNothingElse) {
  const std::vector<RegFileValue> kept = {{"Keep", REG_SZ, Sz(u"stays")},
                                          {"Keepソ", REG_DWORD, "\x05\0\0\0"s},
                                          {"AlsoKept", REG_SZ, Sz(u"x")}};
  const std::vector<RegFileValue> removed = {
      {"Gone", REG_SZ, Sz(u"x")}, {"Ωgone", REG_BINARY, "\x01"s}, {"", REG_SZ, Sz(u"default")}};
  KeyValues stays, other_stays;
  {
    Key key, sub(L"Sub"), deeper(L"Sub\\Deeper"), other(L"Other");
    for (const auto* values : {&kept, &removed})
      for (const RegFileValue& value : *values) key.Set(value);
    sub.Set({"InSub", REG_SZ, Sz(u"x")});
    deeper.Set({"InDeeper", REG_SZ, Sz(u"x")});
    other.Set({"InOther", REG_SZ, Sz(u"y")});
    stays = key.Values();
    for (const RegFileValue& value : removed) stays.erase(value.name);
    other_stays = other.Values();
  }
  RegFileKey file_key{kScratchInEditor, false, {}, {}};
  for (const RegFileValue& value : removed) file_key.removed_values.push_back(value.name);

  Import({file_key, {std::string(kScratchInEditor) + "\\Sub", true, {}, {}}});

  EXPECT_EQ(Key(L"", Key::kOpenOnly).Values(), stays);
  EXPECT_FALSE(Key(L"Sub", Key::kOpenOnly).Exists());
  EXPECT_FALSE(Key(L"Sub\\Deeper", Key::kOpenOnly).Exists());
  EXPECT_EQ(Key(L"Other", Key::kOpenOnly).Values(), other_stays);
}

// Under code page 932 when the build asks for it.
TEST(RegFileRestoreCodePage, IsTheOneAskedFor) {
  const char* asked = std::getenv("ORVANE_CODE_PAGE");
  if (asked == nullptr) GTEST_SKIP() << "the system's own: " << GetACP();
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(asked)));
}

}  // namespace
