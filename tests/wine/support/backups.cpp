/*
 * Redirects LOCALAPPDATA for a test and runs programs of the Windows folder to their end. The
 * constructor saves the variable before it empties and creates the folder; the destructor restores
 * it before removing the folder. RunWindowsProgram passes no environment of its own, so a program
 * started meanwhile inherits the redirected variable.
 */
#include "tests/wine/support/backups.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/text.h"

namespace test {

OwnLocalAppData::OwnLocalAppData(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / name) {
  char saved[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", saved, sizeof saved);
  // When the buffer is too small, the call returns the size it needs (260 or more) and leaves no
  // usable text in it.
  was_set_ = length > 0 && length < sizeof saved;
  if (was_set_) saved_.assign(saved, length);
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  SetEnvironmentVariableA("LOCALAPPDATA", path_.string().c_str());
}

OwnLocalAppData::~OwnLocalAppData() {
  // A null value deletes the variable.
  SetEnvironmentVariableA("LOCALAPPDATA", was_set_ ? saved_.c_str() : nullptr);
  // With an error code the removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> OwnLocalAppData::BackupFiles() const {
  std::vector<std::filesystem::path> files;
  // With an error code, a missing folder gives the end iterator and so an empty list.
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(Backups(), missing))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

int RunWindowsProgram(const std::string& program, const std::string& arguments) {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  // The closing quote is in this part and the opening one is added below: "C:\windows\regedit.exe"
  // and then the arguments.
  const std::u16string utf16 = platform::Utf16FromUtf8("\\" + program + "\" " + arguments);
  std::wstring command =
      L"\"" + std::wstring(windows, length) + std::wstring(utf16.begin(), utf16.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Wine was seen to refuse a start now and then (CreateProcess failing within a few
  // milliseconds, the same command starting the next time): a start is tried again before the
  // program counts as not started.
  for (int attempt = 0; attempt < 3 && !process.hProcess; ++attempt) {
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
      Sleep(200);
  }
  if (!process.hProcess) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string FileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test
