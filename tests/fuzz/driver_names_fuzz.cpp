// The driver-name rules on any file name, and driver discovery on any registry value
// and any folder listing. Checked: the "???.dll" match of a UTF-8 name is exactly up to
// three characters other than "." and then ".dll" in any letter case; a type name is the
// upper-cased name (or its tail from the first "_") cut at the first "." after its
// leading dots; ".." is skipped after the first entry; the folder searched is the one
// the registry names, read whole (a string up to its first terminator, other bytes up to
// their first zero byte), with its pattern within MAX_PATH UTF-16 characters, terminator
// included; and every type that discovery offers goes to UTF-16 and back unchanged and
// is stored whole by Apply where it fits the Driver field's limit in the ANSI code page
// (single- and double-byte), and refused, never cut, where it does not.
//
// Input, read from the front (fuzz_support.h): a byte of flags (1: the Directories key
// exists, 2: it holds "Drivers", 4: its values cannot be set; 8: the Folders key exists,
// 16: it holds "Drivers", 32: its values cannot be read), a byte choosing the values'
// type, the two "Drivers" values' stored bytes as long texts (of any count: a string is
// UTF-16LE, with or without terminator), then folder entries, each a byte and a short
// text read as UTF-16LE (any units: lone surrogates, characters outside the BMP; U+0000
// left out): an even byte takes the text as the whole name, an odd one adds ".dll" in
// one of four letter cases.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/files_memory.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/driver_discovery.h"
#include "ui/port_editor_rules.h"

