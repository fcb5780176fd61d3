// One radio port's settings, as texts; the table of all ports; the registry values that
// a port is stored in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// A registry value as the loader read it: its type and bytes, exactly as stored.
struct LoadedValue {
  uint32_t type = 0;
  std::string bytes;
  bool operator==(const LoadedValue&) const = default;
};

// What the save has to do for a port's entry. An entry moves from one state to another
// only through the transitions of PortRecord below:
//
//   kEmpty    --read-->         kNone
//   kEmpty    --applied-->      kAdded     (a new port)
//   kNone     --applied-->      kApplied
//   kRemoved  --applied-->      kReplaced  (added again under the same number)
//   kNone, kApplied, kReplaced  --removed-->  kRemoved  (its key kept, to be deleted)
//   kAdded    --removed-->      kEmpty     (no key yet: no trace)
//   kAdded    --key made-->     kApplied   (what is left unsaved is an edit of its key)
//   kApplied, kAdded, kReplaced  --saved whole-->  kNone
//   any       --forgotten-->    kEmpty     (its key deleted, or the port left to what its
//                                           key holds)
enum class Pending {
  kEmpty,     // no port: no key that the tool knows of, nothing to save
  kNone,      // a port as its key holds it: nothing to save
  kApplied,   // edits of a port with a key: the save writes them into it
  kAdded,     // a port applied as new: the save makes its key
  kRemoved,   // a port removed from the list: the save deletes its key
  kReplaced,  // removed, then applied as new again: the save makes its key hold exactly the
              // new port's values, in place, never deleting it
};

// Each text field holds the text as stored (UTF-8), however long: a field's limit
// counts only for what the operator enters.
struct PortRecord {
  std::string Com;
  std::string Driver;
  std::string BaudRate;  // for TCP and TLN: the TCP port number
  std::string HexAddress;
  std::string Disabled;  // "true" or "false"
  std::string NumChannels;
  std::string MultiChannel;
  std::string Paclen;
  std::string MaxFrame;
  std::string NumFwdChannels;
  std::string MaxBlock;
  std::string FwdPeriod;
  std::string FwdMinute;
  std::string UiListsFlag;
  std::string YappFlag;
  std::string GatewayFlag;
  std::string ReadOnlyFlag;
  std::string PortUse;  // "U", "G", "B" or empty
  std::string Label;
  // The registry values whose fields the operator changed (or that the driver type
  // fixes) since the port was loaded or last saved: the save writes these, and leaves
  // every other value exactly as stored.
  std::set<std::string, std::less<>> Edited;
  // The port's values as the tool last read or wrote them, by name; a value the key
  // lacked is not among them. The save tells from these which values another program
  // changed meanwhile.
  std::map<std::string, LoadedValue, std::less<>> Loaded;

  Pending pending() const { return pending_; }
  // Whether the entry holds a port, listed or removed here: any state but kEmpty.
  bool HoldsPort() const { return pending_ != Pending::kEmpty; }
  // Whether the port has a key as the tool last knew the registry: read or saved, or
  // removed here (its key goes at the save); a port applied as new has none yet, unless
  // it was removed first.
  bool HasKey() const;
  // Whether the port was applied in the editor (an edit, a new port, one added again)
  // and is not saved yet.
  bool Applied() const;
  // Whether the save has anything to do for it: applied, added or removed here.
  bool Unsaved() const { return Applied() || pending_ == Pending::kRemoved; }

  // The transitions.
  // Read from its key, as it stands.
  void MarkRead() { pending_ = Pending::kNone; }
  // Applied in the editor: an edit of a listed port, or a new port on a number that is
  // not listed (one removed here keeps its key, to hold exactly the new port's values).
  void MarkApplied();
  // Removed from the list: the entry keeps only what its key held (Loaded), for the save
  // to delete it and tell another program's change of it; a port that has no key yet
  // leaves no trace.
  void MarkRemoved();
  // Written by the save: `key_made` when the save made its key, `whole` when nothing of
  // it is left unsaved. A new port is an edit of its key once that exists; one added
  // again stays so until it holds exactly its values.
  void MarkSaved(bool key_made, bool whole);
  // The entry empties: its key was deleted, or the port is left to what its key holds
  // (read again as another program's port).
  void Forget() { *this = PortRecord{}; }

