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
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"
#include "shared/registry_fixture.h"

namespace contract {

// Each test arranges and inspects keys through the fixture and performs the operation under test
// through registry(), so a result is not judged by the same call that produced it. Fixture calls
// take a full path made by Path(), while Open takes the part below the root.
template <class Fixture>
class RegistryContract : public ::testing::Test {
 protected:
  const std::string root_ = "Software\\OrvaneRegistryContract";

  void SetUp() override {
    // Deleting first clears what a run that ended early may have left in a registry that outlives
    // the process. The root is then made again, so that each test starts from an empty key.
    fixture_.DeleteTree(root_);
    fixture_.MakeKey(root_);
  }
  // Keys obtained from Open are still open at this point, because googletest runs TearDown before
  // the destructor. The registry must therefore let a tree go while handles to it exist, and close
  // those handles afterwards.
  void TearDown() override { fixture_.DeleteTree(root_); }

  platform::Registry& registry() { return fixture_.registry(); }
  std::string Path(const std::string& below) { return root_ + "\\" + below; }
  void SetText(const std::string& path, const std::string& name, const std::string& text) {
    // StoredString supplies the terminator, so this gives a well-formed text; tests that need an
    // odd form call SetRaw with their own bytes.
    fixture_.SetRaw(path, name, kTypeSz, platform::StoredString(text));
  }

  // Opens a key below the test root, failing the test when it cannot.
  platform::RegKey Open(const std::string& below, uint32_t access) {
    // An EXPECT is used because googletest's ASSERT macros return without a value and so cannot
    // stand in a function that returns a key. After a failed open the test goes on, and its later
    // checks may fail as a consequence.
    platform::RegKey key = 0;
    EXPECT_EQ(registry().OpenKey(platform::kHkeyLocalMachine, Path(below).c_str(), access, &key),
              platform::kErrorSuccess)
        << below;
    // The suite owns the key from here on. A test must not close it itself, or CloseAll would
    // close it a second time; tests that check closing call OpenKey directly.
    opened_.push_back(key);
    return key;
  }
  void CloseAll() {
    for (platform::RegKey key : opened_) registry().CloseKey(key);
    opened_.clear();
  }
  // Closing in the destructor's body works because the members are destroyed only after it has
  // run, so fixture_ and its registry are still there.
  ~RegistryContract() override { CloseAll(); }

  // Names are returned in the order the registry gives them, so that callers can check that order.
  // A result other than success or the end is recorded as a failure, and the listing goes on.
  std::vector<std::string> EnumerateAll(platform::RegKey key) {
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
      std::string name;
      int32_t result = registry().EnumKey(key, index, &name);
      if (result == platform::kErrorNoMoreItems) break;
      EXPECT_EQ(result, platform::kErrorSuccess);
      names.push_back(name);
      // A registry that did not report its end would otherwise keep this loop running for ever;
      // the tests here list at most eleven subkeys.
      if (index > 100) break;
    }
    return names;
  }
  // Any result but success ends the list, so an error looks like the end of the values. Callers
  // sort the names unless they expect one at most.
  std::vector<std::string> ValueNames(platform::RegKey key) {
    std::vector<std::string> names;
    std::string name, bytes;
    uint32_t type = 0;
    for (uint32_t i = 0;
         registry().EnumValue(key, i, &name, &type, &bytes) == platform::kErrorSuccess; ++i)
      names.push_back(name);
    return names;
  }

  Fixture fixture_;
  std::vector<platform::RegKey> opened_;
};

// The tests below are templates over the fixture type and run once for each type instantiated.
// Their bodies reach the suite's members through this->, because the base class depends on that
// type and plain names would not be looked up in it.
TYPED_TEST_SUITE_P(RegistryContract);

using platform::kErrorAccessDenied;
using platform::kErrorFileNotFound;
using platform::kErrorInvalidParameter;
using platform::kErrorMoreData;
using platform::kErrorNoMoreItems;
using platform::kErrorSuccess;
using platform::kKeyAllAccess;
using platform::kKeyCreateSubKey;
using platform::kKeyEnumerateSubKeys;
using platform::kKeyQueryValue;
using platform::kKeySetValue;

// Names in byte order, to compare where the registry promises no order.
inline std::vector<std::string> Sorted(std::vector<std::string> names) {
  // The parameter is a copy, so the caller's list keeps its order. std::string compares bytes as
  // unsigned, which puts a name that begins with 0xCE after one that begins with an ASCII letter.
  std::sort(names.begin(), names.end());
  return names;
}

// What the registry holds for a text: UTF-16LE and its terminator.
inline std::string Utf16(const std::string& utf8) { return platform::StoredString(utf8); }

