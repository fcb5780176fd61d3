// What every Registry must do, written once: the native build runs it on the memory
// registry, the Windows build under Wine on the real one. A test file includes this
// header, defines a fixture class deriving from RegistryFixture, and instantiates in
// namespace contract:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, RegistryContract, TheFixture);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "shared/registry_fixture.h"

namespace contract {

template <class Fixture>
class RegistryContract : public ::testing::Test {
 protected:
  const std::string root_ = "Software\\OrvaneRegistryContract";

  void SetUp() override {
    fixture_.DeleteTree(root_);
    fixture_.MakeKey(root_);
  }
  void TearDown() override { fixture_.DeleteTree(root_); }

  platform::Registry& registry() { return fixture_.registry(); }
  std::string Path(const std::string& below) { return root_ + "\\" + below; }
  void SetText(const std::string& path, const std::string& name, const std::string& text) {
    fixture_.SetRaw(path, name, kTypeSz, std::string(text) + '\0');
  }

  // Opens a key below the test root, failing the test when it cannot.
  platform::RegKey Open(const std::string& below, uint32_t access) {
    platform::RegKey key = 0;
    EXPECT_EQ(registry().OpenKey(platform::kHkeyLocalMachine, Path(below).c_str(), access, &key),
              platform::kErrorSuccess)
        << below;
    opened_.push_back(key);
    return key;
  }
  void CloseAll() {
    for (platform::RegKey key : opened_) registry().CloseKey(key);
    opened_.clear();
  }
  ~RegistryContract() override { CloseAll(); }

  std::vector<std::string> EnumerateAll(platform::RegKey key) {
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
      char name[64];
      uint32_t capacity = sizeof name;
      int32_t result = registry().EnumKey(key, index, name, &capacity);
      if (result == platform::kErrorNoMoreItems) break;
      EXPECT_EQ(result, platform::kErrorSuccess);
      EXPECT_EQ(capacity, std::strlen(name));
      names.push_back(name);
      if (index > 100) break;
    }
    return names;
  }

  Fixture fixture_;
  std::vector<platform::RegKey> opened_;
};

TYPED_TEST_SUITE_P(RegistryContract);

using platform::kErrorAccessDenied;
using platform::kErrorFileNotFound;
using platform::kErrorMoreData;
using platform::kErrorNoMoreItems;
using platform::kErrorSuccess;
using platform::kKeyAllAccess;
using platform::kKeyEnumerateSubKeys;
using platform::kKeyQueryValue;
using platform::kKeySetValue;

TYPED_TEST_P(RegistryContract, QueryGivesTextAndSizeAndLeavesTooSmallBufferUntouched) {
  this->SetText(this->Path("K"), "Paclen", "250");
  platform::RegKey key = this->Open("K", kKeyQueryValue);

  uint32_t size = 0;
  EXPECT_EQ(this->registry().QueryValue(key, "Paclen", nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 4u) << "a null buffer asks for the size, terminator included";

  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  size = 3;
  EXPECT_EQ(this->registry().QueryValue(key, "Paclen", buffer, &size), kErrorMoreData);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
  EXPECT_EQ(size, 4u) << "the size needed";

  size = 4;
  EXPECT_EQ(this->registry().QueryValue(key, "Paclen", buffer, &size), kErrorSuccess);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("250\0####", 8));
  EXPECT_EQ(size, 4u);
}

TYPED_TEST_P(RegistryContract, QueryOfAMissingValueFindsNothing) {
  this->SetText(this->Path("K"), "Com", "1");
  platform::RegKey key = this->Open("K", kKeyQueryValue);
  char buffer[8] = "keep";
  uint32_t size = sizeof buffer;
  EXPECT_EQ(this->registry().QueryValue(key, "Label", buffer, &size), kErrorFileNotFound);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(this->registry().ValueExists(key, "Com"));
  EXPECT_FALSE(this->registry().ValueExists(key, "Label"));
}

