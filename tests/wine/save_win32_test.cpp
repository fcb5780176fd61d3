// The save on the real registry of the Wine prefix, with its announcements received by
// another process: the notify_listener program beside this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/backups_win32.h"
#include "platform/messages_win32.h"
#include "platform/registry_win32.h"
#include "platform/text.h"
#include "shared/pending_names.h"
#include "shared/recording_port_list.h"
#include "store/port_loader.h"
#include "store/port_saver.h"
#include "wine/support/backups.h"
#include "wine/support/listener.h"
#include "wine/support/win32_registry_fixture.h"

namespace {

// These tests run SavePorts against the registry of the Wine prefix and compare what it stores and
// announces with what was there before. A test first puts keys in place through fixture_, then
// fills table_ by hand or with LoadPorts, marks ports as applied and names their changed values in
// Edited. After the save the keys are read back past the code under test, and listener_ gives the
// announcements that its own process received. The tests share one ports key, deleted before and
// after each of them, so they can't run side by side in one prefix.
class SaveOnWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A registered message has the same number in every process that registers the same name,
    // which is how the listener's process can recognise the broadcast.
    notify_ = messages_.Register("ORVANECFG_NOTIFY");
    fixture_.DeleteTree(kPortsKeyPath);
  }
  void TearDown() override { fixture_.DeleteTree(kPortsKeyPath); }

  std::string Key(int port) {
    return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port);
  }
  // The listener's line for the announcement of a port.
  std::optional<std::string> Stored(int port, const char* name) {
    // A missing value gives nullopt, which differs from an empty text: after the first test's
    // save, port 3's Driver is "" while port 5's Label is nullopt.
    return fixture_.ReadText(Key(port), name);
  }

  wine_registry::Win32RegistryFixture fixture_;
  platform::Win32Registry registry_;
  platform::Win32WindowMessages messages_;
  PortTable table_;
  uint32_t notify_ = 0;
  test::Listener listener_;
};

TEST_F(SaveOnWin32, WritesAppliedPortsAndAnnouncesThemInAscendingOrder) {
  // A broadcast reaches only windows that already exist, so the listener has to be up before the
  // save.
  ASSERT_TRUE(listener_.Ready());
  fixture_.SetText(Key(3), "Beacon", "untouched");
  fixture_.SetText(Key(5), "Paclen", "1280");
  // An empty key is enough, but it must exist: port 12 is marked as read below, and a read port
  // without a key counts as removed by another program.
  fixture_.MakeKey(Key(12));
  PortRecord& twelve = table_[12];
  twelve.MarkRead();
  twelve.MarkApplied();
  // Edited holds the names of registry values, not of members: the member FwdPeriod goes with
  // "FwdPeriode".
  twelve.Edited = {"Driver", "BaudRate", "FwdPeriode"};
  twelve.Driver = "TCP";
  twelve.BaudRate = "6300";
  twelve.FwdPeriod = "15";
  PortRecord& three = table_[3];
  three.MarkRead();
  three.MarkApplied();
  // One value is put together from three members: "L", "R" and "G" are stored as "LRG". Port 12
  // sets none of them and gets "G".
  three.Edited = {"Mode"};
  three.UiListsFlag = "L";
  three.ReadOnlyFlag = "R";
  three.PortUse = "G";
  table_[5].MarkRead();  // loaded, not applied

  EXPECT_TRUE(SavePorts(table_, registry_, messages_, notify_, nullptr).Whole());

  EXPECT_EQ(listener_.Received(), (std::vector<std::string>{test::Listener::Line(3), test::Listener::Line(12)}));
  // Registered messages are numbered from 0xC000 up; a failed registration would give 0.
  EXPECT_GE(notify_, 0xC000u);
  auto value = fixture_.Read(Key(12), "Driver");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<uint32_t>(REG_SZ));
  // Three UTF-16 characters and the terminator make 8 bytes. The length is passed because the text
  // would otherwise end at the first zero byte.
  EXPECT_EQ(value->bytes, std::string("T\0C\0P\0\0\0", 8));
  EXPECT_EQ(Stored(12, "BaudRate"), "6300");
  EXPECT_EQ(Stored(12, "FwdPeriode"), "00/15");
  EXPECT_EQ(Stored(12, "Mode"), "G");
  // Label isn't in Edited, but the key lacked it, so the save fills in the record's default.
  EXPECT_EQ(Stored(12, "Label"), "Default");
  EXPECT_EQ(Stored(3, "Mode"), "LRG");
  EXPECT_EQ(Stored(3, "Driver"), "");
  EXPECT_EQ(Stored(3, "Paclen"), "80");
  EXPECT_EQ(Stored(3, "Beacon"), "untouched");
  EXPECT_EQ(Stored(5, "Paclen"), "1280");
  EXPECT_FALSE(Stored(5, "Label").has_value()) << "not applied: not written";
}

