// Registry round trips of the load and the save, counted through the registry interface
// around the real registry, next to the counts that the loading and saving rules imply.
//
//   bench_roundtrips seed   makes the benchmark's BBS: Port1 to Port99, each with every
//                           value, and the driver folder, in the 32-bit registry view
//   bench_roundtrips        makes it, then prints a line per case:
//                           <case>|<counted>|<implied>|<met or MISSED>|<counted by kind>|<implied by kind>
//                           and last "load time|<median milliseconds of a load of 99 ports>"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benchmark/counting_registry.h"
#include "platform/backups_memory.h"
#include "platform/registry_win32.h"
#include "store/port_loader.h"
#include "store/port_list.h"
#include "store/port_record.h"
#include "store/port_saver.h"

namespace {

using bench::CountingRegistry;
using bench::RoundTrips;

constexpr int kPorts = 99;

// The text of every value that a port key holds.
struct StoredText {
  const char* name;
  const char* text;
};
const StoredText kStoredTexts[] = {
    {"Driver", "BPQ"},      {"Com", "1"},          {"HexAddress", "0"},
    {"NumChannels", "7"},   {"Canal", "1"},        {"BaudRate", "1200"},
    {"Paclen", "250"},      {"MaxFrame", "4"},     {"NumFwdChannels", "2"},
    {"MaxBlock", "50"},     {"FwdPeriode", "00/30"}, {"Mode", "RG"},
    {"Label", "VHF 1200 bauds"}, {"Disabled", "false"},
};
constexpr int kValues = static_cast<int>(std::size(kStoredTexts));

const char* const kDriverFiles[] = {"BPQ.DLL", "AGW.DLL", "TCP.DLL", "TLN.DLL", "DED.DLL"};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_roundtrips: %s\n", what.c_str());
  std::exit(1);
}

HKEY CreateKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
    Die("cannot create " + path);
  return key;
}

void SetText(HKEY key, const char* name, const char* text) {
  if (RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(std::strlen(text) + 1)) != ERROR_SUCCESS)
    Die(std::string("cannot set ") + name);
}

void RemoveOrvaneKeys() {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                    &software) != ERROR_SUCCESS)
    Die("cannot open Software");
  RegDeleteTreeA(software, "Orvane");  // nothing to do when it is missing
  RegCloseKey(software);
}

void MakeDriverFolder() {
  CreateDirectoryA("C:\\Orvane", nullptr);
  CreateDirectoryA("C:\\Orvane\\Drivers", nullptr);
  for (const char* name : kDriverFiles) {
    const std::string path = std::string("C:\\Orvane\\Drivers\\") + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Die("cannot create " + path);
    CloseHandle(file);
  }
}

void MakeBbs() {
  RemoveOrvaneKeys();
  for (int port = 1; port <= kPorts; ++port) {
    HKEY key = CreateKey("Software\\Orvane\\Ports\\Port" + std::to_string(port));
    for (const StoredText& value : kStoredTexts) SetText(key, value.name, value.text);
    RegCloseKey(key);
  }
  HKEY directories = CreateKey("Software\\Orvane\\Directories");
  SetText(directories, "Drivers", "C:\\Orvane\\Drivers\\");
  RegCloseKey(directories);
  MakeDriverFolder();
}

// Loading, as the program loads at start-up, by two readers: each opens the ports key
// once, counts its subkeys before its first step and after its last (no key is added or
// removed meanwhile here, so it is read once), enumerates it one step per subkey it takes
// and finds the end at most once, and closes it; each port key is opened by one of them,
// each of its values queried once, and closed.
constexpr int kReaders = 2;
RoundTrips LoadImplied(int ports) {
  return {.open = kReaders + ports, .create = 0, .enumerate = ports + kReaders,
          .enumerate_values = 0, .query = ports * kValues, .set = 0, .close = kReaders + ports,
          .remove = 0, .count_subkeys = 2 * kReaders};
}

// Saving, with every port holding every value and each applied port changed in every
// value (ApplyEveryValueChanged): the ports key is opened once. Only an applied port is
// visited: its key is opened once, with the rights to read and to set values (which
// checks them before anything is written), read whole once (one step per value and the
// step that finds the end: for the backup, to find the values it lacks, here none, and
// to leave those that already hold what is set), each of its values read once more just
// before it is set (compare, then set: what another program wrote since is not written
// over) and set, and closed. A port not applied is not opened at all. The backup file is
// written to memory: the file is no registry round trip.
RoundTrips SaveImplied(int applied) {
  return {.open = 1 + applied, .create = 0, .enumerate = 0,
          .enumerate_values = applied * (kValues + 1), .query = applied * kValues,
          .set = applied * kValues, .close = 1 + applied};
}

