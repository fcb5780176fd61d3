// The port table, a port's pending state and its transitions, and the one table of port
// values: which record fields each registry value is stored from, what the save writes
// for it, and how a stored text is read back.
#include "store/port_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/pending_names.h"

namespace {

using R = PortRecord;

// ---------------------------------------------------------------------------------
// The port table

using Transition = void (PortRecord::*)();

struct TableCase {
  const char* name;
  int port;  // the entry marked; -1 for none
  std::vector<Transition> done;  // to that entry, in order
  bool unsaved;  // what AnyUnsaved answers
};

class FreshPortTable : public ::testing::TestWithParam<TableCase> {
 protected:
  PortTable table_;
};

TEST_P(FreshPortTable, IsUnsavedOnlyWithAnAppliedOrRemovedPort) {
  const TableCase& c = GetParam();
  for (int port = 0; port < kPortCount; ++port) ASSERT_EQ(table_[port], PortRecord{}) << port;
  for (Transition transition : c.done) (table_[c.port].*transition)();
  EXPECT_EQ(table_.AnyUnsaved(), c.unsaved);
}

constexpr Transition kRead = &R::MarkRead, kApplied = &R::MarkApplied, kRemoved = &R::MarkRemoved;

INSTANTIATE_TEST_SUITE_P(
    Entries, FreshPortTable,
    ::testing::Values(TableCase{"AsItStarts", -1, {}, false},
                      TableCase{"PortLoaded", 5, {kRead}, false},
                      TableCase{"PortApplied", 5, {kRead, kApplied}, true},
                      TableCase{"FirstPortApplied", 1, {kRead, kApplied}, true},
                      TableCase{"LastPortApplied", 99, {kRead, kApplied}, true},
                      TableCase{"NewPortApplied", 5, {kApplied}, true},
                      TableCase{"PortRemoved", 5, {kRead, kRemoved}, true},
                      TableCase{"NewPortRemoved", 5, {kApplied, kRemoved}, false},
                      TableCase{"EntryZeroIsNoPort", 0, {kRead, kApplied}, false}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------
// The pending state

// A removed port keeps only what its key held, for the save to tell another program's
// change of it; a new port removed before any save leaves no trace.
TEST(MarkRemoved, KeepsOnlyWhatTheKeyHeld) {
  PortRecord port;
  port.MarkRead();
  port.Loaded = {{"Label", {1, "x"}}};
  port.Label = "Mine";
  port.Edited = {"Label"};
  port.MarkApplied();
  port.MarkRemoved();
  PortRecord removed;
  removed.MarkRead();
  removed.MarkRemoved();
  removed.Loaded = {{"Label", {1, "x"}}};
  EXPECT_EQ(port, removed);
  EXPECT_EQ(port.pending(), Pending::kRemoved);

  PortRecord added;
  added.Label = "New";
  added.Edited = {"Label"};
  added.MarkApplied();
  added.MarkRemoved();
  EXPECT_EQ(added, PortRecord{});
}

// The four facts that a port's entry kept before it had one state, as the loader, Apply
// (with the main window after it), Remove, the save and the following of other programs
// set them.
struct Facts {
  bool in_use = false;
  bool changed = false;
  bool is_new = false;
  bool removed = false;
  auto operator<=>(const Facts&) const = default;
};

void PrintTo(const Facts& f, std::ostream* out) {
  *out << "{in use " << f.in_use << ", changed " << f.changed << ", new " << f.is_new
       << ", removed " << f.removed << "}";
}

// What the save plans for a port, decoded from the facts as it once was.
enum class Plan { kNothing, kEdit, kMake, kDelete, kMakeExact };

Plan PlanOf(const Facts& f) {
  if (!f.in_use) return Plan::kNothing;
  if (f.changed && f.is_new) return f.removed ? Plan::kMakeExact : Plan::kMake;
  if (f.removed) return Plan::kDelete;
  return f.changed ? Plan::kEdit : Plan::kNothing;
}

// What each state promises the save.
Plan PlanOf(Pending pending) {
  switch (pending) {
    case Pending::kApplied: return Plan::kEdit;
    case Pending::kAdded: return Plan::kMake;
    case Pending::kRemoved: return Plan::kDelete;
    case Pending::kReplaced: return Plan::kMakeExact;
    case Pending::kEmpty:
    case Pending::kNone: break;
  }
  return Plan::kNothing;
}

struct Entry {
  Facts facts;
  bool listed = false;  // the port has a row in the list
  PortRecord record;
};

// What became of a port's key at a save, as the save tells the entry.
enum class Saved { kNothing, kForgotten, kWritten, kKeyMade, kWrittenWhole, kKeyMadeWhole };
constexpr const char* kSavedNames[] = {"nothing saved",  "forgotten",     "written in part",
                                       "key made",       "written whole", "key made whole"};

// The events that can meet an entry, each with what it did to the facts and what it does
// to the state; none when the event cannot meet it.
std::vector<std::pair<std::string, Entry>> Next(const Entry& at) {
  std::vector<std::pair<std::string, Entry>> next;
  const Facts& f = at.facts;
  auto add = [&](std::string event, Facts facts, bool listed, auto transition) {
    Entry entry{facts, listed, at.record};
    transition(entry.record);
    next.emplace_back(std::move(event), std::move(entry));
  };
  // Apply in the editor: Params on a listed port, New on a number that is not.
  add("apply", {true, true, f.is_new || !at.listed, f.removed}, true,
      [](PortRecord& r) { r.MarkApplied(); });
  if (at.listed) {
    const bool has_key = f.in_use && (f.removed || !f.is_new);
    add("remove", {has_key, false, false, has_key}, false, [](PortRecord& r) { r.MarkRemoved(); });
  }
  // Another program changed or removed the key of a port that the operator left alone.
  if (!(f.changed || f.removed)) {
    add("read again", {true, false, false, false}, true, [](PortRecord& r) {
      r = PortRecord{};
      r.MarkRead();
    });
    add("gone", {}, false, [](PortRecord& r) { r = PortRecord{}; });
  }
  // The save: what each plan may end in.
  const Plan plan = PlanOf(f);
  std::vector<Saved> endings;
  switch (plan) {
    case Plan::kNothing: break;
    case Plan::kEdit:  // made again when another program removed it, or left so
      endings = {Saved::kNothing, Saved::kForgotten, Saved::kWritten, Saved::kKeyMade,
                 Saved::kWrittenWhole, Saved::kKeyMadeWhole};
      break;
    case Plan::kMake: endings = {Saved::kNothing, Saved::kKeyMade, Saved::kKeyMadeWhole}; break;
    case Plan::kDelete: endings = {Saved::kNothing, Saved::kForgotten}; break;
    case Plan::kMakeExact:
      endings = {Saved::kNothing, Saved::kWritten, Saved::kKeyMade, Saved::kWrittenWhole,
                 Saved::kKeyMadeWhole};
      break;
  }
  for (Saved ending : endings) {
    Facts after = f;
    const bool made = ending == Saved::kKeyMade || ending == Saved::kKeyMadeWhole;
    const bool whole = ending == Saved::kWrittenWhole || ending == Saved::kKeyMadeWhole;
    if (ending == Saved::kForgotten) after = {};
    if (made && !after.removed) after.is_new = false;
    if (whole) after.changed = after.is_new = after.removed = false;
    const bool listed = at.listed && after.in_use;  // the rows of entries emptied go
    add(std::string("save: ") + kSavedNames[static_cast<int>(ending)], after, listed,
        [=](PortRecord& r) {
          if (ending == Saved::kForgotten) r.Forget();
          else if (ending != Saved::kNothing) r.MarkSaved(made, whole);
        });
  }
  return next;
}

// Every entry that these events reach, from an empty one: each combination of the facts
// that they reach is one state, told apart from every other, and the state answers what
// the facts answered, the save's plan included.
TEST(Pending, EachCombinationOfTheFactsThatCanBeReachedIsOneState) {
  std::map<Facts, Pending> state_of;
  std::map<Pending, Facts> facts_of;
  std::map<Pending, bool> listed_in;
  std::vector<std::pair<std::string, Entry>> to_visit = {{"start", {}}};
  std::set<std::tuple<Facts, bool, Pending>> seen;
  while (!to_visit.empty()) {
    auto [path, entry] = std::move(to_visit.back());
    to_visit.pop_back();
    const Facts& f = entry.facts;
    const Pending pending = entry.record.pending();
    if (!seen.insert({f, entry.listed, pending}).second) continue;
    SCOPED_TRACE(path);
    EXPECT_EQ(state_of.try_emplace(f, pending).first->second, pending) << "two states";
    EXPECT_EQ(facts_of.try_emplace(pending, f).first->second, f) << "two combinations";
    EXPECT_EQ(listed_in.try_emplace(pending, entry.listed).first->second, entry.listed)
        << "listed in one state and not in another";
    EXPECT_EQ(entry.record.HoldsPort(), f.in_use);
    EXPECT_EQ(entry.record.HasKey(), f.in_use && (f.removed || !f.is_new));
    EXPECT_EQ(entry.record.Applied(), f.in_use && f.changed);
    EXPECT_EQ(entry.record.Unsaved(), f.changed || f.removed);
    EXPECT_EQ(PlanOf(pending), PlanOf(f));
    for (auto& [event, next] : Next(entry)) to_visit.emplace_back(path + ", " + event, next);
  }
  EXPECT_EQ(facts_of.size(), 6u) << "every state reached";
  EXPECT_EQ(state_of.size(), 6u);
}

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