TYPED_TEST_P(RegistryContract, QueryGivesTheStoredTypeAndBytesWhole) {
  this->SetText(this->Path("K"), "Paclen", "250");
  this->fixture_.SetRaw(this->Path("K"), "Number", kTypeDword, std::string("\x07\0\0\0", 4));
  const std::string big(70000, 'b');
  this->fixture_.SetRaw(this->Path("K"), "Big", platform::kRegBinary, big);
  platform::RegKey key = this->Open("K", kKeyQueryValue);

  uint32_t type = 0;
  std::string bytes;
  EXPECT_EQ(this->registry().QueryValue(key, "Paclen", &type, &bytes), kErrorSuccess);
  EXPECT_EQ(type, kTypeSz);
  // The literal is split because "\05" would be read as one octal escape instead of a zero
  // followed by the digit 5. Three digits and the terminator make four units, eight bytes.
  EXPECT_EQ(bytes, std::string("2\0" "5\0" "0\0" "\0\0", 8));
  EXPECT_EQ(this->registry().QueryValue(key, "Number", &type, &bytes), kErrorSuccess);
  EXPECT_EQ(type, kTypeDword);
  EXPECT_EQ(bytes, std::string("\x07\0\0\0", 4));
  EXPECT_EQ(this->registry().QueryValue(key, "Big", &type, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, big) << "beyond what a first try holds";

  // The type is cleared first, since it would still hold a value from an earlier call and the
  // check could not tell whether this call wrote it. A null pointer for the bytes must be
  // accepted.
  type = 0;
  EXPECT_EQ(this->registry().QueryValue(key, "Number", &type, nullptr), kErrorSuccess);
  EXPECT_EQ(type, kTypeDword) << "the type alone";
  EXPECT_TRUE(this->registry().ValueExists(key, "Paclen"));
}

TYPED_TEST_P(RegistryContract, QueryOfAMissingValueFindsNothing) {
  this->SetText(this->Path("K"), "Com", "1");
  platform::RegKey key = this->Open("K", kKeyQueryValue);
  // Both outputs start with values that the key does not hold, so the checks below show that a
  // failed query leaves them untouched. A caller may rely on its defaults surviving a missing
  // value.
  std::string bytes = "keep";
  uint32_t type = 99;
  EXPECT_EQ(this->registry().QueryValue(key, "Label", &type, &bytes), kErrorFileNotFound);
  EXPECT_EQ(bytes, "keep");
  EXPECT_EQ(type, 99u);
  EXPECT_TRUE(this->registry().ValueExists(key, "Com"));
  EXPECT_FALSE(this->registry().ValueExists(key, "Label"));
}

// Strings in odd forms come back exactly as stored: nothing added, nothing cut.
TYPED_TEST_P(RegistryContract, StringsInOddFormsComeBackAsStored) {
  const std::vector<std::pair<std::string, std::string>> odd = {
      {"Bare", std::string("a\0b\0c\0", 6)},                 // no terminator
      {"Zero", std::string("A\0\0\0B\0\0\0", 8)},             // a zero inside
      {"Odd", std::string("a\0b", 3)},                        // an odd number of bytes
      {"Lone", std::string("\x01\xd8\0\0", 4)},               // a surrogate without partner
      {"Empty", ""},
  };
  for (const auto& [name, bytes] : odd) this->fixture_.SetRaw(this->Path("K"), name, kTypeSz, bytes);
  platform::RegKey key = this->Open("K", kKeyQueryValue);
  for (const auto& [name, stored] : odd) {
    // The "#" matters for the row with no bytes: the query must replace it with an empty string,
    // and an output left alone would show.
    std::string bytes = "#";
    EXPECT_EQ(this->registry().QueryValue(key, name.c_str(), nullptr, &bytes), kErrorSuccess);
    EXPECT_EQ(bytes, stored) << name;
  }
}

// Names and texts outside every ANSI code page, through every operation.
TYPED_TEST_P(RegistryContract, NamesAndTextsOutsideTheCodePageGoThroughWhole) {
  // The label mixes Greek, a symbol, Japanese and a character that needs a surrogate pair, so that
  // no single ANSI code page could carry it.
  const std::string label = "\xce\xa9mega \xe2\x98\x83 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xa1";
  this->fixture_.MakeKey(this->Path("Ports\\Port\xe2\x98\x83"));
  this->SetText(this->Path("K"), "\xce\xa9name", label);
  platform::RegKey key = this->Open("K", kKeyQueryValue | kKeySetValue);

  std::string bytes;
  EXPECT_EQ(this->registry().QueryValue(key, "\xce\xa9name", nullptr, &bytes), kErrorSuccess);
  EXPECT_EQ(platform::TextOfStoredString(bytes), label);
  EXPECT_EQ(this->registry().SetString(key, "Data\xe2\x98\x83", "x\xe2\x98\x83y"), kErrorSuccess);
  // The snowman is U+2603, stored low byte first as 03 26; with "x", "y" and the terminator that
  // makes eight bytes.
  EXPECT_EQ(this->fixture_.Read(this->Path("K"), "Data\xe2\x98\x83")->bytes,
            std::string("x\0\x03\x26y\0\0\0", 8));

  EXPECT_EQ(Sorted(this->ValueNames(key)),
            (std::vector<std::string>{"Data\xe2\x98\x83", "\xce\xa9name"}));

  platform::RegKey ports = this->Open("Ports", kKeyEnumerateSubKeys);
  EXPECT_EQ(this->EnumerateAll(ports), (std::vector<std::string>{"Port\xe2\x98\x83"}));
}

TYPED_TEST_P(RegistryContract, SetValueStoresAnyTypeAndBytesExactly) {
  this->fixture_.MakeKey(this->Path("V"));
  // The right to set is enough for writing, so the values are read back through the fixture and
  // not through this handle.
  platform::RegKey key = this->Open("V", kKeySetValue);
  const std::vector<std::tuple<std::string, uint32_t, std::string>> values = {
      {"Path", platform::kRegExpandSz, Utf16("%TEMP%\\x")},
      {"Bare", kTypeSz, std::string("a\0b\0", 4)},
      {"Zero", kTypeSz, std::string("A\0\0\0B\0\0\0", 8)},
      {"Number", kTypeDword, std::string("\x50\0\0\0", 4)},
      {"", platform::kRegBinary, std::string("\0\xff", 2)},
  };
  // SetValue writes exactly the bytes given, unlike SetString, which adds a terminator: "Bare"
  // must stay at four bytes. The empty name addresses the key's default value.
  for (const auto& [name, type, bytes] : values)
    EXPECT_EQ(this->registry().SetValue(key, name.c_str(), type, bytes), kErrorSuccess) << name;
  // Reading starts only after all the writes, so a write that disturbed an earlier value would
  // also be noticed. The ASSERT on has_value guards the dereferences after it.
  for (const auto& [name, type, bytes] : values) {
    auto stored = this->fixture_.Read(this->Path("V"), name);
    ASSERT_TRUE(stored.has_value()) << name;
    EXPECT_EQ(stored->type, type) << name;
    EXPECT_EQ(stored->bytes, bytes) << name;
  }
}

TYPED_TEST_P(RegistryContract, EnumeratesSubkeysAlphabeticallyWithoutCaseThenEnds) {
  for (const char* name : {"Port10", "port2", "Port_9", "Port 1", "Port1", "PORT07", "Port",
                           "Portz", "Port[", "A234567890123"})
    this->fixture_.MakeKey(this->Path("Ports\\" + std::string(name)));
  platform::RegKey ports = this->Open("Ports", kKeyEnumerateSubKeys);

  // Comparison is by lowered letters: "z" is 0x7A and comes after "[" (0x5B) and "_" (0x5F),
  // whereas a raised "Z" (0x5A) would come before both. A name that begins another comes first, as
  // "Port" does before "Port 1".
  EXPECT_EQ(this->EnumerateAll(ports),
            (std::vector<std::string>{"A234567890123", "Port", "Port 1", "PORT07", "Port1",
                                      "Port10", "port2", "Port[", "Port_9", "Portz"}));
  std::string name = "keep";
  // Ten keys take the indexes 0 to 9, so 10 is the first one past the end and 50 lies well beyond
  // it. Neither call may touch the output.
  EXPECT_EQ(this->registry().EnumKey(ports, 10, &name), kErrorNoMoreItems);
  EXPECT_EQ(this->registry().EnumKey(ports, 50, &name), kErrorNoMoreItems);
  EXPECT_EQ(name, "keep");
}

// The loader compares the count of the ports key's subkeys before and after it lists
// them: the count is of the keys right below as they stand at that moment, seen through
// the handle opened before.
TYPED_TEST_P(RegistryContract, CountSubkeysCountsTheKeysRightBelowAsTheyStandNow) {
  // "Port2\Deep" makes two keys, but only Port2 lies right below Ports. With Port1 and Beacon that
  // gives 3, and the value set next must not raise the count.
  for (const char* name : {"Port1", "Port2\\Deep", "Beacon"})
    this->fixture_.MakeKey(this->Path("Ports\\" + std::string(name)));
  this->SetText(this->Path("Ports"), "Note", "a value is no key");
  // The right to query is enough for counting; the right to enumerate subkeys is not asked for.
  platform::RegKey ports = this->Open("Ports", kKeyQueryValue);
  uint32_t count = 0;
  EXPECT_EQ(this->registry().CountSubkeys(ports, &count), kErrorSuccess);
  EXPECT_EQ(count, 3u);
  this->fixture_.MakeKey(this->Path("Ports\\Port3"));
  EXPECT_EQ(this->registry().CountSubkeys(ports, &count), kErrorSuccess);
  EXPECT_EQ(count, 4u) << "a key added meanwhile";
  this->fixture_.DeleteTree(this->Path("Ports\\Port1"));
  EXPECT_EQ(this->registry().CountSubkeys(ports, &count), kErrorSuccess);
  EXPECT_EQ(count, 3u) << "a key removed meanwhile";
  // Once the counted key itself is gone the call must fail. A count of 0 would look like a key
  // without ports.
  this->fixture_.DeleteTree(this->Path("Ports"));
  EXPECT_EQ(this->registry().CountSubkeys(ports, &count), platform::kErrorKeyDeleted);
}

// The loader tells from the last write times of the ports key and of the keys it meets
// that no key was made, removed or renamed below it while it read them: a key is stamped
// by the clock when a value is set or deleted in it, or a key right below is made or
// deleted, and not by a change further down; its parent's enumeration tells the time that
// it tells itself.
TYPED_TEST_P(RegistryContract, AKeyIsStampedWhenItsValuesOrTheKeysRightBelowChange) {
  this->fixture_.MakeKey(this->Path("Ports\\Port1\\Deep"));
  platform::RegKey ports =
      this->Open("Ports", kKeyQueryValue | kKeySetValue | kKeyEnumerateSubKeys);
  platform::RegKey port1 = this->Open("Ports\\Port1", kKeyQueryValue);
  auto written = [this](platform::RegKey key) {
    uint32_t count = 0;
    uint64_t time = 0;
    EXPECT_EQ(this->registry().CountSubkeys(key, &count, &time), kErrorSuccess);
    return time;
  };
  auto listed = [this](platform::RegKey key, uint32_t index) {
    std::string name;
    uint64_t time = 0;
    EXPECT_EQ(this->registry().EnumKey(key, index, &name, &time), kErrorSuccess);
    return std::pair(name, time);
  };
  const struct {
    const char* change;
    std::function<void()> make;
    bool ports_stamped, port1_stamped;
  } changes[] = {
      {"a key made below", [&] { this->fixture_.MakeKey(this->Path("Ports\\Port2")); },
       true, false},
      {"a value set in a key below",
       [&] { this->SetText(this->Path("Ports\\Port1"), "Driver", "BPQ"); }, false, true},
      {"a key made two below",
       [&] { this->fixture_.MakeKey(this->Path("Ports\\Port1\\Deeper")); }, false, true},
      {"a value set two below",
       [&] { this->SetText(this->Path("Ports\\Port1\\Deep"), "V", "x"); }, false, false},
      {"a value set", [&] { this->SetText(this->Path("Ports"), "Note", "x"); }, true, false},
      {"a value deleted", [&] { this->registry().DeleteValue(ports, "Note"); }, true, false},
      {"a key deleted below", [&] { this->fixture_.DeleteTree(this->Path("Ports\\Port2")); },
       true, false},
  };
  for (const auto& [change, make, ports_stamped, port1_stamped] : changes) {
    const uint64_t ports_before = written(ports), port1_before = written(port1);
    EXPECT_EQ(listed(ports, 0), std::pair(std::string("Port1"), port1_before)) << change;
    this->fixture_.LetTheClockMove();
    const uint64_t now = this->registry().Now();
    EXPECT_GT(now, std::max(ports_before, port1_before)) << change;
    make();
    if (ports_stamped) EXPECT_GE(written(ports), now) << change;
    else EXPECT_EQ(written(ports), ports_before) << change;
    if (port1_stamped) EXPECT_GE(written(port1), now) << change;
    else EXPECT_EQ(written(port1), port1_before) << change;
  }
  this->fixture_.LetTheClockMove();
  const uint64_t now = this->registry().Now();
  this->fixture_.MakeKey(this->Path("Ports\\Port0"));
  const auto [name, made] = listed(ports, 0);
  EXPECT_EQ(name, "Port0");
  EXPECT_GE(made, now) << "a key made";
}

TYPED_TEST_P(RegistryContract, OpenFindsKeysWithoutCaseAndNeverCreates) {
  this->SetText(this->Path("Ports\\Port7"), "Driver", "BPQ");

  platform::RegKey key = 0;
  EXPECT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine,
                                     this->Path("Ports\\Port8").c_str(), kKeyAllAccess, &key),
            kErrorFileNotFound);
  // The failed open asked for every right, creation included, and still must not have made the
  // key.
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Ports\\Port8")));

  platform::RegKey port = this->Open("PORTS\\port7", kKeyQueryValue);
  std::string bytes;
  EXPECT_EQ(this->registry().QueryValue(port, "DRIVER", nullptr, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, Utf16("BPQ"));

  // A child can be opened by a path relative to an open parent, and the parent needs no more than
  // the right to query.
  platform::RegKey ports = this->Open("Ports", kKeyQueryValue);
  platform::RegKey relative = 0;
  ASSERT_EQ(this->registry().OpenKey(ports, "Port7", kKeyQueryValue, &relative), kErrorSuccess);
  EXPECT_TRUE(this->registry().ValueExists(relative, "Driver"));
  EXPECT_EQ(this->registry().CloseKey(relative), kErrorSuccess);
}

