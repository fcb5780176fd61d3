/*
 * Runs the shared registry contract against the in-memory registry, then tests behaviour
 * particular to that registry. An adapter forwards the contract's calls to one registry object, so
 * the typed suite can drive it like any other registry. The later tests use a second fixture: they
 * build keys by path, arrange a denied right or a fault, and then work through handles and compare
 * the result codes with what is left stored, open or waiting. GoogleTest builds a new fixture for
 * each test, so keys, faults and counts do not carry over from one test to the next.
 */
#include "platform/registry_memory.h"

#include <gtest/gtest.h>

#include "shared/registry_contract.h"

namespace {

using namespace platform;

// Adapter between the contract and the memory registry. Setup and inspection go straight to the
// stored keys by path, while registry() hands out the same object for calls through handles, so
// both sides see one state.
class MemoryFixture : public contract::RegistryFixture {
 public:
  Registry& registry() override { return memory_; }
  void MakeKey(const std::string& path) override { memory_.CreateKey(path); }
  void SetRaw(const std::string& path, const std::string& name, uint32_t type,
              const std::string& bytes) override {
    memory_.SetRaw(path, name, type, bytes);
  }
  // Type and bytes are passed on undecoded, so the contract can compare the stored form; a missing
  // value becomes nullopt.
  std::optional<contract::RawValue> Read(const std::string& path,
                                         const std::string& name) override {
    auto value = memory_.ReadValue(path, name);
    if (!value) return std::nullopt;
    return contract::RawValue{value->type, value->bytes};
  }
  bool KeyExists(const std::string& path) override { return memory_.KeyExists(path); }
  void DeleteTree(const std::string& path) override { memory_.DeleteTree(path); }
  // A link's target is written as a native path, in which \Registry\Machine is HKEY_LOCAL_MACHINE.
  // The contract gives the target relative to that root, so the prefix is added here: A\B becomes
  // \Registry\Machine\A\B.
  void MakeLink(const std::string& path, const std::string& target) override {
    memory_.MakeLink(path, "\\Registry\\Machine\\" + target);
  }
  bool IsLink(const std::string& path) override { return memory_.IsLink(path); }
  void DenyRights(const std::string& path, uint32_t rights) override {
    memory_.DenyAccess(path, rights);
  }
  std::unique_ptr<ChangeEvent> NewEvent() override { return std::make_unique<MemoryEvent>(); }
  // The downcast is valid only because NewEvent makes MemoryEvent objects; an event of another
  // kind must not be passed in.
  bool TakeSignal(ChangeEvent& event) override {
    return static_cast<MemoryEvent&>(event).TakeSignal();
  }
  // Time is moved by hand, by one tick, so the contract need not sleep here.
  void LetTheClockMove() override { memory_.MoveClock(MemoryRegistry::kTickOfWindowsClock); }

 private:
  MemoryRegistry memory_;
};

}  // namespace

namespace contract {
// GoogleTest requires a typed suite to be instantiated in the namespace that registered it, hence
// the step out of the unnamed one. MemoryFixture is still visible from here.
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, RegistryContract, MemoryFixture);
}  // namespace contract

