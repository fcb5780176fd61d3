// Rules of the port editor that need no window: the driver types found in the driver
// folder, the driver families with their layout and defaults, what showing a port puts
// into the controls and what Apply stores. The form PortEditor applies them to its
// controls; here they are plain data, so that they can be checked without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

// The editor's fields that rules name: refusals move the focus to one, the key-release
// check belongs to some.
enum class Field {
  Com,
  Channels,
  Paclen,
  MaxFrame,
  FwdChannels,
  Label,
  MaxBlock,
  FwdMinute,
  FwdPeriod,
  Address,
  Speed,
  Multi,
  DriverType,
};

// The numeric fields checked at each key release, with the message shown when the
// field's text is not a whole number (FieldNumber gives none). A row binds the check.
struct CheckedField {
  Field field;
  std::string_view message;
};
inline constexpr std::array<CheckedField, 8> kCheckedFields = {{
    {Field::Channels, "Number of channels\nmust be a number"},
    {Field::Multi, "Multi Channel\nmust be a number"},
    {Field::Paclen, "Packet length\nmust be a number"},
    {Field::MaxFrame, "Maxframe must be a number"},
    {Field::MaxBlock, "Max. length of Fwd. block\nmust be a number"},
    {Field::FwdMinute, "Minute of Fwd. start\nmust be a number"},
    {Field::FwdPeriod, "Time between Fwd. sessions\nmust be a number"},
    {Field::FwdChannels, "Number of Fwd. channels\nmust be a number"},
}};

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
};
DriverLayout LayoutFor(std::string_view driver_type);

// The values loaded when the operator picks another driver type. A member without a
// value leaves its control as it is; disableCheck is never changed.
struct DriverDefaults {
  std::optional<std::string_view> address;  // addressEdit
  int com_index = 0;                        // comBox
  std::optional<int> speed_index;           // speedBox
  std::optional<std::string_view> multi;    // multiEdit
  std::string_view num_channels = "7";      // channelsEdit
  std::string_view paclen = "250";          // paclenEdit
  std::string_view max_frame = "4";         // maxFrameEdit
  std::string_view max_block = "50";        // maxBlockEdit
  std::string_view fwd_minute = "00";       // fwdMinuteEdit
  std::string_view fwd_period = "30";       // fwdPeriodEdit
  std::string_view num_fwd_channels = "2";  // fwdChannelsEdit
  int port_use_index = 1;                   // portUseGroup: "Guest"
  std::string label;                        // labelEdit: the driver-type text
  bool ui_lists = false;                    // uiListsCheck
  bool yapp = false;                        // yappCheck
  bool gateway = false;                     // gatewayCheck
  bool read_only = true;                    // readOnlyCheck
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
ListChoice SpeedChoice(std::string_view baud_rate);  // speedBox
ListChoice ComChoice(std::string_view com);          // comBox

// portUseGroup's item for a PortUse text: 0 "U", 1 "G", 2 "B", -1 (no button) otherwise.
int PortUseIndex(std::string_view port_use);

// What the show handler puts into the controls, in the order it puts it there.
struct PortView {
  std::string driver_type;        // driverTypeBox's text
  ListChoice speed;               // speedBox
  ListChoice com;                 // comBox
  std::string_view address_caption;  // addressCaption
  std::string address;            // addressEdit
  int port_use_index;             // portUseGroup
  bool disabled;                  // disableCheck
  std::string num_channels;       // channelsEdit
  std::string num_fwd_channels;   // fwdChannelsEdit
  std::string paclen;             // paclenEdit
  std::string max_frame;          // maxFrameEdit
  std::string multi;              // multiEdit
  std::string max_block;          // maxBlockEdit
  std::string fwd_period;         // fwdPeriodEdit
  std::string fwd_minute;         // fwdMinuteEdit
  std::string label;              // labelEdit
  bool ui_lists;                  // uiListsCheck
  bool yapp;                      // yappCheck
  bool gateway;                   // gatewayCheck
  bool read_only;                 // readOnlyCheck
};
PortView ViewOf(const PortRecord& record);

// ---------------------------------------------------------------------------------
// Applying an edit

// The editor's controls as Apply reads them.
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

// Why Apply stored nothing, and the message box to show: caption ui::kBoxCaption, `text`,
// `flags` (platform::MessageBoxFlags); once it is closed, the focus moves to `focus`.
struct ApplyRefusal {
  enum class Reason { NoDriverType, TooManyFwdChannels, TextTooLong };
  Reason reason;
  std::optional<Field> focus;
  std::string text;
  unsigned flags;
};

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
