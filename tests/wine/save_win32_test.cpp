// The save on the real registry of the Wine prefix, with its announcements received by
// another process: the notify_listener program beside this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/messages_win32.h"
#include "platform/registry_win32.h"
#include "shared/recording_port_list.h"
#include "shared/port_table.h"
#include "store/cargaregistro.h"
#include "store/saveports.h"
#include "wine/support/listener.h"
#include "wine/support/win32_registry_fixture.h"

namespace {

class SaveOnWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPortTable();
    ConfigModified = true;
    NotifyMessage = messages_.Register("ORVANECFG_NOTIFY");
    fixture_.DeleteTree(kPortsKeyPath);
  }
  void TearDown() override { fixture_.DeleteTree(kPortsKeyPath); }

  std::string Key(int port) {
    return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port);
  }
  // The listener's line for the announcement of a port.
  std::string Line(int port) {
    return std::to_string(NotifyMessage) + " 0 " + std::to_string(port + 1);
  }
  std::optional<std::string> Stored(int port, const char* name) {
    return fixture_.ReadText(Key(port), name);
  }

  wine_registry::Win32RegistryFixture fixture_;
  platform::Win32Registry registry_;
  platform::Win32WindowMessages messages_;
  test::Listener listener_;
};

TEST_F(SaveOnWin32, WritesAppliedPortsAndAnnouncesThemInAscendingOrder) {
  ASSERT_TRUE(listener_.Ready());
  fixture_.SetText(Key(3), "Beacon", "untouched");
  fixture_.SetText(Key(5), "Paclen", "1280");
  fixture_.MakeKey(Key(12));
  PortRecord& twelve = PortTable[12];
  twelve.InUse = twelve.Changed = 1;
  StoreText(twelve.Driver, "TCP");
  StoreText(twelve.BaudRate, "6300");
  StoreText(twelve.FwdPeriod, "15");
  PortRecord& three = PortTable[3];
  three.InUse = three.Changed = 1;
  StoreText(three.UiListsFlag, "L");
  StoreText(three.ReadOnlyFlag, "R");
  StoreText(three.PortUse, "G");
  PortTable[5].InUse = 1;  // loaded, not applied

  EXPECT_TRUE(SavePorts(registry_, messages_, nullptr).failures.empty());

  EXPECT_EQ(listener_.Received(), (std::vector<std::string>{Line(3), Line(12)}));
  EXPECT_GE(NotifyMessage, 0xC000u);
  auto value = fixture_.Read(Key(12), "Driver");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<uint32_t>(REG_SZ));
  EXPECT_EQ(value->bytes, std::string("TCP\0", 4));
  EXPECT_EQ(Stored(12, "BaudRate"), "6300");
  EXPECT_EQ(Stored(12, "FwdPeriode"), "00/15");
  EXPECT_EQ(Stored(12, "Mode"), "G");
  EXPECT_EQ(Stored(12, "Label"), "Default");
  EXPECT_EQ(Stored(3, "Mode"), "LRG");
  EXPECT_EQ(Stored(3, "Driver"), "");
  EXPECT_EQ(Stored(3, "Paclen"), "80");
  EXPECT_EQ(Stored(3, "Beacon"), "untouched");
  EXPECT_EQ(Stored(5, "Paclen"), "1280");
  EXPECT_EQ(Stored(5, "Label"), "Default");
}

TEST_F(SaveOnWin32, AppliedPortWhoseKeyWasDeletedIsReportedAndNotAnnounced) {
  ASSERT_TRUE(listener_.Ready());
  fixture_.SetText(Key(3), "Driver", "BPQ");
  fixture_.SetText(Key(12), "Driver", "AGW");
  RecordingPortList list;
  LoadPorts(registry_, list);
  ASSERT_EQ(list.rows.size(), 2u);
  PortTable[3].Changed = PortTable[12].Changed = 1;
  fixture_.DeleteTree(Key(12));  // another program removes it after the loading

  auto failures = SavePorts(registry_, messages_, nullptr).failures;

  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(DescribeSaveFailures(failures), "Could not save port 12: the registry key is missing.");
  EXPECT_FALSE(fixture_.KeyExists(Key(12)));
  EXPECT_EQ(Stored(3, "Driver"), "BPQ");
  EXPECT_EQ(Stored(3, "Com"), "0");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{Line(3)});
}

}  // namespace
