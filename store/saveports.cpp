#include "store/saveports.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text.h"
#include "store/portrecord.h"
#include "store/regfile.h"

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

std::string KeyName(int port) { return "Port" + std::to_string(port); }

bool SameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// What the save does to one port, as found when its key was read.
struct PortPlan {
  enum Kind {
    kApplied,    // an applied port: its record's values, but for the kept ones
    kCompleted,  // a port not applied that lacks values: the missing ones
    kNew,        // an applied new port: its key made, with every value
  } kind;
  int port;
  std::vector<RegFileValue> stored;        // the key's values as read
  std::vector<const SavedValue*> written;  // the values to write
  bool key_found = false;                  // kNew: a key of that name exists already
  std::optional<PortSaveFailure> failure;  // found while reading: nothing is written
};

// Every value of an open key; false when it cannot be read whole.
bool ReadAllValues(Registry& registry, RegKey key, std::vector<RegFileValue>* values,
                   int32_t* result) {
  for (uint32_t index = 0;; ++index) {
    RegFileValue value;
    *result = registry.EnumValue(key, index, &value.name, &value.type, &value.bytes);
    if (*result == platform::kErrorNoMoreItems) return true;
    if (*result != kErrorSuccess) return false;
    values->push_back(std::move(value));
  }
}

bool Holds(const std::vector<RegFileValue>& values, std::string_view name) {
  return std::any_of(values.begin(), values.end(),
                     [&](const RegFileValue& value) { return SameName(value.name, name); });
}

// Reads the key of a port in use, below the ports key (`ports` when it could be opened,
// `ports_result` its result), and says what the save does to it; nothing when nothing.
std::optional<PortPlan> PlanPort(Registry& registry, RegKey ports, int32_t ports_result,
                                 int port) {
  const PortRecord& record = PortTable[port];
  const std::string name = KeyName(port);
  if (record.Changed && NewPorts[port]) {
    PortPlan plan{PortPlan::kNew, port, {}, {}, false, std::nullopt};
    for (const SavedValue& value : kSavedValues) plan.written.push_back(&value);
    if (ports_result != kErrorSuccess) {
      plan.failure = PortSaveFailure{port, SaveFailureReason::kKeyNotCreated, ports_result, {}};
      return plan;
    }
    ScopedKey found(registry);
    plan.key_found = found.Open(ports, name.c_str(), platform::kKeyQueryValue) == kErrorSuccess;
    return plan;
  }
  PortPlan plan{record.Changed ? PortPlan::kApplied : PortPlan::kCompleted, port, {}, {}, false,
                std::nullopt};
  ScopedKey key(registry);
  int32_t result = ports_result;
  if (result == kErrorSuccess) result = key.Open(ports, name.c_str(), platform::kKeyQueryValue);
  if (result == kErrorSuccess && ReadAllValues(registry, key.get(), &plan.stored, &result)) {
    for (const SavedValue& value : kSavedValues) {
      if (PortKeptValues[port].count(std::string(value.name))) continue;
      if (record.Changed || !Holds(plan.stored, value.name)) plan.written.push_back(&value);
    }
  } else if (record.Changed) {
    plan.failure = KeyFailure(port, result);
  }
  if (plan.kind == PortPlan::kCompleted && plan.written.empty()) return std::nullopt;
  return plan;
}

// The port's key as the registry editor of this machine names it: on 64-bit Windows the
// keys of the 32-bit view stand below SOFTWARE\Wow6432Node.
std::string EditorPath(int port, bool is_64_bit_windows) {
  std::string path = kPortsKeyPath;
  if (is_64_bit_windows) path.insert(path.find('\\') + 1, "Wow6432Node\\");
  return "HKEY_LOCAL_MACHINE\\" + path + "\\" + KeyName(port);
}

// A value as the backup takes it, stored (UTF-8 name, a string type's bytes UTF-16LE),
// from what the ANSI registry functions give: each byte taken for the character of its
// number, which holds for ASCII and the Latin-1 letters of code page 1252, until the
// registry gives the values as stored.
RegFileValue AsStored(RegFileValue value) {
  auto each_byte = [](const std::string& ansi) {
    std::u16string units;
    for (char c : ansi) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return units;
  };
  value.name = platform::Utf8FromUtf16(each_byte(value.name));
  if (value.type == platform::kRegSz || value.type == platform::kRegExpandSz ||
      value.type == platform::kRegMultiSz)
    value.bytes = platform::Utf16leBytes(each_byte(value.bytes));
  return value;
}

