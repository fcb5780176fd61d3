#include "platform/backups_win32.h"

#include "platform/files_win32.h"
#include "platform/wide.h"

namespace platform {
namespace {

constexpr char kNotMade[] = "the backup folder has not been made";

// The system's text for an error code, without its line break and full stop.
std::string SystemReason(DWORD code) {
  wchar_t text[512] = L"";
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, ARRAYSIZE(text), nullptr);
  std::string reason = Utf8FromWide(std::wstring_view(text, length));
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) return "error " + std::to_string(code);
  return reason;
}

// An environment variable's value, whole; empty when it is not set.
std::wstring EnvironmentVariable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) return value.substr(0, length);
    value.resize(length);  // the size it asks for, terminator included
  }
}

// The user's local application data folder: LOCALAPPDATA, as every program of the
// session sees it, or else what the shell says (shell32 is looked up only then).
std::string LocalAppData() {
  std::wstring folder = EnvironmentVariable(L"LOCALAPPDATA");
  if (folder.empty()) {
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    constexpr int kLocalAppData = 0x1c;  // CSIDL_LOCAL_APPDATA
    if (HMODULE shell = LoadLibraryW(L"shell32.dll")) {
      auto get = reinterpret_cast<GetFolderPath>(
          reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
      wchar_t path[MAX_PATH] = L"";
      if (get && get(nullptr, kLocalAppData, nullptr, 0, path) == S_OK) folder = path;
      FreeLibrary(shell);
    }
  }
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return Utf8FromWide(folder);
}

// A name that stands for a file of the folder itself, never for one elsewhere.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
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

// The folder is known to the other functions only once it stands.
bool Win32BackupFolder::MakeFolder(std::string* path, std::string* error) {
  folder_.clear();
  const std::string base = LocalAppData();
  if (base.empty()) {
    *error = "the folder for the user's local application data is not known";
    return false;
  }
  const std::string program = base + "\\Orvane";
  const std::string backups = program + "\\Backups";
  *path = backups;
  for (const std::string& folder : {program, backups}) {
    const std::wstring wide = Wide(folder);
    if (CreateDirectoryW(wide.c_str(), nullptr)) continue;
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      *error = SystemReason(code);
      return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "\"" + folder + "\" is a file, not a folder";
      return false;
    }
  }
  folder_ = backups;
  return true;
}

bool Win32BackupFolder::List(const std::string& mask, std::vector<std::string>* names,
                             std::string* error) {
  names->clear();
  if (folder_.empty()) {
    *error = kNotMade;
    return false;
  }
  std::vector<FolderEntry> entries;
  if (const DWORD code = ListFolder(folder_ + "\\", &entries); code != ERROR_SUCCESS) {
    *error = SystemReason(code);
    return false;
  }
  for (FolderEntry& entry : entries) {
    if (!entry.is_folder && MatchesFileMask(mask, entry.name))
      names->push_back(std::move(entry.name));
  }
  return true;
}

FileCreation Win32BackupFolder::CreateNew(const std::string& name, const std::string& bytes,
                                          std::string* error) {
  if (folder_.empty()) {
    *error = kNotMade;
    return FileCreation::kFailed;
  }
  if (!IsPlainFileName(name)) {
    *error = "\"" + name + "\" is not a file name";
    return FileCreation::kFailed;
  }
  const std::wstring path = Wide(folder_ + "\\" + name);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder of that name refuses access rather than saying it exists.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
        GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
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
  DeleteFileW(path.c_str());
  *error = SystemReason(code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code);
  return FileCreation::kFailed;
}

bool Win32BackupFolder::Read(const std::string& name, std::string* bytes, std::string* error) {
  if (folder_.empty() || !IsPlainFileName(name)) {
    *error = "\"" + name + "\" is not a file of the backup folder";
    return false;
  }
  HANDLE file = CreateFileW(Wide(folder_ + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = SystemReason(GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  bool whole = GetFileSizeEx(file, &size);
  DWORD code = whole ? ERROR_SUCCESS : GetLastError();
  if (whole && static_cast<unsigned long long>(size.QuadPart) > kLargestBackup) {
    CloseHandle(file);
    *error = "the file is larger than any backup";
    return false;
  }
  if (whole) {
    bytes->assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    whole = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
            read == bytes->size();
    if (!whole) code = GetLastError();
  }
  CloseHandle(file);
  if (!whole) *error = SystemReason(code == ERROR_SUCCESS ? ERROR_READ_FAULT : code);
  return whole;
}

// The shell opens the folder as a double-click would; shell32 is looked up only here.
bool Win32BackupFolder::Show(std::string* error) {
  if (folder_.empty()) {
    *error = kNotMade;
    return false;
  }
  using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  auto execute = shell ? reinterpret_cast<ShellExecuteFunction>(reinterpret_cast<void*>(
                             GetProcAddress(shell, "ShellExecuteW")))
                       : nullptr;
  const std::wstring folder = Wide(folder_);
  const auto result = execute ? reinterpret_cast<INT_PTR>(execute(
                                    nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL))
                              : 0;
  if (shell) FreeLibrary(shell);
  if (result > 32) return true;
  *error = "the file manager could not be opened (error " + std::to_string(result) + ")";
  return false;
}

bool Win32BackupFolder::Remove(const std::string& name) {
  return !folder_.empty() && IsPlainFileName(name) &&
         DeleteFileW(Wide(folder_ + "\\" + name).c_str());
}

}  // namespace platform
