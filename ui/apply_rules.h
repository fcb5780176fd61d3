// The editor's rules for values that a script sets (store/port_apply.h): every value that
// would be written is judged as Apply judges what the operator typed, and what Apply would
// ask about becomes a question, which refuses the command unless it is forced.
#pragma once

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "store/port_apply.h"

namespace editor {

// Each port that would change, judged as Apply judges the dialog that shows it as it
// stands and then holds what the file sets (ApplyEdit): a refusal of Apply, with the port
// named; a value of the fourteen that is not a text; a value that Apply would store
// otherwise (a driver type's fixed value, an item of a list, a letter of a group). What
// Apply asks about (ConflictsOfApply: a number that another enabled port uses as well, a
// driver type that `driver_types`, those installed, lacks) are the questions. A port that
// the file removes, or whose key could not be read, is not judged.
Judgement JudgeApply(const std::vector<PlannedPort>& changed, const std::vector<PortRead>& after,
                     const std::vector<std::string>& driver_types,
                     const platform::CodePage& code_page);

// The judge that ApplyPorts calls, with these installed driver types and code page (which
// must outlive it).
ApplyJudge ApplyJudgeFor(std::vector<std::string> driver_types,
                         const platform::CodePage& code_page);

}  // namespace editor