TYPED_TEST_P(RegistryContract, SetStringWritesTextWithTerminatorAndReplaces) {
  // Paclen starts as a number, so that setting a string must replace the stored type together with
  // the bytes; a type left at DWORD would make the new text unreadable as one.
  this->fixture_.SetRaw(this->Path("K"), "Paclen", kTypeDword, std::string("\x50\0\0\0", 4));
  this->SetText(this->Path("K"), "Label", "old label");
  platform::RegKey key = this->Open("K", kKeyQueryValue | kKeySetValue);

  EXPECT_EQ(this->registry().SetString(key, "Com", "3"), kErrorSuccess);
  EXPECT_EQ(this->registry().SetString(key, "Paclen", "128"), kErrorSuccess);
  EXPECT_EQ(this->registry().SetString(key, "LABEL", ""), kErrorSuccess);

  auto com = this->fixture_.Read(this->Path("K"), "Com");
  ASSERT_TRUE(com.has_value());
  EXPECT_EQ(com->type, kTypeSz);
  EXPECT_EQ(com->bytes, Utf16("3"));
  auto paclen = this->fixture_.Read(this->Path("K"), "Paclen");
  ASSERT_TRUE(paclen.has_value());
  EXPECT_EQ(paclen->type, kTypeSz);
  EXPECT_EQ(paclen->bytes, Utf16("128"));
  auto label = this->fixture_.Read(this->Path("K"), "label");
  ASSERT_TRUE(label.has_value());
  // An empty text is stored as its terminator alone, two zero bytes, not as a value without bytes.
  // Reading it as "label" also shows that "LABEL" replaced the existing value.
  EXPECT_EQ(label->bytes, std::string("\0\0", 2));
}