// The texts of an applied port whose every value the operator changed, field by field.
const std::pair<std::string PortRecord::*, const char*> kChangedTexts[] = {
    {&PortRecord::Driver, "AGW"},     {&PortRecord::Com, "2"},
    {&PortRecord::HexAddress, "3F8"}, {&PortRecord::NumChannels, "4"},
    {&PortRecord::MultiChannel, "2"}, {&PortRecord::BaudRate, "9600"},
    {&PortRecord::Paclen, "128"},     {&PortRecord::MaxFrame, "7"},
    {&PortRecord::NumFwdChannels, "1"}, {&PortRecord::MaxBlock, "60"},
    {&PortRecord::FwdMinute, "15"},   {&PortRecord::FwdPeriod, "60"},
    {&PortRecord::UiListsFlag, "L"},  {&PortRecord::YappFlag, "Y"},
    {&PortRecord::ReadOnlyFlag, ""},  {&PortRecord::PortUse, "U"},
    {&PortRecord::Label, "UHF 9600 bauds"}, {&PortRecord::Disabled, "true"},
};

// A port as the editor's Apply leaves it when the operator changed every value: each
// value's fields hold a text other than the stored one, and every value is named for
// the save.
void ApplyEveryValueChanged(PortRecord& record) {
  for (const auto& [field, text] : kChangedTexts) record.*field = text;
  for (const StoredText& stored : kStoredTexts) {
    if (FieldsOf(record, stored.name) == stored.text) Die(std::string(stored.name) + " unchanged");
    record.Edited.emplace(stored.name);
  }
  record.MarkApplied();
}

// Announcements are no registry round trips.
class NoMessages : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return 0; }
  void Broadcast(uint32_t, uintptr_t, intptr_t) override {}
};

// A fresh table, as the main window starts with, loaded with every port as the program
// loads them at start-up.
std::unique_ptr<PortTable> LoadAllPorts(platform::Registry& registry) {
  auto table = std::make_unique<PortTable>();
  NoPortList list;
  ListPorts(PortsReading(registry).Take(), *table, list);
  int loaded = 0;
  for (int port = 1; port < kPortCount; ++port) loaded += (*table)[port].HoldsPort();
  if (loaded != kPorts) Die("loaded " + std::to_string(loaded) + " ports");
  return table;
}

RoundTrips CountLoad() {
  platform::Win32Registry real;
  CountingRegistry counting(real);
  LoadAllPorts(counting);
  return counting.trips;
}

// Ports 1 to `applied` are applied, every value changed; the others stay as loaded. The
// BBS is made again first: an earlier save changed it.
RoundTrips CountSave(int applied) {
  MakeBbs();
  platform::Win32Registry real;
  const std::unique_ptr<PortTable> table = LoadAllPorts(real);
  for (int port = 1; port <= applied; ++port) ApplyEveryValueChanged((*table)[port]);
  CountingRegistry counting(real);
  NoMessages messages;
  const uint32_t notify = messages.Register("ORVANECFG_NOTIFY");
  platform::MemoryBackupFolder backups;
  const SaveResult saved = SavePorts(*table, counting, messages, notify, &backups);
  if (!saved.backup_error.empty()) Die(saved.backup_error);
  if (!saved.Whole()) Die(DescribeSave(saved));
  if (backups.files.size() != 1) Die("no backup written");
  return counting.trips;
}

// The median time of a load of every port through the real registry, by the two readers
// of the start-up, the list left out: the share of the start-up that the loading rules
// themselves take.
double MedianLoadMilliseconds() {
  platform::Win32Registry real;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  for (int run = 0; run < 7; ++run) {
    QueryPerformanceCounter(&start);
    LoadAllPorts(real);
    QueryPerformanceCounter(&end);
    times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string ByKind(const RoundTrips& trips) {
  char text[224];
  std::snprintf(text, sizeof text,
                "open %d, create %d, enumerate %d, count subkeys %d, enumerate values %d, "
                "query %d, set %d, close %d",
                trips.open, trips.create, trips.enumerate, trips.count_subkeys,
                trips.enumerate_values, trips.query, trips.set, trips.close);
  return text;
}

void Report(const char* name, const RoundTrips& counted, const RoundTrips& implied) {
  std::printf("%s|%d|%d|%s|%s|%s\n", name, counted.Total(), implied.Total(),
              counted.Within(implied) ? "met" : "MISSED", ByKind(counted).c_str(),
              ByKind(implied).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  MakeBbs();
  if (argc > 1 && std::strcmp(argv[1], "seed") == 0) return 0;
  Report("load, 99 ports", CountLoad(), LoadImplied(kPorts));
  Report("save, 1 of 99 applied", CountSave(1), SaveImplied(1));
  Report("save, 99 of 99 applied", CountSave(kPorts), SaveImplied(kPorts));
  std::printf("load time|%.1f\n", MedianLoadMilliseconds());
  MakeBbs();  // as it was, for the start-up runs
  return 0;
}
