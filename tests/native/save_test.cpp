#include "store/saveports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>

#include "platform/registry_memory.h"
#include "shared/port_table.h"
#include "store/portrecord.h"

namespace {

using platform::MemoryRegistry;

const std::string kPorts = "Software\\Orvane\\Ports";
constexpr uint32_t kNotify = 0xC0DE;

using Values = std::map<std::string, std::string>;
using Posted = std::tuple<uint32_t, uintptr_t, intptr_t>;

const Values kFixedTexts = {
    {"Com", "0"},          {"Driver", ""},       {"HexAddress", "0"},  {"BaudRate", "0"},
    {"NumChannels", "3"},  {"Canal", "1"},      {"Paclen", "80"},     {"MaxFrame", "3"},
    {"NumFwdChannels", "0"}, {"MaxBlock", "10"}, {"Disabled", "false"},
    {"FwdPeriode", "00/30"}, {"Mode", "G"},     {"Label", "Default"}};

// Records what is posted, and checks that no key is open at that moment.
class RecordingMessages : public platform::WindowMessages {
 public:
  explicit RecordingMessages(const MemoryRegistry& registry) : registry_(registry) {}
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    EXPECT_EQ(registry_.OpenHandleCount(), 0) << "announced while a key is open";
    posted.emplace_back(message, wparam, lparam);
  }
  std::vector<Posted> posted;

 private:
  const MemoryRegistry& registry_;
};

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPortTable();
    ConfigModified = true;
    NotifyMessage = kNotify;
  }
  void TearDown() override { EXPECT_EQ(registry_.OpenHandleCount(), 0) << "a key left open"; }

  std::string Key(int port) { return kPorts + "\\Port" + std::to_string(port); }
  void AddKey(int port, const Values& values = {}) {
    registry_.CreateKey(Key(port));
    for (const auto& [name, text] : values) registry_.SetText(Key(port), name, text);
  }
  PortRecord& Loaded(int port) {
    PortTable[port].InUse = 1;
    return PortTable[port];
  }
  PortRecord& Applied(int port) {
    PortTable[port].Changed = 1;
    return Loaded(port);
  }
  // Every value under a port's key, as texts; REG_SZ is checked on the way.
  Values Stored(int port) {
    Values values;
    for (const auto& [name, fixed] : kFixedTexts) {
      if (auto value = registry_.ReadValue(Key(port), name)) {
        EXPECT_EQ(value->type, platform::kRegSz) << name;
        EXPECT_EQ(value->bytes.back(), '\0') << name;
        values[name] = *registry_.ReadText(Key(port), name);
      }
    }
    return values;
  }
  std::vector<PortSaveFailure> Save() { return SavePorts(registry_, messages_); }
  static Posted Announced(int port) { return {kNotify, 0, port + 1}; }

  MemoryRegistry registry_;
  RecordingMessages messages_{registry_};
};

TEST_F(SaveTest, EmptyFieldsOfAnAppliedPortGetTheFixedTexts) {
  AddKey(7);
  Applied(7);
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(Stored(7), kFixedTexts);
  EXPECT_STREQ(PortTable[7].ModeText, "") << "the G goes to the registry only";
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(7)});
}

