// What Apply asks about before it stores an edit that makes the port use what another
// enabled port of the list uses (a TCP or TLN port number, a COM port and multi-channel
// number, a BPQ port number), or gives it a driver type that the driver folder lacks.
// Plain data, so that it can be checked without a window.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "store/port_record.h"
#include "ui/port_editor_rules.h"

namespace editor {

// A listed port: its number and its record, applied edits included.
struct NumberedPort {
  int number;
  PortRecord record;
};

// One thing that Apply asks about: the line that says it, and the field that holds it.
struct ApplyConflict {
  Field focus;
  std::string text;
};

// What applying `applied` to port `port`, which held `before`, would make it share:
//   - the driver type, when this edit changed it to a text (compared whole, with case)
//     that is not among `driver_types`, those found in the driver folder;
//   - each other enabled port of `listed` that then uses the same thing, as the driver
//     types claim it (store/driver_types.h): a TCP port the same TCP port number as
//     another TCP port (TLN likewise), a port of a serial driver (any type but BPQ, AGW,
//     TCP and TLN) the same COM port and multi-channel number as another serial port, a
//     BPQ port the same BPQ port number (its COM) as another.
// Numbers compare by value ("06300" is 6300); a COM or TCP port number of 0 or less, and
// a port without a driver type, use nothing. A port disabled ("true") after this Apply
// is asked nothing, and what it uses is not asked about again when this edit left it
// the same. The driver type comes first, then the ports in the order of `listed`;
// `port` itself is skipped there.
std::vector<ApplyConflict> ConflictsOfApply(int port, const PortRecord& applied,
                                            const PortRecord& before,
                                            std::span<const NumberedPort> listed,
                                            std::span<const std::string> driver_types);

// The question that lists the conflicts, one a line, ending "Apply anyway?"; it is shown
// with caption TextId::BoxCaption and kConflictQuestionFlags: Yes applies, No (the
// default) keeps the editor open on the first conflict's field. The driver types found
// are named each once, in alphabetical order.
std::string ConflictQuestion(std::span<const ApplyConflict> conflicts);
inline constexpr unsigned kConflictQuestionFlags =
    platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefButton2;

}  // namespace editor
