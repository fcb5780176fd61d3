// Rules of the port editor that need no window: the fields, their layout and defaults
// for a driver type (as the driver types' table, store/driver_types.h, says), what
// showing a port puts into the controls and what Apply stores. The form PortEditor
// applies them to its controls; here they are plain data, so that they can be checked
// without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/vcl/cell.h"
#include "store/driver_types.h"
#include "store/port_record.h"
#include "texts/texts.h"

namespace editor {

// The driver types' table, which these rules read.
using drivers::DriverFamily;
using drivers::DriverType;
using drivers::FamilyOf;

// ---------------------------------------------------------------------------------
// List items of the dialog: the lists offer the record's own texts; the Mode's buttons
// carry texts of the operator's language, each with the letter that the record stores.

using texts::TextId;

inline constexpr std::array<std::string_view, 12> kSpeedItems = {
    "300",   "600",   "1200",  "2400",  "4800",  "9600",
    "14400", "19200", "28800", "38400", "57600", "115200"};
inline constexpr std::array<std::string_view, 10> kComItems = {"1", "2", "3", "4", "5",
                                                               "6", "7", "8", "9", "10"};
inline constexpr std::array<TextId, 3> kPortUseItems = {TextId::ModeUsers, TextId::ModeGuest,
                                                       TextId::ModeBbs};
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
  Count  // not a field: how many there are
};
inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::Count);

enum class FieldKind {
  kEdit,       // typed into
  kList,       // picked from a list
  kTypedList,  // typed into, or picked from a list
  kChoice,     // one of a group of radio buttons
  kTick,       // a check box
};

// What a field's control holds; its row's kind says which part.
struct FieldValue {
  std::string text;      // kEdit, kTypedList; kList: the selected item's text, "" for none
  int chosen = -1;       // kChoice: the item on, -1 when no button is on
  bool ticked = false;   // kTick
  bool operator==(const FieldValue&) const = default;
};

// Every field's box enabled.
constexpr std::array<bool, kFieldCount> AllEnabled() {
  std::array<bool, kFieldCount> enabled{};
  enabled.fill(true);
  return enabled;
}

// The editor's controls as Apply reads them, and as showing a port or loading a driver
// type's defaults fills them: a value per field, and whether each field's box is
// enabled (a value that a driver type fixes while its box is disabled follows this).
struct EditorContents {
  std::array<FieldValue, kFieldCount> values;
  std::array<bool, kFieldCount> enabled = AllEnabled();
  FieldValue& operator[](Field field) { return values[static_cast<std::size_t>(field)]; }
  const FieldValue& operator[](Field field) const {
    return values[static_cast<std::size_t>(field)];
  }
  bool IsEnabled(Field field) const { return enabled[static_cast<std::size_t>(field)]; }
  void SetEnabled(Field field, bool on) { enabled[static_cast<std::size_t>(field)] = on; }
};

// A place in the form's 96-dpi design: left, top, width, height.
struct Place {
  int left, top, width, height;
};

// ---------------------------------------------------------------------------------
// The fields

// One field of the editor: everything about it. Its control is made from this row;
// showing a port, reading the dialog back, comparing it with what was shown, checking
// it, laying it out for a driver type and loading its defaults (through the record field
// it stands for, which the driver types' table names), the names for assistive technology
// (a field's label stands just before it) and the events that count as an edit all
// follow from it: a change of any field's contents by the operator enables Apply.
//
// Adding a field: its name in Field, its row in kFields at the same place, and its
// member in PortRecord (and its registry value in kPortValues).
struct FieldRow {
  Field field;
  FieldKind kind;
  TextId caption;  // its label's (kEdit, kList, kTypedList), else its own
  Place place;
  Place caption_place{};          // its label's
  // Its cell in the form's grid; its label stands in the column before, ending by it.
  vcl::Cell cell = {};
  PortField record = nullptr;     // the record's field it shows and sets
  TextId name;                    // in messages
  std::span<const std::string_view> items = {};    // kList: the record's texts offered
  std::span<const TextId> choices = {};            // kChoice: its buttons' captions
  std::span<const std::string_view> letters = {};  // kChoice: the record's text of each
  std::string_view ticked_text = {}, unticked_text = {};  // kTick: the record's texts
  // What can be typed in, in characters (0: no limit), and beside it the room that the
  // BBS keeps for the record's text: bytes of the system's ANSI code page, terminator
  // excluded (none for a group or a tick, which store only their own texts).
  int max_length = 0;
  std::size_t room = 0;
  bool upper_case = false;         // letters typed or set are turned into capitals
  bool oem_convert = true;         // typed text passes through the OEM code page
  std::optional<TextId> hint = std::nullopt;
  // Checked at each key release, refused with this message (its %1: the field's name).
  std::optional<TextId> number_message = std::nullopt;
  bool click_counts = false;             // a click in it counts as an edit, changed or not
  bool caption_click_counts = false;     // a click on its label counts as an edit
  bool in_options = false;               // a box of the "Options" group
  bool marks_present_ports = false;      // items naming a serial port of this machine marked
  // What the field is for, in the operator's words: its tooltip, its description for
  // assistive technology, and what F1 shows.
  std::optional<TextId> help = std::nullopt;
};

