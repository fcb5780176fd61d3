#include "platform/backups_win32.h"

#include <utility>

#include "platform/files_win32.h"
#include "platform/wide.h"
#include "texts/texts.h"

#include <objbase.h>  // the apartment's flags: after <windows.h>

namespace platform {
using texts::Text;
using texts::TextId;

namespace {

// The system's text for an error code, without its line break and full stop.
std::string SystemReason(DWORD code) {
  wchar_t text[512] = L"";
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, ARRAYSIZE(text), nullptr);
  std::string reason = Utf8FromWide(std::wstring_view(text, length));
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) return Text<TextId::ErrorNumber>(code);
  return reason;
}

// The user's local application data folder, as the system knows it for the user of
// this process, and not as the environment says: whoever started the tool (elevated,
// perhaps) may have set LOCALAPPDATA to point elsewhere. It is not looked for first: a
// folder that is missing is told when the backup folder cannot be made in it. Should
// the known folder not be given, the shell's older call is asked.
std::string LocalAppData() {
  using GetKnownFolderPath = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
  using TaskMemFree = void(WINAPI*)(void*);
  constexpr GUID kLocalAppData = {0xf1b32785, 0x6fba, 0x4fcf,
                                  {0x9d, 0x55, 0x7b, 0x8e, 0x7f, 0x15, 0x70, 0x91}};
  constexpr DWORD kDontVerify = 0x4000;  // KF_FLAG_DONT_VERIFY
  std::wstring folder;
  if (auto get = SystemFunction<GetKnownFolderPath>(L"shell32.dll", "SHGetKnownFolderPath")) {
    PWSTR path = nullptr;
    if (get(kLocalAppData, kDontVerify, nullptr, &path) == S_OK && path) folder = path;
    // The system's to free, whether the call succeeded or not.
    if (auto free = SystemFunction<TaskMemFree>(L"ole32.dll", "CoTaskMemFree")) free(path);
  }
  if (folder.empty()) {
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    constexpr int kLocalAppDataUnverified = 0x1c | 0x4000;  // CSIDL_LOCAL_APPDATA, DONT_VERIFY
    auto get = SystemFunction<GetFolderPath>(L"shell32.dll", "SHGetFolderPathW");
    wchar_t path[MAX_PATH] = L"";
    if (get && get(nullptr, kLocalAppDataUnverified, nullptr, 0, path) == S_OK) folder = path;
  }
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return Utf8FromWide(folder);
}

// A name that stands for a file of the folder itself, never for one elsewhere.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// A handle of the file system, closed when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The full name of what a handle stands for, every link on the way resolved; empty when
// the system does not tell.
std::wstring FinalName(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name.data(),
                                                   static_cast<DWORD>(name.size()), 0);
    if (length < name.size()) return name.substr(0, length);
    name.resize(length);  // the size it asks for, terminator included
  }
}

// A folder or file opened as itself, never as what a link in its place leads to. Windows
// gives a link's own handle, marked as a reparse point (a junction or symbolic link);
// Wine opens what a Unix link leads to, and the final name then shows another place.
// Opened without leave for others to delete: while the handle lives, Windows lets no
// other program rename or delete it, nor so put a link in its place.
struct OpenedEntry {
  Handle handle;
  DWORD attributes = 0;
  std::wstring final_name;  // every link on the way resolved

