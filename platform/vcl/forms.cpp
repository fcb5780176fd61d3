#include "platform/vcl/forms.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/dialogs_win32.h"
#include "platform/vcl/dpi.h"
#include "platform/wide.h"
#include "texts/texts.h"

namespace vcl {

namespace {

const wchar_t kFormClass[] = L"OrvaneForm";
const wchar_t kApplicationClass[] = L"OrvaneApplication";
const UINT kNoticeMessage = WM_APP + 1;
const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
const DWORD kFormExStyle = WS_EX_CONTROLPARENT;

TApplication application_instance;

// Disables every enabled window of this thread but `except`; Enable() undoes it.
class ThreadWindowsDisabled {
 public:
  explicit ThreadWindowsDisabled(HWND except) : except_(except) {
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(this));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
  }
  void Enable() {
    for (HWND window : disabled_) EnableWindow(window, TRUE);
    disabled_.clear();
  }
  ~ThreadWindowsDisabled() { Enable(); }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self_pointer) {
    auto* self = reinterpret_cast<ThreadWindowsDisabled*>(self_pointer);
    if (window != self->except_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
      self->disabled_.push_back(window);
    }
    return TRUE;
  }
  HWND except_;
  std::vector<HWND> disabled_;
};

BOOL CALLBACK KeepIfTakingInput(HWND window, LPARAM found_pointer) {
  wchar_t window_class[32] = {};
  GetClassNameW(window, window_class, 32);
  if (!IsWindowVisible(window) || !IsWindowEnabled(window) ||
      std::wstring_view(window_class) == TOOLTIPS_CLASSW)
    return TRUE;
  *reinterpret_cast<HWND*>(found_pointer) = window;
  return FALSE;
}

// The window of this thread that takes input while the others are disabled for it (a
// modal form, a message box): enabled, visible and top-level; null when there is none.
HWND WindowTakingInput() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), KeepIfTakingInput, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The program's icon (resource 1) at one of the system's icon sizes.
HICON ProgramIcon(int size_metric) {
  int size = GetSystemMetrics(size_metric);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                       size, size, LR_SHARED));
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW window_class{sizeof window_class};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hIcon = ProgramIcon(SM_CXICON);
  window_class.hIconSm = ProgramIcon(SM_CXSMICON);
  if (!window_class.hIcon) window_class.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);
}

}  // namespace

TApplication* Application = &application_instance;

// ---------------------------------------------------------------- TForm

TForm::TForm(HWND owner, const Design& design) : dpi_(kDesignDpi) {
  Application->Initialize();
  SIZE frame = FrameSize(design.client_width, design.client_height, kFormStyle, kFormExStyle,
                         kDesignDpi);
  hwnd_ = CreateWindowExW(kFormExStyle, kFormClass, platform::Wide(design.caption).c_str(),
                          kFormStyle, design.left, design.top, frame.cx, frame.cy, owner, nullptr,
                          GetModuleHandleW(nullptr), this);
  design_bounds_ = {0, 0, design.client_width, design.client_height};
  ScaleTo(WindowDpi(hwnd_));
}

int TForm::Scaled(int design_length) const { return ScaleToDpi(design_length, dpi_); }

void TForm::ScaleTo(int dpi) {
  dpi_ = dpi;
  SetClientSize(Scaled(design_bounds_.width), Scaled(design_bounds_.height));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi(dpi)), FALSE);
  EnumChildWindows(hwnd_, ScaleChild, dpi);
}

BOOL CALLBACK TForm::ScaleChild(HWND child, LPARAM dpi) {
  if (TWinControl* control = FromHandle(child)) control->ScaleTo(static_cast<int>(dpi));
  return TRUE;
}