inline constexpr std::string_view kNoLetter = "";

// The form's bands of rows: the fields two by two in six rows; the label's field alone
// below them; then the mode, the options, the disable box and the buttons side by side.
// The options group holds its boxes in a column of its own.
inline constexpr int kLabelBand = 1, kLowerBand = 2;

// The "Options" group, which holds the option boxes: their places and cells are within it.
inline constexpr Place kOptionsGroupPlace = {100, 241, 99, 92};
inline constexpr vcl::Cell kOptionsGroupCell = {.band = kLowerBand, .column = 1};
// The Apply and Cancel buttons, one above the other, right of the disable box.
inline constexpr vcl::Cell kApplyCell = {.band = kLowerBand, .column = 3, .row = 0};
inline constexpr vcl::Cell kCancelCell = {.band = kLowerBand, .column = 3, .row = 1};

// Every field, in the order of Field.
inline constexpr std::array<FieldRow, kFieldCount> kFields = {{
    {.field = Field::Com, .kind = FieldKind::kList, .caption = TextId::ComCaption,
     .place = {82, 14, 80, 21}, .caption_place = {50, 20, 27, 13},
     .cell = {.column = 1, .row = 0},
     .record = &PortRecord::Com, .name = TextId::ComName, .items = kComItems, .room = 4,
     .marks_present_ports = true,
     .help = TextId::ComHelp},
    {.field = Field::Channels, .kind = FieldKind::kEdit, .caption = TextId::ChannelsCaption,
     .place = {82, 44, 80, 21}, .caption_place = {17, 48, 60, 13},
     .cell = {.column = 1, .row = 1},
     .record = &PortRecord::NumChannels, .name = TextId::ChannelsName, .max_length = 2,
     .room = 4, .number_message = TextId::MustBeANumber,
     .click_counts = true,
     .help = TextId::ChannelsHelp},
    {.field = Field::Paclen, .kind = FieldKind::kEdit, .caption = TextId::PaclenCaption,
     .place = {82, 104, 80, 21}, .caption_place = {41, 108, 36, 13},
     .cell = {.column = 1, .row = 3},
     .record = &PortRecord::Paclen, .name = TextId::PaclenName, .max_length = 3, .room = 3,
     .number_message = TextId::MustBeANumber, .click_counts = true,
     .help = TextId::PaclenHelp},
    {.field = Field::MaxFrame, .kind = FieldKind::kEdit, .caption = TextId::MaxFrameCaption,
     .place = {294, 14, 85, 21}, .caption_place = {238, 20, 49, 13},
     .cell = {.column = 3, .row = 0},
     .record = &PortRecord::MaxFrame, .name = TextId::MaxFrameName, .max_length = 1, .room = 1,
     .number_message = TextId::MustBeANumberOnOneLine,
     .help = TextId::MaxFrameHelp},
    {.field = Field::FwdChannels, .kind = FieldKind::kEdit, .caption = TextId::FwdChannelsCaption,
     .place = {294, 134, 85, 21}, .caption_place = {183, 140, 104, 13},
     .cell = {.column = 3, .row = 4},
     .record = &PortRecord::NumFwdChannels, .name = TextId::FwdChannelsName,
     .max_length = 2, .room = 4,
     .number_message = TextId::MustBeANumber,
     .caption_click_counts = true,
     .help = TextId::FwdChannelsHelp},
    // The label takes any character: no round trip through the OEM code page, which
    // would turn what that code page lacks into "?".
    {.field = Field::Label, .kind = FieldKind::kEdit, .caption = TextId::LabelCaption,
     .place = {112, 206, 205, 21}, .caption_place = {74, 213, 29, 13},
     .cell = {.band = kLabelBand, .column = 1},
     .record = &PortRecord::Label, .name = TextId::LabelName, .max_length = 50, .room = 50,
     .oem_convert = false,
     .help = TextId::LabelHelp},
    {.field = Field::PortUse, .kind = FieldKind::kChoice, .caption = TextId::ModeCaption,
     .place = {23, 241, 67, 92},
     .cell = {.band = kLowerBand, .column = 0},
     .record = &PortRecord::PortUse, .name = TextId::ModeCaption,
     .choices = kPortUseItems, .letters = kPortUseLetters,
     .help = TextId::PortUseHelp},
    {.field = Field::MaxBlock, .kind = FieldKind::kEdit, .caption = TextId::MaxBlockCaption,
     .place = {294, 44, 85, 21}, .caption_place = {234, 50, 53, 13},
     .cell = {.column = 3, .row = 1},
     .record = &PortRecord::MaxBlock, .name = TextId::MaxBlockName, .max_length = 3,
     .room = 5, .number_message = TextId::MustBeANumber,
     .help = TextId::MaxBlockHelp},
    {.field = Field::FwdMinute, .kind = FieldKind::kEdit, .caption = TextId::FwdMinuteCaption,
     .place = {294, 74, 85, 21}, .caption_place = {230, 79, 57, 13},
     .cell = {.column = 3, .row = 2},
     .record = &PortRecord::FwdMinute, .name = TextId::FwdMinuteName, .max_length = 2,
     .room = 3, .hint = TextId::FwdMinuteHint,
     .number_message = TextId::MustBeANumber,
     .help = TextId::FwdMinuteHelp},
    {.field = Field::FwdPeriod, .kind = FieldKind::kEdit, .caption = TextId::FwdPeriodCaption,
     .place = {294, 104, 85, 21}, .caption_place = {226, 109, 61, 13},
     .cell = {.column = 3, .row = 3},
     .record = &PortRecord::FwdPeriod, .name = TextId::FwdPeriodName,
     .max_length = 2, .room = 3, .hint = TextId::FwdPeriodHint,
     .number_message = TextId::MustBeANumber,
     .help = TextId::FwdPeriodHelp},
    // The address: the driver type says which record field it shows and sets, its
    // caption, its name and its check.
    {.field = Field::Address, .kind = FieldKind::kEdit, .caption = TextId::HexAddressCaption,
     .place = {82, 134, 80, 21}, .caption_place = {15, 138, 62, 13},
     .cell = {.column = 1, .row = 4},
     .record = &PortRecord::HexAddress, .name = TextId::HexAddressName, .room = 14,
     .upper_case = true, .click_counts = true,
     .help = TextId::AddressHelp},
    {.field = Field::Speed, .kind = FieldKind::kList, .caption = TextId::SpeedCaption,
     .place = {82, 165, 80, 21}, .caption_place = {44, 170, 33, 13},
     .cell = {.column = 1, .row = 5},
     .record = &PortRecord::BaudRate, .name = TextId::SpeedName, .items = kSpeedItems, .room = 9,
     .help = TextId::SpeedHelp},
    {.field = Field::Multi, .kind = FieldKind::kEdit, .caption = TextId::MultiCaption,
     .place = {82, 74, 80, 21}, .caption_place = {24, 78, 53, 13},
     .cell = {.column = 1, .row = 2},
     .record = &PortRecord::MultiChannel, .name = TextId::MultiName, .room = 4,
     .number_message = TextId::MustBeANumber, .click_counts = true,
     .help = TextId::MultiHelp},
    // Never loaded with a driver type's defaults.
    {.field = Field::Disabled, .kind = FieldKind::kTick, .caption = TextId::DisableCaption,
     .place = {212, 270, 63, 17},
     .cell = {.band = kLowerBand, .column = 2},
     .record = &PortRecord::Disabled,
     .name = TextId::DisableCaption,
     .ticked_text = "true", .unticked_text = "false",
     .help = TextId::DisableHelp},
    {.field = Field::DriverType, .kind = FieldKind::kTypedList,
     .caption = TextId::DriverTypeCaption,
     .place = {294, 164, 85, 21}, .caption_place = {260, 168, 27, 13},
     .cell = {.column = 3, .row = 5},
     .record = &PortRecord::Driver, .name = TextId::DriverTypeName, .room = 4,
     .help = TextId::DriverTypeHelp},
    {.field = Field::UiLists, .kind = FieldKind::kTick, .caption = TextId::UiListsCaption,
     .place = {14, 21, 65, 14},
     .cell = {.row = 0},
     .record = &PortRecord::UiListsFlag,
     .name = TextId::UiListsCaption,
     .ticked_text = "L", .unticked_text = kNoLetter, .in_options = true,
     .help = TextId::UiListsHelp},
    {.field = Field::Yapp, .kind = FieldKind::kTick, .caption = TextId::YappCaption,
     .place = {14, 39, 59, 14},
     .cell = {.row = 1},
     .record = &PortRecord::YappFlag,
     .name = TextId::YappCaption,
     .ticked_text = "Y", .unticked_text = kNoLetter, .in_options = true,
     .help = TextId::YappHelp},
    {.field = Field::Gateway, .kind = FieldKind::kTick, .caption = TextId::GatewayCaption,
     .place = {14, 56, 72, 14},
     .cell = {.row = 2},
     .record = &PortRecord::GatewayFlag,
     .name = TextId::GatewayCaption,
     .ticked_text = "W", .unticked_text = kNoLetter, .in_options = true,
     .help = TextId::GatewayHelp},
    {.field = Field::ReadOnly, .kind = FieldKind::kTick, .caption = TextId::ReadOnlyCaption,
     .place = {14, 74, 72, 13},
     .cell = {.row = 3},
     .record = &PortRecord::ReadOnlyFlag,
     .name = TextId::ReadOnlyCaption,
     .ticked_text = "R", .unticked_text = kNoLetter, .in_options = true,
     .help = TextId::ReadOnlyHelp},
}};

