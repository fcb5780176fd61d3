#include "ui/conflict_rules.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "texts/texts.h"

using texts::Text;
using texts::TextId;

namespace editor {

namespace {

// What a port uses that no other enabled port may use as well.
struct Claim {
  enum class Kind { TcpPort, TlnPort, SerialChannel, BpqPort };
  Kind kind;
  int32_t number;       // the TCP, TLN or BPQ port number, or the COM port
  int32_t channel = 0;  // the multi-channel number on that COM port
  bool operator==(const Claim&) const = default;
};

bool IsDisabled(const PortRecord& record) { return record.Disabled == "true"; }

// What a port uses; none while it is disabled, for AGW and a port without a driver
// type, and for a COM or port number of 0 or less.
std::optional<Claim> ClaimOf(const PortRecord& record) {
  const std::string& type = record.Driver;
  if (IsDisabled(record) || type.empty() || type == "AGW") return std::nullopt;
  std::optional<Claim> claim;
  if (type == "TCP" || type == "TLN") {
    claim = Claim{type == "TCP" ? Claim::Kind::TcpPort : Claim::Kind::TlnPort,
                  NumberForComparison(record.BaudRate)};
  } else if (type == "BPQ") {
    claim = Claim{Claim::Kind::BpqPort, NumberForComparison(record.Com)};
  } else {
    claim = Claim{Claim::Kind::SerialChannel, NumberForComparison(record.Com),
                  NumberForComparison(record.MultiChannel)};
  }
  if (claim->number <= 0) return std::nullopt;
  return claim;
}

std::string UseText(const Claim& claim) {
  switch (claim.kind) {
    case Claim::Kind::TcpPort: return Text<TextId::UsesTcpPort>(claim.number);
    case Claim::Kind::TlnPort: return Text<TextId::UsesTlnPort>(claim.number);
    case Claim::Kind::BpqPort: return Text<TextId::UsesBpqPort>(claim.number);
    case Claim::Kind::SerialChannel: break;
  }
  return Text<TextId::UsesComChannel>(claim.number, claim.channel);
}

// The field that holds what the port shares: the multi-channel number when this edit
// moved only that, on the same COM port.
Field FieldOf(const Claim& claim, const std::optional<Claim>& before) {
  switch (claim.kind) {
    case Claim::Kind::TcpPort:
    case Claim::Kind::TlnPort: return Field::Address;
    case Claim::Kind::BpqPort: return Field::Com;
    case Claim::Kind::SerialChannel: break;
  }
  const bool same_com = before && before->kind == claim.kind && before->number == claim.number;
  return same_com ? Field::Multi : Field::Com;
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
  const std::optional<Claim> claim = ClaimOf(applied);
  const std::optional<Claim> claimed_before = ClaimOf(before);
  if (!claim || claim == claimed_before) return conflicts;  // nothing new to share
  for (const NumberedPort& other : listed) {
    if (other.number == port || ClaimOf(other.record) != claim) continue;
    conflicts.push_back({FieldOf(*claim, claimed_before),
                         Text<TextId::PortUsesToo>(PortNamed(other), UseText(*claim))});
  }
  return conflicts;
}

std::string ConflictQuestion(std::span<const ApplyConflict> conflicts) {
  std::string question;
  for (const ApplyConflict& conflict : conflicts) question += conflict.text + '\n';
  return Text<TextId::ApplyAnyway>(question);
}

}  // namespace editor