TYPED_TEST_P(RegistryContract, AccessIsCheckedForEachOperation) {
  this->SetText(this->Path("Ports\\Port1"), "Com", "1");
  platform::RegKey read_only = this->Open("Ports\\Port1", kKeyQueryValue);
  // Rights belong to the handle, not to the key: this handle asked only to query, so writing and
  // listing subkeys are refused although the same key could be opened with more.
  EXPECT_EQ(this->registry().SetString(read_only, "Com", "2"), kErrorAccessDenied);
  std::string name;
  EXPECT_EQ(this->registry().EnumKey(read_only, 0, &name), kErrorAccessDenied);
  EXPECT_EQ(this->registry().SetValue(read_only, "Com", platform::kRegBinary, "2"),
            kErrorAccessDenied);

  platform::RegKey list_only = this->Open("Ports", kKeyEnumerateSubKeys);
  std::string bytes;
  this->SetText(this->Path("Ports"), "Note", "x");
  EXPECT_EQ(this->registry().QueryValue(list_only, "Note", nullptr, &bytes), kErrorAccessDenied);

  // A refused write must also have changed nothing, which the error code alone does not show.
  EXPECT_EQ(this->fixture_.Read(this->Path("Ports\\Port1"), "Com")->bytes, Utf16("1"));
}

TYPED_TEST_P(RegistryContract, KeyDeletedWhileOpenCanNoLongerBeWrittenButCloses) {
  this->SetText(this->Path("Ports\\Port3"), "Com", "1");
  platform::RegKey key = 0;
  // This key is opened without Open because the test closes it itself and checks the result.
  ASSERT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine,
                                     this->Path("Ports\\Port3").c_str(), kKeyAllAccess, &key),
            kErrorSuccess);
  this->fixture_.DeleteTree(this->Path("Ports\\Port3"));
  EXPECT_EQ(this->registry().SetString(key, "Com", "2"), platform::kErrorKeyDeleted);
  // The deletion is reported even when the caller asks for neither type nor bytes, so a plain
  // existence check cannot mistake a deleted key for a live one.
  EXPECT_EQ(this->registry().QueryValue(key, "Com", nullptr, nullptr), platform::kErrorKeyDeleted);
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
  EXPECT_EQ(this->fixture_.Read(this->Path("Ports\\Port7"), "Driver")->bytes, Utf16("BPQ"));

  // The flag starts as the opposite of what is expected, so the call must write it when it opens
  // an existing key and not only when it makes one.
  created = true;
  ASSERT_EQ(this->registry().CreateKey(ports, "PORT7", kKeyQueryValue, &key, &created),
            kErrorSuccess);
  EXPECT_FALSE(created) << "it existed";
  std::string bytes;
  EXPECT_EQ(this->registry().QueryValue(key, "Driver", nullptr, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, Utf16("BPQ")) << "its values are as they were";
  EXPECT_EQ(this->registry().SetString(key, "Driver", "AGW"), kErrorAccessDenied)
      << "only the rights asked for";
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);

  // Missing keys along the path are made as well. Here the path starts at the hive, while the
  // calls above named a child of an open key.
  ASSERT_EQ(this->registry().CreateKey(platform::kHkeyLocalMachine,
                                       this->Path("Made\\On\\The\\Way").c_str(), kKeySetValue,
                                       &key, &created),
            kErrorSuccess);
  EXPECT_TRUE(created);
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);
  EXPECT_TRUE(this->fixture_.KeyExists(this->Path("Made\\On\\The\\Way")));
}

TYPED_TEST_P(RegistryContract, CreateKeyIsRefusedWhatIsDeniedAndMakesNothing) {
  // The rest of the test relies on this call leaving Port3, and Ports above it, in place: the
  // later CreateKey must report that the key was already there.
  this->fixture_.DenyRights(this->Path("Ports\\Port3"), kKeySetValue);
  platform::RegKey ports = this->Open("Ports", kKeyCreateSubKey);
  platform::RegKey key = 0;
  bool created = true;
  EXPECT_EQ(this->registry().CreateKey(ports, "Port3", kKeySetValue, &key, &created),
            kErrorAccessDenied)
      << "an existing key that refuses the rights asked for";
  // The refusal concerns one right only, so the same key opens when a right that is not denied is
  // asked for.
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
  // The path must not be made anew from a handle whose key is gone: that would bring back a ports
  // key which another program had deleted.
  EXPECT_EQ(this->registry().CreateKey(ports, "Port7", kKeySetValue, &key, &created),
            platform::kErrorKeyDeleted);
  EXPECT_EQ(this->registry().CloseKey(ports), kErrorSuccess);
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Ports")));
}

