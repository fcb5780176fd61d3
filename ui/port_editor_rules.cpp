#include "ui/port_editor_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/dialogs.h"
#include "platform/strtoint.h"
#include "platform/text.h"
#include "texts/texts.h"

namespace editor {

using drivers::DefaultOf;
using drivers::DriverTypeNamed;
using drivers::FixedValue;
using drivers::kDriverTypes;
using drivers::kTypeDependentFields;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t LenientDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate the magnitude, held at 2^31 once it gets there.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

std::optional<int32_t> FieldNumber(std::string_view text) { return platform::WholeNumber(text); }

int32_t NumberForComparison(std::string_view text) {
  return FieldNumber(text).value_or(LenientDecimal(text));
}

// ---------------------------------------------------------------------------------
// The fields' texts

std::vector<std::string> ItemTexts(const FieldRow& row) {
  std::vector<std::string> shown(row.items.begin(), row.items.end());
  for (TextId choice : row.choices) shown.push_back(texts::TextOf(choice));
  return shown;
}

std::optional<std::string> NumberMessage(const FieldRow& row) {
  if (!row.number_message) return std::nullopt;
  return texts::TextOf(*row.number_message, texts::TextOf(row.name));
}

// ---------------------------------------------------------------------------------
// Driver layout and defaults

namespace {

bool IsAddress(const FieldRow& row) { return row.field == kAddressBox; }

// The record field that a field shows for a port of this driver type: the address box
// shows the field that the type keeps its address in.
PortField ShownFrom(const FieldRow& row, const DriverType& type) {
  return IsAddress(row) ? type.address.kept_in : row.record;
}

// The record field that Apply sets from a field for this driver type; none where it sets
// nothing: the box of the field that the address box sets in its stead.
PortField SetFrom(const FieldRow& row, const DriverType& type) {
  if (!IsAddress(row) && row.record == type.address.kept_in) return nullptr;
  return ShownFrom(row, type);
}

}  // namespace

std::optional<Field> BoxOf(PortField field, const DriverType& type) {
  for (const FieldRow& row : kFields) {
    if (SetFrom(row, type) == field) return row.field;
  }
  return std::nullopt;
}

std::array<bool, kFieldCount> DriverLayout::EnabledBoxes() const {
  std::array<bool, kFieldCount> boxes{};
  for (std::size_t i = 0; i < kFieldCount; ++i) boxes[i] = enabled[i].value_or(true);
  return boxes;
}

// A field whose record field a type may leave unused is enabled while the field it sets
// is used.
DriverLayout LayoutFor(std::string_view driver_type) {
  const DriverType& type = DriverTypeNamed(driver_type);
  DriverLayout layout{};
  for (const FieldRow& row : kFields) {
    if (!drivers::Holds(kTypeDependentFields, row.record)) continue;
    const PortField set = SetFrom(row, type);
    layout.enabled[static_cast<std::size_t>(row.field)] = set && Uses(type, set);
  }
  if (type.address.relabels) layout.address_caption = texts::TextOf(type.address.caption);
  return layout;
}

DriverDefaults DefaultsFor(std::string_view driver_type) {
  const DriverType& type = DriverTypeNamed(driver_type);
  DriverDefaults defaults;
  for (const FieldRow& row : kFields) {
    const std::optional<std::string> text = DefaultOf(driver_type, SetFrom(row, type));
    if (!text) continue;
    defaults.values[row.field] = ShownValue(row, *text);
    defaults.loaded.push_back(row.field);
  }
  return defaults;
}

// ---------------------------------------------------------------------------------
// Showing a port

ListChoice ChoiceIn(std::span<const std::string_view> items, std::string_view text) {
  const int32_t value = LenientDecimal(text);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (LenientDecimal(items[i]) == value) return {static_cast<int>(i), std::nullopt};
  }
  return {static_cast<int>(items.size()), std::string(text)};
}

ListChoice SpeedChoice(std::string_view baud_rate) { return ChoiceIn(kSpeedItems, baud_rate); }

ListChoice ComChoice(std::string_view com) { return ChoiceIn(kComItems, com); }

int PortUseIndex(std::string_view port_use) {
  return ShownValue(RowOf(Field::PortUse), port_use).chosen;
}

