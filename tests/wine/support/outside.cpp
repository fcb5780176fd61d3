/*
 * Starts orvanecfg.exe as a separate process and works its windows from outside, posting input to
 * their queues and reading texts, rows and status back. A posted message returns before the
 * program has acted on it, so steps that depend on the result poll with WaitUntil or await an
 * Effect. List view and status bar reads need a buffer inside the other process, which
 * MemoryOfWindow provides. OutsideProgram owns the process handles: a launch must have succeeded
 * before its other calls mean anything.
 */
#include "tests/wine/support/outside.h"

#include <atomic>
#include <cctype>

#include <commctrl.h>

#include "platform/registry_win32.h"
#include "store/port_loader.h"
#include "tests/wine/support/listener.h"

namespace test {

// WM_GETTEXT is sent because GetWindowText does not fetch a control's text from another process. A
// hung program costs at most 5 s and gives an empty text; longer texts are cut to 511 characters.
std::string TextOf(HWND window) {
  char text[512] = "";
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &length);
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

POINT FirstListRow(HWND list) {
  RECT header;
  GetWindowRect(ListView_GetHeader(list), &header);
  // In the list's client coordinates. Subtracting the header's screen edges gives its height
  // wherever the window stands: a 24 pixel header gives y = 29.
  return {20, header.bottom - header.top + 5};
}

void PostClick(HWND window, int x, int y) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The order in which Windows delivers a double click. The system makes WM_LBUTTONDBLCLK only from
// real mouse input, so it is posted here explicitly.
void PostDoubleClick(HWND window, int x, int y) {
  PostClick(window, x, y);
  PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PostText(HWND field, const std::string& text) {
  for (char c : text) {
    // Through unsigned char, so that a character above 0x7F, such as 0xE9, is not sign-extended in
    // wParam.
    PostMessageA(field, WM_CHAR, static_cast<unsigned char>(c), 1);
    // VkKeyScan's low byte is the virtual key, its high byte the shift state. Bits 30 and 31 mark
    // the key as previously down and now released.
    PostMessageA(field, WM_KEYUP, LOBYTE(VkKeyScanA(c)), 1 | (3u << 30));
  }
}

bool TypeOver(HWND field, const std::string& text) {
  PostClick(field, 5, 5);
  // Selects everything, so the first character typed replaces the old text. Posted like the rest,
  // it keeps its place between the click and the characters.
  PostMessageA(field, EM_SETSEL, 0, -1);
  PostText(field, text);
  return WaitUntil([&] { return TextOf(field) == text; });
}

HWND OpenFirstRow(HWND main_window, const char* editor_caption) {
  HWND list = PortList(main_window);
  const POINT row = FirstListRow(list);
  PostDoubleClick(list, row.x, row.y);
  return WaitForWindow(nullptr, editor_caption);
}

namespace {

// Memory in the process that owns a window: list views and status bars take and fill
// structures at addresses of their own process.
class MemoryOfWindow {
 public:
  // If the process cannot be opened or the allocation fails, at_ stays null and Write and Read
  // return false.
  MemoryOfWindow(HWND window, size_t size) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (process_)
      at_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~MemoryOfWindow() {
    // MEM_RELEASE requires a size of 0 and frees the whole allocation. It needs the process
    // handle, which is therefore closed afterwards.
    if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  MemoryOfWindow(const MemoryOfWindow&) = delete;
  MemoryOfWindow& operator=(const MemoryOfWindow&) = delete;

  // An address in the other process: pass it in messages, never dereference it here.
  char* at(size_t offset = 0) const { return static_cast<char*>(at_) + offset; }
  bool Write(size_t offset, const void* data, size_t size) const {
    return at_ && WriteProcessMemory(process_, at(offset), data, size, nullptr);
  }
  bool Read(size_t offset, void* data, size_t size) const {
    return at_ && ReadProcessMemory(process_, at(offset), data, size, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  void* at_ = nullptr;
};

constexpr size_t kTextRoom = 512;  // wide characters

std::string Utf8(const wchar_t* text) {
  // A UTF-16 unit needs at most three bytes in UTF-8, so any text of kTextRoom units fits.
  char utf8[kTextRoom * 3] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

}  // namespace

void PrintTo(const ListRow& row, std::ostream* out) {
  *out << "{";
  for (const std::string& text : row.texts) *out << "\"" << text << "\" ";
  *out << (row.marked ? "marked}" : "}");
}

// The remote block holds the LVITEMW first and the text buffer right behind it. For each cell the
// item is written there, filled by the list view and read back. Any failed step gives an empty
// result instead of some of the rows.
std::vector<ListRow> RowsOf(HWND list, int columns) {
  MemoryOfWindow memory(list, sizeof(LVITEMW) + kTextRoom * sizeof(wchar_t));
  std::vector<ListRow> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    ListRow read;
    for (int column = 0; column < columns; ++column) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | (column == 0 ? LVIF_IMAGE : 0);
      item.iItem = row;
      item.iSubItem = column;
      // The list view writes the text through this pointer, so it must be the remote address and
      // not that of `text`.
      item.pszText = reinterpret_cast<wchar_t*>(memory.at(sizeof item));
      item.cchTextMax = kTextRoom;
      wchar_t text[kTextRoom] = L"";
      if (!memory.Write(0, &item, sizeof item) ||
          !SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.at())) ||
          !memory.Read(0, &item, sizeof item) || !memory.Read(sizeof item, text, sizeof text))
        return {};
      text[kTextRoom - 1] = L'\0';
      read.texts.push_back(Utf8(text));
      // Only the first column asks for the image; a negative index means that the row has none.
      if (column == 0) read.marked = item.iImage >= 0;
    }
    rows.push_back(read);
  }
  return rows;
}

// A simple bar's text is read as its first part's (the common controls refuse any part
// past the last, SB_SIMPLEID included).
std::string StatusTextOf(HWND bar) {
  const WPARAM part = 0;
  MemoryOfWindow memory(bar, kTextRoom * sizeof(wchar_t));
  wchar_t text[kTextRoom] = L"";
  // SB_GETTEXTW takes no buffer size, so the length is checked first: 511 characters and the
  // terminator just fill the buffer, 512 would overrun it.
  if (LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0)) >= kTextRoom) return {};
  SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(memory.at()));
  if (!memory.Read(0, text, sizeof text)) return {};
  text[kTextRoom - 1] = L'\0';
  return Utf8(text);
}