// Every value of a key, whatever its type, size and name, with its stored bytes. Sizes
// and names around and well beyond what a first try may hold.
TYPED_TEST_P(RegistryContract, EnumValueGivesEveryValueWithItsTypeAndBytes) {
  using Value = std::tuple<std::string, uint32_t, std::string>;
  std::vector<Value> stored = {
      {"Driver", platform::kRegSz, Utf16("BPQ")},
      {"", platform::kRegSz, Utf16("default")},
      {"Paclen", platform::kRegDword, std::string("\x80\0\0\0", 4)},
      {"Blob", platform::kRegBinary, std::string("\x01\0\xff\x7f", 4)},
      {"Nothing", platform::kRegBinary, ""},
      {"Lines", platform::kRegMultiSz, Utf16("one") + Utf16("two") + std::string(2, '\0')},
      {"Path", platform::kRegExpandSz, Utf16("%TEMP%\\x")},
      {"Big", platform::kRegQword, std::string("\1\2\3\4\5\6\7\x08", 8)},
  };
  for (size_t size : {255, 256, 257, 70000}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    stored.emplace_back("Long" + std::to_string(size), platform::kRegBinary, bytes);
  }
  stored.emplace_back("LongText", platform::kRegSz, Utf16(std::string(300, 't')));
  // Names around and beyond what a first try may hold, up to the longest the registry
  // takes; one with data too big for a first try as well.
  for (size_t length : {255, 256, 257, 16383})
    stored.emplace_back(std::string(length - 1, 'n') + "x", platform::kRegSz, Utf16("named"));
  stored.emplace_back(std::string(300, 'b'), platform::kRegBinary, std::string(70000, 'B'));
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

// Removing a port deletes its key, which must hold no key of its own; a restore deletes
// the values that a backup marks as removed.
TYPED_TEST_P(RegistryContract, DeleteKeyTakesOnlyAKeyWithoutSubkeys) {
  this->SetText(this->Path("Ports\\Port4"), "Com", "1");
  this->SetText(this->Path("Ports\\Port5\\Extra"), "Note", "x");
  // Deleting a child asks no special right of the parent's handle: one opened only to query is
  // enough.
  platform::RegKey ports = this->Open("Ports", kKeyQueryValue);
  EXPECT_EQ(this->registry().DeleteKey(ports, "PORT4"), kErrorSuccess);
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Ports\\Port4")));
  EXPECT_EQ(this->registry().DeleteKey(ports, "Port4"), kErrorFileNotFound);
  // A key with subkeys is refused as a whole, so the caller has to remove what lies below first;
  // the next check shows that nothing below was taken.
  EXPECT_EQ(this->registry().DeleteKey(ports, "Port5"), kErrorAccessDenied) << "it holds a key";
  EXPECT_TRUE(this->fixture_.KeyExists(this->Path("Ports\\Port5\\Extra")));
}

// A program that may make keys below the ports key may make one a link to any other key
// (REG_OPTION_CREATE_LINK). No call follows a link at the key it names, so that nothing
// is read, written, made or deleted where the link leads; a link on the way is followed,
// as the system follows it. Another program, opening keys as it usually does, follows
// the link (the fixture does so).
TYPED_TEST_P(RegistryContract, ALinkNamedIsRefusedAndWhereItLeadsIsLeftAlone) {
  this->SetText(this->Path("Victim"), "Keep", "1");
  this->SetText(this->Path("Victim\\Sub"), "Inner", "2");
  this->fixture_.MakeLink(this->Path("Ports\\Port7"), this->Path("Victim"));
  this->fixture_.MakeLink(this->Path("Ports\\Port9"), this->Path("Nowhere"));
  this->SetText(this->Path("Ports\\Port8"), "Com", "1");
  this->fixture_.SetRaw(this->Path("Ports\\Port8"), platform::kLinkTargetValue,
                        platform::kRegLink, Utf16("\\Registry\\Machine\\Software"));
  ASSERT_EQ(this->fixture_.Read(this->Path("Ports\\Port7"), "Keep")->bytes, Utf16("1"))
      << "another program reaches the victim through the link";

  platform::Registry& registry = this->registry();
  platform::RegKey ports = this->Open("Ports", kKeyAllAccess);
  EXPECT_EQ(this->EnumerateAll(ports), (std::vector<std::string>{"Port7", "Port8", "Port9"}));
  for (const char* name : {"Port7", "Port8", "Port9"}) {
    SCOPED_TRACE(name);
    for (uint32_t access : {kKeyQueryValue, kKeySetValue, kKeyCreateSubKey, kKeyAllAccess}) {
      platform::RegKey key = 0;
      EXPECT_EQ(registry.OpenKey(ports, name, access, &key), platform::kErrorStoppedOnSymlink);
      EXPECT_EQ(registry.OpenKey(platform::kHkeyLocalMachine,
                                 this->Path(std::string("Ports\\") + name), access, &key),
                platform::kErrorStoppedOnSymlink);
      bool created = false;
      EXPECT_EQ(registry.CreateKey(ports, name, access, &key, &created),
                platform::kErrorStoppedOnSymlink);
    }
    EXPECT_EQ(registry.DeleteKey(ports, name), platform::kErrorStoppedOnSymlink);
  }
  EXPECT_TRUE(this->fixture_.IsLink(this->Path("Ports\\Port7")));
  EXPECT_TRUE(this->fixture_.IsLink(this->Path("Ports\\Port9")));
  EXPECT_EQ(this->fixture_.Read(this->Path("Victim"), "Keep")->bytes, Utf16("1"));
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("Nowhere")))
      << "a key made through a link that leads nowhere would stand there";
  EXPECT_EQ(this->fixture_.Read(this->Path("Ports\\Port8"), "Com")->bytes, Utf16("1"))
      << "a key that holds a link's target is refused as one, though it may be none";

  // A link on the way is followed: a key below it is the key below its target.
  platform::RegKey inner = this->Open("Ports\\Port7\\Sub", kKeyQueryValue);
  std::string bytes;
  EXPECT_EQ(registry.QueryValue(inner, "Inner", nullptr, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, Utf16("2"));
}

// A link whose permissions deny reading its values cannot be told from a key: it is
// opened as itself all the same, and then takes no value, and deleting it deletes the
// link alone.
TYPED_TEST_P(RegistryContract, ALinkThatCannotBeToldIsTakenAsItselfAndLeadsNowhere) {
  this->SetText(this->Path("Victim"), "Keep", "1");
  this->fixture_.MakeLink(this->Path("Ports\\Port7"), this->Path("Victim"));
  this->fixture_.DenyRights(this->Path("Ports\\Port7"), kKeyQueryValue);
  platform::Registry& registry = this->registry();
  platform::RegKey ports = this->Open("Ports", kKeyQueryValue);
  platform::RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(ports, "Port7", kKeySetValue, &key), kErrorSuccess);
  EXPECT_EQ(registry.SetString(key, "Keep", "2"), kErrorAccessDenied);
  EXPECT_EQ(registry.CloseKey(key), kErrorSuccess);
  EXPECT_EQ(registry.DeleteKey(ports, "Port7"), kErrorSuccess);
  EXPECT_FALSE(this->fixture_.IsLink(this->Path("Ports\\Port7")));
  EXPECT_EQ(this->fixture_.Read(this->Path("Victim"), "Keep")->bytes, Utf16("1"));
}