// Each row stands at its field's place and names the record's field it shows: a row
// left out, put out of order or lacking its record member does not compile.
constexpr bool RowsAreWhole() {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].field != static_cast<Field>(i) || kFields[i].record == nullptr) return false;
  }
  return true;
}
static_assert(RowsAreWhole(), "kFields: one row per Field, in its order, each with its record");

// The row of a field.
constexpr const FieldRow& RowOf(Field field) { return kFields[static_cast<std::size_t>(field)]; }

// The address box: the field of the record field that shows a port's address.
constexpr Field AddressBox() {
  for (const FieldRow& row : kFields) {
    if (row.record == drivers::kAddressField) return row.field;
  }
  return Field::Count;
}
inline constexpr Field kAddressBox = AddressBox();
static_assert(kAddressBox != Field::Count);  // a row shows the address

// Whether the field is typed or picked as a text (an edit box or a list), whose text the
// record stores as it stands.
constexpr bool HoldsText(const FieldRow& row) {
  return row.kind == FieldKind::kEdit || row.kind == FieldKind::kList ||
         row.kind == FieldKind::kTypedList;
}
// Whether a label of its own names the field: a group or a tick carries its caption.
constexpr bool HasLabel(const FieldRow& row) { return HoldsText(row); }
// The cell of a field's label: the column before the field's, in its row, ending by it.
constexpr vcl::Cell CaptionCell(const FieldRow& row) {
  return {.band = row.cell.band, .column = row.cell.column - 1, .row = row.cell.row,
          .align = vcl::Align::kEnd};
}

