/*
 * Holds the port editor's rules apart from its window: it finds the driver types, derives layout
 * and defaults from the driver type, turns a PortRecord into a PortView and stores a
 * DialogSnapshot back in a record. ViewOf and CopyDialog are counterparts, so a change in where a
 * value is kept has to be made in both; the TCP and TLN port number, kept in BaudRate, is the case
 * to watch. ApplyEdit checks first, writes to a copy and commits only when every text fits. The
 * registry and the file search are passed in by the caller.
 */
#include "ui/puertos_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/dialogs.h"

namespace puertos {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters that isspace accepts in the C locale, compared directly, so neither the current
// locale nor a negative char can affect the result.
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes only a to z; other bytes, accented letters among them, stay as they are in any locale.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Ends the name at its first "." after the dots it begins with.
std::string CutAtFirstDot(std::string name) {
  // For "..ab.dll" the name starts at 2 and the next dot is at 4, which gives "..ab". A name made
  // of dots alone comes back whole.
  const std::size_t start = name.find_first_not_of('.');
  if (start == std::string::npos) return name;
  const std::size_t dot = name.find('.', start);
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

std::string_view ValidatorMessage(DialogControl control) {
  for (const ValidatedField& field : kValidatedFields) {
    if (field.control == control) return field.message;
  }
  // A control without an entry in kValidatedFields has an empty message, so each field that gets a
  // number check needs its entry there.
  return {};
}

// Reads a leading decimal number and never fails: white space, one optional sign, then digits up
// to the first other character. " -12ab" gives -12; "" and "abc" give 0, so a caller cannot tell
// an empty text from a zero.
int32_t LenientDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate the magnitude, held at 2^31 once it gets there.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Holding the value at 2^31 in each round keeps the product far inside 64 bits, however many
    // digits follow.
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // Only the positive side needs cutting: "2147483648" becomes 2147483647, while "-2147483648"
  // fits as it is.
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------------------------
// Driver discovery

std::string DriverTypeFromFirstEntry(std::string_view entry_name) {
  return CutAtFirstDot(UpperCase(entry_name));
}

// Differs from the first entry in two ways: ".." is dropped, and what stands before an underscore
// is removed. The underscore itself stays: "a_b.dll" becomes "_B" here but "A_B" as the first
// entry.
std::optional<std::string> DriverTypeFromLaterEntry(std::string_view entry_name) {
  if (entry_name == "..") return std::nullopt;
  std::string name = UpperCase(entry_name);
  const std::size_t underscore = name.find('_');
  if (underscore != std::string::npos) name.erase(0, underscore);
  return CutAtFirstDot(std::move(name));
}

// The result keeps the order of the entries, with duplicates. The order matters beyond display,
// since the first name goes through a different rule than the rest.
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
  // The added 1 is for the terminating zero: a pattern of exactly kMaxPath characters is already
  // too long.
  if (pattern.size() + 1 > kMaxPath) return std::nullopt;
  return pattern;
}

namespace {

// The value "Drivers" of the BBS's folders key, or "" when it cannot be read.
std::string ReadDriverFolder(platform::Registry& registry) {
  constexpr uint32_t kAccess = platform::kKeyQueryValue;  // read: nothing is set here
  // The second key is a fallback for a first one that cannot be opened. If the first opens but has
  // no readable "Drivers" value, the result is "" without another try.
  platform::RegKey key = 0;
  if (registry.OpenKey(platform::kHkeyLocalMachine, "Software\\Orvane\\Directories", kAccess,
                       &key) != platform::kErrorSuccess &&
      registry.OpenKey(platform::kHkeyLocalMachine, "Software\\Orvane\\Folders", kAccess,
                       &key) != platform::kErrorSuccess) {
    return {};
  }
  char folder[kMaxPath] = {};
  uint32_t size = sizeof folder;
  const int32_t result = registry.QueryValue(key, "Drivers", folder, &size);
  // Closed before the result is examined, so a failed query releases the key too.
  registry.CloseKey(key);
  if (result != platform::kErrorSuccess) return {};
  // A value stored without terminator ends where its bytes end.
  return std::string(folder, strnlen(folder, std::min<std::size_t>(size, sizeof folder)));
}

}  // namespace

std::vector<std::string> DiscoverDriverTypes(platform::Registry& registry,
                                             platform::FileSearch& files) {
  // An unreadable folder arrives as "", which yields no pattern; the caller then gets an empty
  // list and no error.
  const std::optional<std::string> pattern = DriverSearchPattern(ReadDriverFolder(registry));
  if (!pattern) return {};
  return DriverTypesFromEntries(files.Find(*pattern));
}

// ---------------------------------------------------------------------------------
// Driver families, layout and defaults

DriverFamily FamilyOf(std::string_view driver_type) {
  // The comparison is exact and case matters: "tcp" belongs to Other. The names from driver
  // discovery are already in upper case.
  if (driver_type == "BPQ" || driver_type == "AGW") return DriverFamily::BpqAgw;
  if (driver_type == "TCP" || driver_type == "TLN") return DriverFamily::TcpTln;
  return DriverFamily::Other;
}

// The enabled states also steer what is stored: a disabled speed or address box makes CopyDialog
// write "0" for it. AGW differs from BPQ only in its disabled COM box.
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
  // Positions in the lists, not port numbers: ComChoice maps COM n to index n - 1, so index 7
  // stands for COM 8.
  constexpr int kCom8 = 7, kCom1 = 0, kSpeed9600 = 5;
  DriverDefaults defaults;
  // The port's label starts out as the type's own name, "TCP" for a TCP port.
  defaults.label = std::string(driver_type);
  switch (FamilyOf(driver_type)) {
    case DriverFamily::BpqAgw:
      defaults.com_index = kCom8;
      break;
    case DriverFamily::TcpTln:
      defaults.com_index = kCom8;
      // The TCP or TLN port number goes into the address box, from which CopyDialog stores it in
      // BaudRate.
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
  // Compared as numbers, so "09600" finds the same item as "9600".
  const int32_t value = LenientDecimal(baud_rate);
  for (std::size_t i = 0; i < kSpeedItems.size(); ++i) {
    if (LenientDecimal(kSpeedItems[i]) == value) return {static_cast<int>(i), std::nullopt};
  }
  // An unlisted speed is kept as written: the caller appends the text, which then has this index.
  // That holds only while the list contains exactly kSpeedItems.
  return {static_cast<int>(kSpeedItems.size()), std::string(baud_rate)};
}

ListChoice ComChoice(std::string_view com) {
  const int32_t value = LenientDecimal(com);
  // "3" selects index 2. The "0" that CopyDialog stores for TCP, TLN and AGW is out of range, so
  // it is appended and shown as "0".
  if (value >= 1 && value <= static_cast<int32_t>(kComItems.size())) return {value - 1, std::nullopt};
  return {static_cast<int>(kComItems.size()), std::string(com)};
}

int PortUseIndex(std::string_view port_use) {
  for (std::size_t i = 0; i < kPortUseLetters.size(); ++i) {
    if (port_use == kPortUseLetters[i]) return static_cast<int>(i);
  }
  // No letter matches. CopyDialog turns the -1 back into an empty text, so a port without a use
  // stays without one.
  return -1;
}

PortView ViewOf(const PortRecord& record) {
  const std::string driver = FieldText(record.Driver);
  // These two types keep their port number in BaudRate, and HexAddress holds just the fixed "0";
  // showing that field would hide the number from the operator.
  const bool port_number_in_address = driver == "TCP" || driver == "TLN";
  // Each flag is on only for its exact text: a Disabled field with "TRUE" or an empty one shows
  // the port as enabled.
  return {
      .driver_type = driver,
      .speed = SpeedChoice(FieldText(record.BaudRate)),
      .com = ComChoice(FieldText(record.Com)),
      .address_caption = driver == "TCP"   ? kTcpPortCaption
                         : driver == "TLN" ? kTlnPortCaption
                                           : kHexAddressCaption,
      .address = port_number_in_address ? FieldText(record.BaudRate)
                                        : FieldText(record.HexAddress),
      .port_use_index = PortUseIndex(FieldText(record.PortUse)),
      .disabled = FieldText(record.Disabled) == "true",
      .num_channels = FieldText(record.NumChannels),
      .num_fwd_channels = FieldText(record.NumFwdChannels),
      .paclen = FieldText(record.Paclen),
      .max_frame = FieldText(record.MaxFrame),
      .multi = FieldText(record.Canal),
      .max_block = FieldText(record.MaxBlock),
      .fwd_period = FieldText(record.FwdPeriod),
      .fwd_minute = FieldText(record.FwdMinute),
      .label = FieldText(record.Label),
      .ui_lists = FieldText(record.UiListsFlag) == "L",
      .yapp = FieldText(record.YappFlag) == "Y",
      .gateway = FieldText(record.GatewayFlag) == "W",
      .read_only = FieldText(record.ReadOnlyFlag) == "R",
  };
}

// ---------------------------------------------------------------------------------
// Applying an edit

namespace {

// How a too-long text's field is named in its refusal.
std::string_view FieldName(DialogControl control, std::string_view driver_type) {
  switch (control) {
    case DialogControl::Comports: return "COM port";
    case DialogControl::Numcanales: return "Number of channels";
    case DialogControl::Paclen: return "Packet length";
    case DialogControl::Maxframe: return "Maxframe";
    case DialogControl::Numcanalesfwd: return "Number of Fwd. channels";
    case DialogControl::Infocanal: return "Label";
    case DialogControl::Maxblock: return "Max. length of Fwd. block";
    case DialogControl::Fwdminute: return "Minute of Fwd. start";
    case DialogControl::Fwdperiodo: return "Time between Fwd. sessions";
    case DialogControl::Velocidadserie: return "Speed";
    case DialogControl::Multi: return "Multi Channel";
    case DialogControl::Modopuerto2: return "Port type";
    case DialogControl::Direccionserie:
      return driver_type == "TCP"   ? "TCP port"
             : driver_type == "TLN" ? "TLN port"
                                    : "Hex address";
  }
  return {};
}

// Builds the refusal for a text that its field cannot hold, with the name worded as on screen. A
// limit of 1 ends in "1 character", a limit of 3 in "3 characters".
ApplyRefusal TooLong(DialogControl control, std::string_view driver_type, std::size_t limit) {
  std::string text(FieldName(control, driver_type));
  text += "\nmust not be longer than " + std::to_string(limit);
  text += limit == 1 ? " character" : " characters";
  return {ApplyRefusal::Reason::TextTooLong, control, std::move(text), platform::kMbIconWarning};
}

// Stores texts into record fields one at a time, and remembers the first control
// whose text does not fit its field.
class RecordWriter {
 public:
  // Keeps a view, not a copy: the driver type's string must outlive the writer. In ApplyEdit it
  // belongs to the snapshot, which does.
  explicit RecordWriter(std::string_view driver_type) : driver_type_(driver_type) {}