TEST_F(SaveTest, AppliedPortIsWrittenWholeFromItsRecord) {
  AddKey(3, {{"Paclen", "80"}, {"Label", "old"}, {"Beacon", "untouched"}});
  PortRecord& port = Applied(3);
  StoreText(port.Com, "2");          StoreText(port.Driver, "TCP");
  StoreText(port.HexAddress, "3F8"); StoreText(port.BaudRate, "6300");
  StoreText(port.NumChannels, "7");  StoreText(port.Canal, "0");
  StoreText(port.Paclen, "250");     StoreText(port.MaxFrame, "4");
  StoreText(port.NumFwdChannels, "2"); StoreText(port.MaxBlock, "5000");
  StoreText(port.Disabled, "true");  StoreText(port.FwdMinute, "05");
  StoreText(port.FwdPeriod, "15");   StoreText(port.UiListsFlag, "L");
  StoreText(port.YappFlag, "Y");     StoreText(port.GatewayFlag, "W");
  StoreText(port.ReadOnlyFlag, "R"); StoreText(port.PortUse, "B");
  StoreText(port.Label, "Internet");
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(Stored(3), (Values{{"Com", "2"}, {"Driver", "TCP"}, {"HexAddress", "3F8"},
                               {"BaudRate", "6300"}, {"NumChannels", "7"}, {"Canal", "0"},
                               {"Paclen", "250"}, {"MaxFrame", "4"}, {"NumFwdChannels", "2"},
                               {"MaxBlock", "5000"}, {"Disabled", "true"},
                               {"FwdPeriode", "05/15"}, {"Mode", "LYWRB"}, {"Label", "Internet"}}));
  EXPECT_STREQ(port.ModeText, "LYWRB");
  EXPECT_EQ(registry_.ReadText(Key(3), "Beacon"), "untouched");
}

struct Composed {
  const char* minute;
  const char* period;
  const char* flags;  // letters that are set among L, Y, W, R
  const char* use;
  const char* fwd_periode;
  const char* mode;
  const char* mode_text;  // what the record keeps
};

TEST_F(SaveTest, FwdPeriodeAndModeAreComposedPartByPart) {
  const Composed cases[] = {
      {"", "15", "", "", "00/15", "G", ""},      {"05", "", "Y", "", "05/30", "Y", "Y"},
      {"", "", "LR", "G", "00/30", "LRG", "LRG"}, {"59", "120", "W", "U", "59/120", "WU", "WU"},
      {"00", "30", "", "B", "00/30", "B", "B"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Composed& c = cases[i];
    AddKey(i + 1);
    PortRecord& port = Applied(i + 1);
    StoreText(port.FwdMinute, c.minute);
    StoreText(port.FwdPeriod, c.period);
    const std::string flags = c.flags;
    if (flags.find('L') != std::string::npos) StoreText(port.UiListsFlag, "L");
    if (flags.find('Y') != std::string::npos) StoreText(port.YappFlag, "Y");
    if (flags.find('W') != std::string::npos) StoreText(port.GatewayFlag, "W");
    if (flags.find('R') != std::string::npos) StoreText(port.ReadOnlyFlag, "R");
    StoreText(port.PortUse, c.use);
  }
  EXPECT_TRUE(Save().empty());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(registry_.ReadText(Key(i + 1), "FwdPeriode"), cases[i].fwd_periode) << i;
    EXPECT_EQ(registry_.ReadText(Key(i + 1), "Mode"), cases[i].mode) << i;
    EXPECT_STREQ(PortTable[i + 1].ModeText, cases[i].mode_text) << i;
  }
}

// Any call fails the test.
class UntouchableRegistry : public platform::Registry {
 public:
  int32_t OpenKey(platform::RegKey, const char* path, uint32_t, platform::RegKey*) override {
    ADD_FAILURE() << "opened " << path;
    return platform::kErrorAccessDenied;
  }
  int32_t CreateKey(platform::RegKey, const char* path, uint32_t, platform::RegKey*,
                    bool*) override {
    ADD_FAILURE() << "created " << path;
    return platform::kErrorAccessDenied;
  }
  int32_t EnumKey(platform::RegKey, uint32_t, char*, uint32_t*) override { return Fail(); }
  int32_t EnumValue(platform::RegKey, uint32_t, std::string*, uint32_t*, std::string*) override {
    return Fail();
  }
  int32_t QueryValue(platform::RegKey, const char*, void*, uint32_t*, uint32_t*) override {
    return Fail();
  }
  int32_t SetString(platform::RegKey, const char*, const char*) override { return Fail(); }
  int32_t CloseKey(platform::RegKey) override { return Fail(); }

 private:
  int32_t Fail() {
    ADD_FAILURE() << "registry used";
    return platform::kErrorAccessDenied;
  }
};