// In the real registry: an applied port whose key another program removed after the
// loading is made again only on Yes; on No nothing is made or announced for it.
TEST_F(SaveOnWin32, AppliedPortWhoseKeyWasDeletedIsMadeAgainOnlyOnYes) {
  ASSERT_TRUE(listener_.Ready());
  fixture_.SetText(Key(3), "Driver", "BPQ");
  fixture_.SetText(Key(12), "Driver", "AGW");
  RecordingPortList list;
  LoadPorts(registry_, table_, list);
  ASSERT_EQ(list.rows.size(), 2u);
  table_[3].MarkApplied();
  table_[12].MarkApplied();
  table_[3].Edited = {"Com"};
  // Copied while still applied, because the first save empties the table's entry when the answer
  // is to keep the removal.
  const PortRecord twelve = table_[12];
  fixture_.DeleteTree(Key(12));  // another program removes it after the loading
  auto answering = [](LostUpdateAnswer answer) {
    return [answer](const std::vector<LostUpdate>&) { return answer; };
  };

  EXPECT_TRUE(SavePorts(table_, registry_, messages_, notify_, nullptr,
                        answering(LostUpdateAnswer::kKeepTheirs)).Whole());
  EXPECT_FALSE(fixture_.KeyExists(Key(12)));
  EXPECT_EQ(table_[12].pending(), Pending::kEmpty);
  EXPECT_EQ(Stored(3, "Driver"), "BPQ");
  EXPECT_EQ(Stored(3, "Com"), "0");
  EXPECT_EQ(listener_.Received(), std::vector<std::string>{test::Listener::Line(3)});

  // Brings the applied edit back for a second save with the other answer. Port 3 was saved the
  // first time and is not announced again; the listener's list grows from 3 to 3, 12.
  table_[12] = twelve;
  EXPECT_TRUE(SavePorts(table_, registry_, messages_, notify_, nullptr,
                        answering(LostUpdateAnswer::kWriteOurs)).Whole());
  EXPECT_EQ(Stored(12, "Driver"), "AGW");
  EXPECT_EQ(Stored(12, "Label"), "Default");
  EXPECT_EQ(listener_.Received(),
            (std::vector<std::string>{test::Listener::Line(3), test::Listener::Line(12)}));
}

// The backup of a save, imported with the prefix's own registry editor as an operator
// would ("regedit /S"), puts every key that the save changed back as it was, byte for
// byte and type for type, and removes the key that the save made.
using KeyContents = std::map<std::string, std::pair<DWORD, std::string>>;

// Every value of a key of the 32-bit view, as stored, read with advapi32 alone.
KeyContents ReadKey(const std::string& path) {
  KeyContents contents;
  HKEY key = nullptr;
  // A key that can't be opened gives an empty map, just as a key without values does, so the
  // absence of a key has to be checked with KeyExists.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(path).c_str(), 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return contents;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    std::string data(1 << 17, '\0');
    // Both lengths go in as capacities and come back as actual sizes, so they are set anew for
    // each value. A value above 131072 bytes would end the loop early.
    DWORD name_length = 16384, size = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValueW(key, index, name, &name_length, nullptr, &type,
                      reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
      break;
    data.resize(size);
    contents[platform::Utf8FromWide(std::wstring_view(name, name_length))] = {type, data};
  }
  RegCloseKey(key);
  return contents;
}

std::string Utf16(const std::string& text) { return platform::StoredString(text); }

