// The program in the test's own process, as start-up leaves it: for tests that drive
// the main window (and the editor it opens) through their real controls.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/vcl/forms.h"

class BackupsDialog;
class MainWindow;
class NewPortDialog;
class PortEditor;

namespace test {

inline constexpr char kTitle[] = "Orvane Configuration Ports Tool";

// Start-up's state: no BBS keys in the registry, the application titled, its message
// boxes answered by `dialogs`.
void ResetProgram(platform::ScriptedDialogs& dialogs);
// Creates the main window, which starts reading the ports, and leaves it hidden.
void CreateMainWindow();
// Lets the main window's messages run until it has listed the ports it read.
void WaitForPortList();
// Creates and shows the main window, and waits for its port list.
void OpenMainWindow();
// Destroys the main window and opens it anew, as starting the program again does: the
// registry and the message boxes stay as they are.
void RestartProgram();
// Destroys the main window, drops the quit request its close left, removes the BBS
// keys and gives the message boxes back to the system.
void EndProgram();

// The main window that OpenMainWindow opened.
MainWindow& Main();

// A row of the port list: its three columns.
struct Row {
  std::string port, type, label;
  bool operator==(const Row&) const = default;
};
void PrintTo(const Row& row, std::ostream* out);
std::vector<Row> ListedRows();

// A left click in the middle of a row of the port list.
void ClickRow(int row);
// Clicks the row of a listed port; false when it is not listed.
bool SelectPort(int port);
// Posts WM_CLOSE to the main window and lets it act: its question takes the answer
// queued in the scripted boxes.
void CloseMainWindow();

// The form of this class running modally, or null.
template <class Form>
Form* ModalForm() {
  Form* found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found_pointer) -> BOOL {
        auto* form = dynamic_cast<Form*>(vcl::TWinControl::FromHandle(window));
        if (form && form->Modal()) *reinterpret_cast<Form**>(found_pointer) = form;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The port editor running modally, or null.
PortEditor* ModalEditor();
// Presses Params and runs `action` on the editor while its modal loop runs. Returns
// whether the editor was still open when the action ended; it is then cancelled.
bool WithEditor(const std::function<void(PortEditor&)>& action);
// Selects a listed port, then WithEditor.
bool WithEditorOn(int port, const std::function<void(PortEditor&)>& action);
// Presses Backups… and runs `action` on the Backups dialog while it is up, once it has
// read the backups and the selected one's preview; a dialog still open after it is closed.
void WithBackups(const std::function<void(BackupsDialog&)>& action);
// Presses New and runs `in_dialog` on the new-port dialog while it is up; when it ends
// with OK, `in_editor` runs on the editor that opens. Returns what the dialog's field
// offered. A dialog or editor still open after its action is cancelled.
std::string PressNew(const std::function<void(NewPortDialog&)>& in_dialog,
                     const std::function<void(PortEditor&)>& in_editor = nullptr);
// New, the port's number, OK; then the driver type typed in the editor, and Apply.
void ApplyNewPort(int port, const std::string& driver_type);

// Opens the editor on a listed port, puts `label` into its Label field and applies it:
// an applied edit, as the operator makes one.
void ApplyLabel(int port, const std::string& label);

}  // namespace test