TEST_F(SaveTest, NothingIsTouchedOrPostedWhileNoEditWasApplied) {
  ConfigModified = false;
  Applied(3);
  UntouchableRegistry registry;
  EXPECT_TRUE(SavePorts(registry, messages_).empty());
  EXPECT_TRUE(messages_.posted.empty());
}

TEST_F(SaveTest, PortNotAppliedKeepsItsValuesAndGetsOnlyTheMissingOnes) {
  AddKey(5, {{"Paclen", "2500"}, {"Com", "1"}, {"Mode", "lrg"}, {"Beacon", "CQ"}});
  Loaded(5);  // Paclen too long to load, so its field stayed empty
  EXPECT_TRUE(Save().empty());
  Values expected = kFixedTexts;
  expected["Paclen"] = "2500";
  expected["Com"] = "1";
  expected["Mode"] = "lrg";
  EXPECT_EQ(Stored(5), expected);
  EXPECT_EQ(registry_.ReadText(Key(5), "Beacon"), "CQ");
  EXPECT_TRUE(messages_.posted.empty());
}

TEST_F(SaveTest, KeyOfAnEntryThatHoldsNoPortIsLeftAlone) {
  AddKey(8, {{"Com", "4"}});
  AddKey(9);
  Applied(9);
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(Stored(8), (Values{{"Com", "4"}}));
}

TEST_F(SaveTest, AnnouncesAppliedPortsInAscendingOrderOnly) {
  for (int port : {3, 4, 12, 99}) AddKey(port);
  Applied(12);
  Loaded(4);
  Applied(3);
  Applied(99);
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(messages_.posted,
            (std::vector<Posted>{Announced(3), Announced(12), Announced(99)}));
  EXPECT_TRUE(ConfigModified);
  EXPECT_EQ(PortTable[3].Changed, 1);
}

TEST_F(SaveTest, MissingKeysAreReportedNeverCreatedNorAnnounced) {
  AddKey(2);
  Applied(2);
  Applied(6);
  Loaded(7);
  auto failures = Save();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].port, 6);
  EXPECT_EQ(failures[0].reason, SaveFailureReason::kKeyMissing);
  EXPECT_FALSE(registry_.KeyExists(Key(6)));
  EXPECT_FALSE(registry_.KeyExists(Key(7)));
  EXPECT_EQ(Stored(2), kFixedTexts);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(2)});
}

TEST_F(SaveTest, WithoutPortsKeyEveryAppliedPortIsReported) {
  registry_.CreateKey("Software\\Orvane");
  Applied(1);
  Applied(40);
  auto failures = Save();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].port, 1);
  EXPECT_EQ(failures[1].port, 40);
  EXPECT_EQ(failures[1].reason, SaveFailureReason::kKeyMissing);
  EXPECT_FALSE(registry_.KeyExists(kPorts));
  EXPECT_TRUE(messages_.posted.empty());
}

TEST_F(SaveTest, DeniedAccessIsReportedForAppliedPortsAndTheOthersAreSaved) {
  AddKey(3, {{"Com", "1"}});
  AddKey(4);
  AddKey(5);
  registry_.DenyAccess(Key(3), platform::kKeySetValue);
  registry_.DenyAccess(Key(4), platform::kKeySetValue);
  Applied(3);
  Loaded(4);  // not applied: nothing to report
  Applied(5);
  auto failures = Save();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].port, 3);
  EXPECT_EQ(failures[0].reason, SaveFailureReason::kAccessDenied);
  EXPECT_EQ(Stored(3), (Values{{"Com", "1"}}));
  EXPECT_TRUE(Stored(4).empty());
  EXPECT_EQ(Stored(5), kFixedTexts);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(5)});
}

