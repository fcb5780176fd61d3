// The port loader on the real registry of the Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "platform/registry_win32.h"
#include "shared/pending_names.h"
#include "shared/recording_port_list.h"
#include "store/port_loader.h"
#include "wine/support/win32_registry_fixture.h"

namespace {

// The ports key is deleted before and after each test, and the table and the list are new for each
// one, so what is loaded comes from the keys that the test wrote itself.
class LoaderOnWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A run that was cut short never reached TearDown, so its keys are cleared here first.
    fixture_.DeleteTree(kPortsKeyPath);
  }
  void TearDown() override { fixture_.DeleteTree(kPortsKeyPath); }

  void SetText(const std::string& key, const std::string& name, const std::string& text) {
    fixture_.SetText(std::string(kPortsKeyPath) + "\\" + key, name, text);
  }

  wine_registry::Win32RegistryFixture fixture_;
  platform::Win32Registry registry_;
  PortTable table_;
  RecordingPortList list_;
};

TEST_F(LoaderOnWin32, LoadsThePortKeysOfThe32BitView) {
  SetText("Port7", "Driver", "BPQ");
  SetText("Port7", "Paclen", "1280");  // longer than its field: shown whole all the same
  SetText("Port7", "FwdPeriode", "05/ 45 min");
  SetText("Port7", "Mode", "GRL");
  SetText("Port7", "Label", "VHF");
  // The lower-case key name still gives a port: the row "12" is expected below.
  SetText("port12", "Driver", "TCP");
  SetText("port12", "BaudRate", "6300");
  // A leading zero, three digits, nine digits or no number: none of these may give a row. Each has
  // a Driver value, so a row is missing because of the key's name and not for want of data.
  for (const char* skipped : {"Port07", "Port100", "Port123456789", "PortX"})
    SetText(skipped, "Driver", "AGW");

  LoadPorts(registry_, table_, list_);

  // Port 12 comes before port 7: the order is that of the text, not of the number.
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"12", "TCP", ""}, {"7", "BPQ", "VHF"}}));
  EXPECT_EQ(table_[7].Paclen, "1280");
  // FwdPeriode is split at the slash: "05/ 45 min" gives the minute "05" and the period "45",
  // without the blank and the unit.
  EXPECT_EQ(table_[7].FwdMinute, "05");
  EXPECT_EQ(table_[7].FwdPeriod, "45");
  EXPECT_EQ(table_[7].UiListsFlag + table_[7].ReadOnlyFlag +
                table_[7].PortUse,
            "LRG");
  EXPECT_EQ(table_[12].BaudRate, "6300");
  EXPECT_EQ(table_[12].pending(), Pending::kNone);
  EXPECT_EQ(table_[10].pending(), Pending::kEmpty);
}

TEST_F(LoaderOnWin32, PortsOfThe64BitViewAreNotSeen) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports\\Port1", 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A row put in beforehand. It must still be there after the load, which finds no ports key and
  // so leaves the list as it was.
  list_.rows = {{"earlier"}};
  LoadPorts(registry_, table_, list_);
  // RegDeleteKeyExA refuses a key that has subkeys, so the three go from the innermost outwards.
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports\\Port1", KEY_WOW64_64KEY, 0);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Ports", KEY_WOW64_64KEY, 0);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvane", KEY_WOW64_64KEY, 0);
  EXPECT_EQ(list_.rows, (std::vector<ListRow>{{"earlier"}}));
}

}  // namespace
