/*
 * Points the user's Local AppData registry value at a folder of the test's choosing and puts the
 * old value back afterwards; also starts programs of the Windows folder and reads files whole.
 * OwnLocalAppData makes its folder first, then holds a KnownLocalAppData for the redirection. Each
 * redirection restores what it found, so nested ones must end in the reverse order of their
 * making.
 */
#include "tests/wine/support/backups.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/text.h"
#include "tests/wine/support/listener.h"

namespace test {

namespace {

const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kLocalAppData[] = L"Local AppData";

}  // namespace

KnownLocalAppData::KnownLocalAppData(const std::filesystem::path& folder) {
  std::wstring saved(32768, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(saved.size() * sizeof(wchar_t));
  // RRF_NOEXPAND keeps a variable such as %USERPROFILE% as text, so that the destructor writes
  // back the same string with the same type.
  if (RegGetValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData,
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, saved.data(),
                   &size) == ERROR_SUCCESS) {
    saved_ = saved.c_str();
    saved_type_ = type;
  }
  const std::wstring path = folder.wstring();
  // The size is in bytes and counts the closing null: a path of 10 characters gives 22.
  EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, REG_SZ,
                            path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

KnownLocalAppData::~KnownLocalAppData() {
  if (!saved_type_) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData);
    return;
  }
  RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, saved_type_, saved_.c_str(),
                  static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
}

OwnLocalAppData::OwnLocalAppData(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / name) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  known_.emplace(path_);
}

OwnLocalAppData::~OwnLocalAppData() {
  // Before the folder goes: left to the member's own destruction, the value would still name the
  // folder after its removal.
  known_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> OwnLocalAppData::BackupFiles() const {
  std::vector<std::filesystem::path> files;
  std::error_code missing;
  // Given an error code, a missing folder yields the end iterator instead of throwing, so the
  // result is empty.
  for (const auto& entry : std::filesystem::directory_iterator(Backups(), missing))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

int RunWindowsProgram(const std::string& program, const std::string& arguments) {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  // The closing quote comes from here, the opening one from below: C:\windows, regedit.exe and /s
  // a.reg make "C:\windows\regedit.exe" /s a.reg.
  const std::u16string utf16 = platform::Utf16FromUtf8("\\" + program + "\" " + arguments);
  std::wstring command =
      L"\"" + std::wstring(windows, length) + std::wstring(utf16.begin(), utf16.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!StartProgram([&] {
        return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process);
      }))
    return -1;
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