TYPED_TEST_P(RegistryContract, DeleteValueTakesOneValueAndNeedsTheRightToSet) {
  this->SetText(this->Path("K"), "Paclen", "128");
  this->SetText(this->Path("K"), "Label", "VHF");
  platform::RegKey read_only = this->Open("K", kKeyQueryValue);
  EXPECT_EQ(this->registry().DeleteValue(read_only, "Paclen"), kErrorAccessDenied);
  platform::RegKey writable = this->Open("K", kKeySetValue);
  // The name is matched without case, and the second call finds nothing. The refused attempt
  // before it must have left the value in place, or this one could not succeed.
  EXPECT_EQ(this->registry().DeleteValue(writable, "PACLEN"), kErrorSuccess);
  EXPECT_EQ(this->registry().DeleteValue(writable, "Paclen"), kErrorFileNotFound);
  EXPECT_FALSE(this->fixture_.Read(this->Path("K"), "Paclen").has_value());
  EXPECT_EQ(this->fixture_.Read(this->Path("K"), "Label")->bytes, Utf16("VHF"));
}

// Two spellings of a name beyond ASCII, and whether the registry takes them for one: it
// raises each UTF-16 unit through its upcase table, which pairs letters of every script
// (also where the two take different numbers of bytes in UTF-8) but no letter with two,
// and no surrogate.
struct NamePair {
  const char* what;
  std::string first, second;
  // Rows with false matter as much as those with true: folding too much would merge two values
  // that the registry keeps apart, and one write would overwrite the other.
  bool one_name;
  // The names that a key holds once both spellings were set, sorted.
  std::vector<std::string> Names() const {
    // A key or value keeps the spelling under which it was first made, so later use of the second
    // spelling leaves only the first one listed.
    if (one_name) return {first};
    // The order must match that of Sorted: final sigma is CF 82 and capital sigma CE A3, so the
    // second spelling is listed first there.
    return std::min(first, second) == first ? std::vector{first, second}
                                            : std::vector{second, first};
  }
};
inline const NamePair kNamePairs[] = {
    {"Latin with a diaeresis", "\xc3\x84pfel", "\xc3\xa4PFEL", true},          // Äpfel, äPFEL
    {"Greek sigma", "\xce\xa3", "\xcf\x83", true},                             // Σ, σ
    {"Cyrillic", "\xd0\x96\xd0\xb0\xd1\x80", "\xd0\xb6\xd0\x90\xd0\xa0", true},  // Жар, жАР
    {"full-width Latin", "\xef\xbc\xa1", "\xef\xbd\x81", true},               // Ａ, ａ
    {"turned a, two bytes and three", "\xc9\x90", "\xe2\xb1\xaf", true},        // ɐ, Ɐ
    {"sharp s and its capitals", "\xc3\x9f", "SS", false},                       // ß
    {"final sigma", "\xcf\x82", "\xce\xa3", false},                             // ς, Σ
    {"dotless i", "\xc4\xb1", "I", false},                                       // ı
    {"Deseret, outside the BMP", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", false},   // 𐐀, 𐐨
};

// A value set under one spelling is found, replaced and deleted under the other, and
// stays one value under the first spelling; a pair that is two names makes two values.
TYPED_TEST_P(RegistryContract, ValueNamesBeyondAsciiAreOneAsTheRegistryFoldsThem) {
  int index = 0;
  for (const NamePair& pair : kNamePairs) {
    SCOPED_TRACE(pair.what);
    // Each pair gets a key of its own, V0, V1 and so on, so that names from one pair cannot be
    // folded onto those of another.
    const std::string below = "V" + std::to_string(index++);
    this->SetText(this->Path(below), pair.first, "first");
    platform::RegKey key = this->Open(below, kKeyQueryValue | kKeySetValue);
    EXPECT_EQ(this->registry().ValueExists(key, pair.second), pair.one_name);
    EXPECT_EQ(this->registry().SetString(key, pair.second, "second"), kErrorSuccess);
    EXPECT_EQ(Sorted(this->ValueNames(key)), pair.Names());
    // The value is read under the first spelling after a write under the second. One name
    // therefore gives the new text, and two names leave the first text as it was.
    EXPECT_EQ(this->fixture_.Read(this->Path(below), pair.first)->bytes,
              Utf16(pair.one_name ? "second" : "first"));
    EXPECT_EQ(this->registry().DeleteValue(key, pair.second), kErrorSuccess);
    EXPECT_EQ(this->ValueNames(key),
              pair.one_name ? std::vector<std::string>{} : std::vector<std::string>{pair.first});
  }
}

// Likewise a key: opened, "made" and deleted under the other spelling, and listed once
// under the first.
TYPED_TEST_P(RegistryContract, KeyNamesBeyondAsciiAreOneAsTheRegistryFoldsThem) {
  int index = 0;
  for (const NamePair& pair : kNamePairs) {
    SCOPED_TRACE(pair.what);
    const std::string below = "K" + std::to_string(index++);
    this->fixture_.MakeKey(this->Path(below + "\\" + pair.first));
    platform::RegKey parent = this->Open(below, kKeyEnumerateSubKeys | kKeyCreateSubKey);
    platform::RegKey key = 0;
    EXPECT_EQ(this->registry().OpenKey(parent, pair.second, kKeyQueryValue, &key),
              pair.one_name ? kErrorSuccess : kErrorFileNotFound);
    // Only a successful open gives a key to close, and for a pair of two names the open must have
    // failed.
    if (pair.one_name) this->registry().CloseKey(key);
    // Starting from the opposite of the expected answer makes sure that CreateKey writes the flag
    // for both kinds of pair.
    bool created = pair.one_name;
    ASSERT_EQ(this->registry().CreateKey(parent, pair.second, kKeyQueryValue, &key, &created),
              kErrorSuccess);
    EXPECT_EQ(created, !pair.one_name);
    this->registry().CloseKey(key);
    EXPECT_EQ(Sorted(this->EnumerateAll(parent)), pair.Names());
    // The key made or opened under the second spelling has been closed before this. For one name
    // the deletion empties the parent; for two it takes only the second key.
    EXPECT_EQ(this->registry().DeleteKey(parent, pair.second), kErrorSuccess);
    EXPECT_EQ(this->EnumerateAll(parent),
              pair.one_name ? std::vector<std::string>{} : std::vector<std::string>{pair.first});
  }
}

// Subkeys beyond ASCII come unit by unit in UTF-16, each unit lowered: "×" (U+00D7)
// before "à" (U+00E0) and "Àb", final sigma (U+03C2) before "Σy" (σ is U+03C3), and a
// character outside the BMP (a surrogate, from U+D800) before full-width "Ａ" (ａ is
// U+FF41), where UTF-8 puts it after.
TYPED_TEST_P(RegistryContract, EnumeratesSubkeysBeyondAsciiByTheirLoweredUnits) {
  // The literal "\x80" "b" is split because a hexadecimal escape takes in every hex digit that
  // follows, and "b" is one. Ж (U+0416) lowers to U+0436, the same unit as ж, so the shorter name
  // comes before "жx".
  const std::vector<std::string> ordered = {
      "_", "z", "\xc3\x97", "\xc3\xa0", "\xc3\x80" "b", "\xcf\x82", "\xce\xa3" "y",
      "\xd0\x96", "\xd0\xb6" "x", "\xf0\x9f\x93\xa1", "\xef\xbc\xa1"};
  // The keys are made in reverse, so a registry that listed them in the order of creation would
  // fail.
  for (auto name = ordered.rbegin(); name != ordered.rend(); ++name)
    this->fixture_.MakeKey(this->Path("Ordered\\" + *name));
  platform::RegKey parent = this->Open("Ordered", kKeyEnumerateSubKeys);
  EXPECT_EQ(this->EnumerateAll(parent), ordered);
}

// A name reaches the registry whole or not at all: one with a zero inside is refused by
// every call, so that "Label\0x" can never stand for "Label".
TYPED_TEST_P(RegistryContract, NamesWithAZeroInsideAreRefusedNeverCut) {
  using namespace std::string_view_literals;
  this->SetText(this->Path("K"), "Label", "VHF");
  // The handle holds the rights that the calls below need, so a refusal can only be due to the
  // name.
  platform::RegKey key = this->Open("K", kKeyQueryValue | kKeySetValue | kKeyCreateSubKey);
  // The sv suffix keeps the full length of seven characters; a plain char pointer would end at the
  // zero and pass "Label".
  const std::string_view name = "Label\0x"sv;
  std::string bytes;
  EXPECT_EQ(this->registry().QueryValue(key, name, nullptr, &bytes), kErrorInvalidParameter);
  EXPECT_EQ(this->registry().SetString(key, name, "HF"), kErrorInvalidParameter);
  EXPECT_EQ(this->registry().SetValue(key, name, kTypeSz, Utf16("HF")), kErrorInvalidParameter);
  EXPECT_EQ(this->registry().DeleteValue(key, name), kErrorInvalidParameter);
  platform::RegKey other = 0;
  bool created = false;
  EXPECT_EQ(this->registry().OpenKey(key, "Sub\0x"sv, kKeyQueryValue, &other),
            kErrorInvalidParameter);
  EXPECT_EQ(this->registry().CreateKey(key, "Sub\0x"sv, kKeySetValue, &other, &created),
            kErrorInvalidParameter);
  EXPECT_EQ(this->registry().DeleteKey(key, "Sub\0x"sv), kErrorInvalidParameter);
  // A name cut at its zero would have made "Sub" or changed "Label"; both are checked, since an
  // error code alone would not rule that out.
  EXPECT_FALSE(this->fixture_.KeyExists(this->Path("K\\Sub")));
  EXPECT_EQ(this->fixture_.Read(this->Path("K"), "Label")->bytes, Utf16("VHF"));
}

// A change notification waits once: the first change in its scope signals the event,
// and the next change waits for the next call.
TYPED_TEST_P(RegistryContract, NotifyChangeSignalsOncePerWait) {
  this->fixture_.MakeKey(this->Path("Ports\\Port1"));
  const auto event = this->fixture_.NewEvent();
  platform::RegKey ports = this->Open("Ports", platform::kKeyNotify);
  const uint32_t names_and_values = platform::kNotifyChangeName | platform::kNotifyChangeLastSet;
  ASSERT_EQ(this->registry().NotifyChange(ports, true, names_and_values, *event), kErrorSuccess);
  EXPECT_FALSE(this->fixture_.TakeSignal(*event)) << "nothing changed";

  this->SetText(this->Path("Ports\\Port1"), "Label", "One");
  EXPECT_TRUE(this->fixture_.TakeSignal(*event)) << "a value set below";
  this->SetText(this->Path("Ports\\Port1"), "Label", "Two");
  // This check relies on TakeSignal consuming the signal: if the event were still set from the
  // check before, the old signal would be read as a new one.
  EXPECT_FALSE(this->fixture_.TakeSignal(*event)) << "the wait was over";

  // The same handle and event can be used for another wait, and a watcher must ask again after
  // each signal to hear of later changes.
  ASSERT_EQ(this->registry().NotifyChange(ports, true, names_and_values, *event), kErrorSuccess);
  this->SetText(this->Path("Ports\\Port1"), "Label", "Three");
  EXPECT_TRUE(this->fixture_.TakeSignal(*event)) << "waiting again";
}

// What a wait sees, by its scope (the key alone, or everything below it) and what it
// waits for (names of keys, values).
TYPED_TEST_P(RegistryContract, NotifyChangeSeesTheChangesInItsScopeOnly) {
  // Each change is named by where it falls relative to the watched key Ports: below it, deeper
  // under its child Port1, in the key itself, or beside it under Other.
  enum Change { kMakeBelow, kMakeDeeper, kMakeBeside, kDeleteBelow, kSetInKey, kSetBelow, kSetBeside };
  struct Case {
    const char* name;
    bool subtree;
    uint32_t filter;
    Change change;
    bool signalled;
  };
  constexpr uint32_t kNames = platform::kNotifyChangeName;
  constexpr uint32_t kValues = platform::kNotifyChangeLastSet;
  const Case cases[] = {
      {"a key made right below, names of the key", false, kNames, kMakeBelow, true},
      {"a key made deeper, names of the key", false, kNames, kMakeDeeper, false},
      {"a key made deeper, names below", true, kNames, kMakeDeeper, true},
      {"a key made beside, everything below", true, kNames | kValues, kMakeBeside, false},
      {"a key deleted right below, names of the key", false, kNames, kDeleteBelow, true},
      {"a key deleted right below, values below", true, kValues, kDeleteBelow, false},
      {"a value set in the key, values of the key", false, kValues, kSetInKey, true},
      {"a value set in the key, names of the key", false, kNames, kSetInKey, false},
      {"a value set deeper, values of the key", false, kValues, kSetBelow, false},
      {"a value set deeper, values below", true, kValues, kSetBelow, true},
      {"a value set deeper, names below", true, kNames, kSetBelow, false},
      {"a value set beside, everything below", true, kNames | kValues, kSetBeside, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    // Each case has a tree of its own, so what one case makes, such as Port2, cannot already exist
    // when a later case makes it.
    const std::string base = "Case" + std::to_string(++number);
    const std::string ports = this->Path(base + "\\Ports");
    this->fixture_.MakeKey(ports + "\\Port1");
    this->fixture_.MakeKey(this->Path(base + "\\Other"));
    const auto event = this->fixture_.NewEvent();
    platform::RegKey key = 0;
    ASSERT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine, ports, platform::kKeyNotify,
                                       &key),
              kErrorSuccess);
    ASSERT_EQ(this->registry().NotifyChange(key, c.subtree, c.filter, *event), kErrorSuccess)
        << c.name;
    // The change comes after NotifyChange has returned, so it falls within the wait. Deleting a
    // subkey counts as a change of names, which is why a wait for values alone does not see it.
    switch (c.change) {
      case kMakeBelow: this->fixture_.MakeKey(ports + "\\Port2"); break;
      case kMakeDeeper: this->fixture_.MakeKey(ports + "\\Port1\\Sub"); break;
      case kMakeBeside: this->fixture_.MakeKey(this->Path(base + "\\Other\\Sub")); break;
      case kDeleteBelow: this->fixture_.DeleteTree(ports + "\\Port1"); break;
      case kSetInKey: this->SetText(ports, "Note", "x"); break;
      case kSetBelow: this->SetText(ports + "\\Port1", "Label", "x"); break;
      case kSetBeside: this->SetText(this->Path(base + "\\Other"), "Note", "x"); break;
    }
    // The signal has to be taken before the key is closed, because closing ends the wait with a
    // signal and every case would then look signalled.
    EXPECT_EQ(this->fixture_.TakeSignal(*event), c.signalled) << c.name;
    EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);  // before its event goes
  }
}

