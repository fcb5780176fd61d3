// Rules of the new-port dialog that need no window: which number it offers, which
// numbers it takes, and what a new port copied from another starts with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/port_record.h"

namespace new_port {

inline constexpr int kHighestPort = 99;

// The lowest port number from 1 to 99 that is not listed; nothing when all are.
std::optional<int> LowestFreePort(const std::vector<int>& listed);

// The port number typed (blanks around it allowed), or why it is refused: not a whole
// number from 1 to 99, or a port that is already listed.
struct PortNumberCheck {
  std::optional<int> number;
  std::string refusal;
};
PortNumberCheck CheckPortNumber(std::string_view text, const std::vector<int>& listed);

// The record a new port starts from when it copies `source`'s settings: every text field
// of the source as the list holds it (applied edits included), and the state of `target`,
// the new number's own entry (a port removed there keeps its key to change, say).
PortRecord CopyOfSettings(const PortRecord& source, const PortRecord& target);

// The check box's caption.
std::string CopyCaption(int source);

}  // namespace new_port
