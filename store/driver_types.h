// The driver types of the BBS, one row each, and what a port's driver type means for
// its settings: the fields it uses, the values it fixes when a port is applied, where
// its address is kept and how that is checked, what it claims that no other enabled
// port may share, and what picking it loads into the fields. Whatever sets or judges a
// port's values reads this table: the editor's layout, Apply, the questions asked before
// Apply and the defaults all do, and so can a program that sets ports without a window.
//
// A driver type's text names its row compared whole, with case ("bpq" is not "BPQ");
// a text that no row names, the empty one included, is of the last row, any other type.
//
// Adding a driver type, or a family of them, is one row of kDriverTypes, before the last
// (and a text of its own for its address or its claim, when it is said in other words
// than an existing one's).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/port_record.h"
#include "texts/texts.h"

namespace drivers {

// The families that the operator's guide groups the types in.
enum class DriverFamily { BpqAgw, TcpTln, Other };

// A few of a record's fields; an unused place is null.
using FieldSet = std::array<PortField, 4>;

constexpr bool Holds(const FieldSet& set, PortField field) {
  if (field == nullptr) return false;
  for (PortField member : set) {
    if (member == field) return true;
  }
  return false;
}

// The fields that a driver type may leave unused (their boxes disabled in the editor);
// every other field is used by every type.
inline constexpr FieldSet kTypeDependentFields = {&PortRecord::Com, &PortRecord::HexAddress,
                                                  &PortRecord::BaudRate,
                                                  &PortRecord::MultiChannel};

// The field whose box shows a port's address, whichever field the type keeps it in.
inline constexpr PortField kAddressField = &PortRecord::HexAddress;

// A value that a driver type fixes when a port is applied, whatever its box holds; with
// `while_disabled`, only while the box that sets it is disabled.
struct FixedValue {
  PortField field = nullptr;
  std::string_view text = {};
  bool while_disabled = false;
};

// How the BBS reads a type's address: hexadecimal digits (0-9, A-F, a-f), or a port
// number, a whole number from 1 to 65535 (decimal, or hexadecimal after "$" or "0x").
enum class AddressForm { kHexDigits, kPortNumber };

// A type's address: the field that keeps it, the caption of its box's label, its name in
// messages, its form and the message that refuses a text of another form.
struct AddressRule {
  PortField kept_in = kAddressField;
  texts::TextId caption = texts::TextId::HexAddressCaption;
  texts::TextId name = texts::TextId::HexAddressName;
  AddressForm form = AddressForm::kHexDigits;
  texts::TextId refusal = texts::TextId::MustBeHexDigits;
  // Whether picking the type puts its caption on the label; if not, the label keeps
  // what it says (showing a port of the type puts it there all the same).
  bool relabels = true;
};

inline constexpr AddressRule kHexAddress{};
inline constexpr AddressRule kHexAddressUnlabelled{.relabels = false};
inline constexpr AddressRule kTcpPortAddress{
    .kept_in = &PortRecord::BaudRate, .caption = texts::TextId::TcpPortCaption,
    .name = texts::TextId::TcpPortName, .form = AddressForm::kPortNumber,
    .refusal = texts::TextId::MustBeAPortNumber};
inline constexpr AddressRule kTlnPortAddress{
    .kept_in = &PortRecord::BaudRate, .caption = texts::TextId::TlnPortCaption,
    .name = texts::TextId::TlnPortName, .form = AddressForm::kPortNumber,
    .refusal = texts::TextId::MustBeAPortNumber};

// What an enabled port of a type uses that no other enabled port may use as well: the
// number in `number` (with `channel`'s, where it has one), read by value. Claims are
// told apart by what they say ("TCP port %1", "COM %1, multi-channel %2"): two ports
// clash when they say the same with the same numbers. A number of 0 or less claims
// nothing.
struct Claim {
  texts::TextId says;
  PortField number;
  PortField channel = nullptr;
};

inline constexpr Claim kTcpPortClaim{texts::TextId::UsesTcpPort, &PortRecord::BaudRate};
inline constexpr Claim kTlnPortClaim{texts::TextId::UsesTlnPort, &PortRecord::BaudRate};
inline constexpr Claim kBpqPortClaim{texts::TextId::UsesBpqPort, &PortRecord::Com};
inline constexpr Claim kSerialClaim{texts::TextId::UsesComChannel, &PortRecord::Com,
                                    &PortRecord::MultiChannel};

// What picking a type loads into a field, as the record stores it; with `type_name`,
// the driver type's own text.
struct DefaultText {
  PortField field = nullptr;
  std::string_view text = {};
  bool type_name = false;
};

// What picking any type loads, beside the type's own defaults.
inline constexpr std::array<DefaultText, 13> kEveryTypeDefaults = {{
    {&PortRecord::NumChannels, "7"},
    {&PortRecord::Paclen, "250"},
    {&PortRecord::MaxFrame, "4"},
    {&PortRecord::NumFwdChannels, "2"},
    {&PortRecord::Label, {}, /*type_name=*/true},
    {&PortRecord::PortUse, "G"},  // Guest
    {&PortRecord::MaxBlock, "50"},
    {&PortRecord::FwdMinute, "00"},
    {&PortRecord::FwdPeriod, "30"},
    {&PortRecord::UiListsFlag, ""},
    {&PortRecord::YappFlag, ""},
    {&PortRecord::GatewayFlag, ""},
    {&PortRecord::ReadOnlyFlag, "R"},
}};

// One driver type, or every type that no other row names (the last row, of no name).
struct DriverType {
  std::string_view name;
  DriverFamily family;
  FieldSet enables;  // of kTypeDependentFields, those it uses
  std::array<FixedValue, 3> fixed = {};
  AddressRule address = kHexAddress;
  std::optional<Claim> claim = std::nullopt;  // none: it claims nothing
  std::array<DefaultText, 4> defaults = {};   // beside kEveryTypeDefaults
};

inline constexpr std::array<DriverType, 7> kDriverTypes = {{
    {.name = "BPQ", .family = DriverFamily::BpqAgw,
     .enables = {&PortRecord::Com, &PortRecord::MultiChannel},
     .fixed = {{{&PortRecord::MultiChannel, "1"}, {&PortRecord::BaudRate, "0"},
                {&PortRecord::HexAddress, "0"}}},
     .address = kHexAddressUnlabelled, .claim = kBpqPortClaim,
     .defaults = {{{&PortRecord::Com, "8"}}}},
    {.name = "AGW", .family = DriverFamily::BpqAgw,
     .enables = {&PortRecord::MultiChannel},
     .fixed = {{{&PortRecord::Com, "0"}, {&PortRecord::BaudRate, "0"},
                {&PortRecord::HexAddress, "0"}}},
     .address = kHexAddressUnlabelled,
     .defaults = {{{&PortRecord::Com, "8"}}}},
    {.name = "TCP", .family = DriverFamily::TcpTln,
     .enables = {&PortRecord::Com, &PortRecord::BaudRate},
     .fixed = {{{&PortRecord::Com, "0"}, {&PortRecord::MultiChannel, "0"},
                {&PortRecord::HexAddress, "0"}}},
     .address = kTcpPortAddress, .claim = kTcpPortClaim,
     .defaults = {{{&PortRecord::Com, "8"}, {&PortRecord::BaudRate, "6300"}}}},
    {.name = "TLN", .family = DriverFamily::TcpTln,
     .enables = {&PortRecord::Com, &PortRecord::BaudRate},
     .fixed = {{{&PortRecord::Com, "0"}, {&PortRecord::MultiChannel, "0"},
                {&PortRecord::HexAddress, "0"}}},
     .address = kTlnPortAddress, .claim = kTlnPortClaim,
     .defaults = {{{&PortRecord::Com, "8"}, {&PortRecord::BaudRate, "23"}}}},
    // The serial types: a COM port and a multi-channel number on it.
    {.name = "DED", .family = DriverFamily::Other,
     .enables = {&PortRecord::Com, &PortRecord::BaudRate, &PortRecord::MultiChannel},
     .fixed = {{{&PortRecord::BaudRate, "0", true}, {&PortRecord::HexAddress, "0", true}}},
     .claim = kSerialClaim,
     .defaults = {{{&PortRecord::Com, "1"}, {&PortRecord::HexAddress, "3f8"},
                   {&PortRecord::BaudRate, "9600"}, {&PortRecord::MultiChannel, "0"}}}},
    {.name = "KAM", .family = DriverFamily::Other,
     .enables = {&PortRecord::Com, &PortRecord::BaudRate, &PortRecord::MultiChannel},
     .fixed = {{{&PortRecord::BaudRate, "0", true}, {&PortRecord::HexAddress, "0", true}}},
     .claim = kSerialClaim,
     .defaults = {{{&PortRecord::Com, "1"}, {&PortRecord::HexAddress, "3f8"},
                   {&PortRecord::BaudRate, "9600"}, {&PortRecord::MultiChannel, "0"}}}},
    // Any other type: a serial type with a hexadecimal I/O address.
    {.name = "", .family = DriverFamily::Other, .enables = kTypeDependentFields,
     .fixed = {{{&PortRecord::BaudRate, "0", true}, {&PortRecord::HexAddress, "0", true}}},
     .claim = kSerialClaim,
     .defaults = {{{&PortRecord::Com, "1"}, {&PortRecord::HexAddress, "3f8"},
                   {&PortRecord::BaudRate, "9600"}, {&PortRecord::MultiChannel, "0"}}}},
}};

// Each named row has a name of its own, and the last names none.
constexpr bool RowsNameEachTypeOnce() {
  for (std::size_t i = 0; i < kDriverTypes.size(); ++i) {
    if (kDriverTypes[i].name.empty() != (i + 1 == kDriverTypes.size())) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kDriverTypes[j].name == kDriverTypes[i].name) return false;
    }
  }
  return true;
}
static_assert(RowsNameEachTypeOnce());

// The row of a driver type's text.
const DriverType& DriverTypeNamed(std::string_view driver_type);

// The family of a driver type's text.
DriverFamily FamilyOf(std::string_view driver_type);

// Whether the type uses a field: every field but those of kTypeDependentFields that
// it leaves unused.
bool Uses(const DriverType& type, PortField field);

// What picking the type of this text loads into a field, as the record stores it; none
// where the field keeps what it holds.
std::optional<std::string> DefaultOf(std::string_view driver_type, PortField field);

// Whether the BBS reads the text as the type's address (its form; see AddressForm).
bool ReadsAsAddress(const DriverType& type, std::string_view text);

}  // namespace drivers
