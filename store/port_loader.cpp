#include "store/port_loader.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/registry_names.h"
#include "platform/text.h"
#include "texts/texts.h"

using platform::kErrorMoreData;
using platform::kErrorSuccess;
using platform::kHkeyLocalMachine;
using platform::RegKey;
using platform::Registry;
using platform::ScopedKey;
using texts::Text;
using texts::TextId;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string ShownForm(uint32_t type, const std::string& bytes) {
  if (type == platform::kRegSz || type == platform::kRegExpandSz)
    return platform::TextOfStoredString(bytes);
  auto unsigned_at = [&bytes](int count, bool big_endian) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[big_endian ? i : count - 1 - i]);
      value = value << 8 | byte;
    }
    return std::to_string(value);
  };
  if (type == platform::kRegDword && bytes.size() == 4) return unsigned_at(4, false);
  if (type == platform::kRegDwordBigEndian && bytes.size() == 4) return unsigned_at(4, true);
  if (type == platform::kRegQword && bytes.size() == 8) return unsigned_at(8, false);
  std::string_view text(bytes);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (!std::all_of(text.begin(), text.end(), [](char c) { return IsPrintableAscii(c); })) return {};
  return std::string(text);
}

namespace {

// Reads one port key whole; nothing when it cannot be opened, as for a key that is a
// link to another key (never followed: what it leads to is no port's). Every value it
// holds goes to the record's Loaded as stored (a port's value under its own name, however
// the key spells it), so that the save can tell any value that another program changed
// later; a port's value that is missing leaves its fields empty.
std::optional<PortRead> ReadPort(Registry& registry, RegKey ports, const std::string& key_name,
                                 int number) {
  ScopedKey port(registry);
  if (port.Open(ports, key_name, platform::kKeyQueryValue) != kErrorSuccess) return std::nullopt;
  PortRead read{number, {}};
  read.record.MarkRead();
  for (uint32_t index = 0;; ++index) {
    std::string name;
    LoadedValue loaded;
    if (registry.EnumValue(port.get(), index, &name, &loaded.type, &loaded.bytes) != kErrorSuccess)
      break;
    const PortValue* value = PortValueNamed(name);
    if (value != nullptr)
      SetFieldsFromText(*value, ShownForm(loaded.type, loaded.bytes), read.record);
    read.record.Loaded.insert_or_assign(value ? std::string(value->name) : name, std::move(loaded));
  }
  return read;
}

bool EndsTheKeys(int32_t result) { return result != kErrorSuccess && result != kErrorMoreData; }

}  // namespace

// Readers of the ports key's subkeys, each on its own thread with its own key handles:
// each takes the next place of the enumeration, and reads the port key found there,
// until the keys end. Every place taken is read to its end, so that the places before
// the first one that ends the keys are all read.
//
// A key added or removed meanwhile moves the keys after it to other places, so that one
// of them is met twice, or none at all. Each reader counts the ports key's subkeys before
// its first place and after its last: a count that differs, or a port met twice, tells
// that the keys changed under the reading.
class PortsReading::Readers {
 public:
  explicit Readers(Registry& registry) : registry_(registry) {}

  Registry& registry() const { return registry_; }

  // The readers stop at their next key.
  void Stop() { stop_ = true; }

  // What the reading found at one place of the enumeration of the ports key.
  struct KeyFound {
    int32_t result = kErrorSuccess;  // of the enumeration
    std::string name;                // of the key found there
    std::optional<PortRead> port;    // a port key, read
    std::exception_ptr error;        // an error that escaped the reading there
  };

  // One reader's work. The result of opening the ports key; a reader that cannot open
  // it reads nothing.
  int32_t Read() {
    ScopedKey ports(registry_);
    int32_t opened = platform::kErrorInvalidHandle;
    try {
      opened = ports.Open(kHkeyLocalMachine, kPortsKeyPath,
                          platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys);
    } catch (...) {
      Note(next_++, {kErrorSuccess, {}, std::nullopt, std::current_exception()});
    }
    // A reader that comes once the keys have ended takes no place, and counts nothing.
    if (opened != kErrorSuccess || ended_) return opened;
    CountKeys(ports.get());
    while (!stop_ && !ended_) {
      const uint32_t index = next_++;
      KeyFound found = ReadAt(ports.get(), index);
      Note(index, std::move(found));
    }
    if (!stop_) CountKeys(ports.get());
    return opened;
  }

