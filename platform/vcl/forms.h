// Forms (top-level windows that hold components) and the application object.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/vcl/controls.h"

namespace vcl {

enum TCloseAction { caNone, caHide, caFree };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

using TCloseQueryEvent = std::function<void(TObject* sender, bool& can_close)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

class TForm : public TWinControl {
 public:
  struct Design {
    std::string caption;
    int client_width, client_height;
    int left = CW_USEDEFAULT, top = CW_USEDEFAULT;  // screen place of the outer frame
    // A "?" button in the caption: a click on it, then on a control, shows the control's
    // explanation, as F1 does in it.
    bool context_help = false;
  };
  // Creates the window, hidden, scaled to the dpi of its monitor. `owner` is the owning
  // form's window or null.
  TForm(HWND owner, const Design& design);
  ~TForm() override;

  // Runs OnCreate; called once the derived form has built its controls.
  void AfterConstruction();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnActivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  // On the main form: the end of the session that was asked for will not come after
  // all (a program refused it), and the program goes on.
  TNotifyEvent OnEndSessionCancelled;
  // Runs on the form's thread after PostNotice, between messages, in whichever message
  // loop runs then (a system message box's included).
  TNotifyEvent OnNotice;
  // Queues OnNotice. Safe from any thread while the form lives.
  void PostNotice() const;

  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
  int Left() const;
  int Top() const;
  void SetLeft(int left);
  void SetTop(int top);
  // Places the form's frame centred over another form's.
  void CentreOver(const TForm& other);

  void Show();
  // Shows the form modally, as a dialog box: its owner takes no input until it closes.
  // Returns the modal result.
  int ShowModal();
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result) { modal_result_ = result; }
  // As the close box does: the close question, then the close. The main form does the
  // same when the session ends (logoff, shutdown), before the session may end; not when
  // the end is critical, which waits for no answer.
  void Close();
  void FocusControl(TWinControl& control);
  // The control that has the focus once the form shows, in place of the first in the
  // tab order; at once when it shows already.
  void SetActiveControl(TWinControl& control);

  bool Modal() const { return modal_; }

  // The dpi that the form is shown at, and a length of its 96-dpi design at that dpi.
  int Dpi() const { return dpi_; }
  int Scaled(int design_length) const;
  // Scales the form and every control on it from the design to `dpi`.
  void ScaleTo(int dpi) override;

  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Shows the explanation of the control that F1 or the "?" button asks about, or of the
  // nearest window around it that has one.
  void Explain(HWND asked_about);
  void KeepFocusTakingInput();
  void SetClientSize(int width, int height);
  // Widens what is too narrow for its text, and the form when that needs it.
  void MakeRoomForTexts();
  int ClientWidthAt(int dpi) const;
  void KeepInsideWorkArea();
  bool QueryEndSession();
  bool BringForwardWhatTakesInput();
  static BOOL CALLBACK ScaleChild(HWND child, LPARAM dpi);

  int dpi_;
  int modal_result_ = mrNone;
  TWinControl* first_focus_ = nullptr;  // gets the focus when the form shows
  bool modal_ = false;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();

  void Initialize();
  // The name of the application: the caption of the standard error display.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  // Creates a form as the main form when there is none yet; `form` refers to it
  // already while its OnCreate runs.
  template <class T>
  void CreateForm(T*& form) {
    form = new T();
    if (!main_form_) main_form_ = form;
    form->AfterConstruction();
  }
  TForm* MainForm() const { return main_form_; }

  // Dispatches messages until the main form has closed.
  void Run();
  // Dispatches the messages waiting now, as the message loops do.
  void ProcessMessages();
  // Dispatches one message as the message loops do: a key or click that closes an
  // explanation's popup first, then keyboard navigation.
  void Dispatch(MSG& msg);
  // Runs `signalled` on the program's thread each time `event` is signalled, between
  // messages, in the main loop and in those of modal forms; until the event is forgotten.
  // The loops wait on the events and the messages together: nothing runs meanwhile.
  void WatchEvent(HANDLE event, std::function<void()> signalled);
  void ForgetEvent(HANDLE event);
  // The next message for the message loops, the watched events served while none comes;
  // false at WM_QUIT or when the queue fails (`msg` then holds WM_QUIT's).
  bool NextMessage(MSG& msg);
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Brings the program to the front as the operator left it: the main form restored
  // when minimised, and the window that takes input (the main form, or a modal form
  // or box over it) made the foreground window.
  void BringToFront();

  // The standard error display: the message with a full stop appended after a final
  // letter or digit, the title as caption, an error icon and an OK button.
  void ShowException(const std::exception& error);
  // A message box owned by the window that takes input, which it keeps inert until
  // answered (the windows below a modal form are inert already).
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // The application's own hidden window.
  HWND Handle() const { return handle_; }

  void SetDialogs(platform::Dialogs* dialogs);

  // Forgets the main form (tests create and destroy several).
  void ResetMainForm() { main_form_ = nullptr; terminated_ = false; }

 private:
  std::string title_;
  TForm* main_form_ = nullptr;
  HWND handle_ = nullptr;
  bool terminated_ = false;
  struct WatchedEvent {
    HANDLE event;
    std::function<void()> signalled;
  };
  std::vector<WatchedEvent> watched_;
  std::unique_ptr<platform::Dialogs> system_dialogs_;
  platform::Dialogs* dialogs_;
};

extern TApplication* Application;

// Creates a form and runs its OnCreate.
template <class T, class... Args>
std::unique_ptr<T> CreateForm(Args&&... args) {
  auto form = std::make_unique<T>(std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

}  // namespace vcl
