// The BBS's keys in the real registry of the test prefix (HKLM, 32-bit view), for
// tests that load or save through the program's own code.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "shared/registry_fixture.h"

namespace test {

using Values = std::map<std::string, std::string>;
// Every value of a key by name, with its type and bytes as stored.
using RawValues = std::map<std::string, contract::RawValue>;

// Software\Orvane\Ports\Port<N>.
std::string PortKeyPath(int port);

// Removes Software\Orvane with everything below it.
void RemoveOrvaneKeys();
// Every value of a port key, as a save writes them for a BPQ port on COM 1, with
// `overrides` in place of some: a key that a save of one edited value changes no more.
Values EveryPortValue(const Values& overrides);
// Creates Software\Orvane\Ports\<name> with these string values.
void WritePortKey(const std::string& name, const Values& values);
// A string value of a key below HKLM, or nothing when it is missing.
std::optional<std::string> ReadString(const std::string& path, const std::string& name);
// Every value of a key below HKLM, as texts.
Values ReadAllStrings(const std::string& path);
void WriteString(const std::string& path, const std::string& name, const std::string& value);
// A value of any type, as its bytes.
void WriteRaw(const std::string& path, const std::string& name, uint32_t type,
              const std::string& bytes);
std::optional<contract::RawValue> ReadRaw(const std::string& path, const std::string& name);
// Read through the wide functions: names and texts whatever the ANSI code page.
RawValues ReadAllRaw(const std::string& path);
// Removes a key below HKLM with everything below it, as another program might; a link
// in it goes, never what it leads to.
void DeleteKey(const std::string& path);
// Makes the key `path` a link to the key `target` (both below HKLM, 32-bit view), as a
// program that may make keys there can: REG_OPTION_CREATE_LINK, the target's full path
// in SymbolicLinkValue (REG_LINK).
void MakeLink(const std::string& path, const std::string& target);
// Whether the key at `path`, taken as itself, is a link.
bool IsLink(const std::string& path);
// The key's permissions deny everyone these rights, as an administrator may set them
// (the key is made when missing); GrantEveryRight gives them back.
void DenyRights(const std::string& path, uint32_t rights);
void GrantEveryRight(const std::string& path);

}  // namespace test
