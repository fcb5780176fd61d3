// Rules of the new-port dialog that need no window: which number it offers, and which
// numbers it takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace new_port {

inline constexpr int kHighestPort = 99;
inline constexpr std::string_view kNotAPortNumber =
    "The port number must be a whole number from 1 to 99.";

// The lowest port number from 1 to 99 that is not listed; nothing when all are.
std::optional<int> LowestFreePort(const std::vector<int>& listed);

// The port number typed (blanks around it allowed), or why it is refused: not a whole
// number from 1 to 99, or a port that is already listed.
struct PortNumberCheck {
  std::optional<int> number;
  std::string refusal;
};
PortNumberCheck CheckPortNumber(std::string_view text, const std::vector<int>& listed);

}  // namespace new_port
