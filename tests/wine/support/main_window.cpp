/*
 * Runs the program's main window inside the test process and drives it by sending messages to its
 * real controls. One file-level pointer holds the window and the helpers reach it through Main(),
 * so a window must be open before they are used. ResetProgram prepares the registry, title and
 * message boxes before the first window, and EndProgram undoes that after the last. A button that
 * opens a dialog does not return until the dialog closes, so the work for a dialog is handed to
 * WhenModal before the click and runs inside the dialog's own modal loop.
 */
#include "tests/wine/support/main_window.h"

#include "platform/win32.h"

#include <commctrl.h>

#include <chrono>

#include <gtest/gtest.h>

#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/backups_dialog.h"
#include "ui/main_window.h"
#include "ui/new_port_dialog.h"
#include "ui/port_editor.h"

namespace test {

namespace {

using editor::Field;

MainWindow* main_window = nullptr;

void DestroyMainWindow() {
  delete main_window;
  main_window = nullptr;
  MSG quit;
  // Without this, a WM_QUIT left in the thread's queue would end the next message loop that a
  // later test runs.
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace

// Leaves main_window alone: a window still open from an earlier test has to go through EndProgram
// first.
void ResetProgram(platform::ScriptedDialogs& dialogs) {
  RemoveOrvaneKeys();
  vcl::Application->Initialize();
  vcl::Application->SetTitle(kTitle);
  dialogs.Clear();
  dialogs.WhileShown = nullptr;
  vcl::Application->SetDialogs(&dialogs);
}

void CreateMainWindow() { vcl::Application->CreateForm(main_window); }

void WaitForPortList() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Main().ReadingPorts() && std::chrono::steady_clock::now() < end) {
    // Sleeps until a message arrives or 10 ms pass, so the loop neither spins nor misses the end
    // of the read for long.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    Pump();
  }
  // The loop ends either way, read or timed out, so the state is asked once more. The failure is
  // not fatal: the test goes on.
  if (Main().ReadingPorts()) ADD_FAILURE() << "the ports read were not listed";
}

void OpenMainWindow() {
  CreateMainWindow();
  main_window->Show();
  Pump();
  WaitForPortList();
}

void RestartProgram() {
  DestroyMainWindow();
  OpenMainWindow();
}

// Taking the dialogs away leaves the application with no pointer to the test's own object.
void EndProgram() {
  DestroyMainWindow();
  vcl::Application->SetDialogs(nullptr);
  RemoveOrvaneKeys();
}

MainWindow& Main() {
  if (!main_window) ADD_FAILURE() << "the main window is not open";
  return *main_window;
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.port << ", " << row.type << ", " << row.label << "}";
}

std::vector<Row> ListedRows() {
  std::vector<Row> rows;
  const vcl::TListView& list = Main().portList;
  for (int i = 0; i < list.Count(); ++i) {
    // The caption is the first column; sub-items 1 and 2 are the second and third.
    rows.push_back({list.Caption(i), list.SubItem(i, 1), list.SubItem(i, 2)});
  }
  return rows;
}

void ClickRow(int row) {
  // LVM_GETITEMRECT takes its request in the `left` member: LVIR_BOUNDS there asks for the whole
  // row. A row from 20 to 36 is then clicked at y = 28.
  RECT r{LVIR_BOUNDS};
  SendMessageA(Main().portList.Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  Click(Main().portList.Handle(), 20, (r.top + r.bottom) / 2);
}

// Compares the number as text and stops at the first match. True needs more than a listed row: the
// main window must also report the port as selected after the click.
bool SelectPort(int port) {
  const std::vector<Row> rows = ListedRows();
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].port != std::to_string(port)) continue;
    ClickRow(static_cast<int>(row));
    return Main().SelectedPort() == port;
  }
  return false;
}

void CloseMainWindow() {
  PostMessageA(Main().Handle(), WM_CLOSE, 0, 0);
  Pump();
}

PortEditor* ModalEditor() { return ModalForm<PortEditor>(); }

