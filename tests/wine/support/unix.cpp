#include "tests/wine/support/unix.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "tests/wine/support/listener.h"

namespace test {
namespace {

// A name of this process's own among the files of /tmp. Not by its process id: each Wine
// prefix counts its own, and test programs of two prefixes run at once give the same
// ids, so that one would take the other's file for its own.
std::string OwnTempName() {
  static const std::string process = [] {
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, "%08x%08x", random(), random());
    return std::string(name);
  }();
  static int serial = 0;
  return "/tmp/orvane-command-" + process + "-" + std::to_string(++serial);
}

}  // namespace

// Wine runs a Unix program from its Unix path but gives no handle that tells when it
// ends: the shell writes the program's exit status into a file, which is waited for.
bool RunUnixCommand(const std::string& command) {
  const std::string done = OwnTempName();
  std::string seen_from_wine = "Z:" + done;
  for (char& c : seen_from_wine) c = c == '/' ? '\\' : c;
  std::string line = "/bin/sh -c \"" + command + "; echo $? > " + done + ".tmp; mv " + done +
                     ".tmp " + done + "\"";
  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION process{};
  if (!StartProgram([&] {
        return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process);
      }))
    return false;
  // For a Unix program Wine gives no process handle, and leaves in the thread handle
  // whatever its stack held: closing that could close a handle of this process.
  if (process.hProcess) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  bool finished = WaitUntil(
      [&] { return GetFileAttributesA(seen_from_wine.c_str()) != INVALID_FILE_ATTRIBUTES; });
  int status = -1;
  std::ifstream(seen_from_wine) >> status;
  DeleteFileA(seen_from_wine.c_str());
  return finished && status == 0;
}

// Wine's own conversion, which kernel32 exports beside the Windows functions.
std::string UnixPath(const std::filesystem::path& path) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix_path = convert ? convert(std::filesystem::absolute(path).wstring().c_str()) : nullptr;
  if (!unix_path) return {};
  std::string converted = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return converted;
}

// The paths in single quotes, within the double quotes of RunUnixCommand's line.
UnixLink::UnixLink(const std::filesystem::path& link, const std::filesystem::path& target)
    : link_(UnixPath(link)) {
  const std::string to = UnixPath(target);
  made_ = !link_.empty() && !to.empty() && RunUnixCommand("ln -s '" + to + "' '" + link_ + "'");
}

UnixLink::~UnixLink() {
  if (made_) RunUnixCommand("rm -f '" + link_ + "'");
}

}  // namespace test