// The keys that the save changes, as they stand, in a form that puts them back.
std::vector<RegFileKey> BackupOf(const std::vector<PortPlan>& plans, bool is_64_bit_windows) {
  std::vector<RegFileKey> keys;
  for (const PortPlan& plan : plans) {
    if (plan.failure || plan.written.empty() || plan.key_found) continue;
    RegFileKey key{EditorPath(plan.port, is_64_bit_windows), plan.kind == PortPlan::kNew,
                   {}, {}};
    if (!key.removed) {
      for (const RegFileValue& value : plan.stored) key.values.push_back(AsStored(value));
      for (const SavedValue* value : plan.written)
        if (!Holds(plan.stored, value->name)) key.removed_values.emplace_back(value->name);
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

// Sets the values of the plan in the open key, and gives those that could not be set. A
// port not applied gets only those that it still lacks.
std::vector<std::string> WriteValues(Registry& registry, RegKey key, const PortPlan& plan) {
  std::vector<std::string> failed;
  for (const SavedValue* value : plan.written) {
    const std::string name(value->name);
    std::string text = value->when_empty;
    if (plan.kind == PortPlan::kCompleted) {
      if (registry.ValueExists(key, name.c_str())) continue;  // added meanwhile
    } else {
      text = FromRecord(*value, PortTable[plan.port]);
    }
    if (registry.SetString(key, name.c_str(), text.c_str()) != kErrorSuccess)
      failed.push_back(name);
  }
  return failed;
}

// The ports key, opened to make keys below it when the first new port needs it.
class PortsKeyForNewPorts {
 public:
  explicit PortsKeyForNewPorts(Registry& registry) : key_(registry) {}
  int32_t Open() {
    if (!tried_) result_ = key_.Open(platform::kHkeyLocalMachine, kPortsKeyPath,
                                     platform::kKeyCreateSubKey);
    tried_ = true;
    return result_;
  }
  RegKey get() const { return key_.get(); }

 private:
  ScopedKey key_;
  bool tried_ = false;
  int32_t result_ = kErrorSuccess;
};

// Makes a new port's key and writes it.
std::optional<PortSaveFailure> SaveNewPort(Registry& registry, PortsKeyForNewPorts& ports,
                                           const PortPlan& plan) {
  const int port = plan.port;
  if (int32_t result = ports.Open(); result != kErrorSuccess)
    return PortSaveFailure{port, SaveFailureReason::kKeyNotCreated, result, {}};
  RegKey made = 0;
  bool created = false;
  const std::string name = KeyName(port);
  if (int32_t result =
          registry.CreateKey(ports.get(), name.c_str(), platform::kKeySetValue, &made, &created);
      result != kErrorSuccess)
    return PortSaveFailure{port, SaveFailureReason::kKeyNotCreated, result, {}};
  if (!created) {
    registry.CloseKey(made);
    return PortSaveFailure{port, SaveFailureReason::kKeyMadeByAnother, kErrorSuccess, {}};
  }
  NewPorts[port] = false;  // from now on an ordinary port whose key exists
  std::vector<std::string> failed = WriteValues(registry, made, plan);
  registry.CloseKey(made);
  if (failed.empty()) return std::nullopt;
  return PortSaveFailure{port, SaveFailureReason::kValueNotSet, platform::kErrorWriteFault,
                         std::move(failed)};
}

// Writes an existing port's key, opened with the rights that are used.
std::optional<PortSaveFailure> SaveExistingPort(Registry& registry, RegKey ports,
                                                const PortPlan& plan) {
  ScopedKey key(registry);
  const uint32_t rights = plan.kind == PortPlan::kCompleted
                              ? platform::kKeyQueryValue | platform::kKeySetValue
                              : platform::kKeySetValue;
  if (int32_t result = key.Open(ports, KeyName(plan.port).c_str(), rights);
      result != kErrorSuccess)
    return KeyFailure(plan.port, result);
  std::vector<std::string> failed = WriteValues(registry, key.get(), plan);
  if (failed.empty()) return std::nullopt;
  return PortSaveFailure{plan.port, SaveFailureReason::kValueNotSet, platform::kErrorWriteFault,
                         std::move(failed)};
}

// A new port's key that another program made after the backup was written is not the
// save's to remove on a restore: the backup is written again without it (under a new
// name, the first one removed once the second is there).
void LeaveForeignKeysOutOfBackup(platform::BackupFolder& backups, std::vector<PortPlan>& plans,
                                 const std::vector<int>& foreign, SaveResult& saved) {
  for (PortPlan& plan : plans) {
    if (std::find(foreign.begin(), foreign.end(), plan.port) != foreign.end())
      plan.key_found = true;  // as if found before the backup
  }
  const std::vector<RegFileKey> keys = BackupOf(plans, backups.Is64BitWindows());
  if (keys.empty()) {
    backups.Remove(saved.backup_file.substr(saved.backup_file.find_last_of('\\') + 1));
    saved.backup_file.clear();
    return;
  }
  platform::BackupWritten again =
      platform::RewriteBackup(backups, saved.backup_file, RegFileText(keys));
  if (again.error.empty()) saved.backup_file = again.file;  // else the first one stays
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
    case SaveFailureReason::kKeyNotCreated:
      if (failure.result == platform::kErrorAccessDenied)
        return "its registry key could not be created (access was denied)";
      if (failure.result == platform::kErrorFileNotFound)
        return "its registry key could not be created (the ports key is missing)";
      return "its registry key could not be created (error " + std::to_string(failure.result) +
             ")";
    case SaveFailureReason::kKeyMadeByAnother:
      return "another program made its registry key meanwhile; it was left as it was";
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

SaveResult SavePorts(Registry& registry, platform::WindowMessages& messages,
                     platform::BackupFolder* backups) {
  SaveResult saved;
  if (!ConfigModified) return saved;

  std::vector<int> announced;
  {
    ScopedKey ports(registry);
    const int32_t ports_result =
        ports.Open(platform::kHkeyLocalMachine, kPortsKeyPath, platform::kKeyQueryValue);
    std::vector<PortPlan> plans;
    for (int port = 1; port < kPortCount; ++port) {
      if (!PortTable[port].InUse) continue;
      if (auto plan = PlanPort(registry, ports.get(), ports_result, port))
        plans.push_back(std::move(*plan));
    }

    if (backups != nullptr) {
      const std::vector<RegFileKey> keys = BackupOf(plans, backups->Is64BitWindows());
      if (!keys.empty()) {
        platform::BackupWritten backup = platform::WriteBackup(*backups, RegFileText(keys));
        if (!backup.error.empty()) return SaveResult{backup.error, {}, {}};
        saved.backup_file = backup.file;
      }
    }

    PortsKeyForNewPorts new_ports(registry);
    std::vector<int> made_by_another_meanwhile;
    for (const PortPlan& plan : plans) {
      std::optional<PortSaveFailure> failure = plan.failure;
      if (!failure) {
        failure = plan.kind == PortPlan::kNew ? SaveNewPort(registry, new_ports, plan)
                                              : SaveExistingPort(registry, ports.get(), plan);
        if (failure && failure->reason == SaveFailureReason::kKeyMadeByAnother && !plan.key_found)
          made_by_another_meanwhile.push_back(plan.port);
      }
      if (plan.kind == PortPlan::kCompleted) continue;  // only applied ports are reported
      if (failure)
        saved.failures.push_back(std::move(*failure));
      else
        announced.push_back(plan.port);
    }
    if (backups != nullptr && !saved.backup_file.empty() && !made_by_another_meanwhile.empty())
      LeaveForeignKeysOutOfBackup(*backups, plans, made_by_another_meanwhile, saved);
  }  // every key closed before the announcements
  for (int port : announced) messages.Broadcast(NotifyMessage, 0, port + 1);
  return saved;
}

std::string DescribeSaveFailures(const std::vector<PortSaveFailure>& failures) {
  std::string text;
  for (const PortSaveFailure& failure : failures) {
    if (!text.empty()) text += "\n";
    text += "Could not save port " + std::to_string(failure.port) + ": " + Reason(failure) + ".";
  }
  return text;
}
