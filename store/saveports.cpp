#include "store/saveports.h"

#include <optional>
#include <string_view>

#include "store/portrecord.h"

using platform::kErrorSuccess;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;

namespace {

// A value of a port key: its name, and the text written for an empty field (or for a
// missing value of a port that was not applied).
struct SavedValue {
  std::string_view name;
  const char* when_empty;
};

// In the order in which they are written.
const SavedValue kSavedValues[] = {
    {"Com", "0"},        {"Driver", ""},      {"HexAddress", "0"},     {"BaudRate", "0"},
    {"NumChannels", "3"}, {"Canal", "1"},     {"Paclen", "80"},       {"MaxFrame", "3"},
    {"NumFwdChannels", "0"}, {"MaxBlock", "10"}, {"Disabled", "false"}, {"FwdPeriode", "00/30"},
    {"Mode", "G"},       {"Label", "Default"},
};

std::string TextOr(const char* field, const char* fixed) { return *field ? field : fixed; }

// The text of a value from the record: "FwdPeriode" gets a fixed text for each empty
// part, "Mode" is composed in ModeText.
std::string FromRecord(const SavedValue& value, PortRecord& r) {
  if (value.name == "FwdPeriode") return TextOr(r.FwdMinute, "00") + "/" + TextOr(r.FwdPeriod, "30");
  if (value.name == "Mode") StoreText(r.ModeText, FieldsOf(r, "Mode"));  // five letters at most
  const std::string text = FieldsOf(r, value.name);
  return text.empty() ? value.when_empty : text;
}

PortSaveFailure KeyFailure(int port, int32_t result) {
  SaveFailureReason reason = SaveFailureReason::kKeyNotOpened;
  if (result == platform::kErrorFileNotFound) reason = SaveFailureReason::kKeyMissing;
  if (result == platform::kErrorAccessDenied) reason = SaveFailureReason::kAccessDenied;
  return PortSaveFailure{port, reason, result, {}};
}

// Opens a port's key to read and set its values, without creating it or the ports
// key; each key is asked for the rights that are used, and no more.
int32_t OpenPortKey(Registry& registry, int port, ScopedKey& key) {
  ScopedKey ports(registry);
  int32_t result =
      ports.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
  if (result != kErrorSuccess) return result;
  const std::string name = "Port" + std::to_string(port);
  return key.Open(ports.get(), name.c_str(), platform::kKeyQueryValue | platform::kKeySetValue);
}

// The text to write for a value, or nothing when the value stays as it is: an applied
// port gets its record's texts, any other port only the values it lacks. A value that
// the record could not hold as stored stays as it is, unless an Apply entered a new one.
std::optional<std::string> TextToWrite(const SavedValue& value, int port, Registry& registry,
                                       RegKey key) {
  PortRecord& record = PortTable[port];
  const std::string name(value.name);
  if (PortKeptValues[port].count(name)) return std::nullopt;
  if (!record.Changed) {
    if (registry.ValueExists(key, name.c_str())) return std::nullopt;
    return value.when_empty;
  }
  return FromRecord(value, record);
}

// Writes one port's values; its key is closed on return.
std::optional<PortSaveFailure> SavePort(Registry& registry, int port) {
  ScopedKey key(registry);
  if (int32_t result = OpenPortKey(registry, port, key); result != kErrorSuccess)
    return KeyFailure(port, result);

  PortSaveFailure failure{port, SaveFailureReason::kValueNotSet, kErrorSuccess, {}};
  for (const SavedValue& value : kSavedValues) {
    auto text = TextToWrite(value, port, registry, key.get());
    if (!text) continue;
    const std::string name(value.name);
    if (int32_t result = registry.SetString(key.get(), name.c_str(), text->c_str());
        result != kErrorSuccess) {
      failure.result = result;
      failure.values.push_back(name);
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
    auto failure = SavePort(registry, port);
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
