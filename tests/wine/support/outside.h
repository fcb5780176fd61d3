// The program as an operator meets it, from outside: orvanecfg.exe in a process of its
// own, its windows and controls found by their roles (roles.h), driven through their
// message queues, the system's message boxes read as they show.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/wine/support/effects.h"
#include "tests/wine/support/roles.h"

namespace test {

std::string TextOf(HWND window);
std::string ClassOf(HWND window);

// A point in a list view's first row, a few pixels below its column headers.
POINT FirstListRow(HWND list);
// Double-clicks the first row of the main window's port list and waits for the editor
// of that port, captioned `editor_caption`; null when it does not show.
HWND OpenFirstRow(HWND main_window, const char* editor_caption);

void PostClick(HWND window, int x, int y);
void PostDoubleClick(HWND window, int x, int y);
// Each character as the keyboard delivers it to the field: the character, then the
// key's release. (A posted key press would be translated into a second character by
// the program's message loop, in lower case since no shift key is held there.)
void PostText(HWND field, const std::string& text);
// Clicks a field, selects its text and types `text` over it; true once the field shows it.
bool TypeOver(HWND field, const std::string& text);

// A row of a list view of another process, read through memory of that process: its
// texts by column, and whether it carries an image (the mark beside its caption).
struct ListRow {
  std::vector<std::string> texts;
  bool marked = false;
  bool operator==(const ListRow&) const = default;
};
void PrintTo(const ListRow& row, std::ostream* out);
std::vector<ListRow> RowsOf(HWND list, int columns);
// A status bar's text: its simple text while it shows one, else its first panel's.
std::string StatusTextOf(HWND bar);

// Waits for a visible top-level window with this class (null: any) and caption.
HWND WaitForWindow(const char* window_class, const char* caption);

struct ShownBox {
  std::string caption, text;
};
// Reads the system message box with this caption as it shows, does `while_up` (if any)
// while it is up, then presses a button.
ShownBox AnswerMessageBox(const char* caption, int button,
                          const std::function<void()>& while_up = {});

// The system dpi of the programs started while this object lives (Wine's LogPixels).
class SystemDpi {
 public:
  explicit SystemDpi(int dpi) { Set(dpi); }
  ~SystemDpi() { Set(96); }
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;

 private:
  static void Set(int dpi);
};

// orvanecfg.exe, started beside this test program; ended when this object goes.
class OutsideProgram {
 public:
  OutsideProgram() = default;
  ~OutsideProgram();
  OutsideProgram(const OutsideProgram&) = delete;
  OutsideProgram& operator=(const OutsideProgram&) = delete;

  // Starts it and returns its main window once shown with the ports of the registry
  // listed, or null.
  HWND Start();
  // Starts it and returns at once: false when it could not be started.
  bool Launch();
  bool Ended(DWORD timeout_ms = 20000);
  // Ends it at once, as the Task Manager does; true once it has ended.
  bool Kill();
  // Its exit code once it has ended; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  DWORD ProcessId() const { return process_.dwProcessId; }
  // Its main thread, which runs its windows.
  HANDLE Thread() const { return process_.hThread; }
  // The window of the program that has the keyboard focus.
  HWND Focus() const;
  // A key pressed on the keyboard while the focus is in the program: the key down goes
  // to the focus window, through the program's keyboard navigation, once there is one;
  // then its effect awaited.
  ::testing::AssertionResult PressKey(WORD virtual_key, const Effect& effect) const;
  // An access key: the character with Alt held.
  ::testing::AssertionResult PressWithAlt(char key, const Effect& effect) const;

 private:
  ::testing::AssertionResult PostToFocus(UINT message, WPARAM w, LPARAM l,
                                         const Effect& effect) const;

  PROCESS_INFORMATION process_ = {};
};

}  // namespace test
