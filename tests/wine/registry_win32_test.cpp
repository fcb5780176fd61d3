/*
 * Runs the shared registry contract on the real Windows registry, then checks which view
 * Win32Registry works in. In each view test one side writes or makes a key and the other looks for
 * it: Win32Registry without naming a view, the plain Windows calls with the 64-bit view named. The
 * key is cleared before and after each test, so that none finds what another left.
 */
#include "platform/registry_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "shared/registry_contract.h"
#include "wine/support/win32_registry_fixture.h"

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, RegistryContract, wine_registry::Win32RegistryFixture);
}  // namespace contract

namespace {

using namespace platform;

// Keys of the program live in the 32-bit view: in a 64-bit prefix, below
// Software\Wow6432Node as the 64-bit view sees it.
class Win32RegistryView : public ::testing::Test {
 protected:
  const std::string key_ = "Software\\OrvaneViewTest";
  const std::string as_seen_by_64_bit_ = "Software\\Wow6432Node\\OrvaneViewTest";

  // A run that was cut short may have left the key, which would make CreateKey report an existing
  // key, so the cleaning comes first too.
  void SetUp() override { TearDown(); }
  void TearDown() override {
    fixture_.DeleteTree(key_);
    // The result is ignored: the key is in this view only if a test or an interrupted run put it
    // there.
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), KEY_WOW64_64KEY, 0);
  }

  wine_registry::Win32RegistryFixture fixture_;
  Win32Registry registry_;
};

TEST_F(Win32RegistryView, ValueWrittenLandsInTheWow6432NodeOnly) {
  fixture_.MakeKey(key_);
  RegKey key = 0;
  ASSERT_EQ(registry_.OpenKey(kHkeyLocalMachine, key_.c_str(), kKeyAllAccess, &key),
            kErrorSuccess);
  EXPECT_EQ(registry_.SetString(key, "Paclen", "250"), kErrorSuccess);
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);

  HKEY seen = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, as_seen_by_64_bit_.c_str(), 0,
                          KEY_QUERY_VALUE | KEY_WOW64_64KEY, &seen),
            ERROR_SUCCESS);
  // "250" with its end takes 4 of the 8 bytes; the rest stay zero, so the text ends even if the
  // stored value has no terminator.
  char text[8] = "";
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(seen, "Paclen", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "250");
  RegCloseKey(seen);
  // Finding the value below Wow6432Node is half the proof; the plain path must also be absent from
  // the 64-bit view.
  EXPECT_FALSE(wine_registry::KeyExists(key_, KEY_WOW64_64KEY));
}

TEST_F(Win32RegistryView, KeyMadeLandsInTheWow6432NodeOnly) {
  RegKey key = 0;
  bool created = false;
  ASSERT_EQ(registry_.CreateKey(kHkeyLocalMachine, key_.c_str(), kKeySetValue, &key, &created),
            kErrorSuccess);
  EXPECT_TRUE(created);
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);
  EXPECT_TRUE(wine_registry::KeyExists(as_seen_by_64_bit_, KEY_WOW64_64KEY));
  EXPECT_FALSE(wine_registry::KeyExists(key_, KEY_WOW64_64KEY));
}

TEST_F(Win32RegistryView, KeyOfThe64BitViewIsNotSeen) {
  HKEY created = nullptr;
  // The same path, made in the other view: OpenKey must answer "not found" though a key of that
  // name exists.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &created, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(created);
  RegKey key = 0;
  EXPECT_EQ(registry_.OpenKey(kHkeyLocalMachine, key_.c_str(), kKeyQueryValue, &key),
            kErrorFileNotFound);
}

}  // namespace
