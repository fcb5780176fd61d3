#include "platform/backups_win32.h"

#include <windows.h>

#include "platform/files_win32.h"

namespace platform {
namespace {

// The system's text for an error code, without its line break and full stop.
std::string SystemReason(DWORD code) {
  char text[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) return "error " + std::to_string(code);
  return reason;
}

// The user's local application data folder: LOCALAPPDATA, as every program of the
// session sees it, or else what the shell says (shell32 is looked up only then).
std::string LocalAppData() {
  char path[MAX_PATH + 1];
  DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", path, sizeof path);
  if (length == 0 || length >= sizeof path) {
    length = 0;
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
    constexpr int kLocalAppData = 0x1c;  // CSIDL_LOCAL_APPDATA
    if (HMODULE shell = LoadLibraryA("shell32.dll")) {
      auto get = reinterpret_cast<GetFolderPath>(
          reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathA")));
      if (get && get(nullptr, kLocalAppData, nullptr, 0, path) == S_OK) length = lstrlenA(path);
      FreeLibrary(shell);
    }
  }
  std::string folder(path, length);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

bool Win32BackupFolder::Is64BitWindows() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

LocalTime Win32BackupFolder::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool Win32BackupFolder::MakeFolder(std::string* path, std::string* error) {
  const std::string base = LocalAppData();
  if (base.empty()) {
    folder_.clear();
    *error = "the folder for the user's local application data is not known";
    return false;
  }
  const std::string program = base + "\\Orvane";
  folder_ = program + "\\Backups";
  *path = folder_;
  for (const std::string& folder : {program, folder_}) {
    if (CreateDirectoryA(folder.c_str(), nullptr)) continue;
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      *error = SystemReason(code);
      return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "\"" + folder + "\" is a file, not a folder";
      return false;
    }
  }
  return true;
}

std::vector<std::string> Win32BackupFolder::List(const std::string& mask) {
  if (folder_.empty()) return {};
  return Win32FileSearch().Find(folder_ + "\\" + mask);
}

FileCreation Win32BackupFolder::CreateNew(const std::string& name, const std::string& bytes,
                                          std::string* error) {
  const std::string path = folder_ + "\\" + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder of that name refuses access rather than saying it exists.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
        GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return FileCreation::kExists;
    *error = SystemReason(code);
    return FileCreation::kFailed;
  }
  // On the disk before the registry is changed.
  DWORD written = 0;
  const auto size = static_cast<DWORD>(bytes.size());
  bool whole = WriteFile(file, bytes.data(), size, &written, nullptr) && written == size &&
               FlushFileBuffers(file);
  DWORD code = whole ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && whole) {
    whole = false;
    code = GetLastError();
  }
  if (whole) return FileCreation::kCreated;
  DeleteFileA(path.c_str());
  *error = SystemReason(code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code);
  return FileCreation::kFailed;
}

bool Win32BackupFolder::Remove(const std::string& name) {
  return !folder_.empty() && DeleteFileA((folder_ + "\\" + name).c_str());
}

}  // namespace platform