namespace {

using platform::MemoryRegistry;

const std::string kDirectories = "Software\\Orvane\\Directories";
const std::string kFolders = "Software\\Orvane\\Folders";
const char* const kDllSuffixes[] = {".dll", ".DLL", ".Dll", ".dlL"};
constexpr uint32_t kTypes[] = {platform::kRegSz, platform::kRegExpandSz, platform::kRegBinary,
                               platform::kRegMultiSz, platform::kRegNone};
constexpr std::u16string_view kNotInFileNames(u"\0", 1);  // no name holds a terminator
constexpr size_t kMaxEntries = 64;

// --- Building the registry and the folder --------------------------------------------

void AddFolderKey(MemoryRegistry& registry, const std::string& path, bool exists,
                  bool has_value, uint32_t denied, uint32_t type, const std::string& value) {
  if (!exists) return;
  registry.CreateKey(path);
  if (has_value) registry.SetRaw(path, "Drivers", type, value);
  if (denied) registry.DenyAccess(path, denied);
}

void BuildRegistry(FuzzInput& input, MemoryRegistry& registry) {
  const uint8_t flags = input.Byte();
  const uint32_t type = kTypes[input.Byte() % std::size(kTypes)];
  const std::string directories = input.LongText();
  const std::string folders = input.LongText();
  AddFolderKey(registry, kDirectories, flags & 1, flags & 2,
               flags & 4 ? platform::kKeySetValue : 0, type, directories);
  AddFolderKey(registry, kFolders, flags & 8, flags & 16,
               flags & 32 ? platform::kKeyQueryValue : 0, type, folders);
}

std::vector<std::string> EntryNames(FuzzInput& input) {
  std::vector<std::string> names;
  while (!input.empty() && names.size() < kMaxEntries) {
    const uint8_t style = input.Byte();
    std::string name = NameOfLeBytes(input.ShortText(), kNotInFileNames);
    if (style % 2) name += kDllSuffixes[style / 2 % std::size(kDllSuffixes)];
    names.push_back(std::move(name));
  }
  return names;
}

// --- The rules read plainly ------------------------------------------------------------

// The folder named by "Drivers" of the first key that opens for reading, whole: a
// string up to its first terminator, other bytes up to their first zero byte.
std::string ExpectedFolder(MemoryRegistry& registry) {
  for (const std::string& path : {kDirectories, kFolders}) {
    if (!CanOpen(registry, path, platform::kKeyQueryValue)) continue;
    const auto value = registry.ReadValue(path, "Drivers");
    if (!value) return "";
    if (value->type == platform::kRegSz || value->type == platform::kRegExpandSz)
      return PlainStoredText(value->bytes);
    return value->bytes.substr(0, value->bytes.find('\0'));
  }
  return "";
}

std::string Upper(std::string_view text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// Whether a name is UTF-8 as the names that a search delivers are: it comes back
// unchanged from UTF-16.
bool IsUtf8(std::string_view name) {
  return platform::Utf8FromUtf16(platform::Utf16FromUtf8(name)) == name;
}

// "???.dll": up to three characters, none of them a ".", then ".dll" in any case. In
// UTF-8 every byte but a continuation byte (10xxxxxx) begins a character.
bool MatchesDllMask(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  const auto characters = std::count_if(stem.begin(), stem.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return EqualIgnoringCase(name.substr(stem.size()), ".dll") && characters <= 3 &&
         stem.find('.') == std::string_view::npos;
}

// The plain reading for a UTF-8 name; a name of other bytes, which no search delivers,
// as the matcher takes it (what is checked of it is the rest of discovery).
bool ExpectedDllMatch(std::string_view name) {
  return IsUtf8(name) ? MatchesDllMask(name) : platform::MatchesFileMask("???.dll", name);
}

// `type` is `upper` ended at its first "." after the dots it begins with.
void RequireCutAtFirstDot(std::string_view type, std::string_view upper) {
  const size_t leading_dots = std::min(upper.find_first_not_of('.'), upper.size());
  REQUIRE(upper.starts_with(type));
  REQUIRE(type.size() >= leading_dots);
  REQUIRE(type.find('.', leading_dots) == std::string_view::npos);
  REQUIRE(type.size() == upper.size() || upper[type.size()] == '.');
}

void RequireNameRules(const std::string& name) {
  REQUIRE(platform::MatchesFileMask("???.dll", name) == ExpectedDllMatch(name));
  const std::string upper = Upper(name);
  RequireCutAtFirstDot(DriverTypeFromFirstEntry(name), upper);
  const std::optional<std::string> later = DriverTypeFromLaterEntry(name);
  REQUIRE(later.has_value() == (name != ".."));
  const size_t underscore = upper.find('_');
  if (later) RequireCutAtFirstDot(*later, upper.substr(underscore == upper.npos ? 0 : underscore));
}

// A type that discovery offers is a whole text, stored by Apply into a fresh port where
// it fits the Driver field's limit in the code page, refused and nothing stored where not.
void RequireAppliable(const std::string& type) {
  REQUIRE(!type.empty());
  REQUIRE(platform::Utf8FromUtf16(platform::Utf16FromUtf8(type)) == type);
  for (const bool double_byte : {false, true}) {
    const platform::ModelCodePage code_page(double_byte);
    editor::EditorContents dialog;
    dialog[editor::Field::DriverType].text = type;
    PortRecord record;
    const bool fits = code_page.ByteLength(type) <= 4;
    REQUIRE(editor::ApplyEdit({}, dialog, record, code_page).has_value() == !fits);
    REQUIRE(record.Driver == (fits ? type : ""));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  MemoryRegistry registry;
  BuildRegistry(input, registry);
  const std::vector<std::string> names = EntryNames(input);

  for (const std::string& name : names) RequireNameRules(name);
  const std::vector<std::string> all_types = DriverTypesFromEntries(names);
  const auto skipped = names.empty() ? 0 : std::count(names.begin() + 1, names.end(), "..");
  REQUIRE(all_types.size() == names.size() - skipped);

  // Discovery searches the folder the registry names and lists what matches there.
  const std::string folder = ExpectedFolder(registry);
  const std::string searched = folder.ends_with('\\') ? folder : folder + "\\";
  const std::string pattern = searched + "???.dll";
  const bool searchable = !folder.empty() && PlainUtf16(pattern).size() + 1 <= kMaxPath;
  REQUIRE(DriverSearchPattern(folder) ==
          (searchable ? std::optional(pattern) : std::nullopt));
  platform::MemoryFileSearch files;
  files.folders[searched] = names;
  const std::vector<std::string> types = DiscoverDriverTypes(registry, files);
  REQUIRE(registry.OpenHandleCount() == 0);
  REQUIRE(files.patterns_asked == (searchable ? std::vector{pattern} : std::vector<std::string>{}));

  std::vector<std::string> matching;
  for (const std::string& name : names) {
    if (searchable && ExpectedDllMatch(name)) matching.push_back(name);
  }
  REQUIRE(types == DriverTypesFromEntries(matching));
  for (const std::string& type : types) RequireAppliable(type);
  return 0;
}