bool WithEditor(const std::function<void(PortEditor&)>& action) {
  bool ran = false, still_open = false;
  WhenModal([&] {
    // Set before the editor is looked up, so a missing editor is reported once here and not again
    // after the click.
    ran = true;
    PortEditor* editor = ModalEditor();
    if (!editor) {
      ADD_FAILURE() << "no modal editor";
      return;
    }
    action(*editor);
    still_open = editor->ModalResult() == vcl::mrNone;
    // Ends the modal loop; otherwise the BM_CLICK below would never return.
    if (still_open) editor->SetModalResult(vcl::mrCancel);
  });
  SendMessageA(Main().paramsButton.Handle(), BM_CLICK, 0, 0);
  Pump();
  if (!ran) {
    // Withdraws the waiting action, which refers to this call's local variables and must not run
    // for some later form.
    CancelWhenModal();
    ADD_FAILURE() << "the editor did not run modally";
  }
  return still_open;
}

void WithBackups(const std::function<void(BackupsDialog&)>& action) {
  bool ran = false;
  WhenModal([&] {
    BackupsDialog* dialog = ModalForm<BackupsDialog>();
    if (!dialog) return ADD_FAILURE() << "no backups dialog";
    ran = true;
    // A backup is read off the window's thread: the dialog serves what was read between
    // messages.
    for (int waited = 0; dialog->Reading() && waited < 20000; waited += 20) ServeFor(20);
    // The wait above allows 1000 rounds of 20 ms. A read that is still going then is recorded as a
    // failure, and the action runs all the same.
    EXPECT_FALSE(dialog->Reading()) << "the backups still being read";
    action(*dialog);
    if (dialog->ModalResult() == vcl::mrNone) dialog->SetModalResult(vcl::mrCancel);
  });
  SendMessageA(Main().backupsButton.Handle(), BM_CLICK, 0, 0);
  Pump();
  if (!ran) {
    CancelWhenModal();
    ADD_FAILURE() << "the backups dialog did not run modally";
  }
}

std::string PressNew(const std::function<void(NewPortDialog&)>& in_dialog,
                     const std::function<void(PortEditor&)>& in_editor) {
  std::string offered;
  WhenModal([&] {
    NewPortDialog* dialog = ModalForm<NewPortDialog>();
    if (!dialog) return ADD_FAILURE() << "no new-port dialog";
    // Taken before `in_dialog` can change the field, so it is the number the dialog itself
    // proposed. It stays empty when no dialog ran.
    offered = dialog->numberEdit.Text();
    if (in_editor) {
      // Set up before `in_dialog` runs, since pressing OK there leads on to the editor within the
      // same New click.
      WhenModal([&] {
        PortEditor* editor = ModalEditor();
        if (!editor) return ADD_FAILURE() << "no editor";
        in_editor(*editor);
        if (editor->ModalResult() == vcl::mrNone) editor->SetModalResult(vcl::mrCancel);
      });
    }
    in_dialog(*dialog);
    if (dialog->ModalResult() == vcl::mrNone) dialog->SetModalResult(vcl::mrCancel);
  });
  SendMessageA(Main().newButton.Handle(), BM_CLICK, 0, 0);
  Pump();
  return offered;
}

void ApplyNewPort(int port, const std::string& driver_type) {
  PressNew(
      [&](NewPortDialog& dialog) {
        dialog.numberEdit.SetText(std::to_string(port));
        SendMessageA(dialog.okButton.Handle(), BM_CLICK, 0, 0);
      },
      [&](PortEditor& editor) {
        Retype(editor.ListOf(Field::DriverType).Handle(), driver_type);
        SendMessageA(editor.applyButton.Handle(), BM_CLICK, 0, 0);
        // The sent click returns once Apply has been handled, so the result can be read at once.
        // An editor that refused the input fails here and is then cancelled by PressNew.
        EXPECT_EQ(editor.ModalResult(), vcl::mrOk) << "Apply did not close the editor";
      });
}

void ApplyLabel(int port, const std::string& label) {
  const bool still_open = WithEditorOn(port, [&](PortEditor& e) {
    e.EditOf(Field::Label).SetText(label);
    SendMessageA(e.applyButton.Handle(), BM_CLICK, 0, 0);
  });
  EXPECT_FALSE(still_open) << "Apply did not close the editor";
}

// False also stands for an editor that the action closed; only the recorded failure tells an
// unlisted port apart.
bool WithEditorOn(int port, const std::function<void(PortEditor&)>& action) {
  if (!SelectPort(port)) {
    ADD_FAILURE() << "port " << port << " is not listed";
    return false;
  }
  return WithEditor(action);
}

}  // namespace test