  // The ports read, and whether the keys changed meanwhile.
  struct Reading {
    PortsRead read;
    bool keys_changed = false;
  };

  // The ports read, in the order of their keys, up to the end of the keys or the first
  // error; a port met again is left out. An error in counting the keys comes after them.
  Reading Gathered(int32_t opened) {
    Reading reading;
    PortsRead& read = reading.read;
    if (opened == platform::kErrorFileNotFound) read.found = {PortsFound::kKeyMissing};
    else if (opened != kErrorSuccess) read.found = {PortsFound::kKeyUnreadable, opened};
    std::set<int> met;
    std::set<std::string> names;
    for (auto& [index, found] : found_) {
      if (found.error) {
        read.error = found.error;
        break;
      }
      if (found.result == kErrorSuccess) names.insert(found.name);
      if (opened == kErrorSuccess && found.port) {
        if (met.insert(found.port->number).second) read.ports.push_back(std::move(*found.port));
        else reading.keys_changed = true;
      }
      if (EndsTheKeys(found.result)) break;
    }
    if (!read.error) read.error = count_error_;
    if (opened == kErrorSuccess) {
      read.found = {read.ports.empty() ? PortsFound::kNoPort : PortsFound::kPorts};
      reading.keys_changed |= !CountsAlike();
      if (!reading.keys_changed && !read.error) reading.keys_changed = !HoldsNow(names);
    }
    return reading;
  }

 private:
  KeyFound ReadAt(RegKey ports, uint32_t index) {
    KeyFound found;
    try {
      std::string name;
      found.result = registry_.EnumKey(ports, index, &name);
      if (found.result != kErrorSuccess) return found;
      found.name = name;
      if (const std::optional<int> number = PortNumberOfKeyName(name))
        found.port = ReadPort(registry_, ports, name, *number);
    } catch (...) {
      found.error = std::current_exception();
    }
    return found;
  }

  void Note(uint32_t index, KeyFound found) {
    if (found.error || EndsTheKeys(found.result)) ended_ = true;
    const std::lock_guard lock(mutex_);
    found_.emplace(index, std::move(found));
  }