  // Opens `path` with `access` and `flags`; ERROR_SUCCESS, or the system's code.
  DWORD Open(const std::wstring& path, DWORD access, DWORD flags) {
    handle = Handle(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                                nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!handle.Valid() || !GetFileInformationByHandle(handle.Get(), &information))
      return GetLastError();
    attributes = information.dwFileAttributes;
    final_name = FinalName(handle.Get());
    return final_name.empty() ? GetLastError() : ERROR_SUCCESS;
  }
  // Whether it is the entry `name` of the folder whose final name is `folder`, itself:
  // neither a link nor reached through one.
  bool StandsIn(const std::wstring& folder, const std::wstring& name) const {
    const std::wstring expected = folder + L"\\" + name;
    return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           CompareStringOrdinal(final_name.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
  }
  bool IsFolder() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
};

// Opened as themselves: a folder (which needs the backup semantics), a file.
constexpr DWORD kFolderItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kFileItself = FILE_FLAG_OPEN_REPARSE_POINT;

constexpr char kProgramFolder[] = "Orvane", kBackupFolder[] = "Backups";

std::string BackupFolderIn(const std::string& base) {
  return base + "\\" + kProgramFolder + "\\" + kBackupFolder;
}

// The program's folder and the backup folder in it, each a real folder, held so while
// this lives.
struct HeldFolders {
  OpenedEntry program, backups;
};

// Holds the folders below the local application data folder `base` (itself followed
// wherever it leads: it is the user's own), making each first when `make` and it is
// missing; false, with the reason, when one cannot be made or opened, is a link to
// another place or is a file.
bool HoldFolders(const std::string& base, bool make, HeldFolders* held, std::string* error) {
  if (base.empty()) {
    *error = Text<TextId::BackupFolderNotMade>();
    return false;
  }
  OpenedEntry local;
  if (const DWORD code = local.Open(Wide(base), 0, FILE_FLAG_BACKUP_SEMANTICS)) {
    *error = SystemReason(code);
    return false;
  }
  const std::wstring* parent = &local.final_name;
  std::string folder = base;
  const std::pair<const char*, OpenedEntry*> levels[] = {{kProgramFolder, &held->program},
                                                         {kBackupFolder, &held->backups}};
  for (const auto& [name, entry] : levels) {
    folder = folder + "\\" + name;
    const std::wstring path = Wide(folder);
    const DWORD made = !make || CreateDirectoryW(path.c_str(), nullptr) ? ERROR_SUCCESS
                                                                           : GetLastError();
    if (const DWORD code = entry->Open(path, 0, kFolderItself)) {
      *error = SystemReason(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS ? code : made);
      return false;
    }
    if (!entry->StandsIn(*parent, Wide(name))) {
      *error = LinkedFolderReason(folder);
      return false;
    }
    if (!entry->IsFolder()) {
      *error = Text<TextId::IsAFile>(folder);
      return false;
    }
    parent = &entry->final_name;
  }
  return true;
}

// Opens the file `name` of the held backup folder `folder` as itself; false, with the
// reason, when it cannot be opened or is a link to another place.
bool OpenFileOf(const HeldFolders& held, const std::string& folder, const std::string& name,
                DWORD access, OpenedEntry* file, std::string* error) {
  const std::wstring wide_name = Wide(name);
  if (const DWORD code = file->Open(Wide(folder) + L"\\" + wide_name, access, kFileItself)) {
    *error = SystemReason(code);
    return false;
  }
  if (file->StandsIn(held.backups.final_name, wide_name)) return true;
  *error = LinkedFileReason(name);
  return false;
}

// COM on this thread while it lives, as the shell asks of those who call ShellExecute
// (a folder may be opened through a shell extension); ended only where it began here.
class ShellApartment {
 public:
  ShellApartment() {
    using Initialize = HRESULT(WINAPI*)(void*, DWORD);
    auto initialize = SystemFunction<Initialize>(L"ole32.dll", "CoInitializeEx");
    initialized_ = initialize && SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED |
                                                                   COINIT_DISABLE_OLE1DDE));
  }
  ~ShellApartment() {
    using Uninitialize = void(WINAPI*)();
    if (!initialized_) return;
    if (auto uninitialize = SystemFunction<Uninitialize>(L"ole32.dll", "CoUninitialize"))
      uninitialize();
  }
  ShellApartment(const ShellApartment&) = delete;
  ShellApartment& operator=(const ShellApartment&) = delete;

 private:
  bool initialized_ = false;
};

}  // namespace

bool Win32BackupFolder::Is64BitWindows() { return RunsOn64BitWindows(); }

LocalTime Win32BackupFolder::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The folder is known to the other functions only once it stands.
bool Win32BackupFolder::MakeFolder(std::string* path, std::string* error) {
  base_.clear();
  folder_.clear();
  const std::string base = LocalAppData();
  if (base.empty()) {
    *error = Text<TextId::NoLocalAppData>();
    return false;
  }
  *path = BackupFolderIn(base);
  HeldFolders held;
  if (!HoldFolders(base, true, &held, error)) return false;
  base_ = base;
  folder_ = *path;
  return true;
}

bool Win32BackupFolder::List(const std::string& mask, std::vector<std::string>* names,
                             std::string* error) {
  names->clear();
  HeldFolders held;
  if (!HoldFolders(base_, false, &held, error)) return false;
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
  HeldFolders held;
  if (!HoldFolders(base_, false, &held, error)) return FileCreation::kFailed;
  if (!IsPlainFileName(name)) {
    *error = Text<TextId::NotAFileName>(name);
    return FileCreation::kFailed;
  }
  // Never through a link of that name: it stands there, and the name is taken.
  const std::wstring path = Wide(folder_ + "\\" + name);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | kFileItself, nullptr);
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
  if (!IsPlainFileName(name)) {
    *error = Text<TextId::NotInBackupFolder>(name);
    return false;
  }
  HeldFolders held;
  OpenedEntry file;
  if (!HoldFolders(base_, false, &held, error) ||
      !OpenFileOf(held, folder_, name, GENERIC_READ, &file, error))
    return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.handle.Get(), &size)) {
    *error = SystemReason(GetLastError());
    return false;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > kLargestBackup) {
    *error = Text<TextId::FileTooLarge>();
    return false;
  }
  bytes->assign(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (ReadFile(file.handle.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read,
               nullptr) &&
      read == bytes->size())
    return true;
  const DWORD code = GetLastError();
  *error = SystemReason(code == ERROR_SUCCESS ? ERROR_READ_FAULT : code);
  return false;
}

// The shell opens the folder as a double-click would.
bool Win32BackupFolder::Show(std::string* error) {
  HeldFolders held;
  if (!HoldFolders(base_, false, &held, error)) return false;
  using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  const ShellApartment apartment;
  auto execute = SystemFunction<ShellExecuteFunction>(L"shell32.dll", "ShellExecuteW");
  const std::wstring folder = Wide(folder_);
  const auto result = execute ? reinterpret_cast<INT_PTR>(execute(nullptr, L"open", folder.c_str(),
                                                                  nullptr, nullptr, SW_SHOWNORMAL))
                              : 0;
  if (result > 32) return true;
  *error = Text<TextId::FileManagerNotOpened>(result);
  return false;
}

// Deleted through the handle of the file checked, whatever stands at its name meanwhile.
bool Win32BackupFolder::Remove(const std::string& name) {
  std::string error;
  HeldFolders held;
  OpenedEntry file;
  if (!IsPlainFileName(name) || !HoldFolders(base_, false, &held, &error) ||
      !OpenFileOf(held, folder_, name, DELETE, &file, &error))
    return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file.handle.Get(), FileDispositionInfo, &disposition,
                                    sizeof disposition);
}

}  // namespace platform