namespace {

// What only the memory registry offers: faults on demand and a count of open keys.
class MemoryRegistryFaults : public ::testing::Test {
 protected:
  // Opens a path below HKEY_LOCAL_MACHINE and checks the result code. The check is not fatal, so
  // the test goes on after a mismatch. The caller owns the handle and must close it where open
  // handles or waits matter.
  RegKey Open(const char* path, uint32_t access, int32_t expected = kErrorSuccess) {
    RegKey key = 0;
    EXPECT_EQ(registry_.OpenKey(kHkeyLocalMachine, path, access, &key), expected) << path;
    return key;
  }
  MemoryRegistry registry_;
};

TEST_F(MemoryRegistryFaults, DeniedRightsRefuseOnlyOpensThatAskForThem) {
  registry_.CreateKey("Software\\Orvane\\Ports\\Port1");
  registry_.DenyAccess("Software\\Orvane\\Ports\\Port1", kKeySetValue);
  // Full access includes the denied right to set values, so the whole open is refused, not granted
  // with fewer rights.
  Open("Software\\Orvane\\Ports\\Port1", kKeyAllAccess, kErrorAccessDenied);
  Open("Software\\Orvane\\Ports\\Port1", kKeySetValue, kErrorAccessDenied);
  RegKey reading = Open("Software\\Orvane\\Ports\\Port1", kKeyQueryValue);
  EXPECT_NE(reading, 0u);
  RegKey parent = Open("Software\\Orvane\\Ports", kKeyAllAccess);
  EXPECT_NE(parent, 0u) << "the parent keeps its rights";
  // The two that succeeded, reading and parent; the refused opens leave no handle behind.
  EXPECT_EQ(registry_.OpenHandleCount(), 2);
}

TEST_F(MemoryRegistryFaults, FailingValueRefusesOnlyThatNameAndChangesNothing) {
  registry_.SetText("K", "Paclen", "80");
  // The fault is set in another letter case than the write below uses, and still has to match it.
  registry_.FailSetValue("K", "paclen");
  RegKey key = Open("K", kKeyAllAccess);
  EXPECT_EQ(registry_.SetString(key, "Paclen", "250"), kErrorWriteFault);
  EXPECT_EQ(registry_.SetString(key, "Com", "1"), kErrorSuccess);
  EXPECT_EQ(registry_.ReadText("K", "Paclen"), "80");
  EXPECT_EQ(registry_.ReadText("K", "Com"), "1");
}

TEST_F(MemoryRegistryFaults, FailingKeyRefusesEveryValue) {
  registry_.CreateKey("K");
  registry_.FailSetValues("K");
  RegKey key = Open("K", kKeyAllAccess);
  EXPECT_EQ(registry_.SetString(key, "Com", "1"), kErrorWriteFault);
  // A refused write must not leave an empty value behind either.
  EXPECT_FALSE(registry_.ReadValue("K", "Com").has_value());
}

TEST_F(MemoryRegistryFaults, CountsOpenHandlesUntilClosedOnce) {
  registry_.CreateKey("A\\B");
  RegKey a = Open("A", kKeyQueryValue);
  RegKey b = Open("a\\b", kKeyQueryValue);
  EXPECT_NE(a, b);
  EXPECT_EQ(registry_.OpenHandleCount(), 2);
  EXPECT_EQ(registry_.CloseKey(a), kErrorSuccess);
  // The second close is refused and must not lower the count again: it goes from 2 to 1 and stays
  // there.
  EXPECT_EQ(registry_.CloseKey(a), kErrorInvalidHandle);
  EXPECT_EQ(registry_.OpenHandleCount(), 1);
  // Deleting the key does not close its handle: b still closes with success and brings the count
  // to 0.
  registry_.DeleteTree("A");
  EXPECT_EQ(registry_.CloseKey(b), kErrorSuccess);
  EXPECT_EQ(registry_.OpenHandleCount(), 0);
  EXPECT_EQ(registry_.CloseKey(kHkeyLocalMachine), kErrorSuccess);
}

// What Windows checks and Wine does not: the right to make keys, on the handle that a
// key is made below and on the key that would receive it.
TEST_F(MemoryRegistryFaults, MakingAKeyTakesTheRightToMakeKeys) {
  registry_.CreateKey("Ports\\Port1");
  RegKey query_only = Open("Ports", kKeyQueryValue);
  RegKey key = 0;
  bool created = false;
  EXPECT_EQ(registry_.CreateKey(query_only, "Port2", kKeySetValue, &key, &created),
            kErrorAccessDenied);
  EXPECT_EQ(registry_.CreateKey(query_only, "Port1", kKeySetValue, &key, &created),
            kErrorSuccess)
      << "an existing key is only opened";
  EXPECT_FALSE(created);
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);

