#include "ui/new_port_rules.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using new_port::CheckPortNumber;
using new_port::LowestFreePort;

TEST(LowestFreePort, IsTheFirstGapFrom1To99) {
  EXPECT_EQ(LowestFreePort({}), 1);
  EXPECT_EQ(LowestFreePort({1, 10, 2}), 3);
  EXPECT_EQ(LowestFreePort({2, 3}), 1);
  std::vector<int> all(99);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(LowestFreePort(all), std::nullopt);
  all.erase(all.begin() + 98);
  EXPECT_EQ(LowestFreePort(all), 99);
}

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
