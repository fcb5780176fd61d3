// What every Registry must do, written once: the native build runs it on the memory
// registry, the Windows build under Wine on the real one. A test file includes this
// header, defines a fixture class deriving from RegistryFixture, and instantiates in
// namespace contract:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, RegistryContract, TheFixture);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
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
using platform::kKeyCreateSubKey;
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

// The save makes a new port's key below the ports key, opened for that alone, and must
// tell a key it made from one that another program made first.
TYPED_TEST_P(RegistryContract, CreateKeyMakesAMissingKeyAndOpensAnExistingOneAsItIs) {
  this->fixture_.MakeKey(this->Path("Ports"));
  platform::RegKey ports = this->Open("Ports", kKeyCreateSubKey);

  platform::RegKey key = 0;
  bool created = false;
  ASSERT_EQ(this->registry().CreateKey(ports, "Port7", kKeySetValue, &key, &created),
            kErrorSuccess);
  EXPECT_TRUE(created);
  EXPECT_EQ(this->registry().SetString(key, "Driver", "BPQ"), kErrorSuccess);
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);
  EXPECT_EQ(this->fixture_.Read(this->Path("Ports\\Port7"), "Driver")->bytes,
            std::string("BPQ\0", 4));

  created = true;
  ASSERT_EQ(this->registry().CreateKey(ports, "PORT7", kKeyQueryValue, &key, &created),
            kErrorSuccess);
  EXPECT_FALSE(created) << "it existed";
  uint32_t size = 0;
  EXPECT_EQ(this->registry().QueryValue(key, "Driver", nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 4u) << "its values are as they were";
  EXPECT_EQ(this->registry().SetString(key, "Driver", "AGW"), kErrorAccessDenied)
      << "only the rights asked for";
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);

  ASSERT_EQ(this->registry().CreateKey(platform::kHkeyLocalMachine,
                                       this->Path("Made\\On\\The\\Way").c_str(), kKeySetValue,
                                       &key, &created),
            kErrorSuccess);
  EXPECT_TRUE(created);
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);
  EXPECT_TRUE(this->fixture_.KeyExists(this->Path("Made\\On\\The\\Way")));
}

TYPED_TEST_P(RegistryContract, CreateKeyIsRefusedWhatIsDeniedAndMakesNothing) {
  this->fixture_.DenyRights(this->Path("Ports\\Port3"), kKeySetValue);
  platform::RegKey ports = this->Open("Ports", kKeyCreateSubKey);
  platform::RegKey key = 0;
  bool created = true;
  EXPECT_EQ(this->registry().CreateKey(ports, "Port3", kKeySetValue, &key, &created),
            kErrorAccessDenied)
      << "an existing key that refuses the rights asked for";
  ASSERT_EQ(this->registry().CreateKey(ports, "Port3", kKeyQueryValue, &key, &created),
            kErrorSuccess);
  EXPECT_FALSE(created);
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);

  // A ports key that refuses the right to make keys cannot be opened for it.
  this->fixture_.DenyRights(this->Path("Locked"), kKeyCreateSubKey);
  EXPECT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine, this->Path("Locked").c_str(),
                                     kKeyCreateSubKey, &key),
            kErrorAccessDenied);
  EXPECT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine,
                                     this->Path("Missing").c_str(), kKeyCreateSubKey, &key),
            kErrorFileNotFound)
      << "nor one that is missing";
}

TYPED_TEST_P(RegistryContract, CreateKeyBelowAKeyDeletedMeanwhileMakesNothing) {
  this->fixture_.MakeKey(this->Path("Ports"));
  platform::RegKey ports = 0;
  ASSERT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine, this->Path("Ports").c_str(),
                                     kKeyCreateSubKey, &ports),
            kErrorSuccess);
  this->fixture_.DeleteTree(this->Path("Ports"));
  platform::RegKey key = 0;
  bool created = false;
  EXPECT_EQ(this->registry().CreateKey(ports, "Port7", kKeySetValue, &key, &created),
            platform::kErrorKeyDeleted);
  EXPECT_EQ(this->registry().CloseKey(ports), kErrorSuccess);
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Ports")));
}

// Every value of a key, whatever its type and size, with its stored bytes. Sizes around
// and well beyond what a first try may hold.
TYPED_TEST_P(RegistryContract, EnumValueGivesEveryValueWithItsTypeAndBytes) {
  using Value = std::tuple<std::string, uint32_t, std::string>;
  std::vector<Value> stored = {
      {"Driver", platform::kRegSz, std::string("BPQ\0", 4)},
      {"", platform::kRegSz, std::string("default\0", 8)},
      {"Paclen", platform::kRegDword, std::string("\x80\0\0\0", 4)},
      {"Blob", platform::kRegBinary, std::string("\x01\0\xff\x7f", 4)},
      {"Nothing", platform::kRegBinary, ""},
      {"Lines", platform::kRegMultiSz, std::string("one\0two\0\0", 9)},
      {"Path", platform::kRegExpandSz, std::string("%TEMP%\\x\0", 9)},
      {"Big", platform::kRegQword, std::string("\1\2\3\4\5\6\7\x08", 8)},
  };
  for (size_t size : {255, 256, 257, 70000}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    stored.emplace_back("Long" + std::to_string(size), platform::kRegBinary, bytes);
  }
  stored.emplace_back("LongText", platform::kRegSz, std::string(300, 't') + '\0');
  for (const auto& [name, type, bytes] : stored)
    this->fixture_.SetRaw(this->Path("K"), name, type, bytes);
  platform::RegKey key = this->Open("K", kKeyQueryValue);

  std::vector<Value> listed;
  for (uint32_t index = 0; index < 100; ++index) {
    std::string name = "#", bytes = "#";
    uint32_t type = 99;
    const int32_t result = this->registry().EnumValue(key, index, &name, &type, &bytes);
    if (result == kErrorNoMoreItems) break;
    ASSERT_EQ(result, kErrorSuccess) << index;
    listed.emplace_back(name, type, bytes);
  }
  std::sort(stored.begin(), stored.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, stored);

  std::string name, bytes;
  uint32_t type = 0;
  EXPECT_EQ(this->registry().EnumValue(key, 500, &name, &type, &bytes), kErrorNoMoreItems);
  platform::RegKey list_only = this->Open("K", kKeyEnumerateSubKeys);
  EXPECT_EQ(this->registry().EnumValue(list_only, 0, &name, &type, &bytes), kErrorAccessDenied);
  this->fixture_.MakeKey(this->Path("Empty"));
  platform::RegKey empty = this->Open("Empty", kKeyQueryValue);
  EXPECT_EQ(this->registry().EnumValue(empty, 0, &name, &type, &bytes), kErrorNoMoreItems);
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
                            KeyDeletedWhileOpenCanNoLongerBeWrittenButCloses,
                            CreateKeyMakesAMissingKeyAndOpensAnExistingOneAsItIs,
                            CreateKeyIsRefusedWhatIsDeniedAndMakesNothing,
                            CreateKeyBelowAKeyDeletedMeanwhileMakesNothing,
                            EnumValueGivesEveryValueWithItsTypeAndBytes);

}  // namespace contract
