/*
 * Checks the rules for adding a port: which number is proposed, which typed numbers are accepted,
 * and what a copy of another port's settings takes over. The functions under test work on plain
 * lists and records, so no registry is needed.
 */
#include "ui/new_port_rules.h"

#include <gtest/gtest.h>

#include <numeric>

#include "shared/pending_names.h"

namespace {

using new_port::CheckPortNumber;
using new_port::LowestFreePort;

TEST(LowestFreePort, IsTheFirstGapFrom1To99) {
  EXPECT_EQ(LowestFreePort({}), 1);
  // The listed ports need not be sorted: with 1, 2 and 10 taken, 3 is the first gap.
  EXPECT_EQ(LowestFreePort({1, 10, 2}), 3);
  EXPECT_EQ(LowestFreePort({2, 3}), 1);
  std::vector<int> all(99);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(LowestFreePort(all), std::nullopt);
  // Removes the last element, 99, to show that the upper end of the range is still offered.
  all.erase(all.begin() + 98);
  EXPECT_EQ(LowestFreePort(all), 99);
}

// Blanks around the number and a leading zero are accepted, so "07" means 7, although a key named
// "Port07" is no port.
TEST(CheckPortNumber, TakesAFreeWholeNumberFrom1To99AndSaysWhyNot) {
  const std::vector<int> listed = {1, 3, 10};
  const std::string not_a_number = "The port number must be a whole number from 1 to 99.";
  const struct {
    const char* text;
    std::optional<int> number;
    std::string refusal;
  } cases[] = {
      {"2", 2, ""},         {" 99 ", 99, ""},     {"07", 7, ""},
      {"3", std::nullopt, "Port 3 is already listed."},
      {"0", std::nullopt, not_a_number},  {"100", std::nullopt, not_a_number},
      {"", std::nullopt, not_a_number},   {"  ", std::nullopt, not_a_number},
      {"x", std::nullopt, not_a_number},  {"5a", std::nullopt, not_a_number},
      {"-5", std::nullopt, not_a_number}, {"+5", std::nullopt, not_a_number},
      {"2.0", std::nullopt, not_a_number}, {"99999999999", std::nullopt, not_a_number},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const new_port::PortNumberCheck check = CheckPortNumber(c.text, listed);
    EXPECT_EQ(check.number, c.number);
    EXPECT_EQ(check.refusal, c.refusal);
  }
}

}  // namespace

// A copy takes every text field of the source as it stands, edits included, and keeps the
// new number's own state: a port removed there still has its key to change.
TEST(CopyOfSettings, TakesTheSourcesFieldsAndKeepsTheTargetsState) {
  PortRecord source;
  // The source gets marks, an edit and a loaded value of its own, so that any of them leaking into
  // the copy would show.
  source.MarkRead();
  source.MarkApplied();
  source.Edited = {"Label"};
  source.Loaded = {{"Label", {1, "x"}}};
  // Gives every field a text of its own, the value's name and the field's index such as "Paclen0",
  // so that swapped fields are noticed.
  for (const PortValue& value : kPortValues) {
    for (int i = 0; i < value.field_count; ++i)
      source.*value.fields[i] = std::string(value.name) + std::to_string(i);
  }
  source.Label = "\xce\xa9mega \xe6\x97\xa5";  // outside every ANSI code page but one
  PortRecord target;
  target.MarkRead();
  target.MarkRemoved();
  target.Loaded = {{"Driver", {1, "y"}}};

  const PortRecord copy = new_port::CopyOfSettings(source, target);
  for (const PortValue& value : kPortValues)
    EXPECT_EQ(FieldsOf(copy, value.name), FieldsOf(source, value.name)) << value.name;
  EXPECT_EQ(copy.pending(), Pending::kRemoved);
  EXPECT_TRUE(copy.Edited.empty());
  EXPECT_EQ(copy.Loaded, target.Loaded);
  EXPECT_EQ(new_port::CopyCaption(10), "&Copy settings of port 10");
}
