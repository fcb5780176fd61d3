// Records the "ORVANECFG_NOTIFY" messages that reach a top-level window.
//
//   notify_listener <file>
//
// Appends a line "<message> <wParam> <lParam>" to <file> for each message received,
// creates "<file>.ready" once its window exists, and ends on WM_CLOSE or after 60 s.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const char kClassName[] = "OrvaneNotifyListener";
constexpr UINT kLifetimeMs = 60000;

UINT notify_message = 0;
FILE* record = nullptr;

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == notify_message) {
    std::fprintf(record, "%u %llu %lld\n", message, static_cast<unsigned long long>(wparam),
                 static_cast<long long>(lparam));
    std::fflush(record);
    return 0;
  }
  switch (message) {
    case WM_TIMER:
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// The command line's one argument, with the quotes around it removed.
std::string Argument(const char* command_line) {
  std::string text = command_line;
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

bool CreateEmptyFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  const std::string path = Argument(command_line);
  if (path.empty()) return 2;
  record = std::fopen(path.c_str(), "w");
  if (record == nullptr) return 3;

  notify_message = RegisterWindowMessageA("ORVANECFG_NOTIFY");
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = ListenerProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, kClassName, "Orvane notify listener", WS_OVERLAPPEDWINDOW,
                                0, 0, 240, 80, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 4;
  SetTimer(window, 1, kLifetimeMs, nullptr);
  if (!CreateEmptyFile(path + ".ready")) return 5;

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  std::fclose(record);
  return 0;
}
