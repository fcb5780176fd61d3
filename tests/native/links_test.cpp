// Port keys that are links to other keys, on the memory registry (which follows links as
// Windows does): the save, the removal, the restore and its preview, and the loader
// refuse them and leave where they lead as it was; every other port goes on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/backups_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "shared/pending_names.h"
#include "shared/recording_port_list.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "store/port_record.h"
#include "store/port_restorer.h"
#include "store/port_saver.h"

namespace {

using platform::MemoryRegistry;
using platform::StoredValue;

constexpr uint32_t kNotify = 0xC0DE;
const std::string kVictim = "Software\\Victim";
const std::string kVictimTarget = "\\Registry\\Machine\\Software\\Victim";
const std::string kLinked = " is a link to another key, which the tool does not follow.";

std::string Key(int port) { return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port); }

class Recorder : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t, uintptr_t, intptr_t lparam) override { ports.push_back(lparam - 1); }
  std::vector<intptr_t> ports;
};

// Every value of a key and the names of its subkeys, as the registry holds them.
struct KeyContents {
  std::map<std::string, StoredValue> values;
  std::vector<std::string> subkeys;
  bool operator==(const KeyContents&) const = default;
};

class LinkTest : public ::testing::Test {
 public:
  void SetUp() override {
    registry_.SetText(kVictim, "Keep", "1");
    registry_.SetText(kVictim, "Paclen", "7");
    registry_.SetText(Key(3), "Paclen", "128");
    victim_before_ = Contents(kVictim);
  }
  void TearDown() override {
    EXPECT_EQ(Contents(kVictim), victim_before_) << "where the link leads is left as it was";
    EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open";
  }

  void Link(int port) { registry_.MakeLink(Key(port), kVictimTarget); }
  // The contents of the key at `path`, reached as another program reaches it.
  KeyContents Contents(const std::string& path) {
    KeyContents contents;
    platform::ScopedKey key(registry_);
    if (key.Open(platform::kHkeyLocalMachine, path,
                 platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys) != 0)
      return contents;
    std::string name, bytes;
    uint32_t type = 0;
    for (uint32_t i = 0; registry_.EnumValue(key.get(), i, &name, &type, &bytes) == 0; ++i)
      contents.values[name] = {type, bytes};
    for (uint32_t i = 0; registry_.EnumKey(key.get(), i, &name) == 0; ++i)
      contents.subkeys.push_back(name);
    return contents;
  }
  PortRecord& Applied(int port) {
    table_[port].MarkRead();
    return ApplyPaclen(port);
  }
  PortRecord& Removed(int port) {
    table_[port].MarkRead();
    table_[port].MarkRemoved();
    return table_[port];
  }
  // Applied on a number not listed: a new port, or one added again after its removal.
  PortRecord& AppliedNew(int port) {
    ApplyPaclen(port);
    for (const PortValue& value : kPortValues) table_[port].Edited.emplace(value.name);
    return table_[port];
  }
  PortRecord& ApplyPaclen(int port) {
    table_[port].Edited = {"Paclen"};
    table_[port].Paclen = "200";
    table_[port].MarkApplied();
    return table_[port];
  }
  std::string Save() {
    return DescribeSave(SavePorts(table_, registry_, messages_, kNotify, &backups_));
  }
  // Every backup written, as one text.
  std::string Backups() {
    std::string text;
    for (const auto& [name, bytes] : backups_.files)
      text += platform::Utf8FromUtf16(platform::Utf16FromLeBytes(bytes.substr(2)));
    return text;
  }

  MemoryRegistry registry_;
  PortTable table_;
  Recorder messages_;
  platform::MemoryBackupFolder backups_;
  KeyContents victim_before_;
};

// How the operator's change of port 8 meets a link in its key's place.
struct SaveCase {
  const char* name;
  std::function<void(LinkTest&)> arrange;
  const char* report;  // for port 8
};

std::vector<SaveCase> SaveCases() {
  return {
      {"AnEditedPort", [](LinkTest& t) { t.Link(8); t.Applied(8); },
       "Port 8 was not saved: its registry key"},
      {"ARemovedPort", [](LinkTest& t) { t.Link(8); t.Removed(8); },
       "Port 8 was not removed: its registry key"},
      {"ANewPort", [](LinkTest& t) { t.Link(8); t.AppliedNew(8); },
       "Port 8 was not saved: its registry key"},
      {"ARemovedPortAddedAgain", [](LinkTest& t) {
         t.Link(8);
         t.Removed(8);
         t.AppliedNew(8);
       },
       "Port 8 was not saved: its registry key"},
      // Made by another program after the save found no key, before it makes one.
      {"ANewPortWhoseKeyBecomesALink",
       [](LinkTest& t) {
         t.AppliedNew(8);
         t.backups_.while_writing = [&t](const std::string&) {
           if (!t.registry_.KeyExists(Key(8)) && !t.registry_.IsLink(Key(8))) t.Link(8);
         };
       },
       "Port 8 was not saved: its registry key"},
  };
}