// Sizes the frame so that the client area is exactly `width` x `height`, whatever the
// title bar and borders measure at the form's dpi.
void TForm::SetClientSize(int width, int height) {
  RECT frame, client;
  GetWindowRect(hwnd_, &frame);
  GetClientRect(hwnd_, &client);
  if (client.right == width && client.bottom == height) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left + width - client.right,
               frame.bottom - frame.top + height - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::~TForm() {
  if (Application->MainForm() == this) Application->ResetMainForm();
}

void TForm::PostNotice() const { PostMessageW(hwnd_, kNoticeMessage, 0, 0); }

void TForm::AfterConstruction() {
  RunShowingErrors([&] { if (OnCreate) OnCreate(this); });
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    Attach(hwnd, form);
    EnableTitleBarScaling(hwnd);
  }
  auto* form = dynamic_cast<TForm*>(FromHandle(hwnd));
  if (form) return form->HandleMessage(message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (ReflectToControl(message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_COMMAND:  // Enter and Esc, as the keyboard navigation sends them
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) PressButton(LOWORD(wparam) == IDOK);
      return 0;
    case DM_GETDEFID:  // the keyboard navigation asks which button Enter presses
      if (TButton* button = DefaultButton()) {
        return MAKELRESULT(GetDlgCtrlID(button->Handle()), DC_HASDEFID);
      }
      return 0;
    case DM_SETDEFID:
      SetDefaultButton(static_cast<int>(wparam));
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        SaveFocus();
        break;
      }
      RunShowingErrors([&] { if (OnActivate) OnActivate(this); });
      // After OnActivate, which may disable the control that had the focus.
      if (!HIWORD(wparam)) RestoreFocus();  // not minimised
      return 0;
    case WM_CLOSE:  // also from outside (a task manager), which may come while a window is up
      if (!BringForwardWhatTakesInput()) Close();
      return 0;
    case WM_QUERYENDSESSION:  // logoff or shutdown
      // A critical end (the power is failing, say) does not wait for an answer: no box
      // could be answered in time, and nothing is written.
      if (lparam & ENDSESSION_CRITICAL) return TRUE;
      return Application->MainForm() == this ? QueryEndSession() : TRUE;
    case WM_ENDSESSION:
      if (Application->MainForm() != this) return 0;
      if (wparam) {
        Application->Terminate();
      } else {  // a program refused, and the session goes on
        RunShowingErrors([&] { if (OnEndSessionCancelled) OnEndSessionCancelled(this); });
      }
      return 0;
    case kNoticeMessage:
      RunShowingErrors([&] { if (OnNotice) OnNotice(this); });
      return 0;
    case WM_DPICHANGED: {  // moved to a monitor of another dpi: placed and sized at once
      const RECT& suggested = *reinterpret_cast<RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      ScaleTo(HIWORD(wparam));
      return 0;
    }
    case WM_GETDPISCALEDSIZE: {  // the frame whose client area is the design at the new dpi
      const int dpi = static_cast<int>(wparam);
      *reinterpret_cast<SIZE*>(lparam) =
          FrameSize(ScaleToDpi(design_bounds_.width, dpi), ScaleToDpi(design_bounds_.height, dpi),
                    kFormStyle, kFormExStyle, dpi);
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// Enter presses the button that has the focus, or else the default button; Esc presses
// the cancel button. A disabled button is not pressed.
void TForm::PressButton(bool default_button) {
  auto* focused = dynamic_cast<TButton*>(FromHandle(GetFocus()));
  if (default_button && focused && IsChild(hwnd_, focused->Handle())) {
    focused->Click();
    return;
  }
  for (TButton* button : Buttons()) {
    if (default_button ? button->Default() : button->Cancel) {
      if (button->Enabled()) button->Click();
      return;
    }
  }
  if (!default_button && modal_) modal_result_ = mrCancel;
}

std::vector<TButton*> TForm::Buttons() const {
  std::vector<TButton*> buttons;
  for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (auto* button = dynamic_cast<TButton*>(FromHandle(child))) buttons.push_back(button);
  }
  return buttons;
}

TButton* TForm::DefaultButton() const {
  for (TButton* button : Buttons()) {
    if (button->Default()) return button;
  }
  return nullptr;
}

void TForm::ShowDefaultButton(HWND focus) {
  auto* focused = dynamic_cast<TButton*>(FromHandle(focus));
  for (TButton* button : Buttons()) {
    button->ShowAsDefault(focused ? button == focused : button->Default());
  }
}

void TForm::SetDefaultButton(int id) {
  for (TButton* button : Buttons()) button->SetDefault(GetDlgCtrlID(button->Handle()) == id);
}

void TForm::SaveFocus() {
  HWND focus = GetFocus();
  if (focus && IsChild(hwnd_, focus)) active_control_ = focus;
}

// The control that had the focus when the form was deactivated gets it back; else the
// first control in the tab order, or the form itself when it has none.
void TForm::RestoreFocus() {
  HWND focus = active_control_;
  if (!focus || !IsChild(hwnd_, focus) || !IsWindowEnabled(focus) || !IsWindowVisible(focus)) {
    focus = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  }
  ::SetFocus(focus ? focus : hwnd_);
}

int TForm::Left() const {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return r.left;
}

int TForm::Top() const {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return r.top;
}

void TForm::SetLeft(int left) {
  SetWindowPos(hwnd_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetTop(int top) {
  SetWindowPos(hwnd_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOver(const TForm& other) {
  RECT over, own;
  GetWindowRect(other.Handle(), &over);
  GetWindowRect(Handle(), &own);
  SetLeft((over.left + over.right - (own.right - own.left)) / 2);
  SetTop((over.top + over.bottom - (own.bottom - own.top)) / 2);
}

void TForm::Show() {
  RunShowingErrors([&] { if (OnShow) OnShow(this); });
  KeepInsideWorkArea();
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

// Moves the window as little as it takes to stand wholly inside the work area of the
// monitor it is placed on (or the nearest one); where it is inside, it stays put.
void TForm::KeepInsideWorkArea() {
  RECT frame;
  GetWindowRect(hwnd_, &frame);
  MONITORINFO monitor{sizeof monitor};
  if (!GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
  const LONG left = std::max(work.left, std::min(frame.left, work.right - width));
  const LONG top = std::max(work.top, std::min(frame.top, work.bottom - height));
  if (left == frame.left && top == frame.top) return;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ShowModal() {
  ThreadWindowsDisabled others(hwnd_);
  modal_ = true;
  modal_result_ = mrNone;
  Show();
  SetForegroundWindow(hwnd_);
  MSG msg;
  while (modal_result_ == mrNone) {
    if (!Application->NextMessage(msg)) {
      PostQuitMessage(msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0);
      modal_result_ = mrCancel;
      break;
    }
    Application->Dispatch(msg);
  }
  // Give the activation back to the owner before this window goes, as the system's
  // dialogs do: a desktop without a window manager would otherwise leave it nowhere.
  others.Enable();
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (owner && GetActiveWindow() == hwnd_) SetForegroundWindow(owner);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  modal_ = false;
  return modal_result_;
}

void TForm::Close() {
  if (modal_) {
    modal_result_ = mrCancel;
    return;
  }
  bool can_close = true;
  RunShowingErrors([&] { if (OnCloseQuery) OnCloseQuery(this, can_close); });
  if (!can_close) return;
  TCloseAction action = caHide;
  RunShowingErrors([&] { if (OnClose) OnClose(this, action); });
  if (action == caNone) return;
  ShowWindow(hwnd_, SW_HIDE);
  if (Application->MainForm() == this) Application->Terminate();
}

// The session may end only once the main form has closed as a close does: its close
// question, then its close handler, all before the session goes. A refusal is shown
// to the operator by the system, with its reason.
bool TForm::QueryEndSession() {
  ShutdownBlockReasonDestroy(hwnd_);
  if (BringForwardWhatTakesInput()) {
    ShutdownBlockReasonCreate(hwnd_, platform::Wide(texts::Text<texts::TextId::WindowOpenAtLogoff>()).c_str());
    return false;
  }
  bool can_close = true;
  RunShowingErrors([&] { if (OnCloseQuery) OnCloseQuery(this, can_close); });
  if (can_close) {
    TCloseAction action = caHide;
    RunShowingErrors([&] { if (OnClose) OnClose(this, action); });
    can_close = action != caNone;
  }
  if (!can_close) ShutdownBlockReasonCreate(hwnd_, platform::Wide(texts::Text<texts::TextId::UnsavedAtLogoff>()).c_str());
  return can_close;
}

// While a modal form or a box of the program is up, this form takes no input and must not
// close under it: that window comes to the front instead.
bool TForm::BringForwardWhatTakesInput() {
  if (IsWindowEnabled(hwnd_)) return false;
  HWND window = WindowTakingInput();
  if (!window || window == hwnd_) return false;
  SetForegroundWindow(window);
  return true;
}

void TForm::FocusControl(TWinControl& control) { ::SetFocus(control.Handle()); }

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : dialogs_(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (handle_) return;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterWindowClass(kFormClass, TForm::WindowProc);
  RegisterWindowClass(kApplicationClass, DefWindowProcW);
  handle_ = CreateWindowExW(0, kApplicationClass, platform::Wide(title_).c_str(), WS_POPUP, 0, 0,
                            0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!dialogs_) SetDialogs(nullptr);
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (handle_) SetWindowTextW(handle_, platform::Wide(title_).c_str());
}

void TApplication::SetDialogs(platform::Dialogs* dialogs) {
  if (!dialogs) {
    if (!system_dialogs_) system_dialogs_ = std::make_unique<platform::Win32Dialogs>();
    dialogs = system_dialogs_.get();
  }
  dialogs_ = dialogs;
}

void TApplication::Dispatch(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  auto* form = root ? dynamic_cast<TForm*>(TWinControl::FromHandle(root)) : nullptr;
  const HWND focus = form && msg.message == WM_KEYDOWN ? GetFocus() : nullptr;
  if (form && IsDialogMessageW(root, &msg)) {
    // A key that moved the focus: the navigation draws the buttons its own way.
    if (focus && GetFocus() != focus) form->ShowDefaultButton(GetFocus());
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void TApplication::Run() {
  if (!main_form_) return;
  main_form_->Show();
  MSG msg;
  while (!terminated_ && NextMessage(msg)) Dispatch(msg);
}

void TApplication::WatchEvent(HANDLE event, std::function<void()> signalled) {
  watched_.push_back({event, std::move(signalled)});
}

void TApplication::ForgetEvent(HANDLE event) {
  std::erase_if(watched_, [event](const WatchedEvent& watched) { return watched.event == event; });
}

bool TApplication::NextMessage(MSG& msg) {
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return msg.message != WM_QUIT;
    std::vector<HANDLE> events;
    for (const WatchedEvent& watched : watched_) events.push_back(watched.event);
    const DWORD count = static_cast<DWORD>(events.size());
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, events.data(), INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) {
      msg = MSG{};
      return false;
    }
    if (woken >= WAIT_OBJECT_0 + count) continue;  // a message came
    // A copy: the handler may forget its event, or watch another.
    const std::function<void()> signalled = watched_[woken - WAIT_OBJECT_0].signalled;
    RunShowingErrors(signalled);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::BringToFront() {
  HWND main = main_form_ ? main_form_->Handle() : nullptr;
  if (main && IsIconic(main)) ShowWindow(main, SW_RESTORE);
  HWND window = main && IsWindowEnabled(main) ? main : WindowTakingInput();
  if (window) SetForegroundWindow(window);
}

void TApplication::ShowException(const std::exception& error) {
  std::string text = error.what();
  if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) text += '.';
  MessageBox(text, title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption,
                             unsigned flags) {
  Initialize();
  HWND owner = GetActiveWindow();
  if (!owner && main_form_) owner = main_form_->Handle();
  // Disabling the windows and activating the owner again may move the focus: it goes
  // back to the control that had it.
  HWND focus = GetFocus();
  ThreadWindowsDisabled windows(nullptr);
  int answer = dialogs_->MessageBox(owner, text, caption, flags);
  windows.Enable();
  if (owner) SetActiveWindow(owner);
  if (focus && IsWindow(focus)) SetFocus(focus);
  return answer;
}

}  // namespace vcl
