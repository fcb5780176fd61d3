// Rules of the port editor that need no window: the driver types found in the driver
// folder, the driver families with their layout and defaults, what showing a port puts
// into the controls and what Apply stores. The form TForm11 applies them to its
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
#include "store/portrecord.h"

namespace puertos {

// ---------------------------------------------------------------------------------
// Texts and list items of the dialog

inline constexpr std::string_view kCaption = "Orvanecfg";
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

// The dialog's controls that rules name: refusals move the focus to one, validators
// belong to one.
enum class DialogControl {
  Comports,
  Numcanales,
  Paclen,
  Maxframe,
  Numcanalesfwd,
  Infocanal,
  Maxblock,
  Fwdminute,
  Fwdperiodo,
  Direccionserie,
  Velocidadserie,
  Multi,
  Modopuerto2,
};

// The eight numeric fields checked at each key release, with the message shown when
// the field's text is not a whole number.
struct ValidatedField {
  DialogControl control;
  std::string_view message;
};
inline constexpr std::array<ValidatedField, 8> kValidatedFields = {{
    {DialogControl::Numcanales, "Number of channels\nmust be a number"},
    {DialogControl::Multi, "Multi Channel\nmust be a number"},
    {DialogControl::Paclen, "Packet length\nmust be a number"},
    {DialogControl::Maxframe, "Maxframe must be a number"},
    {DialogControl::Maxblock, "Max. length of Fwd. block\nmust be a number"},
    {DialogControl::Fwdminute, "Minute of Fwd. start\nmust be a number"},
    {DialogControl::Fwdperiodo, "Time between Fwd. sessions\nmust be a number"},
    {DialogControl::Numcanalesfwd, "Number of Fwd. channels\nmust be a number"},
}};

// The validator message of `control`; empty for a control without validator.
std::string_view ValidatorMessage(DialogControl control);

// ---------------------------------------------------------------------------------
// Numbers

// The lenient decimal value: leading white space skipped, an optional "+" or "-", then
// decimal digits up to the first other character; 0 when there are none. Never fails:
// a value beyond 32 bits saturates at INT32_MIN or INT32_MAX.
int32_t LenientDecimal(std::string_view text);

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
  bool multi_enabled;    // Label81 and Multi
  bool com_enabled;      // Label50 and Comports
  bool speed_enabled;    // Label84 and Velocidadserie
  bool address_enabled;  // Label83 and Direccionserie
  std::optional<std::string_view> address_caption;  // Label83; none: left as it is
};
DriverLayout LayoutFor(std::string_view driver_type);

// The values loaded when the operator picks another driver type. A member without a
// value leaves its control as it is; Disport is never changed.
struct DriverDefaults {
  std::optional<std::string_view> address;  // Direccionserie
  int com_index = 0;                        // Comports
  std::optional<int> speed_index;           // Velocidadserie
  std::optional<std::string_view> multi;    // Multi
  std::string_view num_channels = "7";      // Numcanales
  std::string_view paclen = "250";          // Paclen
  std::string_view max_frame = "4";         // Maxframe
  std::string_view max_block = "50";        // Maxblock
  std::string_view fwd_minute = "00";       // Fwdminute
  std::string_view fwd_period = "30";       // Fwdperiodo
  std::string_view num_fwd_channels = "2";  // Numcanalesfwd
  int port_use_index = 1;                   // Tipopuerto: "Guest"
  std::string label;                        // Infocanal: the driver-type text
  bool ui_lists = false;                    // Unprotos
  bool yapp = false;                        // Yapp
  bool gateway = false;                     // Gateway
  bool read_only = true;                    // Rdonly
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
ListChoice SpeedChoice(std::string_view baud_rate);  // Velocidadserie
ListChoice ComChoice(std::string_view com);          // Comports

// Tipopuerto's item for a PortUse text: 0 "U", 1 "G", 2 "B", -1 (no button) otherwise.
int PortUseIndex(std::string_view port_use);

// What the show handler puts into the controls, in the order it puts it there.
struct PortView {
  std::string driver_type;        // Modopuerto2's text
  ListChoice speed;               // Velocidadserie
  ListChoice com;                 // Comports
  std::string_view address_caption;  // Label83
  std::string address;            // Direccionserie
  int port_use_index;             // Tipopuerto
  bool disabled;                  // Disport
  std::string num_channels;       // Numcanales
  std::string num_fwd_channels;   // Numcanalesfwd
  std::string paclen;             // Paclen
  std::string max_frame;          // Maxframe
  std::string multi;              // Multi
  std::string max_block;          // Maxblock
  std::string fwd_period;         // Fwdperiodo
  std::string fwd_minute;         // Fwdminute
  std::string label;              // Infocanal
  bool ui_lists;                  // Unprotos
  bool yapp;                      // Yapp
  bool gateway;                   // Gateway
  bool read_only;                 // Rdonly
};
PortView ViewOf(const PortRecord& record);

// ---------------------------------------------------------------------------------
// Applying an edit

// The dialog's controls as Apply reads them.
struct DialogSnapshot {
  std::string driver_type;       // Modopuerto2's text
  std::string com;               // Comports: the selected item's text, "" for none
  std::string max_block;         // Maxblock
  std::string max_frame;         // Maxframe
  std::string fwd_minute;        // Fwdminute
  std::string num_channels;      // Numcanales
  std::string fwd_period;        // Fwdperiodo
  std::string num_fwd_channels;  // Numcanalesfwd
  std::string multi;             // Multi
  std::string speed;             // Velocidadserie: the selected item's text, "" for none
  bool speed_enabled = true;     // Velocidadserie enabled
  std::string address;           // Direccionserie
  bool address_enabled = true;   // Direccionserie enabled
  int port_use_index = -1;       // Tipopuerto: 0 to 2, -1 when no button is on
  std::string paclen;            // Paclen
  std::string label;             // Infocanal
  bool ui_lists = false;         // Unprotos
  bool yapp = false;             // Yapp
  bool gateway = false;          // Gateway
  bool read_only = false;        // Rdonly
  bool disabled = false;         // Disport
};

// Why Apply stored nothing, and the message box to show: caption kCaption, `text`,
// `flags` (platform::MessageBoxFlags); once it is closed, the focus moves to `focus`.
struct ApplyRefusal {
  enum class Reason { NoDriverType, TooManyFwdChannels, TextTooLong };
  Reason reason;
  std::optional<DialogControl> focus;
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
std::optional<ApplyRefusal> ApplyEdit(const DialogSnapshot& shown, const DialogSnapshot& dialog,
                                      PortRecord& record, const platform::CodePage& code_page);

}  // namespace puertos
