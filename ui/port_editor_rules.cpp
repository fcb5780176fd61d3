#include "ui/port_editor_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/dialogs.h"
#include "platform/strtoint.h"
#include "platform/text.h"
#include "texts/texts.h"

namespace editor {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Ends the name at its first "." after the dots it begins with.
std::string CutAtFirstDot(std::string name) {
  const std::size_t start = name.find_first_not_of('.');
  if (start == std::string::npos) return name;
  const std::size_t dot = name.find('.', start);
  if (dot != std::string::npos) name.resize(dot);
  return name;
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
// Driver discovery

std::string DriverTypeFromFirstEntry(std::string_view entry_name) {
  return CutAtFirstDot(platform::UpperAscii(entry_name));
}

std::optional<std::string> DriverTypeFromLaterEntry(std::string_view entry_name) {
  if (entry_name == "..") return std::nullopt;
  std::string name = platform::UpperAscii(entry_name);
  const std::size_t underscore = name.find('_');
  if (underscore != std::string::npos) name.erase(0, underscore);
  return CutAtFirstDot(std::move(name));
}

std::vector<std::string> DriverTypesFromEntries(const std::vector<std::string>& entry_names) {
  std::vector<std::string> types;
  if (entry_names.empty()) return types;
  types.push_back(DriverTypeFromFirstEntry(entry_names.front()));
  for (auto name = entry_names.begin() + 1; name != entry_names.end(); ++name) {
    if (auto type = DriverTypeFromLaterEntry(*name)) types.push_back(std::move(*type));
  }
  return types;
}

std::optional<std::string> DriverSearchPattern(std::string_view folder) {
  if (folder.empty()) return std::nullopt;
  std::string pattern(folder);
  pattern += folder.back() == '\\' ? "???.dll" : "\\???.dll";
  if (platform::Utf16FromUtf8(pattern).size() + 1 > kMaxPath) return std::nullopt;
  return pattern;
}

namespace {

// The value "Drivers" of the BBS's folders key, or "" when it cannot be read.
std::string ReadDriverFolder(platform::Registry& registry) {
  constexpr uint32_t kAccess = platform::kKeyQueryValue;  // read: nothing is set here
  platform::RegKey key = 0;
  if (registry.OpenKey(platform::kHkeyLocalMachine, "Software\\Orvane\\Directories", kAccess,
                       &key) != platform::kErrorSuccess &&
      registry.OpenKey(platform::kHkeyLocalMachine, "Software\\Orvane\\Folders", kAccess,
                       &key) != platform::kErrorSuccess) {
    return {};
  }
  uint32_t type = platform::kRegNone;
  std::string bytes;
  const int32_t result = registry.QueryValue(key, "Drivers", &type, &bytes);
  registry.CloseKey(key);
  if (result != platform::kErrorSuccess) return {};
  // A value stored without terminator ends where its bytes end.
  if (type == platform::kRegSz || type == platform::kRegExpandSz)
    return platform::TextOfStoredString(bytes);
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

std::vector<std::string> DiscoverDriverTypes(platform::Registry& registry,
                                             platform::FileSearch& files) {
  const std::optional<std::string> pattern = DriverSearchPattern(ReadDriverFolder(registry));
  if (!pattern) return {};
  return DriverTypesFromEntries(files.Find(*pattern));
}

// ---------------------------------------------------------------------------------
// Driver families, layout and defaults

DriverFamily FamilyOf(std::string_view driver_type) {
  if (driver_type == "BPQ" || driver_type == "AGW") return DriverFamily::BpqAgw;
  if (driver_type == "TCP" || driver_type == "TLN") return DriverFamily::TcpTln;
  return DriverFamily::Other;
}

bool DriverTypes::Holds(std::string_view driver_type) const {
  auto names = [&driver_type](const std::array<std::string_view, 2>& list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view name) {
      return !name.empty() && name == driver_type;
    });
  };
  if (names(except)) return false;
  return (families & FamilyBit(FamilyOf(driver_type))) != 0 || names(named);
}

DriverLayout LayoutFor(std::string_view driver_type) {
  DriverLayout layout{};
  for (const FieldRow& row : kFields) {
    if (row.enabled_for)
      layout.enabled[static_cast<std::size_t>(row.field)] = row.enabled_for->Holds(driver_type);
  }
  // The BPQ and AGW family leaves the address's label as it is.
  if (FamilyOf(driver_type) != DriverFamily::BpqAgw)
    layout.address_caption = AddressCaptionOf(driver_type);
  return layout;
}

DriverDefaults DefaultsFor(std::string_view driver_type) {
  DriverDefaults defaults;
  for (const FieldRow& row : kFields) {
    for (const DefaultValue& value : row.defaults) {
      if (!value.types.Holds(driver_type)) continue;
      defaults.values[row.field] = ShownValue(row, value.type_name ? driver_type : value.stored);
      defaults.loaded.push_back(row.field);
      break;
    }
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
  if (driver_type == "TCP") return texts::Text<TextId::TcpPortCaption>();
  if (driver_type == "TLN") return texts::Text<TextId::TlnPortCaption>();
  return texts::Text<TextId::HexAddressCaption>();
}

std::vector<std::string> AddressCaptions() {
  return {AddressCaptionOf("TCP"), AddressCaptionOf("TLN"), AddressCaptionOf("")};
}

namespace {

bool IsTcpTln(std::string_view driver_type) {
  return FamilyOf(driver_type) == DriverFamily::TcpTln;
}

// The record field that a field shows for a port of this driver type: for TCP and TLN
// the address box shows the port number, which is kept as the speed.
PortField ShownFrom(const FieldRow& row, std::string_view driver_type) {
  if (row.field == Field::Address && IsTcpTln(driver_type)) return &PortRecord::BaudRate;
  return row.record;
}

}  // namespace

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
    view[row.field] = ShownValue(row, record.*ShownFrom(row, record.Driver));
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
std::string NameIn(const FieldRow& row, std::string_view driver_type) {
  if (row.field != Field::Address) return texts::TextOf(row.name);
  if (driver_type == "TCP") return texts::Text<TextId::TcpPortName>();
  if (driver_type == "TLN") return texts::Text<TextId::TlnPortName>();
  return texts::TextOf(row.name);
}

// The record field that Apply sets from a field, for the dialog's driver type; none
// where it sets nothing (for TCP and TLN the speed comes from the address box).
PortField SetFrom(const FieldRow& row, std::string_view driver_type) {
  if (row.field == Field::Speed && IsTcpTln(driver_type)) return nullptr;
  return ShownFrom(row, driver_type);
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

// The values that the driver type fixes, whatever the fields hold; for a type of no
// name, those of the speed and address boxes while they are disabled.
std::vector<std::pair<PortField, std::string_view>> FixedValues(const EditorContents& dialog) {
  using R = PortRecord;
  const std::string& type = dialog[Field::DriverType].text;
  if (IsTcpTln(type)) return {{&R::Com, "0"}, {&R::MultiChannel, "0"}, {&R::HexAddress, "0"}};
  if (type == "BPQ") return {{&R::MultiChannel, "1"}, {&R::BaudRate, "0"}, {&R::HexAddress, "0"}};
  if (type == "AGW") return {{&R::Com, "0"}, {&R::BaudRate, "0"}, {&R::HexAddress, "0"}};
  std::vector<std::pair<PortField, std::string_view>> fixed;
  if (!dialog.speed_enabled) fixed.push_back({&R::BaudRate, "0"});
  if (!dialog.address_enabled) fixed.push_back({&R::HexAddress, "0"});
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
std::vector<Assignment> Assignments(const EditorContents& dialog) {
  const auto fixed = FixedValues(dialog);
  auto is_fixed = [&fixed](PortField field) {
    return std::any_of(fixed.begin(), fixed.end(), [&](const auto& f) { return f.first == field; });
  };
  std::vector<Assignment> out;
  for (const FieldRow& row : kFields) {
    const PortField field = SetFrom(row, dialog[Field::DriverType].text);
    if (field && !is_fixed(field)) out.push_back({field, RecordTextOf(row, dialog), &row});
  }
  for (const auto& [field, text] : fixed) out.push_back({field, std::string(text), nullptr});
  return out;
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsPortNumber(std::string_view text) {
  const std::optional<int32_t> number = FieldNumber(text);
  return number && *number >= 1 && *number <= 65535;
}

// Whether the BBS reads the address box's text as the driver type's address: a port
// number for TCP and TLN, else a hexadecimal I/O address.
bool AddressReadable(std::string_view driver_type, std::string_view text) {
  if (IsTcpTln(driver_type)) return IsPortNumber(text);
  return std::all_of(text.begin(), text.end(), IsHexDigit);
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
std::optional<ApplyRefusal> BadAddress(const FieldRow& row, std::string_view driver_type,
                                       const std::string& text) {
  if (text.empty() || row.field != Field::Address || AddressReadable(driver_type, text))
    return std::nullopt;
  const TextId message = IsTcpTln(driver_type) ? TextId::MustBeAPortNumber
                                               : TextId::MustBeHexDigits;
  return ApplyRefusal{ApplyRefusal::Reason::BadAddress, row.field,
                      texts::TextOf(message, NameIn(row, driver_type)), platform::kMbIconWarning};
}

// The refusal of a changed text that the operator typed or pasted: no number where the
// field takes one, longer than the BBS's room, or an address the BBS cannot read, in
// this order.
std::optional<ApplyRefusal> TypedTextRefusal(const Assignment& set, std::string_view driver_type,
                                             const platform::CodePage& code_page) {
  if (auto refusal = NotANumber(*set.row, set.text)) return refusal;
  if (code_page.ByteLength(set.text) > RoomFor(set.field)) {
    return ApplyRefusal{ApplyRefusal::Reason::TextTooLong, set.row->field,
                        TooLongText(NameIn(*set.row, driver_type), RoomFor(set.field), set.text,
                                    code_page),
                        platform::kMbIconWarning};
  }
  return BadAddress(*set.row, driver_type, set.text);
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
  PortRecord edited = record;
  for (const Assignment& set : Assignments(dialog)) {
    if (set.row && SameIn(*set.row, shown, dialog)) continue;  // kept as stored
    if (set.row && HoldsText(*set.row)) {
      if (auto refusal = TypedTextRefusal(set, driver_type, code_page)) return refusal;
    }
    edited.*set.field = set.text;
    edited.Edited.emplace(ValueOfField(set.field).name);
  }
  edited.MarkApplied();
  record = std::move(edited);
  return std::nullopt;
}

}  // namespace editor
