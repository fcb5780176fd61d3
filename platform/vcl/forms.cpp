#include "platform/vcl/forms.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/dialogs_win32.h"
#include "platform/vcl/dpi.h"
#include "platform/vcl/explanations.h"
#include "platform/vcl/layout.h"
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

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, int extra_bytes = 0) {
  WNDCLASSEXW window_class{sizeof window_class};
  window_class.lpfnWndProc = procedure;
  window_class.cbWndExtra = extra_bytes;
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
  const DWORD ex_style = kFormExStyle | (design.context_help ? WS_EX_CONTEXTHELP : 0);
  hwnd_ = CreateWindowExW(ex_style, kFormClass, platform::Wide(design.caption).c_str(),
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
  MakeRoomForTexts();
}

void TForm::MakeRoomForTexts() {
  SetClientSize(vcl::MakeRoomForTexts(hwnd_, dpi_), Scaled(design_bounds_.height));
}

// The client width at `dpi`: the design's, or as much wider as the texts need now.
int TForm::ClientWidthAt(int dpi) const {
  RECT client;
  GetClientRect(hwnd_, &client);
  const int design = ScaleToDpi(design_bounds_.width, dpi);
  return client.right > Scaled(design_bounds_.width)
             ? std::max(design, MulDiv(client.right, dpi, dpi_))
             : design;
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
  MakeRoomForTexts();
  Raise(OnCreate, this);
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    Attach(hwnd, form);
    EnableTitleBarScaling(hwnd);
  }
  auto* form = dynamic_cast<TForm*>(FromHandle(hwnd));
  if (form) return form->HandleMessage(message, wparam, lparam);
  return DefDlgProcW(hwnd, message, wparam, lparam);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (ReflectToControl(message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_COMMAND:  // Esc on a form without a cancel button closes a modal one
      if (LOWORD(wparam) == IDCANCEL && modal_) modal_result_ = mrCancel;
      return 0;
    case WM_ACTIVATE: {  // the dialog manager gives the focus back to where it was
      if (LOWORD(wparam) == WA_INACTIVE) break;
      Raise(OnActivate, this);
      const LRESULT done = DefDlgProcW(hwnd_, message, wparam, lparam);
      if (!HIWORD(wparam)) KeepFocusTakingInput();  // not minimised
      return done;
    }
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
        Raise(OnEndSessionCancelled, this);
      }
      return 0;
    case kNoticeMessage:
      Raise(OnNotice, this);
      return 0;
    case WM_SETCURSOR:  // the mouse over the form or one of its controls
      ShowExplanationTips();
      break;
    case WM_HELP:  // F1, or a click after the "?" button; a control's reaches its form
      Explain(static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lparam)->hItemHandle));
      return TRUE;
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
          FrameSize(ClientWidthAt(dpi), ScaleToDpi(design_bounds_.height, dpi), kFormStyle,
                    kFormExStyle, dpi);
      return TRUE;
    }
  }
  return DefDlgProcW(hwnd_, message, wparam, lparam);
}

void TForm::Explain(HWND asked_about) {
  for (HWND window = asked_about; window && window != hwnd_; window = GetParent(window)) {
    const TWinControl* control = FromHandle(window);
    if (control && !control->Explanation().empty())
      return ShowExplanationPopup(window, control->Explanation());
  }
}

// OnActivate may have disabled or hidden the control that had the focus, and the dialog
// manager may give the focus back to it all the same, where no key reaches anything: the
// first control in the tab order takes it instead.
void TForm::KeepFocusTakingInput() {
  HWND focus = GetFocus();
  if (focus && (!IsChild(hwnd_, focus) || (IsWindowEnabled(focus) && IsWindowVisible(focus))))
    return;
  if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE))
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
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
  Raise(OnShow, this);
  KeepInsideWorkArea();
  ShowWindow(hwnd_, SW_SHOW);
  if (first_focus_) SetActiveControl(*std::exchange(first_focus_, nullptr));
  UpdateWindow(hwnd_);
}

void TForm::SetActiveControl(TWinControl& control) {
  if (IsWindowVisible(hwnd_))
    control.SetFocus();
  else
    first_focus_ = &control;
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

// As DialogBox does: only the owner is disabled meanwhile (when the owner is modal
// itself, its own owner waits for it already), and it is enabled again before this
// form hides, so that the activation goes back to it.
int TForm::ShowModal() {
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  const bool owner_disabled = owner && IsWindowEnabled(owner);
  if (owner_disabled) EnableWindow(owner, FALSE);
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
  if (owner_disabled) EnableWindow(owner, TRUE);
  // A desktop without a window manager would otherwise leave the activation nowhere.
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
  Raise(OnCloseQuery, this, can_close);
  if (!can_close) return;
  TCloseAction action = caHide;
  Raise(OnClose, this, action);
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
    ShutdownBlockReasonCreate(
        hwnd_, platform::Wide(texts::Text<texts::TextId::WindowOpenAtLogoff>()).c_str());
    return false;
  }
  bool can_close = true;
  Raise(OnCloseQuery, this, can_close);
  if (can_close) {
    TCloseAction action = caHide;
    Raise(OnClose, this, action);
    can_close = action != caNone;
  }
  if (!can_close)
    ShutdownBlockReasonCreate(
        hwnd_, platform::Wide(texts::Text<texts::TextId::UnsavedAtLogoff>()).c_str());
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

void TForm::FocusControl(TWinControl& control) { control.SetFocus(); }

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : dialogs_(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (handle_) return;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  // A form is a dialog of the system's dialog manager, as one made from a template:
  // the class reserves the dialog's bytes, and DefDlgProcW handles what the form does not.
  RegisterWindowClass(kFormClass, TForm::WindowProc, DLGWINDOWEXTRA);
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
  if (ClosesExplanationPopup(msg)) return;
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && dynamic_cast<TForm*>(TWinControl::FromHandle(root)) && IsDialogMessageW(root, &msg))
    return;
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

// The box gets its owner enabled: MessageBoxW disables it while the box is up and enables
// it before the box goes, so that the system activates the owner again. The owner is the
// window that takes input: the active one, or else the main form or a modal form over it.
int TApplication::MessageBox(const std::string& text, const std::string& caption,
                             unsigned flags) {
  Initialize();
  HWND owner = GetActiveWindow();
  if (!owner || !IsWindowEnabled(owner)) owner = WindowTakingInput();
  if (!owner && main_form_) owner = main_form_->Handle();
  // Disabling the owner takes the focus from it: it goes back to the control that had it.
  HWND focus = GetFocus();
  int answer = dialogs_->MessageBox(owner, text, caption, flags);
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
  return answer;
}

}  // namespace vcl