// The texts of a list's items or a group's buttons, as the operator reads them.
std::vector<std::string> ItemTexts(const FieldRow& row);

// The message that refuses a text of a numeric field that is no number; none for a field
// that is not checked.
std::optional<std::string> NumberMessage(const FieldRow& row);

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
// Driver layout and defaults

// The field whose box sets a record field for a port of this driver type (the address
// box sets the field that the type keeps its address in); none when no box does.
std::optional<Field> BoxOf(PortField field, const DriverType& type);

// Which fields the driver type enables; a label goes with its control.
struct DriverLayout {
  std::array<std::optional<bool>, kFieldCount> enabled;  // none: always enabled
  std::optional<std::string> address_caption;  // the address's label; none: left as it is
  // Whether a field and its label are enabled; none for a field that is always.
  std::optional<bool> Enabled(Field field) const {
    return enabled[static_cast<std::size_t>(field)];
  }
  bool IsEnabled(Field field) const { return Enabled(field).value_or(true); }
  // Every field's box, enabled or not as laid out.
  std::array<bool, kFieldCount> EnabledBoxes() const;
};
DriverLayout LayoutFor(std::string_view driver_type);

// The values loaded when the operator picks another driver type: the fields `loaded` get
// what `values` holds for them; every other field ("Disable" always) stays as it is.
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
ListChoice SpeedChoice(std::string_view baud_rate);  // the speed list
ListChoice ComChoice(std::string_view com);          // the COM list

