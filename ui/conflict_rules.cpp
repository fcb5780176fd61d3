#include "ui/conflict_rules.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "texts/texts.h"

using texts::Text;
using texts::TextId;

namespace editor {

using drivers::Claim;
using drivers::DriverTypeNamed;

namespace {

// What a port uses that no other enabled port may use as well, as its driver type
// claims it (store/driver_types.h).
struct Use {
  const DriverType* type;  // its claim says what kind of thing it uses
  int32_t number;          // the TCP, TLN or BPQ port number, or the COM port
  int32_t channel = 0;     // the multi-channel number on that COM port
  const Claim& claim() const { return *type->claim; }
  bool operator==(const Use& other) const {
    return claim().says == other.claim().says && number == other.number &&
           channel == other.channel;
  }
};

bool IsDisabled(const PortRecord& record) { return record.Disabled == "true"; }

// What a port uses; none while it is disabled, for a type that claims nothing and a port
// without a driver type, and for a number of 0 or less.
std::optional<Use> UseOf(const PortRecord& record) {
  if (IsDisabled(record) || record.Driver.empty()) return std::nullopt;
  const DriverType& type = DriverTypeNamed(record.Driver);
  if (!type.claim) return std::nullopt;
  const Claim& claim = *type.claim;
  const Use use{&type, NumberForComparison(record.*claim.number),
                claim.channel ? NumberForComparison(record.*claim.channel) : 0};
  if (use.number <= 0) return std::nullopt;
  return use;
}

std::string UseText(const Use& use) {
  const Claim& claim = use.claim();
  return claim.channel ? texts::TextOf(claim.says, use.number, use.channel)
                       : texts::TextOf(claim.says, use.number);
}

// The field that holds what the port shares: the channel when this edit moved only
// that, on the same number.
Field FieldOf(const Use& use, const std::optional<Use>& before) {
  const Claim& claim = use.claim();
  const bool same_number =
      before && before->claim().says == claim.says && before->number == use.number;
  const PortField field = claim.channel && same_number ? claim.channel : claim.number;
  return BoxOf(field, *use.type).value_or(Field::DriverType);  // no box: the type's own
}

std::string PortNamed(const NumberedPort& port) {
  if (port.record.Label.empty()) return Text<TextId::PortNumbered>(port.number);
  return Text<TextId::PortNamedWithLabel>(port.number, port.record.Label);
}

// The types found, each once, in alphabetical order.
std::string FoundTypes(std::span<const std::string> driver_types) {
  std::vector<std::string> types(driver_types.begin(), driver_types.end());
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  std::string list;
  for (const std::string& type : types) list = list.empty() ? type : Text<TextId::ListNext>(list, type);
  return list;
}

std::optional<ApplyConflict> DriverTypeConflict(const PortRecord& applied,
                                                const PortRecord& before,
                                                std::span<const std::string> driver_types) {
  const std::string& type = applied.Driver;
  if (type == before.Driver ||
      std::find(driver_types.begin(), driver_types.end(), type) != driver_types.end()) {
    return std::nullopt;
  }
  std::string text = driver_types.empty()
                         ? Text<TextId::DriverTypeNotFoundInEmpty>(type)
                         : Text<TextId::DriverTypeNotFound>(type, FoundTypes(driver_types));
  return ApplyConflict{Field::DriverType, std::move(text)};
}

}  // namespace

std::vector<ApplyConflict> ConflictsOfApply(int port, const PortRecord& applied,
                                            const PortRecord& before,
                                            std::span<const NumberedPort> listed,
                                            std::span<const std::string> driver_types) {
  std::vector<ApplyConflict> conflicts;
  if (IsDisabled(applied)) return conflicts;
  if (auto driver = DriverTypeConflict(applied, before, driver_types))
    conflicts.push_back(std::move(*driver));
  const std::optional<Use> use = UseOf(applied);
  const std::optional<Use> used_before = UseOf(before);
  if (!use || use == used_before) return conflicts;  // nothing new to share
  for (const NumberedPort& other : listed) {
    if (other.number == port || UseOf(other.record) != use) continue;
    conflicts.push_back({FieldOf(*use, used_before),
                         Text<TextId::PortUsesToo>(PortNamed(other), UseText(*use))});
  }
  return conflicts;
}

std::string ConflictQuestion(std::span<const ApplyConflict> conflicts) {
  std::string question;
  for (const ApplyConflict& conflict : conflicts) question += conflict.text + '\n';
  return Text<TextId::ApplyAnyway>(question);
}

}  // namespace editor
