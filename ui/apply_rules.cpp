#include "ui/apply_rules.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "store/port_keys.h"
#include "texts/texts.h"
#include "ui/conflict_rules.h"
#include "ui/port_editor_rules.h"

using texts::Text;
using texts::TextId;

namespace editor {

namespace {

// The dialog showing the port as it stands, and holding what the file sets.
EditorContents DialogOf(const PortRecord& record) {
  EditorContents dialog = ViewOf(record);
  dialog.enabled = LayoutFor(record.Driver).EnabledBoxes();
  return dialog;
}

// The values written that Apply would not store as they are, or that are no texts.
void JudgeValues(const PlannedPort& port, const PortRecord& applied, Judgement& judged) {
  const ValueIndex in_after(port.after.values);
  for (const std::string& name : port.written) {
    const PortValue* value = PortValueNamed(name);
    const RegFileValue* set = in_after.Find(name);
    if (value == nullptr || set == nullptr) continue;  // not one of the fourteen, or deleted
    if (set->type != platform::kRegSz) {
      judged.refusals.push_back(Text<TextId::ApplyValueNotText>(port.port, value->name));
      continue;
    }
    const std::string text = platform::TextOfStoredString(set->bytes);
    const std::string stored = FieldsOf(applied, value->name);
    if (text != stored)
      judged.refusals.push_back(
          Text<TextId::ApplyValueStoredOtherwise>(port.port, value->name, text, stored));
  }
}

// A message box's text on one line.
std::string OnOneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Apply's refusal for a script: the port, the registry value of the field it names, and
// what the value must be.
std::string RefusalLine(int port, const PortRecord& after, const ApplyRefusal& refusal) {
  const std::string text = OnOneLine(refusal.text);
  if (!refusal.focus) return Text<TextId::ApplyPortRefused>(port, text);
  const PortField field = *refusal.focus == kAddressBox
                              ? drivers::DriverTypeNamed(after.Driver).address.kept_in
                              : RowOf(*refusal.focus).record;
  return Text<TextId::ApplyValueRefused>(port, ValueOfField(field).name, text);
}

void JudgePort(const PlannedPort& port, const std::vector<NumberedPort>& listed,
               const std::vector<std::string>& driver_types,
               const platform::CodePage& code_page, Judgement& judged) {
  if (!port.read || !port.after.exists) return;
  PortRecord applied = port.before_record;
  if (auto refusal = ApplyEdit(ViewOf(port.before_record), DialogOf(port.after_record), applied,
                               code_page)) {
    judged.refusals.push_back(RefusalLine(port.port, port.after_record, *refusal));
    return;
  }
  JudgeValues(port, applied, judged);
  for (const ApplyConflict& conflict :
       ConflictsOfApply(port.port, port.after_record, port.before_record, listed, driver_types))
    judged.questions.push_back(Text<TextId::ApplyPortRefused>(port.port, OnOneLine(conflict.text)));
}

}  // namespace

Judgement JudgeApply(const std::vector<PlannedPort>& changed, const std::vector<PortRead>& after,
                     const std::vector<std::string>& driver_types,
                     const platform::CodePage& code_page) {
  std::vector<NumberedPort> listed;
  for (const PortRead& port : after) listed.push_back({port.number, port.record});
  Judgement judged;
  for (const PlannedPort& port : changed) JudgePort(port, listed, driver_types, code_page, judged);
  return judged;
}

ApplyJudge ApplyJudgeFor(std::vector<std::string> driver_types,
                         const platform::CodePage& code_page) {
  return [types = std::move(driver_types), &code_page](const std::vector<PlannedPort>& changed,
                                                       const std::vector<PortRead>& after) {
    return JudgeApply(changed, after, types, code_page);
  };
}

}  // namespace editor
