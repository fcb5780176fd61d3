#include "tests/wine/support/main_window.h"

#include "platform/win32.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include "shared/port_table.h"
#include "store/port_record.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace test {

namespace {

void ResetSharedState() {
  ResetPortTable();
  SelectedPort = SelectedRow = 0;
  ConfigModified = Populating = DriverTypeChanged = false;
}

void DestroyMainWindow() {
  delete Form1;
  Form1 = nullptr;
  MSG quit;
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace

void ResetProgram(platform::ScriptedDialogs& dialogs) {
  RemoveOrvaneKeys();
  ResetSharedState();
  NotifyMessage = RegisterWindowMessageA("ORVANECFG_NOTIFY");
  vcl::Application->Initialize();
  vcl::Application->SetTitle(kTitle);
  dialogs.Clear();
  dialogs.WhileShown = nullptr;
  vcl::Application->SetDialogs(&dialogs);
}

void OpenMainWindow() {
  vcl::Application->CreateForm(Form1);
  Form1->Show();
  Pump();
}

void RestartProgram() {
  DestroyMainWindow();
  ResetSharedState();
  OpenMainWindow();
}

void EndProgram() {
  DestroyMainWindow();
  vcl::Application->SetDialogs(nullptr);
  RemoveOrvaneKeys();
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.port << ", " << row.type << ", " << row.label << "}";
}

std::vector<Row> ListedRows() {
  std::vector<Row> rows;
  const vcl::TListView& list = Form1->portList;
  for (int i = 0; i < list.Count(); ++i) {
    rows.push_back({list.Caption(i), list.SubItem(i, 1), list.SubItem(i, 2)});
  }
  return rows;
}

void ClickRow(int row) {
  RECT r{LVIR_BOUNDS};
  SendMessageA(Form1->portList.Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  Click(Form1->portList.Handle(), 20, (r.top + r.bottom) / 2);
}

bool SelectPort(int port) {
  const std::vector<Row> rows = ListedRows();
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].port != std::to_string(port)) continue;
    ClickRow(static_cast<int>(row));
    return SelectedPort == port;
  }
  return false;
}

void CloseMainWindow() {
  PostMessageA(Form1->Handle(), WM_CLOSE, 0, 0);
  Pump();
}

PortEditor* ModalEditor() { return ModalForm<PortEditor>(); }

bool WithEditor(const std::function<void(PortEditor&)>& action) {
  bool ran = false, still_open = false;
  WhenModal([&] {
    ran = true;
    PortEditor* editor = ModalEditor();
    if (!editor) {
      ADD_FAILURE() << "no modal editor";
      return;
    }
    action(*editor);
    still_open = editor->ModalResult() == vcl::mrNone;
    if (still_open) editor->SetModalResult(vcl::mrCancel);
  });
  SendMessageA(Form1->paramsButton.Handle(), BM_CLICK, 0, 0);
  Pump();
  if (!ran) {
    CancelWhenModal();
    ADD_FAILURE() << "the editor did not run modally";
  }
  return still_open;
}

bool WithEditorOn(int port, const std::function<void(PortEditor&)>& action) {
  if (!SelectPort(port)) {
    ADD_FAILURE() << "port " << port << " is not listed";
    return false;
  }
  return WithEditor(action);
}

}  // namespace test
