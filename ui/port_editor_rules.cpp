#include "ui/port_editor_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/dialogs.h"
#include "platform/strtoint.h"
#include "platform/text.h"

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

DriverLayout LayoutFor(std::string_view driver_type) {
  switch (FamilyOf(driver_type)) {
    case DriverFamily::BpqAgw:
      return {.multi_enabled = true,
              .com_enabled = driver_type == "BPQ",
              .speed_enabled = false,
              .address_enabled = false,
              .address_caption = std::nullopt};
    case DriverFamily::TcpTln:
      return {.multi_enabled = false,
              .com_enabled = true,
              .speed_enabled = false,
              .address_enabled = true,
              .address_caption = driver_type == "TCP" ? kTcpPortCaption : kTlnPortCaption};
    case DriverFamily::Other:
      break;
  }
  return {.multi_enabled = true,
          .com_enabled = true,
          .speed_enabled = true,
          .address_enabled = driver_type != "DED" && driver_type != "KAM",
          .address_caption = kHexAddressCaption};
}

std::optional<bool> DriverLayout::Enabled(Field field) const {
  switch (field) {
    case Field::Multi: return multi_enabled;
    case Field::Com: return com_enabled;
    case Field::Speed: return speed_enabled;
    case Field::Address: return address_enabled;
    default: return std::nullopt;
  }
}