  // From here the handle is a root, which grants all rights, so the refusal can only come from the
  // key that would receive the new one.
  registry_.DenyAccess("Ports", kKeyCreateSubKey);
  EXPECT_EQ(registry_.CreateKey(kHkeyLocalMachine, "Ports\\Port2", kKeySetValue, &key, &created),
            kErrorAccessDenied);
  EXPECT_FALSE(registry_.KeyExists("Ports\\Port2"));
  EXPECT_EQ(registry_.CreateKey(kHkeyLocalMachine, "Ports\\Port1", kKeySetValue, &key, &created),
            kErrorSuccess);
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);
  // A handle that was not given out is reported as invalid, not as lacking rights.
  EXPECT_EQ(registry_.CreateKey(0x1234, "Port2", kKeySetValue, &key, &created),
            kErrorInvalidHandle);
  EXPECT_EQ(registry_.CloseKey(query_only), kErrorSuccess);
  EXPECT_EQ(registry_.OpenHandleCount(), 0);
}

// What Windows checks and Wine does not: counting a key's subkeys takes the right to
// query its values.
TEST_F(MemoryRegistryFaults, CountingSubkeysTakesTheRightToQuery) {
  registry_.CreateKey("Ports\\Port1");
  RegKey list_only = Open("Ports", kKeyEnumerateSubKeys);
  // A value no count here could give, so the check after the refusal shows that the output was
  // left alone.
  uint32_t count = 99;
  EXPECT_EQ(registry_.CountSubkeys(list_only, &count), kErrorAccessDenied);
  EXPECT_EQ(count, 99u);
  EXPECT_EQ(registry_.CountSubkeys(kHkeyLocalMachine, &count), kErrorSuccess);
  // Ports alone is counted; Port1 lies one level further down.
  EXPECT_EQ(count, 1u) << "a root grants every right";
  EXPECT_EQ(registry_.CloseKey(list_only), kErrorSuccess);
}

TEST_F(MemoryRegistryFaults, FailingMakeRefusesNewKeysBelowThatKeyOnly) {
  registry_.CreateKey("Ports\\Port1");
  registry_.FailCreateKeys("Ports");
  RegKey key = 0;
  bool created = false;
  EXPECT_EQ(registry_.CreateKey(kHkeyLocalMachine, "Ports\\Port2", kKeySetValue, &key, &created),
            kErrorWriteFault);
  EXPECT_FALSE(registry_.KeyExists("Ports\\Port2"));
  EXPECT_EQ(registry_.CreateKey(kHkeyLocalMachine, "Ports\\Port1", kKeySetValue, &key, &created),
            kErrorSuccess)
      << "an existing key is only opened";
  EXPECT_FALSE(created);
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);
  // The fault sits on Ports and covers keys made directly below it. Sub is made below Port1, so it
  // succeeds.
  EXPECT_EQ(registry_.CreateKey(kHkeyLocalMachine, "Ports\\Port1\\Sub", kKeySetValue, &key,
                                &created),
            kErrorSuccess)
      << "below another key";
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);
}

TEST_F(MemoryRegistryFaults, TextsAreStoredAsUtf16AndReadBackUpToTheTerminator) {
  registry_.SetText("K", "Label", "Port \xce\xa9");
  EXPECT_EQ(registry_.ReadText("K", "label"), "Port \xce\xa9");
  // The length is given because the zeros inside would otherwise end the string after "P". Six
  // characters and the terminator make 7 units, or 14 bytes; U+03A9 is stored low byte first, as
  // A9 03.
  EXPECT_EQ(registry_.ReadValue("K", "Label")->bytes,
            std::string("P\0o\0r\0t\0 \0\xa9\x03\0\0", 14));
  EXPECT_FALSE(registry_.ReadText("K", "Other").has_value());
  EXPECT_FALSE(registry_.ReadText("Missing", "Label").has_value());
}