// Closing a key ends its wait: the event is signalled, whatever changed.
TYPED_TEST_P(RegistryContract, ClosingAKeyEndsItsWaitSignalled) {
  this->fixture_.MakeKey(this->Path("Ports"));
  const auto event = this->fixture_.NewEvent();
  platform::RegKey key = 0;
  ASSERT_EQ(this->registry().OpenKey(platform::kHkeyLocalMachine, this->Path("Ports"),
                                     platform::kKeyNotify, &key),
            kErrorSuccess);
  ASSERT_EQ(this->registry().NotifyChange(key, true, platform::kNotifyChangeName, *event),
            kErrorSuccess);
  // Without this check, a signal already set before the close could pass for the one that the
  // close gives.
  EXPECT_FALSE(this->fixture_.TakeSignal(*event));
  EXPECT_EQ(this->registry().CloseKey(key), kErrorSuccess);
  EXPECT_TRUE(this->fixture_.TakeSignal(*event));
}

TYPED_TEST_P(RegistryContract, NotifyChangeTakesTheRightToBeToldAndAKeyThatStands) {
  this->fixture_.MakeKey(this->Path("Ports"));
  const auto event = this->fixture_.NewEvent();
  platform::RegKey read_only = this->Open("Ports", kKeyQueryValue);
  // Being told of changes is a right of its own, and the right to query does not include it.
  EXPECT_EQ(this->registry().NotifyChange(read_only, true, platform::kNotifyChangeName, *event),
            kErrorAccessDenied);
  platform::RegKey watched = this->Open("Ports", platform::kKeyNotify);
  this->fixture_.DeleteTree(this->Path("Ports"));
  // A wait on a deleted key is refused at once instead of being left pending, so a watcher learns
  // from the result that it has to open the key again.
  EXPECT_EQ(this->registry().NotifyChange(watched, true, platform::kNotifyChangeName, *event),
            platform::kErrorKeyDeleted);
  // Neither refused call may signal the event, or a watcher would take the refusal for a change.
  EXPECT_FALSE(this->fixture_.TakeSignal(*event));
}