TEST_F(SaveOnWin32, TheBackupImportedByTheRegistryEditorPutsEveryKeyBackAsItWas) {
  using namespace std::string_literals;
  // Has to stand before the save, so that the backup lands in this test's own folder, where
  // exactly one file is expected.
  test::OwnLocalAppData local("orvane_save_backup_test");
  std::string bytes;
  // As 7 and 256 share no factor, the first 256 steps give every byte value once; the other 44
  // repeat.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  // The values cover what a text format can easily lose: quotes, backslashes, line breaks,
  // characters outside ASCII, a zero inside a string ("Inside"), a string without terminator
  // ("Bare"), and the key's unnamed value. The s suffix keeps the zero bytes in the literals.
  const std::pair<const char*, contract::RawValue> three[] = {
      {"Com", {REG_SZ, Utf16("1")}},
      {"Label", {REG_SZ, Utf16("C:\\BBS \"main\" \xc3\xa9t\xc3\xa9 \xce\xa9 \xe2\x98\x83 \xe8\xa1\xa8\xe3\x82\xbd")}},
      {"Paclen", {REG_DWORD, "\x80\0\0\0"s}},
      {"Blob", {REG_BINARY, bytes}},
      {"Lines", {REG_MULTI_SZ, Utf16("one") + Utf16("two") + "\0\0"s}},
      {"Path", {REG_EXPAND_SZ, Utf16("%TEMP%\\x")}},
      {"Beacon", {REG_SZ, Utf16("CQ\r\nCQ\tde")}},
      {"Inside", {REG_SZ, "a\0\0\0b\0\0\0"s}},
      {"Bare", {REG_SZ, "a\0b\0"s}},
      {"Empty", {REG_SZ, Utf16("")}},
      {"Nothing", {REG_NONE, "\x01\x02"s}},
      {"Big", {REG_QWORD, "\1\2\3\4\5\6\7\x08"s}},
      {"", {REG_SZ, Utf16("default")}},
      {"\xce\xa9name", {REG_SZ, Utf16("x\xe2\x98\x83y")}},
  };
  for (const auto& [name, value] : three) fixture_.SetRaw(Key(3), name, value.type, value.bytes);
  fixture_.SetText(Key(5), "Com", "2");
  fixture_.SetText(Key(5), "Driver", "AGW");
  for (const char* name : {"Com", "Driver", "HexAddress", "BaudRate", "NumChannels", "Canal",
                           "Paclen", "MaxFrame", "NumFwdChannels", "MaxBlock", "Disabled",
                           "FwdPeriode", "Mode", "Label"})
    fixture_.SetText(Key(9), name, "1");  // every value: the save leaves it alone
  RecordingPortList list;
  LoadPorts(registry_, table_, list);
  ASSERT_EQ(list.rows.size(), 3u);
  table_[3].MarkApplied();
  // Port 3's key has no Driver, so the import must also take away values that the save added.
  // Paclen goes from a REG_DWORD of 128 to the text "250", so its type must come back too.
  table_[3].Edited = {"Driver", "Paclen", "Label", "Com"};
  table_[3].Driver = "TCP";
  table_[3].Paclen = "250";
  table_[3].Label = "\xe6\x97\xa5\xe6\x9c\xac";
  table_[3].Com = "5";
  table_[5].MarkApplied();  // with no field changed: gets only what its key lacks
  table_[7].MarkApplied();  // on a number not listed: new
  table_[7].Driver = "TLN";
  const KeyContents before3 = ReadKey(Key(3)), before5 = ReadKey(Key(5)),
                    before9 = ReadKey(Key(9));
  // Shows that ReadKey saw all the values; two maps cut short in the same way would compare equal
  // below.
  ASSERT_EQ(before3.size(), std::size(three));

  platform::Win32BackupFolder backups;
  const SaveResult saved = SavePorts(table_, registry_, messages_, notify_, &backups);

  ASSERT_EQ(saved.backup_error, "");
  EXPECT_TRUE(saved.Whole());
  ASSERT_EQ(local.BackupFiles().size(), 1u);
  EXPECT_EQ(saved.backup_file, local.BackupFiles()[0].string());
  EXPECT_EQ(Stored(3, "Driver"), "TCP");
  EXPECT_EQ(Stored(3, "Paclen"), "250");
  EXPECT_EQ(Stored(3, "Label"), "\xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_EQ(Stored(5, "Label"), "Default");
  EXPECT_EQ(Stored(7, "Driver"), "TLN");
  EXPECT_EQ(ReadKey(Key(9)), before9);

  ASSERT_EQ(test::RunRegistryEditor("/S \"" + saved.backup_file + "\""), 0);

  EXPECT_EQ(ReadKey(Key(3)), before3);
  EXPECT_EQ(ReadKey(Key(5)), before5);
  EXPECT_EQ(ReadKey(Key(9)), before9);
  // The save made this key, so undoing it means removing the key itself, not just its values.
  EXPECT_FALSE(fixture_.KeyExists(Key(7)));
}

}  // namespace