std::string AddressCaptionOf(std::string_view driver_type) {
  return texts::TextOf(DriverTypeNamed(driver_type).address.caption);
}

std::vector<std::string> AddressCaptions() {
  std::vector<std::string> captions;
  for (const DriverType& type : kDriverTypes) {
    std::string caption = texts::TextOf(type.address.caption);
    if (std::find(captions.begin(), captions.end(), caption) == captions.end())
      captions.push_back(std::move(caption));
  }
  return captions;
}

FieldValue ShownValue(const FieldRow& row, std::string_view stored) {
  switch (row.kind) {
    case FieldKind::kEdit:
    case FieldKind::kTypedList:
      return {.text = std::string(stored)};
    case FieldKind::kList: {
      const ListChoice choice = ChoiceIn(row.items, stored);
      return {.text = choice.appended ? *choice.appended : std::string(row.items[choice.index])};
    }
    case FieldKind::kChoice: {
      const auto letter = std::find(row.letters.begin(), row.letters.end(), stored);
      return {.chosen = letter == row.letters.end()
                            ? -1
                            : static_cast<int>(letter - row.letters.begin())};
    }
    case FieldKind::kTick:
      return {.ticked = stored == row.ticked_text};
  }
  return {};
}

EditorContents ViewOf(const PortRecord& record) {
  EditorContents view;
  for (const FieldRow& row : kFields)
    view[row.field] = ShownValue(row, record.*ShownFrom(row, DriverTypeNamed(record.Driver)));
  return view;
}

// ---------------------------------------------------------------------------------
// Applying an edit

bool SameIn(const FieldRow& row, const EditorContents& a, const EditorContents& b) {
  const FieldValue &in_a = a[row.field], &in_b = b[row.field];
  switch (row.kind) {
    case FieldKind::kChoice: return in_a.chosen == in_b.chosen;
    case FieldKind::kTick: return in_a.ticked == in_b.ticked;
    default: return in_a.text == in_b.text;
  }
}

std::size_t RoomFor(PortField field) {
  for (const FieldRow& row : kFields) {
    if (row.record == field && HoldsText(row)) return row.room;
  }
  return 0;
}

namespace {

// "1 character", "26 characters"; "1 byte", "50 bytes".
std::string CharacterCount(std::size_t n) {
  return texts::TextOf(n == 1 ? TextId::OneCharacter : TextId::Characters, n);
}

std::string ByteCount(std::size_t n) {
  return texts::TextOf(n == 1 ? TextId::OneByte : TextId::Bytes, n);
}

}  // namespace

std::string TooLongText(std::string_view field_name, std::size_t room, std::string_view text,
                        const platform::CodePage& code_page) {
  const std::size_t bytes = code_page.ByteLength(text);
  const std::size_t characters = platform::Utf16FromUtf8(text).size();
  if (bytes == characters)
    return texts::Text<TextId::TooLongInCharacters>(field_name, CharacterCount(room), characters);
  return texts::Text<TextId::TooLongInBytes>(field_name, ByteCount(room), bytes,
                                             CharacterCount(characters));
}

