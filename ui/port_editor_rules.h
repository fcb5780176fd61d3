// Rules of the port editor that need no window: the driver types found in the driver
// folder, the driver families with their layout and defaults, what showing a port puts
// into the controls and what Apply stores. The form PortEditor applies them to its
// controls; here they are plain data, so that they can be checked without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "store/port_record.h"

namespace editor {

// ---------------------------------------------------------------------------------
// Texts and list items of the dialog

inline constexpr std::string_view kNoDriverTypeMessage = "Plase, select a port type";
inline constexpr std::string_view kFwdChannelsMessage =
    "Number of Fwd Channels must be equal or minor of Num.Channels";

inline constexpr std::string_view kHexAddressCaption = "Hex address:";
inline constexpr std::string_view kTcpPortCaption = "TCP Port:";
inline constexpr std::string_view kTlnPortCaption = "TLN Port:";

inline constexpr std::array<std::string_view, 12> kSpeedItems = {
    "300",   "600",   "1200",  "2400",  "4800",  "9600",
    "14400", "19200", "28800", "38400", "57600", "115200"};
inline constexpr std::array<std::string_view, 10> kComItems = {"1", "2", "3", "4", "5",
                                                               "6", "7", "8", "9", "10"};
inline constexpr std::array<std::string_view, 3> kPortUseItems = {"Users", "Guest", "BBS"};
inline constexpr std::array<std::string_view, 3> kPortUseLetters = {"U", "G", "B"};

// The editor's fields, in the order of the form: the keyboard's and the table's.
enum class Field {
  Com,
  Channels,
  Paclen,
  MaxFrame,
  FwdChannels,
  Label,
  PortUse,
  MaxBlock,
  FwdMinute,
  FwdPeriod,
  Address,
  Speed,
  Multi,
  Disabled,
  DriverType,
  UiLists,
  Yapp,
  Gateway,
  ReadOnly,
};

// The editor's controls as Apply reads them, and as showing a port or loading a driver
// type's defaults fills them: one member per field.
struct EditorContents {
  std::string driver_type;       // driverTypeBox's text
  std::string com;               // comBox: the selected item's text, "" for none
  std::string max_block;         // maxBlockEdit
  std::string max_frame;         // maxFrameEdit
  std::string fwd_minute;        // fwdMinuteEdit
  std::string num_channels;      // channelsEdit
  std::string fwd_period;        // fwdPeriodEdit
  std::string num_fwd_channels;  // fwdChannelsEdit
  std::string multi;             // multiEdit
  std::string speed;             // speedBox: the selected item's text, "" for none
  bool speed_enabled = true;     // speedBox enabled
  std::string address;           // addressEdit
  bool address_enabled = true;   // addressEdit enabled
  int port_use_index = -1;       // portUseGroup: 0 to 2, -1 when no button is on
  std::string paclen;            // paclenEdit
  std::string label;             // labelEdit
  bool ui_lists = false;         // uiListsCheck
  bool yapp = false;             // yappCheck
  bool gateway = false;          // gatewayCheck
  bool read_only = false;        // readOnlyCheck
  bool disabled = false;         // disableCheck
};

enum class FieldKind {
  kEdit,       // typed into
  kList,       // picked from a list
  kTypedList,  // typed into, or picked from a list
  kChoice,     // one of a group of radio buttons
  kTick,       // a check box
};

// A place in the form's 96-dpi design: left, top, width, height.
struct Place {
  int left, top, width, height;
};

// One field of the editor: its control, what it holds, where it is stored, how it is
// named, checked and limited. Showing a port, reading the dialog back, comparing it
// with what was shown, the defaults, the names for assistive technology (a field's
// label stands just before it) and the events that count as an edit all follow from
// this table: a change of any field's contents by the operator enables Apply.
struct FieldRow {
  Field field;
  FieldKind kind;
  std::string_view caption;  // its label's (kEdit, kList, kTypedList), else its own
  Place place;
  Place caption_place{};                          // its label's
  std::string EditorContents::*text = nullptr;    // kEdit, kList, kTypedList
  int EditorContents::*chosen = nullptr;          // kChoice
  bool EditorContents::*ticked = nullptr;         // kTick
  PortField record = nullptr;                     // the record's field it shows and sets
  std::string_view name;                          // in messages
  std::span<const std::string_view> items = {};   // kList, kChoice
  std::span<const std::string_view> letters = {};  // kChoice: the record's text of each item
  std::string_view ticked_text = {}, unticked_text = {};  // kTick: the record's texts
  int max_length = 0;              // what can be typed in, in characters; 0: no limit
  bool upper_case = false;         // letters typed or set are turned into capitals
  bool oem_convert = true;         // typed text passes through the OEM code page
  std::string_view hint = {};
  std::string_view number_message = {};  // checked at each key release, with this message
  bool click_counts = false;             // a click in it counts as an edit, changed or not
  bool in_options = false;               // a box of the "Options" group
  bool marks_present_ports = false;      // items naming a serial port of this machine marked
};

inline constexpr std::string_view kNoLetter = "";
// Beside each COM number that names a serial port of this machine.
inline constexpr std::string_view kPresentMark = "present";

// The "Options" group, which holds the option boxes: their places are within it.
inline constexpr Place kOptionsGroupPlace = {100, 241, 99, 92};

// Every field, in the order of the form.
inline constexpr std::array<FieldRow, 19> kFields = {{
    {.field = Field::Com, .kind = FieldKind::kList, .caption = "COM:",
     .place = {82, 14, 80, 21}, .caption_place = {50, 20, 27, 13},
     .text = &EditorContents::com, .record = &PortRecord::Com, .name = "COM port",
     .items = kComItems, .marks_present_ports = true},
    {.field = Field::Channels, .kind = FieldKind::kEdit, .caption = "Num. chans:",
     .place = {82, 44, 80, 21}, .caption_place = {17, 48, 60, 13},
     .text = &EditorContents::num_channels, .record = &PortRecord::NumChannels,
     .name = "Number of channels", .max_length = 2,
     .number_message = "Number of channels\nmust be a number", .click_counts = true},
    {.field = Field::Paclen, .kind = FieldKind::kEdit, .caption = "Paclen:",
     .place = {82, 104, 80, 21}, .caption_place = {41, 108, 36, 13},
     .text = &EditorContents::paclen, .record = &PortRecord::Paclen, .name = "Packet length",
     .max_length = 3, .number_message = "Packet length\nmust be a number",
     .click_counts = true},
    {.field = Field::MaxFrame, .kind = FieldKind::kEdit, .caption = "Maxframe:",
     .place = {294, 14, 85, 21}, .caption_place = {238, 20, 49, 13},
     .text = &EditorContents::max_frame, .record = &PortRecord::MaxFrame, .name = "Maxframe",
     .max_length = 1, .number_message = "Maxframe must be a number"},
    {.field = Field::FwdChannels, .kind = FieldKind::kEdit, .caption = "Number of fwd chans:",
     .place = {294, 134, 85, 21}, .caption_place = {183, 140, 104, 13},
     .text = &EditorContents::num_fwd_channels, .record = &PortRecord::NumFwdChannels,
     .name = "Number of Fwd. channels", .max_length = 2,
     .number_message = "Number of Fwd. channels\nmust be a number"},
    // The label takes any character: no round trip through the OEM code page, which
    // would turn what that code page lacks into "?".
    {.field = Field::Label, .kind = FieldKind::kEdit, .caption = "Label:",
     .place = {112, 206, 205, 21}, .caption_place = {74, 213, 29, 13},
     .text = &EditorContents::label, .record = &PortRecord::Label, .name = "Label",
     .max_length = 50, .oem_convert = false},
    {.field = Field::PortUse, .kind = FieldKind::kChoice, .caption = "Mode",
     .place = {23, 241, 67, 92}, .chosen = &EditorContents::port_use_index,
     .record = &PortRecord::PortUse, .name = "Mode", .items = kPortUseItems,
     .letters = kPortUseLetters},
    {.field = Field::MaxBlock, .kind = FieldKind::kEdit, .caption = "Max Block:",
     .place = {294, 44, 85, 21}, .caption_place = {234, 50, 53, 13},
     .text = &EditorContents::max_block, .record = &PortRecord::MaxBlock,
     .name = "Max. length of Fwd. block", .max_length = 3,
     .number_message = "Max. length of Fwd. block\nmust be a number"},
    {.field = Field::FwdMinute, .kind = FieldKind::kEdit, .caption = "Fwd minute:",
     .place = {294, 74, 85, 21}, .caption_place = {230, 79, 57, 13},
     .text = &EditorContents::fwd_minute, .record = &PortRecord::FwdMinute,
     .name = "Minute of Fwd. start", .max_length = 2, .hint = "Minute to start Fwd.",
     .number_message = "Minute of Fwd. start\nmust be a number"},
    {.field = Field::FwdPeriod, .kind = FieldKind::kEdit, .caption = "Fwd periode:",
     .place = {294, 104, 85, 21}, .caption_place = {226, 109, 61, 13},
     .text = &EditorContents::fwd_period, .record = &PortRecord::FwdPeriod,
     .name = "Time between Fwd. sessions", .max_length = 2, .hint = "Minutes between Fwd",
     .number_message = "Time between Fwd. sessions\nmust be a number"},
    // For TCP and TLN the address holds the port number, stored as the speed.
    {.field = Field::Address, .kind = FieldKind::kEdit, .caption = kHexAddressCaption,
     .place = {82, 134, 80, 21}, .caption_place = {15, 138, 62, 13},
     .text = &EditorContents::address, .record = &PortRecord::HexAddress,
     .name = "Hex address", .upper_case = true, .click_counts = true},
    {.field = Field::Speed, .kind = FieldKind::kList, .caption = "Bauds:",
     .place = {82, 165, 80, 21}, .caption_place = {44, 170, 33, 13},
     .text = &EditorContents::speed, .record = &PortRecord::BaudRate, .name = "Speed",
     .items = kSpeedItems},
    {.field = Field::Multi, .kind = FieldKind::kEdit, .caption = "Multi Chan:",
     .place = {82, 74, 80, 21}, .caption_place = {24, 78, 53, 13},
     .text = &EditorContents::multi, .record = &PortRecord::MultiChannel,
     .name = "Multi Channel", .number_message = "Multi Channel\nmust be a number",
     .click_counts = true},
    {.field = Field::Disabled, .kind = FieldKind::kTick, .caption = "Disable",
     .place = {212, 270, 63, 17}, .ticked = &EditorContents::disabled,
     .record = &PortRecord::Disabled, .name = "Disable", .ticked_text = "true",
     .unticked_text = "false"},
    {.field = Field::DriverType, .kind = FieldKind::kTypedList, .caption = "Type:",
     .place = {294, 164, 85, 21}, .caption_place = {260, 168, 27, 13},
     .text = &EditorContents::driver_type, .record = &PortRecord::Driver,
     .name = "Port type"},
    {.field = Field::UiLists, .kind = FieldKind::kTick, .caption = "UI Lists",
     .place = {14, 21, 65, 14}, .ticked = &EditorContents::ui_lists,
     .record = &PortRecord::UiListsFlag, .name = "UI Lists", .ticked_text = "L",
     .unticked_text = kNoLetter, .in_options = true},
    {.field = Field::Yapp, .kind = FieldKind::kTick, .caption = "YAPP",
     .place = {14, 39, 59, 14}, .ticked = &EditorContents::yapp,
     .record = &PortRecord::YappFlag, .name = "YAPP", .ticked_text = "Y",
     .unticked_text = kNoLetter, .in_options = true},
    {.field = Field::Gateway, .kind = FieldKind::kTick, .caption = "GATEWAY",
     .place = {14, 56, 72, 14}, .ticked = &EditorContents::gateway,
     .record = &PortRecord::GatewayFlag, .name = "GATEWAY", .ticked_text = "W",
     .unticked_text = kNoLetter, .in_options = true},
    {.field = Field::ReadOnly, .kind = FieldKind::kTick, .caption = "RD - ONLY",
     .place = {14, 74, 72, 13}, .ticked = &EditorContents::read_only,
     .record = &PortRecord::ReadOnlyFlag, .name = "RD - ONLY", .ticked_text = "R",
     .unticked_text = kNoLetter, .in_options = true},
}};

// The row of a field.
const FieldRow& RowOf(Field field);

// Whether a field holds the same in both: its text, its item or its tick.
bool SameIn(const FieldRow& row, const EditorContents& a, const EditorContents& b);

// ---------------------------------------------------------------------------------
// Numbers

// The lenient decimal value: leading white space skipped, an optional "+" or "-", then
// decimal digits up to the first other character; 0 when there are none. Never fails:
// a value beyond 32 bits saturates at INT32_MIN or INT32_MAX.
int32_t LenientDecimal(std::string_view text);

// The number in a numeric field, as the key-release check and Apply both read it: a
// whole number (platform::WholeNumber: decimal, or hexadecimal after "$", "x" or "0x");
// none for any other text.
std::optional<int32_t> FieldNumber(std::string_view text);

// The number that Apply compares: the field's number, or for a text that holds none (an
// empty field, or a text another program stored) its lenient decimal value.
int32_t NumberForComparison(std::string_view text);

// ---------------------------------------------------------------------------------
// Driver discovery

inline constexpr std::size_t kMaxPath = 260;  // characters of a path, terminator included

// Upper-casing is plain ASCII: a-z become A-Z, every other byte stays as it is.
// The type name of the first entry the search delivers: upper-cased and cut at the
// first "." (dots with which the name begins are kept).
std::string DriverTypeFromFirstEntry(std::string_view entry_name);
// The type name of every later entry: none for "..", which is skipped; otherwise
// upper-cased, replaced by its tail from the first "_" on when it holds one, and cut
// as the first entry is.
std::optional<std::string> DriverTypeFromLaterEntry(std::string_view entry_name);
// The type names of the entries, in their order, duplicates kept.
std::vector<std::string> DriverTypesFromEntries(const std::vector<std::string>& entry_names);

// The search pattern for a driver folder: the folder, a "\" unless it ends with one,
// and "???.dll". None when the folder is empty or the pattern with its terminator
// does not fit in kMaxPath characters.
std::optional<std::string> DriverSearchPattern(std::string_view folder);

// The driver types offered in the "Type:" list: the folder is the value "Drivers" of
// HKLM "Software\Orvane\Directories", or of "Software\Orvane\Folders" when the first
// key cannot be opened for reading. When no key opens, the value cannot be read
// or no pattern can be made, nothing is searched and the list is empty. Driver
// libraries are only listed by name, never loaded.
std::vector<std::string> DiscoverDriverTypes(platform::Registry& registry,
                                             platform::FileSearch& files);

// ---------------------------------------------------------------------------------
// Driver families, layout and defaults (driver-type texts compare whole, with case)

enum class DriverFamily { BpqAgw, TcpTln, Other };
DriverFamily FamilyOf(std::string_view driver_type);

// Which of the four driver-dependent pairs are enabled; a label goes with its control.
struct DriverLayout {
  bool multi_enabled;    // multiCaption and multiEdit
  bool com_enabled;      // comCaption and comBox
  bool speed_enabled;    // speedCaption and speedBox
  bool address_enabled;  // addressCaption and addressEdit
  std::optional<std::string_view> address_caption;  // addressCaption; none: left as it is
  // Whether a field and its label are enabled; none for a field that is always.
  std::optional<bool> Enabled(Field field) const;
};
DriverLayout LayoutFor(std::string_view driver_type);

// The values loaded when the operator picks another driver type: the fields `loaded` get
// what `values` holds for them; every other field (disableCheck always) stays as it is.
struct DriverDefaults {
  EditorContents values;
  std::vector<Field> loaded;
};
DriverDefaults DefaultsFor(std::string_view driver_type);

// ---------------------------------------------------------------------------------
// Showing a port

// A selection in a drop-down list; when `appended` holds a text, it is added as the
// list's last item before `index` (that new item) is selected.
struct ListChoice {
  int index;
  std::optional<std::string> appended;
  bool operator==(const ListChoice&) const = default;
};
// The item whose number (its lenient decimal value) is the text's, or else the text
// itself as a new last item.
ListChoice ChoiceIn(std::span<const std::string_view> items, std::string_view text);
ListChoice SpeedChoice(std::string_view baud_rate);  // speedBox
ListChoice ComChoice(std::string_view com);          // comBox

// portUseGroup's item for a PortUse text: 0 "U", 1 "G", 2 "B", -1 (no button) otherwise.
int PortUseIndex(std::string_view port_use);

// The caption of the address field's label for a port of this driver type as it is
// shown: "TCP Port:", "TLN Port:" or "Hex address:".
std::string_view AddressCaptionOf(std::string_view driver_type);

// What showing a port puts into the controls: a list's text is that of the item to
// select, which is added to the list when it holds no such item.
EditorContents ViewOf(const PortRecord& record);

// ---------------------------------------------------------------------------------
// Applying an edit

// Why Apply stored nothing, and the message box to show: caption ui::kBoxCaption, `text`,
// `flags` (platform::MessageBoxFlags); once it is closed, the focus moves to `focus`.
struct ApplyRefusal {
  enum class Reason { NoDriverType, TooManyFwdChannels, TextTooLong };
  Reason reason;
  std::optional<Field> focus;
  std::string text;
  unsigned flags;
};

// The room that the BBS keeps for a record field's text: bytes of the system's ANSI code
// page, terminator excluded.
std::size_t RoomFor(PortField field);

// The refusal of a text too long for its field: the BBS's room and what this text takes,
// in characters where each of its characters takes one byte, else in bytes.
std::string TooLongText(std::string_view field_name, std::size_t room, std::string_view text,
                        const platform::CodePage& code_page);

// Checks the dialog's contents and, when they pass, writes into `record` the fields that
// the operator changed (what the dialog holds now differs from what it showed when it
// opened, `shown`) and the driver type's fixed values, adds their registry values to
// the record's Edited, and sets its Changed and InUse. Every other field keeps its text
// as stored. A changed text longer than its field's limit, counted in bytes of the
// system's ANSI code page as the BBS reads it, is refused. A refusal leaves `record`
// exactly as it was.
std::optional<ApplyRefusal> ApplyEdit(const EditorContents& shown, const EditorContents& dialog,
                                      PortRecord& record, const platform::CodePage& code_page);

}  // namespace editor