HWND WaitForWindow(const char* window_class, const char* caption) {
  HWND window = nullptr;
  WaitUntil([&] {
    window = FindWindowA(window_class, caption);
    return window != nullptr && IsWindowVisible(window);
  });
  return window;
}

// Without such a box the result is empty and `while_up` does not run. After the click it waits for
// the box to be gone, so that a following call does not find the same one again.
ShownBox AnswerMessageBox(const char* caption, int button, const std::function<void()>& while_up) {
  HWND box = WaitForWindow("#32770", caption);
  if (!box) return {};
  ShownBox shown{TextOf(box), TextOf(GetDlgItem(box, 0xFFFF))};
  if (while_up) while_up();
  PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0);
  WaitUntil([&] { return !IsWindow(box); });
  return shown;
}

void SystemDpi::Set(int dpi) {
  HKEY desktop;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &desktop, nullptr) != ERROR_SUCCESS) {
    return;
  }
  DWORD value = dpi;
  // 96 is the default, so the value is removed instead of stored; the destructor relies on this to
  // clean up.
  if (dpi == 96) {
    RegDeleteValueA(desktop, "LogPixels");
  } else {
    RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                   sizeof value);
  }
  RegCloseKey(desktop);
}

OutsideProgram::~OutsideProgram() {
  // Nothing was started, so there is nothing to end or close.
  if (!process_.hProcess) return;
  if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(process_.hProcess, 1);
    // TerminateProcess only begins the ending; the wait keeps the program from overlapping with
    // what the test does next.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
}

namespace {

// Waits until the main window has listed the ports that the registry holds: as many
// rows as there are port keys to read, or, with none, the status bar's word for that.
void WaitForListedPorts(HWND main_window) {
  // Counts the ports with the program's own loader, so keys are accepted or skipped by the same
  // rules.
  platform::Win32Registry registry;
  const LRESULT ports = static_cast<LRESULT>(ReadPorts(registry).ports.size());
  HWND list = FindWindowExA(main_window, nullptr, WC_LISTVIEWA, nullptr);
  HWND bar = FindWindowExA(main_window, nullptr, STATUSCLASSNAMEA, nullptr);
  WaitUntil([&] {
    // Reset in each poll: a message that times out then counts as no rows.
    DWORD_PTR rows = 0;
    SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &rows);
    // With three ports, three rows are enough. With none, the list matches before anything was
    // read, so a status text is required as well.
    return static_cast<LRESULT>(rows) == ports && (ports > 0 || !StatusTextOf(bar).empty());
  });
}

}  // namespace

HWND OutsideProgram::Start() {
  HWND window = Launch() ? WaitForWindow(nullptr, "Orvane Ports Add-in") : nullptr;
  if (window) WaitForListedPorts(window);
  return window;
}

bool OutsideProgram::Launch() {
  // Quoted, so that a path with spaces is still taken as one program name.
  std::string command = "\"" + BesideThisProgram("orvanecfg.exe") + "\"";
  STARTUPINFOA startup{sizeof startup};
  return StartProgram([&] {
    return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process_);
  });
}

bool OutsideProgram::Ended(DWORD timeout_ms) {
  return WaitForSingleObject(process_.hProcess, timeout_ms) == WAIT_OBJECT_0;
}

bool OutsideProgram::Kill() {
  TerminateProcess(process_.hProcess, 1);
  // Termination is asynchronous, so the answer comes from waiting for the process.
  return Ended();
}

DWORD OutsideProgram::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

HWND OutsideProgram::Focus() const {
  // GetFocus knows only the calling thread's windows; this asks the program's main thread instead.
  GUITHREADINFO info{sizeof info};
  return GetGUIThreadInfo(process_.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

::testing::AssertionResult OutsideProgram::PressKey(WORD virtual_key, const Effect& effect) const {
  const UINT scan = MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC);
  // Repeat count 1 in the low word, the scan code from bit 16 up: scan code 0x0F gives 0x000F0001.
  return PostToFocus(WM_KEYDOWN, virtual_key, 1 | (scan << 16), effect);
}

::testing::AssertionResult OutsideProgram::PressWithAlt(char key, const Effect& effect) const {
  // Bit 29 says that Alt is held. The character goes in lower case, as without Shift.
  const LPARAM alt_held = 1 | (1 << 29);
  return PostToFocus(WM_SYSCHAR, std::tolower(static_cast<unsigned char>(key)), alt_held, effect)
         << " (after Alt+" << key << ")";
}

// A message posted to no window goes to the thread that posts it: the program's focus
// window is awaited first.
::testing::AssertionResult OutsideProgram::PostToFocus(UINT message, WPARAM w, LPARAM l,
                                                       const Effect& effect) const {
  // If no window takes the focus, that failure is returned and nothing is posted.
  if (auto focused = Await(HasFocus(*this)); !focused) return focused;
  PostMessageA(Focus(), message, w, l);
  return Await(effect);
}

}  // namespace test