REGISTER_TYPED_TEST_SUITE_P(RegistryContract,
                            QueryGivesTheStoredTypeAndBytesWhole,
                            QueryOfAMissingValueFindsNothing,
                            StringsInOddFormsComeBackAsStored,
                            NamesAndTextsOutsideTheCodePageGoThroughWhole,
                            SetValueStoresAnyTypeAndBytesExactly,
                            EnumeratesSubkeysAlphabeticallyWithoutCaseThenEnds,
                            CountSubkeysCountsTheKeysRightBelowAsTheyStandNow,
                            AKeyIsStampedWhenItsValuesOrTheKeysRightBelowChange,
                            OpenFindsKeysWithoutCaseAndNeverCreates,
                            SetStringWritesTextWithTerminatorAndReplaces,
                            AccessIsCheckedForEachOperation,
                            KeyDeletedWhileOpenCanNoLongerBeWrittenButCloses,
                            CreateKeyMakesAMissingKeyAndOpensAnExistingOneAsItIs,
                            CreateKeyIsRefusedWhatIsDeniedAndMakesNothing,
                            CreateKeyBelowAKeyDeletedMeanwhileMakesNothing,
                            EnumValueGivesEveryValueWithItsTypeAndBytes,
                            DeleteKeyTakesOnlyAKeyWithoutSubkeys,
                            ALinkNamedIsRefusedAndWhereItLeadsIsLeftAlone,
                            ALinkThatCannotBeToldIsTakenAsItselfAndLeadsNowhere,
                            DeleteValueTakesOneValueAndNeedsTheRightToSet,
                            NamesWithAZeroInsideAreRefusedNeverCut,
                            ValueNamesBeyondAsciiAreOneAsTheRegistryFoldsThem,
                            KeyNamesBeyondAsciiAreOneAsTheRegistryFoldsThem,
                            EnumeratesSubkeysBeyondAsciiByTheirLoweredUnits,
                            NotifyChangeSignalsOncePerWait,
                            NotifyChangeSeesTheChangesInItsScopeOnly,
                            ClosingAKeyEndsItsWaitSignalled,
                            NotifyChangeTakesTheRightToBeToldAndAKeyThatStands);

}  // namespace contract