  template <std::size_t N>
  void Copy(char (&field)[N], std::string_view text, DialogControl from) {
    // After the first refusal further copies do nothing, so the operator hears of the first field
    // that failed. The limit is N - 1 because one char is the terminator: a char[4] takes 3
    // characters.
    if (refusal_ || StoreText(field, text)) return;
    refusal_ = TooLong(from, driver_type_, N - 1);
  }

  // A text from a control that always fits.
  template <std::size_t N>
  void Set(char (&field)[N], std::string_view text) {
    StoreText(field, text);
  }

  // One of the driver type's fixed values for the registry value `name`: it counts as
  // entered by the operator.
  template <std::size_t N>
  void Fix(char (&field)[N], std::string_view text, std::string_view name) {
    // The name must be spelled as the key in KeptValues, since ForgetEnteredValues looks it up by
    // that text.
    StoreText(field, text);
    fixed_.emplace_back(name);
  }

  std::optional<ApplyRefusal> refusal() const { return refusal_; }
  const std::vector<std::string>& fixed() const { return fixed_; }

 private:
  std::string_view driver_type_;
  std::optional<ApplyRefusal> refusal_;
  std::vector<std::string> fixed_;
};

// Writes every field that Apply replaces; each field receives its final text once,
// so that a text that a fixed value replaces is never checked against its field.
void CopyDialog(const DialogSnapshot& dialog, PortRecord& record, RecordWriter& out) {
  // The driver type decides four fields. TCP with "6300" in the address box stores Com "0", Canal
  // "0", BaudRate "6300" and HexAddress "0"; BPQ takes Com from its box and stores "1", "0" and
  // "0"; AGW stores "0" for all but Canal, which comes from the Multi box.
  const std::string& type = dialog.driver_type;
  const bool tcp_tln = FamilyOf(type) == DriverFamily::TcpTln;
  const bool bpq = type == "BPQ", agw = type == "AGW";
  const bool named = tcp_tln || bpq || agw;
  using C = DialogControl;

  // The COM box may still show a choice for these types, since the defaults select an item; it is
  // ignored and never checked for length.
  if (tcp_tln || agw) out.Fix(record.Com, "0", "Com");
  else out.Copy(record.Com, dialog.com, C::Comports);
  out.Copy(record.MaxBlock, dialog.max_block, C::Maxblock);
  out.Copy(record.MaxFrame, dialog.max_frame, C::Maxframe);
  out.Copy(record.FwdMinute, dialog.fwd_minute, C::Fwdminute);
  out.Copy(record.NumChannels, dialog.num_channels, C::Numcanales);
  out.Copy(record.FwdPeriod, dialog.fwd_period, C::Fwdperiodo);
  out.Copy(record.NumFwdChannels, dialog.num_fwd_channels, C::Numcanalesfwd);
  if (tcp_tln) out.Fix(record.Canal, "0", "Canal");
  else if (bpq) out.Fix(record.Canal, "1", "Canal");
  else out.Copy(record.Canal, dialog.multi, C::Multi);
  // For TCP and TLN the address box holds the port number, stored as the speed.
  if (tcp_tln) out.Copy(record.BaudRate, dialog.address, C::Direccionserie);
  else if (!named && dialog.speed_enabled) out.Copy(record.BaudRate, dialog.speed, C::Velocidadserie);
  else out.Fix(record.BaudRate, "0", "BaudRate");
  // For TCP and TLN the address text has already gone to BaudRate, so it must not be stored here a
  // second time.
  if (!named && dialog.address_enabled) out.Copy(record.HexAddress, dialog.address, C::Direccionserie);
  else out.Fix(record.HexAddress, "0", "HexAddress");
  const int use = dialog.port_use_index;
  // The range check guards the table: -1, for no button chosen, would otherwise read outside it.
  out.Set(record.PortUse, use >= 0 && use < 3 ? kPortUseLetters[use] : "");
  out.Copy(record.Paclen, dialog.paclen, C::Paclen);
  out.Copy(record.Label, dialog.label, C::Infocanal);
  out.Set(record.UiListsFlag, dialog.ui_lists ? "L" : "");
  out.Set(record.YappFlag, dialog.yapp ? "Y" : "");
  out.Set(record.GatewayFlag, dialog.gateway ? "W" : "");
  out.Set(record.ReadOnlyFlag, dialog.read_only ? "R" : "");
  out.Set(record.Disabled, dialog.disabled ? "true" : "false");
  out.Copy(record.Driver, type, C::Modopuerto2);
}

// A kept value is handed back to the save once the operator has entered a new value
// for it: its fields hold something else than they did, or a fixed value.
void ForgetEnteredValues(const PortRecord& applied, const std::vector<std::string>& fixed,
                         KeptValues& kept) {
  for (auto value = kept.begin(); value != kept.end();) {
    // A fixed value counts as entered even when the field already held the same text, which the
    // comparison alone would miss.
    const bool entered = FieldsOf(applied, value->first) != value->second ||
                         std::find(fixed.begin(), fixed.end(), value->first) != fixed.end();
    // erase invalidates its iterator and returns the next one, so the loop has no increment of its
    // own.
    value = entered ? kept.erase(value) : std::next(value);
  }
}

}  // namespace

// Returns nothing on success. On a refusal both the record and the kept values are exactly as
// before, so the caller can let the operator correct the entry and try again.
std::optional<ApplyRefusal> ApplyEdit(const DialogSnapshot& dialog, PortRecord& record,
                                      KeptValues* kept) {
  if (dialog.driver_type.empty()) {
    return ApplyRefusal{ApplyRefusal::Reason::NoDriverType, std::nullopt,
                        std::string(kNoDriverTypeMessage), platform::kMbOk};
  }
  // Equal counts pass: 4 of 4 is accepted, 5 of 4 refused. An empty field counts as 0, so an empty
  // forward count passes beside any count of zero or more.
  if (LenientDecimal(dialog.num_fwd_channels) > LenientDecimal(dialog.num_channels)) {
    return ApplyRefusal{ApplyRefusal::Reason::TooManyFwdChannels, DialogControl::Numcanalesfwd,
                        std::string(kFwdChannelsMessage), platform::kMbIconWarning};
  }
  // CopyDialog may stop storing texts halfway through the fields. Working on a copy keeps such a
  // mixture out of the caller's record.
  PortRecord edited = record;
  RecordWriter out(dialog.driver_type);
  CopyDialog(dialog, edited, out);
  if (auto refusal = out.refusal()) return refusal;
  // Both marks are set on every accepted edit, without a comparison against the old record.
  edited.Changed = 1;
  edited.InUse = 1;
  record = edited;
  // Comes after the commit because it compares the kept values with the record's new fields. A
  // null pointer means that the caller keeps none.
  if (kept) ForgetEnteredValues(record, out.fixed(), *kept);
  return std::nullopt;
}

}  // namespace puertos
