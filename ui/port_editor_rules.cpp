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

DriverDefaults DefaultsFor(std::string_view driver_type) {
  constexpr int kCom8 = 7, kCom1 = 0, kSpeed9600 = 5;
  DriverDefaults defaults;
  defaults.label = std::string(driver_type);
  switch (FamilyOf(driver_type)) {
    case DriverFamily::BpqAgw:
      defaults.com_index = kCom8;
      break;
    case DriverFamily::TcpTln:
      defaults.com_index = kCom8;
      defaults.address = driver_type == "TCP" ? "6300" : "23";
      break;
    case DriverFamily::Other:
      defaults.com_index = kCom1;
      defaults.address = "3f8";
      defaults.speed_index = kSpeed9600;
      defaults.multi = "0";
      break;
  }
  return defaults;
}

// ---------------------------------------------------------------------------------
// Showing a port

ListChoice SpeedChoice(std::string_view baud_rate) {
  const int32_t value = LenientDecimal(baud_rate);
  for (std::size_t i = 0; i < kSpeedItems.size(); ++i) {
    if (LenientDecimal(kSpeedItems[i]) == value) return {static_cast<int>(i), std::nullopt};
  }
  return {static_cast<int>(kSpeedItems.size()), std::string(baud_rate)};
}

ListChoice ComChoice(std::string_view com) {
  const int32_t value = LenientDecimal(com);
  if (value >= 1 && value <= static_cast<int32_t>(kComItems.size())) return {value - 1, std::nullopt};
  return {static_cast<int>(kComItems.size()), std::string(com)};
}

int PortUseIndex(std::string_view port_use) {
  for (std::size_t i = 0; i < kPortUseLetters.size(); ++i) {
    if (port_use == kPortUseLetters[i]) return static_cast<int>(i);
  }
  return -1;
}

PortView ViewOf(const PortRecord& record) {
  const std::string driver = record.Driver;
  const bool port_number_in_address = driver == "TCP" || driver == "TLN";
  return {
      .driver_type = driver,
      .speed = SpeedChoice(record.BaudRate),
      .com = ComChoice(record.Com),
      .address_caption = driver == "TCP"   ? kTcpPortCaption
                         : driver == "TLN" ? kTlnPortCaption
                                           : kHexAddressCaption,
      .address = port_number_in_address ? record.BaudRate
                                        : record.HexAddress,
      .port_use_index = PortUseIndex(record.PortUse),
      .disabled = record.Disabled == "true",
      .num_channels = record.NumChannels,
      .num_fwd_channels = record.NumFwdChannels,
      .paclen = record.Paclen,
      .max_frame = record.MaxFrame,
      .multi = record.MultiChannel,
      .max_block = record.MaxBlock,
      .fwd_period = record.FwdPeriod,
      .fwd_minute = record.FwdMinute,
      .label = record.Label,
      .ui_lists = record.UiListsFlag == "L",
      .yapp = record.YappFlag == "Y",
      .gateway = record.GatewayFlag == "W",
      .read_only = record.ReadOnlyFlag == "R",
  };
}

// ---------------------------------------------------------------------------------
// Applying an edit

