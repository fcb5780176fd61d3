#include "platform/single_instance_win32.h"

#include <utility>

namespace platform {

namespace {

// Sent by a later start to the first's hidden window, which only the first makes: a
// message registered by name, the same in every process of the desktop.
UINT BringForwardMessage(const std::wstring& name) {
  return RegisterWindowMessageW((name + L"BringForward").c_str());
}
const LRESULT kBroughtForward = 1;
// How long a later start waits for the first's window (made at once when it starts)
// and for its answer (given as soon as its thread takes messages).
const DWORD kFindTimeoutMs = 5000;
const DWORD kAnswerTimeoutMs = 5000;
const DWORD kFindIntervalMs = 50;
// A mutex that goes between being found and being opened is looked for again.
const int kMutexLooks = 3;

// Lets a later start of lower rights (not elevated, when this one is) send the one
// message: the system drops every other message from a process of lower integrity.
void AcceptFromLowerRights(HWND window, UINT message) {
  ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
}

}  // namespace

SingleInstance::SingleInstance(const std::wstring& name, std::function<void()> bring_forward)
    : name_(name),
      bring_forward_(std::move(bring_forward)),
      bring_forward_message_(BringForwardMessage(name_)) {
  first_ = TakeMutex();
  if (first_) CreateAnsweringWindow();
}

SingleInstance::~SingleInstance() {
  if (window_) DestroyWindow(window_);
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

// The first start is the one that owns the mutex. The system lets go of it when that
// start ends (it is then abandoned, and the next start that waits owns it), whichever
// other process still holds a handle to it: a later start that got no answer, or any
// other program, keeps no start from being first. A later start closes its handle at
// once all the same. Made by a start of other rights, the mutex may not be opened with
// every right: waiting on it needs only the right to wait. Any other failure leaves
// this start to run on its own.
bool SingleInstance::TakeMutex() {
  const std::wstring mutex_name = L"Local\\" + name_;
  for (int look = 0; look < kMutexLooks; ++look) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
    DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) {
      mutex_ = mutex;
      return true;
    }
    if (!mutex && error == ERROR_ACCESS_DENIED) {
      mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutex_name.c_str());
      error = GetLastError();
      if (!mutex && error == ERROR_FILE_NOT_FOUND) continue;  // gone meanwhile
    }
    if (!mutex) return error != ERROR_ACCESS_DENIED;
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
      mutex_ = mutex;
      return true;
    }
    CloseHandle(mutex);
    return wait != WAIT_TIMEOUT;
  }
  return true;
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
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  AcceptFromLowerRights(window_, bring_forward_message_);
}

LRESULT CALLBACK SingleInstance::WindowProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  // A close from outside (a task manager closing every window of the program) is the
  // program's to decide, in its main window: this one stays as long as the program runs.
  if (message == WM_CLOSE) return 0;
  auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || message != self->bring_forward_message_)
    return DefWindowProcW(window, message, wparam, lparam);
  if (self->bring_forward_) self->bring_forward_();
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
  return SendMessageTimeoutW(first, bring_forward_message_, 0, 0, SMTO_ABORTIFHUNG,
                             kAnswerTimeoutMs, &answer) &&
         answer == kBroughtForward;
}

}  // namespace platform
