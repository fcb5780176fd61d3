// A port's pending state by its name, in the tests' expectations and failure messages.
#pragma once

#include <ostream>
#include <string>

#include "store/port_record.h"

inline std::string PendingName(Pending pending) {
  switch (pending) {
    case Pending::kEmpty: return "kEmpty";
    case Pending::kNone: return "kNone";
    case Pending::kApplied: return "kApplied";
    case Pending::kAdded: return "kAdded";
    case Pending::kRemoved: return "kRemoved";
    case Pending::kReplaced: return "kReplaced";
  }
  return "Pending " + std::to_string(static_cast<int>(pending));
}

inline void PrintTo(Pending pending, std::ostream* out) { *out << PendingName(pending); }