TYPED_TEST_P(RegistryContract, QueryGivesOtherTypesAsStoredBytes) {
  this->fixture_.SetRaw(this->Path("K"), "Number", kTypeDword, std::string("\x07\0\0\0", 4));
  platform::RegKey key = this->Open("K", kKeyQueryValue);
  EXPECT_TRUE(this->registry().ValueExists(key, "Number"));
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  uint32_t size = sizeof buffer, type = 0;
  EXPECT_EQ(this->registry().QueryValue(key, "Number", buffer, &size, &type), kErrorSuccess);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, kTypeDword);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("\x07\0\0\0####", 8));

  size = 2;
  type = 0;
  EXPECT_EQ(this->registry().QueryValue(key, "Number", buffer, &size, &type), kErrorMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, kTypeDword) << "the type comes with a value that does not fit too";
}

TYPED_TEST_P(RegistryContract, StringStoredWithoutTerminatorGetsOneWhenThereIsRoom) {
  this->fixture_.SetRaw(this->Path("K"), "Bare", kTypeSz, "abc");
  platform::RegKey key = this->Open("K", kKeyQueryValue);
  char buffer[6];
  std::memset(buffer, '#', sizeof buffer);
  uint32_t size = sizeof buffer;
  EXPECT_EQ(this->registry().QueryValue(key, "Bare", buffer, &size), kErrorSuccess);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("abc\0##", 6));

  std::memset(buffer, '#', sizeof buffer);
  size = 3;
  EXPECT_EQ(this->registry().QueryValue(key, "Bare", buffer, &size), kErrorSuccess);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "abc###") << "no room: no terminator";
}

TYPED_TEST_P(RegistryContract, EnumeratesSubkeysAlphabeticallyWithoutCaseThenEnds) {
  for (const char* name : {"Port10", "port2", "Port_9", "Port 1", "Port1", "PORT07", "Port",
                           "Portz", "Port["})
    this->fixture_.MakeKey(this->Path("Ports\\" + std::string(name)));
  platform::RegKey ports = this->Open("Ports", kKeyEnumerateSubKeys);

  EXPECT_EQ(this->EnumerateAll(ports),
            (std::vector<std::string>{"Port", "Port 1", "PORT07", "Port1", "Port10", "port2",
                                      "Port[", "Port_9", "Portz"}));
  char name[16] = "keep";
  uint32_t capacity = sizeof name;
  EXPECT_EQ(this->registry().EnumKey(ports, 9, name, &capacity), kErrorNoMoreItems);
  EXPECT_EQ(this->registry().EnumKey(ports, 50, name, &capacity), kErrorNoMoreItems);
  EXPECT_STREQ(name, "keep");
}

TYPED_TEST_P(RegistryContract, NameTooLongForTheCapacityGivesMoreDataAndTheNextIndexGoesOn) {
  for (const char* name : {"A23456789", "B234567890", "C"})
    this->fixture_.MakeKey(this->Path("Ports\\" + std::string(name)));
  platform::RegKey ports = this->Open("Ports", kKeyEnumerateSubKeys);

  char name[16];
  std::memset(name, '#', sizeof name);
  uint32_t capacity = 10;
  EXPECT_EQ(this->registry().EnumKey(ports, 0, name, &capacity), kErrorSuccess);
  EXPECT_STREQ(name, "A23456789") << "nine characters and the terminator fit in 10";
  EXPECT_EQ(capacity, 9u);

  std::memset(name, '#', sizeof name);
  capacity = 10;
  EXPECT_EQ(this->registry().EnumKey(ports, 1, name, &capacity), kErrorMoreData);
  EXPECT_EQ(std::string(name, sizeof name), std::string(16, '#'));
  EXPECT_EQ(capacity, 10u);

  capacity = 10;
  EXPECT_EQ(this->registry().EnumKey(ports, 2, name, &capacity), kErrorSuccess);
  EXPECT_STREQ(name, "C");
}

TYPED_TEST_P(RegistryContract, OpenFindsKeysWithoutCaseAndNeverCreates) {
  this->SetText(this->Path("Ports\\Port7"), "Driver", "BPQ");

  platform::RegKey key = 0;
  EXPECT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine,
                                     this->Path("Ports\\Port8").c_str(), kKeyAllAccess, &key),
            kErrorFileNotFound);
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Ports\\Port8")));

  platform::RegKey port = this->Open("PORTS\\port7", kKeyQueryValue);
  char text[8];
  uint32_t size = sizeof text;
  EXPECT_EQ(this->registry().QueryValue(port, "DRIVER", text, &size), kErrorSuccess);
  EXPECT_STREQ(text, "BPQ");

  platform::RegKey ports = this->Open("Ports", kKeyQueryValue);
  platform::RegKey relative = 0;
  ASSERT_EQ(this->registry().OpenKey(ports, "Port7", kKeyQueryValue, &relative), kErrorSuccess);
  EXPECT_TRUE(this->registry().ValueExists(relative, "Driver"));
  EXPECT_EQ(this->registry().CloseKey(relative), kErrorSuccess);
}