  // Notes how many subkeys the ports key holds now; nothing when that cannot be told.
  void CountKeys(RegKey ports) {
    std::optional<uint32_t> count;
    std::exception_ptr error;
    try {
      uint32_t counted = 0;
      if (registry_.CountSubkeys(ports, &counted) == kErrorSuccess) count = counted;
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    counts_.insert(count);
    if (!count_error_) count_error_ = error;
  }

  // Whether every count was told, and the same.
  bool CountsAlike() const { return counts_.size() == 1 && counts_.begin()->has_value(); }

  // Whether the ports key holds now the very keys that the reading met: a key removed
  // and another added meanwhile keep the count, and may hide from the reading a key that
  // was there throughout.
  bool HoldsNow(const std::set<std::string>& met) {
    try {
      ScopedKey ports(registry_);
      if (ports.Open(kHkeyLocalMachine, kPortsKeyPath, platform::kKeyEnumerateSubKeys) !=
          kErrorSuccess)
        return false;
      std::set<std::string> now;
      size_t untaken = 0;
      for (uint32_t index = 0; index <= met.size() + untaken; ++index) {
        std::string name;
        const int32_t result = registry_.EnumKey(ports.get(), index, &name);
        if (result == platform::kErrorNoMoreItems) return now == met;
        if (result == kErrorMoreData) {
          ++untaken;  // a name no reading takes
          continue;
        }
        if (result != kErrorSuccess) return false;
        now.insert(std::move(name));
      }
      return false;  // more keys than the reading met
    } catch (...) {
      return false;  // told as keys that changed: the reading is made again
    }
  }

  Registry& registry_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> next_{0};
  std::atomic<bool> ended_{false};  // a reader met the end of the keys, or an error
  std::mutex mutex_;
  std::map<uint32_t, KeyFound> found_;
  std::set<std::optional<uint32_t>> counts_;  // of the ports key's subkeys, as told
  std::exception_ptr count_error_;            // the first that escaped a count
};

namespace {

// How often the ports key is read at most while its keys keep changing under the
// reading. The last reading is kept: the main window's watch, armed before, follows
// what changed after.
constexpr int kReadings = 4;

// `reading`, the `done`-th, or the last of those that follow it, each by one reader, for
// as long as the keys changed under the one before.
PortsRead ReadAgainWhileChanged(Registry& registry, PortsReading::Readers::Reading reading,
                                int done) {
  for (; reading.keys_changed && !reading.read.error && done < kReadings; ++done) {
    PortsReading::Readers reader(registry);
    reading = reader.Gathered(reader.Read());
  }
  return std::move(reading.read);
}

}  // namespace

std::optional<int> PortNumberOfKeyName(std::string_view name) {
  if (name.size() < 5 || name.size() > 6) return std::nullopt;
  if (!platform::SameRegistryName(name.substr(0, 4), "Port")) return std::nullopt;
  std::string_view digits = name.substr(4);
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  return std::stoi(std::string(digits));
}

PortsRead ReadPorts(Registry& registry) {
  PortsReading::Readers reader(registry);
  return ReadAgainWhileChanged(registry, reader.Gathered(reader.Read()), 1);
}

PortsFound ListPorts(PortsRead read, PortTable& table, PortList& list) {
  const PortsFound::Outcome outcome = read.found.outcome;
  if (outcome == PortsFound::kPorts || outcome == PortsFound::kNoPort) list.Clear();
  std::set<int> listed;
  for (PortRead& port : read.ports) {
    if (!listed.insert(port.number).second) continue;  // one row for each port, whatever was read
    list.AddRow({std::to_string(port.number), port.record.Driver, port.record.Label});
    table[port.number] = std::move(port.record);
  }
  if (read.error) std::rethrow_exception(read.error);
  return read.found;
}

PortsFound LoadPorts(Registry& registry, PortTable& table, PortList& list) {
  return ListPorts(ReadPorts(registry), table, list);
}

// Where no thread can be started, the caller reads alone.
PortsReading::PortsReading(Registry& registry) : readers_(std::make_unique<Readers>(registry)) {
  try {
    thread_ = std::thread([this] { opened_ = readers_->Read(); });
  } catch (const std::system_error&) {
  }
}

PortsReading::~PortsReading() {
  readers_->Stop();
  if (thread_.joinable()) thread_.join();
}

// The caller's opening counts only where it reads alone.
PortsRead PortsReading::Take() {
  int32_t opened = readers_->Read();
  if (thread_.joinable()) {
    thread_.join();
    opened = opened_;
  }
  return ReadAgainWhileChanged(readers_->registry(), readers_->Gathered(opened), 1);
}

std::string DescribeRegistryError(int32_t error) {
  if (error == platform::kErrorStoppedOnSymlink) return Text<TextId::IsLinkNotFollowed>();
  return error == platform::kErrorAccessDenied ? Text<TextId::AccessDenied>()
                                                : Text<TextId::ErrorNumber>(error);
}

std::string DescribeNoPorts(const PortsFound& found) {
  const std::string where = kPortsKeyShown;
  switch (found.outcome) {
    case PortsFound::kPorts:
      return {};
    case PortsFound::kNoPort:
      return Text<TextId::NoPortsUnder>(where);
    case PortsFound::kKeyMissing:
      return Text<TextId::NoPortsKeyMissing>(where);
    case PortsFound::kKeyUnreadable:
      return Text<TextId::NoPortsKeyUnreadable>(where, DescribeRegistryError(found.error));
  }
  return {};
}
