// Start-up probe of the benchmark: starts a program, times it until its window is up,
// reads its peak working set, closes it and waits for it to end.
//
//   bench_probe <program.exe> <caption> [<rows>]
//
// Up means: a visible top-level window of the new process with this caption, that
// answers a message sent to it. With <rows>, the message is LVM_GETITEMCOUNT to the
// window's list view, which must answer <rows>; without, WM_NULL to the window itself.
// Prints "<milliseconds from CreateProcess to up> <peak working set in bytes>". The peak
// is read just before WM_CLOSE; under Wine it is the Linux process's VmHWM.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kUpTimeoutMs = 30000;
constexpr DWORD kEndTimeoutMs = 15000;
constexpr UINT kAnswerTimeoutMs = 5000;

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// The visible top-level window of the process with this caption, or null.
HWND ShownWindow(DWORD process_id, const char* caption) {
  HWND window = FindWindowA(nullptr, caption);
  DWORD owner = 0;
  if (!window || !IsWindowVisible(window)) return nullptr;
  GetWindowThreadProcessId(window, &owner);
  return owner == process_id ? window : nullptr;
}

bool Answer(HWND window, UINT message, LRESULT* answer) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result))
    return false;
  *answer = static_cast<LRESULT>(result);
  return true;
}

// Whether the shown window answers, with its list holding `rows` rows when rows >= 0.
bool IsUp(HWND window, int rows) {
  LRESULT answer = 0;
  if (rows < 0) return Answer(window, WM_NULL, &answer);
  HWND list = FindWindowExA(window, nullptr, WC_LISTVIEWA, nullptr);
  return list && Answer(list, LVM_GETITEMCOUNT, &answer) && answer == rows;
}

int Fail(const char* what, HANDLE process = nullptr) {
  std::fprintf(stderr, "bench_probe: %s\n", what);
  if (process) TerminateProcess(process, 1);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Fail("usage: bench_probe <program.exe> <caption> [<rows>]");
  const char* caption = argv[2];
  const int rows = argc == 4 ? std::atoi(argv[3]) : -1;
  std::string command_line = std::string("\"") + argv[1] + "\"";

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  LARGE_INTEGER started, up;
  QueryPerformanceCounter(&started);
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return Fail("the program could not be started");
  CloseHandle(process.hThread);

  HWND window = nullptr;
  for (;;) {
    window = ShownWindow(process.dwProcessId, caption);
    if (window && IsUp(window, rows)) break;
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0)
      return Fail("the program ended before its window was up");
    QueryPerformanceCounter(&up);
    if (Milliseconds(started, up) > kUpTimeoutMs)
      return Fail("the window did not come up in time", process.hProcess);
  }
  QueryPerformanceCounter(&up);

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (!GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
    return Fail("the peak working set could not be read", process.hProcess);

  PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, kEndTimeoutMs) != WAIT_OBJECT_0)
    return Fail("the program did not end after WM_CLOSE", process.hProcess);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  if (exit_code != 0) return Fail("the program ended with a non-zero status");

  std::printf("%.1f %llu\n", Milliseconds(started, up),
              static_cast<unsigned long long>(memory.PeakWorkingSetSize));
  return 0;
}
