#include "store/saveports.h"

#include <optional>
#include <string_view>

#include "store/portrecord.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

namespace {

// A value of a port key: its name, the text written for an empty field (or for a
// missing value of a port that was not applied), and its text from the record.
struct SavedValue {
  const char* name;
  const char* when_empty;
  std::string (*from_record)(PortRecord& record);
};

std::string TextOr(const char* field, const char* fixed) { return *field ? field : fixed; }

std::string ComposeMode(PortRecord& r) {
  const std::string mode =
      std::string(r.UiListsFlag) + r.YappFlag + r.GatewayFlag + r.ReadOnlyFlag + r.PortUse;
  StoreText(r.ModeText, mode);  // five letters at most: it always fits
  return r.ModeText;
}

// In the order in which they are written.
const SavedValue kSavedValues[] = {
    {"Com", "0", [](PortRecord& r) -> std::string { return r.Com; }},
    {"Driver", "", [](PortRecord& r) -> std::string { return r.Driver; }},
    {"HexAddress", "0", [](PortRecord& r) -> std::string { return r.HexAddress; }},
    {"BaudRate", "0", [](PortRecord& r) -> std::string { return r.BaudRate; }},
    {"NumChannels", "3", [](PortRecord& r) -> std::string { return r.NumChannels; }},
    {"Canal", "1", [](PortRecord& r) -> std::string { return r.Canal; }},
    {"Paclen", "80", [](PortRecord& r) -> std::string { return r.Paclen; }},
    {"MaxFrame", "3", [](PortRecord& r) -> std::string { return r.MaxFrame; }},
    {"NumFwdChannels", "0", [](PortRecord& r) -> std::string { return r.NumFwdChannels; }},
    {"MaxBlock", "10", [](PortRecord& r) -> std::string { return r.MaxBlock; }},
    {"Disabled", "false", [](PortRecord& r) -> std::string { return r.Disabled; }},
    {"FwdPeriode", "00/30",
     [](PortRecord& r) { return TextOr(r.FwdMinute, "00") + "/" + TextOr(r.FwdPeriod, "30"); }},
    {"Mode", "G", [](PortRecord& r) { return ComposeMode(r); }},
    {"Label", "Default", [](PortRecord& r) -> std::string { return r.Label; }},
};

PortSaveFailure KeyFailure(int port, int32_t result) {
  SaveFailureReason reason = SaveFailureReason::kKeyNotOpened;
  if (result == platform::kErrorFileNotFound) reason = SaveFailureReason::kKeyMissing;
  if (result == platform::kErrorAccessDenied) reason = SaveFailureReason::kAccessDenied;
  return PortSaveFailure{port, reason, result, {}};
}

// Opens a port's key for writing, without creating it or the ports key.
int32_t OpenPortKey(Registry& registry, int port, ScopedKey& key) {
  ScopedKey ports(registry);
  int32_t result =
      ports.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyAllAccess);
  if (result != kErrorSuccess) return result;
  const std::string name = "Port" + std::to_string(port);
  return key.Open(ports.get(), name.c_str(), platform::kKeyAllAccess);
}

// The text to write for a value, or nothing when the value stays as it is: an applied
// port gets its record's texts, any other port only the values it lacks.
std::optional<std::string> TextToWrite(const SavedValue& value, PortRecord& record,
                                       Registry& registry, RegKey key) {
  if (!record.Changed) {
    if (registry.ValueExists(key, value.name)) return std::nullopt;
    return value.when_empty;
  }
  std::string text = value.from_record(record);
  return text.empty() ? value.when_empty : text;
}

// Writes one port's values; its key is closed on return.
std::optional<PortSaveFailure> SavePort(Registry& registry, int port, PortRecord& record) {
  ScopedKey key(registry);
  if (int32_t result = OpenPortKey(registry, port, key); result != kErrorSuccess)
    return KeyFailure(port, result);

  PortSaveFailure failure{port, SaveFailureReason::kValueNotSet, kErrorSuccess, {}};
  for (const SavedValue& value : kSavedValues) {
    auto text = TextToWrite(value, record, registry, key.get());
    if (!text) continue;
    if (int32_t result = registry.SetString(key.get(), value.name, text->c_str());
        result != kErrorSuccess) {
      failure.result = result;
      failure.values.push_back(value.name);
    }
  }
  if (failure.values.empty()) return std::nullopt;
  return failure;
}

std::string Reason(const PortSaveFailure& failure) {
  switch (failure.reason) {
    case SaveFailureReason::kKeyMissing:
      return "the registry key is missing";
    case SaveFailureReason::kAccessDenied:
      return "access to the registry key was denied";
    case SaveFailureReason::kKeyNotOpened:
      return "the registry key could not be opened (error " + std::to_string(failure.result) +
             ")";
    case SaveFailureReason::kValueNotSet:
      break;
  }
  std::string names;
  for (const std::string& name : failure.values) {
    if (!names.empty()) names += ", ";
    names += "\"" + name + "\"";
  }
  return (failure.values.size() == 1 ? "the value " : "the values ") + names +
         " could not be set";
}

}  // namespace

std::vector<PortSaveFailure> SavePorts(Registry& registry, platform::WindowMessages& messages) {
  std::vector<PortSaveFailure> failures;
  if (!ConfigModified) return failures;
  for (int port = 1; port < kPortCount; ++port) {
    PortRecord& record = PortTable[port];
    if (!record.InUse) continue;
    auto failure = SavePort(registry, port, record);
    if (!record.Changed) continue;
    if (failure)
      failures.push_back(*failure);
    else
      messages.Broadcast(NotifyMessage, 0, port + 1);
  }
  return failures;
}

std::string DescribeSaveFailures(const std::vector<PortSaveFailure>& failures) {
  std::string text;
  for (const PortSaveFailure& failure : failures) {
    if (!text.empty()) text += "\n";
    text += "Could not save port " + std::to_string(failure.port) + ": " + Reason(failure) + ".";
  }
  return text;
}