// Where Windows is stricter than Wine, and the memory registry with it: a wait asked for
// again on a key whose wait still stands is one more wait, and is counted.
TEST_F(MemoryRegistryFaults, AWaitAskedForWhileOneStandsIsCountedAsAnother) {
  registry_.CreateKey("Ports");
  MemoryEvent event;
  RegKey ports = Open("Ports", kKeyNotify);
  EXPECT_EQ(registry_.NotifyChange(ports, true, kNotifyChangeName, event), kErrorSuccess);
  EXPECT_EQ(registry_.ExtraWaits(), 0);
  EXPECT_EQ(registry_.NotifyChange(ports, true, kNotifyChangeName, event), kErrorSuccess);
  EXPECT_EQ(registry_.ExtraWaits(), 1);
  EXPECT_EQ(registry_.PendingWaits(event), 2);

  // A new subkey is a change of name in the watched tree, so it ends both waits and signals the
  // event they share.
  registry_.CreateKey("Ports\\Port1");
  EXPECT_TRUE(event.TakeSignal());
  EXPECT_EQ(registry_.PendingWaits(event), 0) << "both end at the change";
  EXPECT_EQ(registry_.NotifyChange(ports, true, kNotifyChangeName, event), kErrorSuccess);
  EXPECT_EQ(registry_.ExtraWaits(), 1) << "waiting again after the end is no extra wait";
  // This total keeps waits that have ended, so it is 3, while the extra waits stay at 1 and the
  // pending ones had dropped to 0.
  EXPECT_EQ(registry_.WaitsAskedFor(event), 3);
  EXPECT_EQ(registry_.CloseKey(ports), kErrorSuccess);
}

// As Wine shows it: a key deleted keeps its wait until it is closed, and a key made
// again under its name is another key.
TEST_F(MemoryRegistryFaults, AWaitOnAKeyDeletedEndsWhenTheKeyIsClosed) {
  registry_.CreateKey("Orvane\\Ports");
  MemoryEvent event;
  RegKey ports = Open("Orvane\\Ports", kKeyNotify);
  ASSERT_EQ(registry_.NotifyChange(ports, true, kNotifyChangeName | kNotifyChangeLastSet, event),
            kErrorSuccess);
  registry_.DeleteTree("Orvane\\Ports");
  // Making the key again and setting a value are both kinds of change the wait asks for. A wait
  // tied to the path instead of the deleted key would be signalled here.
  registry_.SetText("Orvane\\Ports\\Port1", "Label", "Again");
  EXPECT_FALSE(event.TakeSignal());
  EXPECT_EQ(registry_.PendingWaits(event), 1);
  EXPECT_EQ(registry_.CloseKey(ports), kErrorSuccess);
  EXPECT_TRUE(event.TakeSignal());
  EXPECT_EQ(registry_.PendingWaits(event), 0);
}

TEST_F(MemoryRegistryFaults, FailingNotificationsRefuseTheNextWaitsOnThatKey) {
  registry_.CreateKey("Ports");
  // The number is how many waits to refuse: the two in the loop use it up, and the third is
  // accepted.
  registry_.FailNotifications("Ports", 2);
  MemoryEvent event;
  RegKey ports = Open("Ports", kKeyNotify);
  for (int refused = 0; refused < 2; ++refused) {
    EXPECT_EQ(registry_.NotifyChange(ports, true, kNotifyChangeName, event),
              MemoryRegistry::kErrorNoSystemResources);
  }
  // A refused wait is not left standing on the event.
  EXPECT_EQ(registry_.PendingWaits(event), 0);
  EXPECT_EQ(registry_.NotifyChange(ports, true, kNotifyChangeName, event), kErrorSuccess);
  EXPECT_EQ(registry_.CloseKey(ports), kErrorSuccess);
}

}  // namespace