DriverDefaults DefaultsFor(std::string_view driver_type) {
  const DriverFamily family = FamilyOf(driver_type);
  const bool other = family == DriverFamily::Other;
  DriverDefaults defaults{
      .values = {.com = other ? "1" : "8",
                 .max_block = "50",
                 .max_frame = "4",
                 .fwd_minute = "00",
                 .num_channels = "7",
                 .fwd_period = "30",
                 .num_fwd_channels = "2",
                 .multi = other ? "0" : "",
                 .speed = other ? "9600" : "",
                 .address = other ? "3f8" : driver_type == "TCP" ? "6300" : "23",
                 .port_use_index = 1,  // "Guest"
                 .paclen = "250",
                 .label = std::string(driver_type),
                 .read_only = true},  // UI Lists, YAPP and GATEWAY unticked
      .loaded = {Field::Com, Field::Channels, Field::Paclen, Field::MaxFrame, Field::FwdChannels,
                 Field::Label, Field::PortUse, Field::MaxBlock, Field::FwdMinute,
                 Field::FwdPeriod, Field::UiLists, Field::Yapp, Field::Gateway, Field::ReadOnly}};
  // The BPQ and AGW families keep the address; only the other family has a speed and a
  // multi-channel number to load.
  if (family != DriverFamily::BpqAgw) defaults.loaded.push_back(Field::Address);
  if (other) defaults.loaded.insert(defaults.loaded.end(), {Field::Speed, Field::Multi});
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
  for (std::size_t i = 0; i < kPortUseLetters.size(); ++i) {
    if (port_use == kPortUseLetters[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string_view AddressCaptionOf(std::string_view driver_type) {
  if (driver_type == "TCP") return kTcpPortCaption;
  if (driver_type == "TLN") return kTlnPortCaption;
  return kHexAddressCaption;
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

EditorContents ViewOf(const PortRecord& record) {
  EditorContents view;
  for (const FieldRow& row : kFields) {
    const std::string& stored = record.*ShownFrom(row, record.Driver);
    switch (row.kind) {
      case FieldKind::kEdit:
      case FieldKind::kTypedList:
        view.*row.text = stored;
        break;
      case FieldKind::kList: {
        const ListChoice choice = ChoiceIn(row.items, stored);
        view.*row.text = choice.appended ? *choice.appended : std::string(row.items[choice.index]);
        break;
      }
      case FieldKind::kChoice:
        view.*row.chosen = PortUseIndex(stored);
        break;
      case FieldKind::kTick:
        view.*row.ticked = stored == row.ticked_text;
        break;
    }
  }
  return view;
}

// ---------------------------------------------------------------------------------
// Applying an edit

const FieldRow& RowOf(Field field) {
  for (const FieldRow& row : kFields) {
    if (row.field == field) return row;
  }
  return kFields.front();  // every field has its row
}

bool SameIn(const FieldRow& row, const EditorContents& a, const EditorContents& b) {
  switch (row.kind) {
    case FieldKind::kChoice: return a.*row.chosen == b.*row.chosen;
    case FieldKind::kTick: return a.*row.ticked == b.*row.ticked;
    default: return a.*row.text == b.*row.text;
  }
}

std::size_t RoomFor(PortField field) {
  struct Room {
    PortField field;
    std::size_t bytes;
  };
  static constexpr Room kRooms[] = {
      {&PortRecord::Com, 4},         {&PortRecord::Driver, 4},
      {&PortRecord::BaudRate, 9},    {&PortRecord::HexAddress, 14},
      {&PortRecord::NumChannels, 4}, {&PortRecord::MultiChannel, 4},
      {&PortRecord::Paclen, 3},      {&PortRecord::MaxFrame, 1},
      {&PortRecord::NumFwdChannels, 4}, {&PortRecord::MaxBlock, 5},
      {&PortRecord::FwdPeriod, 3},   {&PortRecord::FwdMinute, 3},
      {&PortRecord::Label, 50},
  };
  for (const Room& room : kRooms) {
    if (room.field == field) return room.bytes;
  }
  return 0;
}

std::string TooLongText(std::string_view field_name, std::size_t room, std::string_view text,
                        const platform::CodePage& code_page) {
  const std::size_t bytes = code_page.ByteLength(text);
  const std::size_t characters = platform::Utf16FromUtf8(text).size();
  auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string message(field_name);
  message += "\nis too long for the BBS: it has room for ";
  if (bytes == characters)
    return message + count(room, "character") + ", and this text has " +
           std::to_string(characters) + ".";
  return message + count(room, "byte") + ", and this text takes " + std::to_string(bytes) +
         " bytes in the system's code page (" + count(characters, "character") +
         ", some of two bytes each).";
}

namespace {

// How a field is named in a refusal; the address box by what its label says.
std::string_view NameIn(const FieldRow& row, std::string_view driver_type) {
  if (row.field != Field::Address) return row.name;
  if (driver_type == "TCP") return "TCP port";
  if (driver_type == "TLN") return "TLN port";
  return row.name;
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
  switch (row.kind) {
    case FieldKind::kChoice: {
      const int index = dialog.*row.chosen;
      return index >= 0 && index < static_cast<int>(row.letters.size())
                 ? std::string(row.letters[index])
                 : std::string();
    }
    case FieldKind::kTick:
      return std::string(dialog.*row.ticked ? row.ticked_text : row.unticked_text);
    default:
      return dialog.*row.text;
  }
}

// The values that the driver type fixes, whatever the fields hold; for a type of no
// name, those of the speed and address boxes while they are disabled.
std::vector<std::pair<PortField, std::string_view>> FixedValues(const EditorContents& dialog) {
  using R = PortRecord;
  const std::string& type = dialog.driver_type;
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
    const PortField field = SetFrom(row, dialog.driver_type);
    if (field && !is_fixed(field)) out.push_back({field, RecordTextOf(row, dialog), &row});
  }
  for (const auto& [field, text] : fixed) out.push_back({field, std::string(text), nullptr});
  return out;
}

}  // namespace

std::optional<ApplyRefusal> ApplyEdit(const EditorContents& shown, const EditorContents& dialog,
                                      PortRecord& record, const platform::CodePage& code_page) {
  if (dialog.driver_type.empty()) {
    return ApplyRefusal{ApplyRefusal::Reason::NoDriverType, std::nullopt,
                        std::string(kNoDriverTypeMessage), platform::kMbOk};
  }
  if (NumberForComparison(dialog.num_fwd_channels) > NumberForComparison(dialog.num_channels)) {
    return ApplyRefusal{ApplyRefusal::Reason::TooManyFwdChannels, Field::FwdChannels,
                        std::string(kFwdChannelsMessage), platform::kMbIconWarning};
  }
  PortRecord edited = record;
  for (const Assignment& set : Assignments(dialog)) {
    if (set.row && SameIn(*set.row, shown, dialog)) continue;  // kept as stored
    const bool typed = set.row && set.row->kind != FieldKind::kChoice &&
                       set.row->kind != FieldKind::kTick;
    if (typed && code_page.ByteLength(set.text) > RoomFor(set.field)) {
      return ApplyRefusal{ApplyRefusal::Reason::TextTooLong, set.row->field,
                          TooLongText(NameIn(*set.row, dialog.driver_type),
                                      RoomFor(set.field), set.text, code_page),
                          platform::kMbIconWarning};
    }
    edited.*set.field = set.text;
    edited.Edited.emplace(ValueOfField(set.field).name);
  }
  edited.Changed = true;
  edited.InUse = true;
  record = std::move(edited);
  return std::nullopt;
}

}  // namespace editor
