// The port table, and the one table of port values: which record fields each registry
// value is stored from, what the save writes for it, and how a stored text is read back.
#include "store/port_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using R = PortRecord;

// ---------------------------------------------------------------------------------
// The port table

struct TableCase {
  const char* name;
  int port;  // the entry marked; -1 for none
  bool in_use;
  bool changed;
  bool unsaved;  // what AnyUnsaved answers
};

class FreshPortTable : public ::testing::TestWithParam<TableCase> {
 protected:
  PortTable table_;
};

TEST_P(FreshPortTable, IsUnsavedOnlyWithAnAppliedPort) {
  const TableCase& c = GetParam();
  // Each entry must start as a default record; otherwise a flag already set elsewhere could decide
  // the answer below.
  for (int port = 0; port < kPortCount; ++port) ASSERT_EQ(table_[port], PortRecord{}) << port;
  if (c.port >= 0) {
    table_[c.port].InUse = c.in_use;
    table_[c.port].Changed = c.changed;
  }
  // InUse alone is not unsaved, Changed with it is. Port 99 catches a scan that stops too early,
  // and entry 0 must be passed over even with both flags set.
  EXPECT_EQ(table_.AnyUnsaved(), c.unsaved);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FreshPortTable,
    ::testing::Values(TableCase{"AsItStarts", -1, false, false, false},
                      TableCase{"PortLoaded", 5, true, false, false},
                      TableCase{"PortApplied", 5, true, true, true},
                      TableCase{"FirstPortApplied", 1, true, true, true},
                      TableCase{"LastPortApplied", 99, true, true, true},
                      TableCase{"EntryZeroIsNoPort", 0, true, true, false}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------
// The port values

TEST(PortValues, AreTheFourteenInTheSavesOrderWithTheirTextsForEmptyFields) {
  // Compared by index, so the order is part of what is checked. The second text is what an empty
  // field is written as: an empty MultiChannel is written as "1" under "Canal".
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"Com", "0"},           {"Driver", ""},        {"HexAddress", "0"},
      {"BaudRate", "0"},      {"NumChannels", "3"},  {"Canal", "1"},
      {"Paclen", "80"},       {"MaxFrame", "3"},     {"NumFwdChannels", "0"},
      {"MaxBlock", "10"},     {"Disabled", "false"}, {"FwdPeriode", "00/30"},
      {"Mode", "G"},          {"Label", "Default"},
  };
  // Stops here if the sizes differ, since the loop indexes both tables with one counter.
  ASSERT_EQ(kPortValues.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& [name, when_empty] = expected[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(kPortValues[i].name, name);
    EXPECT_EQ(kPortValues[i].when_empty, when_empty);
    // A value made of several fields has one text for all of them empty: both forward fields give
    // "00/30", the five mode fields give "G".
    EXPECT_EQ(WrittenText(PortRecord{}, kPortValues[i]), when_empty);
    // Compares addresses: the lookup must return the entry of the table itself.
    EXPECT_EQ(PortValueNamed(name), &kPortValues[i]);
  }
  // An unknown name gives null, so a caller must check before using the result; FieldsOf takes the
  // same name and gives an empty text.
  EXPECT_EQ(PortValueNamed("Beacon"), nullptr);
  EXPECT_EQ(PortValueNamed(""), nullptr);
  EXPECT_EQ(FieldsOf(PortRecord{}, "Beacon"), "");
}

TEST(ValueOfField, EveryFieldOfTheRecordBelongsToExactlyOneValue) {
  const std::pair<PortField, std::string_view> expected[] = {
      {&R::Com, "Com"},
      {&R::Driver, "Driver"},
      {&R::BaudRate, "BaudRate"},
      {&R::HexAddress, "HexAddress"},
      {&R::Disabled, "Disabled"},
      {&R::NumChannels, "NumChannels"},
      {&R::MultiChannel, "Canal"},
      {&R::Paclen, "Paclen"},
      {&R::MaxFrame, "MaxFrame"},
      {&R::NumFwdChannels, "NumFwdChannels"},
      {&R::MaxBlock, "MaxBlock"},
      {&R::FwdMinute, "FwdPeriode"},
      {&R::FwdPeriod, "FwdPeriode"},
      {&R::UiListsFlag, "Mode"},
      {&R::YappFlag, "Mode"},
      {&R::GatewayFlag, "Mode"},
      {&R::ReadOnlyFlag, "Mode"},
      {&R::PortUse, "Mode"},
      {&R::Label, "Label"},
  };
  // Twelve values have one field, "FwdPeriode" has two and "Mode" five: 12 + 2 + 5 = 19, the
  // length of the list above. As each listed field is found exactly once below, an equal sum
  // leaves no room for a field missing from the list.
  std::size_t fields_of_values = 0;
  for (const PortValue& value : kPortValues) fields_of_values += value.field_count;
  EXPECT_EQ(fields_of_values, std::size(expected)) << "no field twice, none left out";
  for (const auto& [field, value_name] : expected) {
    SCOPED_TRACE(value_name);
    // Searches only the first field_count entries, as the rest of the array does not belong to the
    // value.
    const auto holds = [field](const PortValue& value) {
      const auto end = value.fields.begin() + value.field_count;
      return std::find(value.fields.begin(), end, field) != end;
    };
    EXPECT_EQ(std::count_if(kPortValues.begin(), kPortValues.end(), holds), 1);
    // The count shows that one value holds the field; this shows that the lookup from field to
    // value finds the right one.
    EXPECT_EQ(ValueOfField(field).name, value_name);
  }
}

// A value's stored text, the fields it sets, and back: the text is what the fields then
// hold and what the save writes.
struct StoredValue {
  const char* name;
  const char* text;
  // Each field as a pointer to member with the text it must hold: "05/30" is split at the slash
  // into FwdMinute "05" and FwdPeriod "30".
  std::vector<std::pair<PortField, const char*>> fields;
};

class PortValueText : public ::testing::TestWithParam<StoredValue> {};

TEST_P(PortValueText, SetsItsFieldsAloneAndIsWrittenBackAsStored) {
  const StoredValue& stored = GetParam();
  const PortValue* value = PortValueNamed(stored.name);
  ASSERT_NE(value, nullptr);
  PortRecord record;
  // Starts from a default record, so a field set by mistake shows up when the whole records are
  // compared.
  SetFieldsFromText(*value, stored.text, record);

  PortRecord expected;
  for (const auto& [field, text] : stored.fields) expected.*field = text;
  EXPECT_EQ(record, expected) << "only the value's own fields are set";
  EXPECT_EQ(FieldsOf(record, stored.name), stored.text);
  // The samples all differ from the texts for empty fields, for example Paclen "250" against "80",
  // so a write that fell back on those would fail here.
  EXPECT_EQ(WrittenText(record, *value), stored.text);
}

// Each name serves as the registry value looked up and as the test's name, so it must be unique
// and made of letters, digits or underscores. In "LYWRU" each letter goes to a field of its own,
// in the order listed.
INSTANTIATE_TEST_SUITE_P(
    Values, PortValueText,
    ::testing::Values(
        StoredValue{"Com", "3", {{&R::Com, "3"}}},
        StoredValue{"Driver", "BPQ", {{&R::Driver, "BPQ"}}},
        StoredValue{"HexAddress", "3F8", {{&R::HexAddress, "3F8"}}},
        StoredValue{"BaudRate", "9600", {{&R::BaudRate, "9600"}}},
        StoredValue{"NumChannels", "7", {{&R::NumChannels, "7"}}},
        StoredValue{"Canal", "2", {{&R::MultiChannel, "2"}}},
        StoredValue{"Paclen", "250", {{&R::Paclen, "250"}}},
        StoredValue{"MaxFrame", "4", {{&R::MaxFrame, "4"}}},
        StoredValue{"NumFwdChannels", "2", {{&R::NumFwdChannels, "2"}}},
        StoredValue{"MaxBlock", "50", {{&R::MaxBlock, "50"}}},
        StoredValue{"Disabled", "true", {{&R::Disabled, "true"}}},
        StoredValue{"FwdPeriode", "05/30", {{&R::FwdMinute, "05"}, {&R::FwdPeriod, "30"}}},
        StoredValue{"Mode",
                    "LYWRU",
                    {{&R::UiListsFlag, "L"},
                     {&R::YappFlag, "Y"},
                     {&R::GatewayFlag, "W"},
                     {&R::ReadOnlyFlag, "R"},
                     {&R::PortUse, "U"}}},
        StoredValue{"Label", "VHF 1200 bauds", {{&R::Label, "VHF 1200 bauds"}}}),
    [](const ::testing::TestParamInfo<StoredValue>& info) { return info.param.name; });

}  // namespace