namespace {

// How a field is named in a refusal; the address box by what its label says.
std::string NameIn(const FieldRow& row, const DriverType& type) {
  return texts::TextOf(IsAddress(row) ? type.address.name : row.name);
}

// What a field gives its record field: its text, the letter of its item, the text of its
// tick.
std::string RecordTextOf(const FieldRow& row, const EditorContents& dialog) {
  const FieldValue& value = dialog[row.field];
  switch (row.kind) {
    case FieldKind::kChoice: {
      const int index = value.chosen;
      return index >= 0 && index < static_cast<int>(row.letters.size())
                 ? std::string(row.letters[index])
                 : std::string();
    }
    case FieldKind::kTick:
      return std::string(value.ticked ? row.ticked_text : row.unticked_text);
    default:
      return value.text;
  }
}

// The values that the driver type fixes, whatever the fields hold: some only while the
// dialog's box that sets them is disabled.
std::vector<std::pair<PortField, std::string_view>> FixedValues(const DriverType& type,
                                                                const EditorContents& dialog) {
  std::vector<std::pair<PortField, std::string_view>> fixed;
  for (const FixedValue& value : type.fixed) {
    if (!value.field) continue;
    const std::optional<Field> box = BoxOf(value.field, type);
    if (value.while_disabled && (!box || dialog.IsEnabled(*box))) continue;
    fixed.push_back({value.field, value.text});
  }
  return fixed;
}

// One record field as Apply sets it: from a field (`row`), or fixed by the driver type.
struct Assignment {
  PortField field;
  std::string text;
  const FieldRow* row;  // none for a fixed value, which always counts as changed
};

// Every record field that Apply sets, each once, in the order of the form; the fixed
// values last.
std::vector<Assignment> Assignments(const DriverType& type, const EditorContents& dialog) {
  const auto fixed = FixedValues(type, dialog);
  auto is_fixed = [&fixed](PortField field) {
    return std::any_of(fixed.begin(), fixed.end(), [&](const auto& f) { return f.first == field; });
  };
  std::vector<Assignment> out;
  for (const FieldRow& row : kFields) {
    const PortField field = SetFrom(row, type);
    if (field && !is_fixed(field)) out.push_back({field, RecordTextOf(row, dialog), &row});
  }
  for (const auto& [field, text] : fixed) out.push_back({field, std::string(text), nullptr});
  return out;
}

// The refusal of a changed numeric field's text that holds no number, as the key-release
// check refuses it; none for an empty text.
std::optional<ApplyRefusal> NotANumber(const FieldRow& row, const std::string& text) {
  if (text.empty() || !row.number_message || FieldNumber(text)) return std::nullopt;
  return ApplyRefusal{ApplyRefusal::Reason::NotANumber, row.field, *NumberMessage(row),
                      platform::kMbOk | platform::kMbIconInformation};
}

// The refusal of a changed address that the BBS cannot read as the driver type's
// address; none for an empty text.
std::optional<ApplyRefusal> BadAddress(const FieldRow& row, const DriverType& type,
                                       const std::string& text) {
  if (text.empty() || !IsAddress(row) || ReadsAsAddress(type, text)) return std::nullopt;
  return ApplyRefusal{ApplyRefusal::Reason::BadAddress, row.field,
                      texts::TextOf(type.address.refusal, NameIn(row, type)),
                      platform::kMbIconWarning};
}

// The refusal of a changed text that the operator typed or pasted: no number where the
// field takes one, longer than the BBS's room, or an address the BBS cannot read, in
// this order.
std::optional<ApplyRefusal> TypedTextRefusal(const Assignment& set, const DriverType& type,
                                             const platform::CodePage& code_page) {
  if (auto refusal = NotANumber(*set.row, set.text)) return refusal;
  if (code_page.ByteLength(set.text) > RoomFor(set.field)) {
    return ApplyRefusal{ApplyRefusal::Reason::TextTooLong, set.row->field,
                        TooLongText(NameIn(*set.row, type), RoomFor(set.field), set.text,
                                    code_page),
                        platform::kMbIconWarning};
  }
  return BadAddress(*set.row, type, set.text);
}

}  // namespace

std::optional<ApplyRefusal> ApplyEdit(const EditorContents& shown, const EditorContents& dialog,
                                      PortRecord& record, const platform::CodePage& code_page) {
  const std::string& driver_type = dialog[Field::DriverType].text;
  if (driver_type.empty()) {
    return ApplyRefusal{ApplyRefusal::Reason::NoDriverType, std::nullopt,
                        texts::Text<TextId::NoDriverType>(), platform::kMbOk};
  }
  if (NumberForComparison(dialog[Field::FwdChannels].text) >
      NumberForComparison(dialog[Field::Channels].text)) {
    return ApplyRefusal{ApplyRefusal::Reason::TooManyFwdChannels, Field::FwdChannels,
                        texts::Text<TextId::TooManyFwdChannels>(), platform::kMbIconWarning};
  }
  const DriverType& type = DriverTypeNamed(driver_type);
  PortRecord edited = record;
  for (const Assignment& set : Assignments(type, dialog)) {
    if (set.row && SameIn(*set.row, shown, dialog)) continue;  // kept as stored
    if (set.row && HoldsText(*set.row)) {
      if (auto refusal = TypedTextRefusal(set, type, code_page)) return refusal;
    }
    edited.*set.field = set.text;
    edited.Edited.emplace(ValueOfField(set.field).name);
  }
  edited.MarkApplied();
  record = std::move(edited);
  return std::nullopt;
}

}  // namespace editor
