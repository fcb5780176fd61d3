#include "platform/single_instance_win32.h"

#include <utility>

namespace platform {

namespace {

// Sent by a later start to the first's hidden window, which only the first makes.
const UINT kBringForward = WM_APP + 1;
const LRESULT kBroughtForward = 1;
// How long a later start waits for the first's window (made at once when it starts)
// and for its answer (given as soon as its thread takes messages).
const DWORD kFindTimeoutMs = 5000;
const DWORD kAnswerTimeoutMs = 5000;
const DWORD kFindIntervalMs = 50;

}  // namespace

SingleInstance::SingleInstance(const std::wstring& name, std::function<void()> bring_forward)
    : name_(name), bring_forward_(std::move(bring_forward)) {
  mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str());
  const DWORD error = GetLastError();
  // Taken already; or made by a start of other rights, which may not open it. Any
  // other failure leaves this start to run on its own.
  if (error == ERROR_ALREADY_EXISTS || (!mutex_ && error == ERROR_ACCESS_DENIED)) {
    first_ = false;
    return;
  }
  CreateAnsweringWindow();
}

SingleInstance::~SingleInstance() {
  if (window_) DestroyWindow(window_);
  if (mutex_) CloseHandle(mutex_);
}

void SingleInstance::CreateAnsweringWindow() {
  WNDCLASSEXW window_class{sizeof window_class};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = name_.c_str();
  RegisterClassExW(&window_class);
  // Top-level and never shown, so that FindWindow finds it from another process.
  window_ = CreateWindowExW(0, name_.c_str(), name_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK SingleInstance::WindowProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  // A close from outside (a task manager closing every window of the program) is the
  // program's to decide, in its main window: this one stays as long as the program runs.
  if (message == WM_CLOSE) return 0;
  if (message != kBringForward) return DefWindowProcW(window, message, wparam, lparam);
  auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->bring_forward_) self->bring_forward_();
  return kBroughtForward;
}

bool SingleInstance::BringFirstForward() const {
  HWND first = nullptr;
  for (DWORD waited = 0; !(first = FindWindowW(name_.c_str(), nullptr)) && waited < kFindTimeoutMs;
       waited += kFindIntervalMs) {
    Sleep(kFindIntervalMs);
  }
  if (!first) return false;
  // This start was made by the operator and may take the foreground: it hands that
  // right to the first, as Windows lets a program come forward only so.
  DWORD first_process = 0;
  GetWindowThreadProcessId(first, &first_process);
  AllowSetForegroundWindow(first_process);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(first, kBringForward, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                             &answer) &&
         answer == kBroughtForward;
}

}  // namespace platform