// The "Mode" group's item for a PortUse text: 0 "U", 1 "G", 2 "B", -1 (no button) otherwise.
int PortUseIndex(std::string_view port_use);

// The caption of the address field's label for a port of this driver type as it is
// shown: "TCP Port:", "TLN Port:" or "Hex address:".
std::string AddressCaptionOf(std::string_view driver_type);
// Every caption that the address field's label shows, for some driver type, each once.
std::vector<std::string> AddressCaptions();

// What a field shows for a text of the record: the text; for a list the item whose
// number is the text's, else the text itself (added to the list); for a group the item
// of that letter, else none; for a tick whether it is the ticked text.
FieldValue ShownValue(const FieldRow& row, std::string_view stored);

// What showing a port puts into the controls: a list's text is that of the item to
// select, which is added to the list when it holds no such item.
EditorContents ViewOf(const PortRecord& record);

// ---------------------------------------------------------------------------------
// Applying an edit

// Why Apply stored nothing, and the message box to show: caption TextId::BoxCaption, `text`,
// `flags` (platform::MessageBoxFlags); once it is closed, the focus moves to `focus`.
struct ApplyRefusal {
  enum class Reason { NoDriverType, TooManyFwdChannels, NotANumber, BadAddress, TextTooLong };
  Reason reason;
  std::optional<Field> focus;
  std::string text;
  unsigned flags;
};

// The room that the BBS keeps for a record field's text (that of the row that shows
// it); 0 for a field that no row shows as a text.
std::size_t RoomFor(PortField field);

// The refusal of a text too long for its field: the BBS's room and what this text takes,
// in characters where each of its characters takes one byte, else in bytes.
std::string TooLongText(std::string_view field_name, std::size_t room, std::string_view text,
                        const platform::CodePage& code_page);

// Checks the dialog's contents and, when they pass, writes into `record` the fields that
// the operator changed (what the dialog holds now differs from what it showed when it
// opened, `shown`) and the driver type's fixed values, adds their registry values to
// the record's Edited, and marks it applied (MarkApplied). Every other field keeps its text
// as stored. A changed text longer than its field's limit, counted in bytes of the
// system's ANSI code page as the BBS reads it, is refused; so is a changed text that the
// BBS cannot read as its field's form: a numeric field's text that is no number
// (FieldNumber, the key-release check's message: a paste skips that check), or an
// address not of the driver type's form (a port number from 1 to 65535 for TCP and TLN,
// hexadecimal digits 0-9, A-F, a-f for another type). Only what Apply stores from a
// field is judged, and
// only when it differs from what was shown: the BBS may have run on an odd stored value
// for years. An empty text is not judged. A refusal leaves `record`
// exactly as it was.
std::optional<ApplyRefusal> ApplyEdit(const EditorContents& shown, const EditorContents& dialog,
                                      PortRecord& record, const platform::CodePage& code_page);

}  // namespace editor