namespace {

// How a too-long text's field is named in its refusal.
std::string_view FieldName(Field control, std::string_view driver_type) {
  switch (control) {
    case Field::Com: return "COM port";
    case Field::Channels: return "Number of channels";
    case Field::Paclen: return "Packet length";
    case Field::MaxFrame: return "Maxframe";
    case Field::FwdChannels: return "Number of Fwd. channels";
    case Field::Label: return "Label";
    case Field::MaxBlock: return "Max. length of Fwd. block";
    case Field::FwdMinute: return "Minute of Fwd. start";
    case Field::FwdPeriod: return "Time between Fwd. sessions";
    case Field::Speed: return "Speed";
    case Field::Multi: return "Multi Channel";
    case Field::DriverType: return "Port type";
    case Field::Address:
      return driver_type == "TCP"   ? "TCP port"
             : driver_type == "TLN" ? "TLN port"
                                    : "Hex address";
  }
  return {};
}

ApplyRefusal TooLong(Field control, std::string_view driver_type, std::size_t limit) {
  std::string text(FieldName(control, driver_type));
  text += "\nmust not be longer than " + std::to_string(limit);
  text += limit == 1 ? " character" : " characters";
  return {ApplyRefusal::Reason::TextTooLong, control, std::move(text), platform::kMbIconWarning};
}

// One record field as Apply writes it: its text, from a control or fixed by the driver
// type, and the registry value it belongs to.
struct Assignment {
  PortField field;
  std::string text;
  std::optional<Field> control;  // where it is typed or picked; none for a flag
  bool fixed = false;                    // the driver type's own: counts as entered
  std::size_t limit = 0;                 // bytes as the BBS reads it, terminator excluded
};

// Every field that Apply writes, each once with its final text, in the order in which
// they are checked.
std::vector<Assignment> Assignments(const EditorContents& dialog) {
  const std::string& type = dialog.driver_type;
  const bool tcp_tln = FamilyOf(type) == DriverFamily::TcpTln;
  const bool bpq = type == "BPQ", agw = type == "AGW";
  const bool named = tcp_tln || bpq || agw;
  using C = Field;
  using R = PortRecord;
  std::vector<Assignment> out;
  auto from = [&out](PortField field, const std::string& text, C control, std::size_t limit) {
    out.push_back({field, text, control, false, limit});
  };
  auto fix = [&out](PortField field, const char* text) {
    out.push_back({field, text, std::nullopt, true, 0});
  };
  auto flag = [&out](PortField field, std::string_view text) {
    out.push_back({field, std::string(text), std::nullopt, false, 0});
  };

  if (tcp_tln || agw) fix(&R::Com, "0");
  else from(&R::Com, dialog.com, C::Com, 4);
  from(&R::MaxBlock, dialog.max_block, C::MaxBlock, 5);
  from(&R::MaxFrame, dialog.max_frame, C::MaxFrame, 1);
  from(&R::FwdMinute, dialog.fwd_minute, C::FwdMinute, 3);
  from(&R::NumChannels, dialog.num_channels, C::Channels, 4);
  from(&R::FwdPeriod, dialog.fwd_period, C::FwdPeriod, 3);
  from(&R::NumFwdChannels, dialog.num_fwd_channels, C::FwdChannels, 4);
  if (tcp_tln) fix(&R::MultiChannel, "0");
  else if (bpq) fix(&R::MultiChannel, "1");
  else from(&R::MultiChannel, dialog.multi, C::Multi, 4);
  // For TCP and TLN the address box holds the port number, stored as the speed.
  if (tcp_tln) from(&R::BaudRate, dialog.address, C::Address, 9);
  else if (!named && dialog.speed_enabled) from(&R::BaudRate, dialog.speed, C::Speed, 9);
  else fix(&R::BaudRate, "0");
  if (!named && dialog.address_enabled) from(&R::HexAddress, dialog.address, C::Address, 14);
  else fix(&R::HexAddress, "0");
  const int use = dialog.port_use_index;
  flag(&R::PortUse, use >= 0 && use < 3 ? kPortUseLetters[use] : "");
  from(&R::Paclen, dialog.paclen, C::Paclen, 3);
  from(&R::Label, dialog.label, C::Label, 50);
  flag(&R::UiListsFlag, dialog.ui_lists ? "L" : "");
  flag(&R::YappFlag, dialog.yapp ? "Y" : "");
  flag(&R::GatewayFlag, dialog.gateway ? "W" : "");
  flag(&R::ReadOnlyFlag, dialog.read_only ? "R" : "");
  flag(&R::Disabled, dialog.disabled ? "true" : "false");
  from(&R::Driver, type, C::DriverType, 4);
  return out;
}

// The text of a control in the dialog.
const std::string& ControlText(const EditorContents& dialog, Field control) {
  switch (control) {
    case Field::Com: return dialog.com;
    case Field::Channels: return dialog.num_channels;
    case Field::Paclen: return dialog.paclen;
    case Field::MaxFrame: return dialog.max_frame;
    case Field::FwdChannels: return dialog.num_fwd_channels;
    case Field::Label: return dialog.label;
    case Field::MaxBlock: return dialog.max_block;
    case Field::FwdMinute: return dialog.fwd_minute;
    case Field::FwdPeriod: return dialog.fwd_period;
    case Field::Address: return dialog.address;
    case Field::Speed: return dialog.speed;
    case Field::Multi: return dialog.multi;
    case Field::DriverType: break;
  }
  return dialog.driver_type;
}

// Whether the operator changed what a field is written from: the control it is taken
// from holds something else than it showed, or the flag it is set by is another; a
// driver type's fixed value always counts as changed.
bool Changed(const Assignment& field, const EditorContents& shown,
             const std::vector<Assignment>& shown_fields) {
  if (field.fixed) return true;
  if (field.control) return ControlText(shown, *field.control) != field.text;
  for (const Assignment& was : shown_fields) {
    if (was.field == field.field) return was.text != field.text;
  }
  return true;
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
  const std::vector<Assignment> shown_fields = Assignments(shown);
  PortRecord edited = record;
  for (const Assignment& field : Assignments(dialog)) {
    if (!Changed(field, shown, shown_fields)) continue;  // kept as stored
    if (field.control && code_page.ByteLength(field.text) > field.limit)
      return TooLong(*field.control, dialog.driver_type, field.limit);
    edited.*field.field = field.text;
    edited.Edited.emplace(ValueOfField(field.field).name);
  }
  edited.Changed = true;
  edited.InUse = true;
  record = std::move(edited);
  return std::nullopt;
}

}  // namespace editor