TYPED_TEST_P(RegistryContract, SetStringWritesTextWithTerminatorAndReplaces) {
  this->fixture_.SetRaw(this->Path("K"), "Paclen", kTypeDword, std::string("\x50\0\0\0", 4));
  this->SetText(this->Path("K"), "Label", "old label");
  platform::RegKey key = this->Open("K", kKeyQueryValue | kKeySetValue);

  EXPECT_EQ(this->registry().SetString(key, "Com", "3"), kErrorSuccess);
  EXPECT_EQ(this->registry().SetString(key, "Paclen", "128"), kErrorSuccess);
  EXPECT_EQ(this->registry().SetString(key, "LABEL", ""), kErrorSuccess);

  auto com = this->fixture_.Read(this->Path("K"), "Com");
  ASSERT_TRUE(com.has_value());
  EXPECT_EQ(com->type, kTypeSz);
  EXPECT_EQ(com->bytes, std::string("3\0", 2));
  auto paclen = this->fixture_.Read(this->Path("K"), "Paclen");
  ASSERT_TRUE(paclen.has_value());
  EXPECT_EQ(paclen->type, kTypeSz);
  EXPECT_EQ(paclen->bytes, std::string("128\0", 4));
  auto label = this->fixture_.Read(this->Path("K"), "label");
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(label->bytes, std::string("\0", 1));
}

TYPED_TEST_P(RegistryContract, AccessIsCheckedForEachOperation) {
  this->SetText(this->Path("Ports\\Port1"), "Com", "1");
  platform::RegKey read_only = this->Open("Ports\\Port1", kKeyQueryValue);
  EXPECT_EQ(this->registry().SetString(read_only, "Com", "2"), kErrorAccessDenied);
  char name[16];
  uint32_t capacity = sizeof name;
  EXPECT_EQ(this->registry().EnumKey(read_only, 0, name, &capacity), kErrorAccessDenied);

  platform::RegKey list_only = this->Open("Ports", kKeyEnumerateSubKeys);
  char text[8];
  uint32_t size = sizeof text;
  this->SetText(this->Path("Ports"), "Note", "x");
  EXPECT_EQ(this->registry().QueryValue(list_only, "Note", text, &size), kErrorAccessDenied);

  EXPECT_EQ(this->fixture_.Read(this->Path("Ports\\Port1"), "Com")->bytes,
            std::string("1\0", 2));
}

TYPED_TEST_P(RegistryContract, KeyDeletedWhileOpenCanNoLongerBeWrittenButCloses) {
  this->SetText(this->Path("Ports\\Port3"), "Com", "1");
  platform::RegKey key = 0;
  ASSERT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine,
                                     this->Path("Ports\\Port3").c_str(), kKeyAllAccess, &key),
            kErrorSuccess);
  this->fixture_.DeleteTree(this->Path("Ports\\Port3"));
  EXPECT_EQ(this->registry().SetString(key, "Com", "2"), platform::kErrorKeyDeleted);
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Ports\\Port3")));
}

REGISTER_TYPED_TEST_SUITE_P(RegistryContract,
                            QueryGivesTextAndSizeAndLeavesTooSmallBufferUntouched,
                            QueryOfAMissingValueFindsNothing,
                            QueryGivesOtherTypesAsStoredBytes,
                            StringStoredWithoutTerminatorGetsOneWhenThereIsRoom,
                            EnumeratesSubkeysAlphabeticallyWithoutCaseThenEnds,
                            NameTooLongForTheCapacityGivesMoreDataAndTheNextIndexGoesOn,
                            OpenFindsKeysWithoutCaseAndNeverCreates,
                            SetStringWritesTextWithTerminatorAndReplaces,
                            AccessIsCheckedForEachOperation,
                            KeyDeletedWhileOpenCanNoLongerBeWrittenButCloses);

}  // namespace contract