  bool operator==(const PortRecord&) const = default;

 private:
  Pending pending_ = Pending::kEmpty;
};

using PortField = std::string PortRecord::*;

inline constexpr int kPortCount = 100;  // entry N holds port N; 0 is never a port

// A port number as an operator types it: 1 to 99, one or two decimal digits and nothing
// else; none for any other text.
std::optional<int> PortNumberTyped(std::string_view text);

// The ports: entry N holds port N. Owned by the main window, which hands it to the
// loader and the save.
class PortTable {
 public:
  PortRecord& operator[](int port) { return records_[port]; }
  const PortRecord& operator[](int port) const { return records_[port]; }
  // Whether any applied or removed port is not saved yet.
  bool AnyUnsaved() const;

 private:
  std::array<PortRecord, kPortCount> records_;
};

// Each port is a key under HKEY_LOCAL_MACHINE\Software\Orvane\Ports named "Port" and the
// number in decimal without leading zeros (Port7), holding string values.
inline constexpr char kPortsKeyPath[] = "Software\\Orvane\\Ports";

// A registry value of a port key: its name, the record's fields it is stored from (the
// first `field_count` of `fields`), and the text that the save writes when they are all
// empty. Two values are made of parts: "FwdPeriode" is the minute, "/" and the period;
// "Mode" is the letters set, in the order L, Y, W, R, and the use letter.
struct PortValue {
  std::string_view name;
  std::string_view when_empty;
  std::array<PortField, 5> fields;
  int field_count = 1;
};

// The fourteen values, in the order in which the save writes them.
inline constexpr std::array<PortValue, 14> kPortValues = {{
    {"Com", "0", {&PortRecord::Com}},
    {"Driver", "", {&PortRecord::Driver}},
    {"HexAddress", "0", {&PortRecord::HexAddress}},
    {"BaudRate", "0", {&PortRecord::BaudRate}},
    {"NumChannels", "3", {&PortRecord::NumChannels}},
    {"Canal", "1", {&PortRecord::MultiChannel}},
    {"Paclen", "80", {&PortRecord::Paclen}},
    {"MaxFrame", "3", {&PortRecord::MaxFrame}},
    {"NumFwdChannels", "0", {&PortRecord::NumFwdChannels}},
    {"MaxBlock", "10", {&PortRecord::MaxBlock}},
    {"Disabled", "false", {&PortRecord::Disabled}},
    {"FwdPeriode", "00/30", {&PortRecord::FwdMinute, &PortRecord::FwdPeriod}, 2},
    {"Mode", "G",
     {&PortRecord::UiListsFlag, &PortRecord::YappFlag, &PortRecord::GatewayFlag,
      &PortRecord::ReadOnlyFlag, &PortRecord::PortUse},
     5},
    {"Label", "Default", {&PortRecord::Label}},
}};

// The value that a field is stored in.
const PortValue& ValueOfField(PortField field);

// The value of this name, compared as the registry compares names; none for a name that
// is not one of the fourteen.
const PortValue* PortValueNamed(std::string_view name);

// What the fields of a value hold, as they stand, joined as the value stores them;
// empty for a name that is not a port value.
std::string FieldsOf(const PortRecord& record, std::string_view value_name);

// The text that the save writes for a value: its fields, with the fixed text in place
// of an empty field ("FwdPeriode" gets "00" or "30" for each empty part).
std::string WrittenText(const PortRecord& record, const PortValue& value);

// Sets a value's fields from its stored text. "FwdPeriode": the minute is the text
// before the first "/" (all of it when there is none), the period the first word after
// it, both as they stand (a missing part is empty). "Mode": a letter counts wherever it
// stands, case included; the use letter is the first of U, G, B that occurs.
void SetFieldsFromText(const PortValue& value, std::string_view text, PortRecord& record);