TEST_F(SaveTest, FailingWriteIsReportedTheRestIsWrittenAndThePortNotAnnounced) {
  for (int port : {10, 12, 20}) AddKey(port);
  registry_.FailSetValue(Key(12), "Paclen");
  registry_.FailSetValue(Key(12), "Label");
  registry_.FailSetValues(Key(20));
  Applied(10);
  Applied(12);
  Loaded(20);
  auto failures = Save();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].port, 12);
  EXPECT_EQ(failures[0].reason, SaveFailureReason::kValueNotSet);
  EXPECT_EQ(failures[0].values, (std::vector<std::string>{"Paclen", "Label"}));
  Values expected = kFixedTexts;
  expected.erase("Paclen");
  expected.erase("Label");
  EXPECT_EQ(Stored(12), expected);
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(10)});
  EXPECT_EQ(PortTable[12].Changed, 1);
}

TEST(DescribeSaveFailures, NamesEveryPortAndWhyOnALineEach) {
  using R = SaveFailureReason;
  EXPECT_EQ(DescribeSaveFailures({}), "");
  EXPECT_EQ(DescribeSaveFailures({{3, R::kKeyMissing, 2, {}},
                                  {7, R::kAccessDenied, 5, {}},
                                  {9, R::kKeyNotOpened, 1018, {}},
                                  {12, R::kValueNotSet, 29, {"Paclen"}},
                                  {15, R::kValueNotSet, 29, {"Paclen", "Mode"}}}),
            "Could not save port 3: the registry key is missing.\n"
            "Could not save port 7: access to the registry key was denied.\n"
            "Could not save port 9: the registry key could not be opened (error 1018).\n"
            "Could not save port 12: the value \"Paclen\" could not be set.\n"
            "Could not save port 15: the values \"Paclen\", \"Mode\" could not be set.");
}

}  // namespace

// A value that the loader could not take as text stays as it is stored, byte for byte,
// whatever happened to the port; an Apply that entered a new value for it hands it back.
TEST_F(SaveTest, KeptValuesStayAsStoredUnlessANewValueWasEntered) {
  AddKey(2, {{"Driver", "BPQ"}});
  const std::string dword_128("\x80\0\0\0", 4), long_label = std::string(55, 'x') + '\0';
  registry_.SetRaw(Key(2), "Paclen", platform::kRegDword, dword_128);
  registry_.SetRaw(Key(2), "Label", platform::kRegSz, long_label);
  registry_.SetRaw(Key(2), "MaxBlock", platform::kRegDword, std::string("\x32\0\0\0", 4));
  PortRecord& port = Applied(2);
  StoreText(port.Driver, "BPQ");
  StoreText(port.Paclen, "128");
  StoreText(port.MaxBlock, "60");  // entered over the kept 50
  PortKeptValues[2] = {{"Paclen", "128"}, {"Label", ""}};
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(registry_.ReadValue(Key(2), "Paclen")->type, platform::kRegDword);
  EXPECT_EQ(registry_.ReadValue(Key(2), "Paclen")->bytes, dword_128);
  EXPECT_EQ(registry_.ReadValue(Key(2), "Label")->bytes, long_label);
  EXPECT_EQ(registry_.ReadValue(Key(2), "MaxBlock")->type, platform::kRegSz);
  EXPECT_EQ(registry_.ReadText(Key(2), "MaxBlock"), "60");
  EXPECT_EQ(registry_.ReadText(Key(2), "Driver"), "BPQ");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(2)});
}

// Keys are asked for the rights that the save uses, and no more: a port key that grants
// only query and set, under a ports key that grants only query, is saved.
TEST_F(SaveTest, KeysGrantingOnlyWhatTheSaveUsesAreSaved) {
  AddKey(4, {{"Driver", "BPQ"}});
  StoreText(Applied(4).Driver, "AGW");
  const uint32_t all_but_query_and_set = platform::kKeyAllAccess & ~(platform::kKeyQueryValue |
                                                                      platform::kKeySetValue);
  registry_.DenyAccess(Key(4), all_but_query_and_set);
  registry_.DenyAccess(kPorts, all_but_query_and_set | platform::kKeySetValue);
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(registry_.ReadText(Key(4), "Driver"), "AGW");
  EXPECT_EQ(messages_.posted, std::vector<Posted>{Announced(4)});
}
