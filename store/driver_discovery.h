// The driver types installed with the BBS: the names of the libraries in its driver
// folder, which the registry names. Libraries are only listed by name, never loaded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"

inline constexpr std::size_t kMaxPath = 260;  // characters of a path, terminator included

// Upper-casing is plain ASCII: a-z become A-Z, every other byte stays as it is.
// The type name of the first entry the search delivers: upper-cased and cut at the
// first "." (dots with which the name begins are kept).
std::string DriverTypeFromFirstEntry(std::string_view entry_name);
// The type name of every later entry: none for "..", which is skipped; otherwise
// upper-cased, replaced by its tail from the first "_" on when it holds one, and cut
// as the first entry is.
std::optional<std::string> DriverTypeFromLaterEntry(std::string_view entry_name);
// The type names of the entries, in their order, duplicates kept.
std::vector<std::string> DriverTypesFromEntries(const std::vector<std::string>& entry_names);

// The search pattern for a driver folder: the folder, a "\" unless it ends with one,
// and "???.dll". None when the folder is empty or the pattern with its terminator
// does not fit in kMaxPath characters.
std::optional<std::string> DriverSearchPattern(std::string_view folder);

// The driver folder: the value "Drivers" of HKLM "Software\Orvane\Directories", or of
// "Software\Orvane\Folders" when the first key cannot be opened for reading; "" when no
// key opens or the value cannot be read. A string stored without terminator ends where
// its bytes end; a value of another type, at its first zero byte.
std::string ReadDriverFolder(platform::Registry& registry);

// The driver types offered in the editor's "Type:" list: those of the driver folder's
// libraries. When no folder can be read or no pattern can be made, nothing is searched
// and the list is empty.
std::vector<std::string> DiscoverDriverTypes(platform::Registry& registry,
                                             platform::FileSearch& files);
