/*
 * Turns the registry texts of a port into record fields and back, and moves a port's entry through
 * its pending states. The table kPortValues drives both directions: reading splits a stored text
 * into the fields of its value, writing joins them again and fills in fixed texts for empty ones.
 * The state changes only record what a save has to do; no registry access happens here.
 */
#include "store/port_record.h"

#include <algorithm>

#include "platform/registry_names.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view FirstWord(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text.substr(0, std::find_if(text.begin(), text.end(), IsBlank) - text.begin());
}

bool IsFwdPeriode(const PortValue& value) { return value.name == "FwdPeriode"; }
bool IsMode(const PortValue& value) { return value.name == "Mode"; }

void SplitFwdPeriode(std::string_view text, PortRecord& record) {
  const size_t slash = text.find('/');
  // Without a slash, `slash` is npos and substr takes the whole text. "05/30 x" gives minute "05"
  // and period "30".
  record.FwdMinute = text.substr(0, slash);
  const std::string_view after_slash =
      slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  record.FwdPeriod = FirstWord(after_slash);
}

void SplitMode(std::string_view text, PortRecord& record) {
  auto has = [text](char letter) { return text.find(letter) != std::string_view::npos; };
  record.UiListsFlag = has('L') ? "L" : "";
  record.YappFlag = has('Y') ? "Y" : "";
  record.GatewayFlag = has('W') ? "W" : "";
  record.ReadOnlyFlag = has('R') ? "R" : "";
  // Precedence decides here, not position: "BG" gives "G". Unknown letters are dropped, so "GLX"
  // joins again as "LG".
  record.PortUse = has('U') ? "U" : has('G') ? "G" : has('B') ? "B" : "";
}

std::string Joined(const PortRecord& record, const PortValue& value) {
  if (IsFwdPeriode(value)) return record.FwdMinute + "/" + record.FwdPeriod;
  std::string text;
  for (int i = 0; i < value.field_count; ++i) text += record.*value.fields[i];
  return text;
}

}  // namespace

bool PortRecord::HasKey() const {
  switch (pending_) {
    case Pending::kNone:
    case Pending::kApplied:
    case Pending::kRemoved:
    case Pending::kReplaced:
      return true;
    case Pending::kEmpty:
    case Pending::kAdded:
      break;
  }
  return false;
}

bool PortRecord::Applied() const {
  return pending_ == Pending::kApplied || pending_ == Pending::kAdded ||
         pending_ == Pending::kReplaced;
}

void PortRecord::MarkApplied() {
  switch (pending_) {
    case Pending::kEmpty:
      pending_ = Pending::kAdded;
      return;
    case Pending::kNone:
      pending_ = Pending::kApplied;
      return;
    case Pending::kRemoved:
      pending_ = Pending::kReplaced;
      return;
    case Pending::kApplied:
    case Pending::kAdded:
    case Pending::kReplaced:
      return;  // applied again: what it is to become stays
  }
}

void PortRecord::MarkRemoved() {
  PortRecord removed;
  if (HasKey()) {
    removed.pending_ = Pending::kRemoved;
    // Moved out before the assignment below wipes the entry. Removing an already removed port
    // keeps its Loaded values too.
    removed.Loaded = std::move(Loaded);  // what the key held, to tell another's change
  }
  *this = std::move(removed);
}

void PortRecord::MarkSaved(bool key_made, bool whole) {
  // `whole` wins over `key_made`. A partly saved kReplaced entry keeps its state, so the next save
  // still has to make the key match exactly.
  if (whole)
    pending_ = Pending::kNone;
  else if (key_made && pending_ == Pending::kAdded)
    pending_ = Pending::kApplied;
}

bool PortTable::AnyUnsaved() const {
  // Skips entry 0, which is never a port.
  return std::any_of(records_.begin() + 1, records_.end(),
                     [](const PortRecord& record) { return record.Unsaved(); });
}

const PortValue& ValueOfField(PortField field) {
  for (const PortValue& value : kPortValues) {
    // The slots past field_count are null member pointers, so the search stops before them.
    const auto end = value.fields.begin() + value.field_count;
    if (std::find(value.fields.begin(), end, field) != end) return value;
  }
  return kPortValues.back();  // every field of the record belongs to a value
}

const PortValue* PortValueNamed(std::string_view name) {
  for (const PortValue& value : kPortValues) {
    if (platform::SameRegistryName(value.name, name)) return &value;
  }
  return nullptr;
}

std::string FieldsOf(const PortRecord& record, std::string_view value_name) {
  const PortValue* value = PortValueNamed(value_name);
  return value ? Joined(record, *value) : std::string();
}

std::string WrittenText(const PortRecord& record, const PortValue& value) {
  auto text_or = [](const std::string& text, const char* fixed) { return text.empty() ? fixed : text; };
  // Handled apart because the joined text always contains "/" and is never empty, so when_empty
  // could not apply. An empty minute with period "15" gives "00/15".
  if (IsFwdPeriode(value))
    return text_or(record.FwdMinute, "00") + "/" + text_or(record.FwdPeriod, "30");
  const std::string text = Joined(record, value);
  return text.empty() ? std::string(value.when_empty) : text;
}

void SetFieldsFromText(const PortValue& value, std::string_view text, PortRecord& record) {
  if (IsFwdPeriode(value)) return SplitFwdPeriode(text, record);
  if (IsMode(value)) return SplitMode(text, record);
  // Every value other than the two above has exactly one field.
  record.*value.fields[0] = text;
}

std::optional<int> PortNumberTyped(std::string_view text) {
  // Two characters at most keep the number below 100, so the sum cannot overflow. "07" is accepted
  // as 7, while "0" and "00" fail the range check below.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number >= kPortCount) return std::nullopt;
  return number;
}