class LinkedPortSave : public LinkTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(LinkedPortSave, IsRefusedAndSaidSoAndTheOtherPortsAreSaved) {
  GetParam().arrange(*this);
  Applied(3);
  EXPECT_EQ(Save(), std::string("Port 3 was saved.\n") + GetParam().report + kLinked);
  EXPECT_EQ(registry_.ReadText(Key(3), "Paclen"), "200");
  EXPECT_EQ(messages_.ports, std::vector<intptr_t>{3});
  EXPECT_TRUE(registry_.IsLink(Key(8))) << "the link stands";
  EXPECT_EQ(Backups().find("Port8"), std::string::npos) << Backups();
  EXPECT_TRUE(table_.AnyUnsaved()) << "port 8's change is kept, not taken as saved";
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedPortSave, ::testing::ValuesIn(SaveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The ports key itself a link: no port key below it is reached through it.
TEST_F(LinkTest, APortsKeyThatIsALinkIsRefusedForEveryPort) {
  registry_.SetText(kVictim + "\\Port3", "Paclen", "128");
  victim_before_ = Contents(kVictim);
  const KeyContents victims_port_3 = Contents(kVictim + "\\Port3");
  registry_.DeleteTree(kPortsKeyPath);
  registry_.MakeLink(kPortsKeyPath, kVictimTarget);
  Applied(3);
  AppliedNew(5);
  EXPECT_EQ(Save(), "Port 3 was not saved: the ports key" + kLinked +
                        "\nPort 5 was not saved: the ports key" + kLinked);
  EXPECT_EQ(Contents(kVictim + "\\Port3"), victims_port_3);
  EXPECT_TRUE(messages_.ports.empty());

  RecordingPortList list;
  PortTable loaded;
  EXPECT_EQ(DescribeNoPorts(LoadPorts(registry_, loaded, list)),
            "No ports: HKLM\\Software\\Orvane\\Ports cannot be read (it is a link "
            "to another key, which the tool does not follow)");
  EXPECT_TRUE(list.rows.empty());
}

RegFilePortKey Set(int port, const std::string& paclen) {
  return {port,
          {EditorPortKeyPath(port, true), false,
           {{"Paclen", platform::kRegSz, platform::StoredString(paclen)}}, {"Keep"}}};
}
RegFilePortKey Remove(int port) { return {port, {EditorPortKeyPath(port, true), true, {}, {}}}; }

// A crafted backup that sets and deletes values in port 9 and removes port 7, both
// links: neither is followed, the preview says so, and port 3 is put back.
TEST_F(LinkTest, ARestoreLeavesLinkedPortsAndPutsBackTheOthers) {
  Link(7);
  Link(9);
  const std::vector<RegFilePortKey> keys = {Set(3, "80"), Remove(7), Set(9, "99")};
  EXPECT_EQ(ChangesOfRestore(keys, registry_),
            (std::vector<std::string>{
                "Port 3  Paclen  128 -> 80",
                "Port 7  a link to another key, which the tool does not follow: left as it is",
                "Port 9  a link to another key, which the tool does not follow: left as it is"}));
  const RestoreResult result =
      RestorePorts(keys, registry_, messages_, kNotify, backups_, "restored.reg");
  EXPECT_EQ(DescribeRestore(result), "Port 3 was put back.\n"
                                     "Port 7 was not put back: its registry key" + kLinked +
                                     "\nPort 9 was not put back: its registry key" + kLinked);
  EXPECT_EQ(DescribePutBack(result), "Port 3 was put back from the backup.");
  EXPECT_EQ(registry_.ReadText(Key(3), "Paclen"), "80");
  EXPECT_TRUE(registry_.IsLink(Key(7)) && registry_.IsLink(Key(9)));
  EXPECT_EQ(messages_.ports, std::vector<intptr_t>{3});
  EXPECT_EQ(Backups().find("Port7"), std::string::npos);
  EXPECT_EQ(Backups().find("Port9"), std::string::npos);
}

// A link among the port keys is no port: what it leads to is not listed as one, and
// the ports beside it are.
TEST_F(LinkTest, TheLoaderListsNoLinkedPort) {
  Link(7);
  RecordingPortList list;
  PortTable loaded;
  EXPECT_EQ(LoadPorts(registry_, loaded, list).outcome, PortsFound::kPorts);
  EXPECT_EQ(list.rows, (std::vector<ListRow>{{"3", "", ""}}));
  EXPECT_EQ(loaded[7].pending(), Pending::kEmpty);
}

}  // namespace
