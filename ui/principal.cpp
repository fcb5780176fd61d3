#include "ui/principal.h"

#include "platform/exception.h"
#include "platform/strtoint.h"
#include "store/cargaregistro.h"
#include "store/portlist.h"
#include "store/portrecord.h"
#include "store/saveports.h"
#include "ui/newport.h"
#include "ui/newport_rules.h"
#include "ui/puertos.h"
#include "ui/services.h"

TForm1* Form1 = nullptr;

namespace {

// The port table lives from start-up to the end of the program.
[[maybe_unused]] const bool port_table_allocated = (PortTable = AllocatePortTable()) != nullptr;

const char kTitle[] = "Orvane Configuration Ports Tool";
const char kCaption[] = "Orvanecfg";

// The port list as the store sees it, over the main window's list view; the rows
// added while it lives are drawn once, when it ends.
class ListViewPortList : public PortList {
 public:
  explicit ListViewPortList(vcl::TListView& list) : list_(list) { list_.BeginUpdate(); }
  ~ListViewPortList() override { list_.EndUpdate(); }
  void Clear() override { list_.Clear(); }
  int AddRow(const std::string& caption) override { return list_.AddRow(caption); }
  void AddSubItem(int row, const std::string& text) override { list_.AddSubItem(row, text); }

 private:
  vcl::TListView& list_;
};

}  // namespace

TForm1::TForm1() : TForm(nullptr, {"Orvane Ports Add-in", 328, 296}) {
  HWND parent = Handle();
  // In the order of the keyboard, each label just before the control it names: that
  // is the name that assistive technology gives the control.
  Label1.Create(parent, {131, 20, 66, 13}, "Installed Ports");
  ListView1.Create(parent, {20, 52, 289, 137}, {{"Port", 50}, {"Type", 50}, {"Label", 185}});
  Botonparams.Create(parent, {126, 217, 75, 25}, "&Params");
  Botonnuevo.Create(parent, {209, 217, 75, 25}, "&New");
  StatusBar1.Create(parent, {0, 277, 328, 19}, 50);

  OnCreate = [this](vcl::TObject* sender) { FormCreate(sender); };
  OnClose = [this](vcl::TObject* sender, vcl::TCloseAction& action) { FormClose(sender, action); };
  OnCloseQuery = [this](vcl::TObject* sender, bool& can_close) { FormCloseQuery(sender, can_close); };
  OnEndSessionCancelled = [this](vcl::TObject*) { SessionEndCancelled(); };
  // The selection follows the list however it changes: clicks, arrow keys, Home and
  // End, page keys, type-ahead. Enter on a row opens it, as a double-click does.
  ListView1.OnClick = [this](vcl::TObject* sender) { ListView1Click(sender); };
  ListView1.OnSelectItem = [this](vcl::TObject* sender) { ListView1Click(sender); };
  ListView1.OnDblClick = [this](vcl::TObject* sender) { BotonparamsClick(sender); };
  ListView1.OnReturn = [this](vcl::TObject* sender) { BotonparamsClick(sender); };
  Botonparams.OnClick = [this](vcl::TObject* sender) { BotonparamsClick(sender); };
  Botonnuevo.OnClick = [this](vcl::TObject* sender) { BotonnuevoClick(sender); };
  ListView1.SetFocus();
}

// Loads the ports. With none listed, the status bar says where they were looked for
// and what was found there.
void TForm1::FormCreate(vcl::TObject*) {
  PortsFound found{PortsFound::kPorts};
  {
    ListViewPortList ports(ListView1);
    found = LoadPorts(*ui::AppServices().registry, ports);
  }
  if (ListView1.Count() == 0) StatusBar1.SetSimpleText(DescribeNoPorts(found));
  UpdateNewButton();
}

void TForm1::UpdateNewButton() { Botonnuevo.SetEnabled(ListView1.Count() < newport::kHighestPort); }

std::vector<int> TForm1::ListedPorts() const {
  std::vector<int> ports;
  for (int row = 0; row < ListView1.Count(); ++row) ports.push_back(std::stoi(ListView1.Caption(row)));
  return ports;
}

void TForm1::ListView1Click(vcl::TObject*) {
  int row = ListView1.Selected();
  if (row < 0) {
    SelectedPort = 0;
    return;
  }
  SelectedPort = platform::StrToInt(ListView1.Caption(row));
  SelectedRow = row;
}

void TForm1::BotonparamsClick(vcl::TObject*) {
  if (SelectedPort != 0) {
    OpenEditor(SelectedPort, false);
  } else if (ListView1.Count() > 0) {
    vcl::Application->MessageBox("Select a Port", kCaption, MB_OK);
  }
}

void TForm1::OpenEditor(int port, bool new_port) {
  const int listed_port = SelectedPort, listed_row = SelectedRow;
  SelectedPort = port;  // the editor shows and applies this port's record
  auto editor = vcl::CreateForm<TForm11>(this);
  editor->NewPort = new_port;
  editor->SetTop(Top() + Scaled(20));
  editor->SetLeft(Left() - Scaled(35));
  editor->SetCaption("Port " + std::to_string(port));
  const bool applied = editor->ShowModal() == vcl::mrOk;
  // A new port that was not applied leaves no trace, and the list's selection stands.
  if (new_port && !applied) SelectedPort = listed_port, SelectedRow = listed_row;
}

// Asks for the number of a port that is not listed yet, then opens the editor on an
// empty record for it: nothing is listed or kept until Apply.
void TForm1::BotonnuevoClick(vcl::TObject*) {
  const std::vector<int> listed = ListedPorts();
  const std::optional<int> offered = newport::LowestFreePort(listed);
  if (!offered) return;
  auto dialog = vcl::CreateForm<TNewPortForm>(this, *offered, listed);
  if (dialog->ShowModal() != vcl::mrOk) return;
  const int port = dialog->Port();
  dialog.reset();
  OpenEditor(port, true);
  UpdateNewButton();
}

void TForm1::FormCloseQuery(vcl::TObject*, bool& CanClose) {
  if (!ConfigModified) return;
  int answer = vcl::Application->MessageBox("Save Configuration?", "Orvane Ports Configurator",
                                            MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) {
    ConfigModified = false;
  } else if (answer != IDYES) {
    CanClose = false;  // Cancel, Esc or the box's close button
  }
}

// Saves the configuration, after a backup of the port keys that it changes. When no
// backup can be written, the operator is told why and decides: Yes saves without one,
// No saves nothing and keeps the window open. When an applied port cannot be written
// whole, the window stays open with that port still unsaved, so that nothing edited is
// lost unannounced; the ports that were saved are saved for good.
void TForm1::FormClose(vcl::TObject*, vcl::TCloseAction& Action) {
  ui::Services& services = ui::AppServices();
  SaveResult saved = SavePorts(*services.registry, *services.messages, services.backups);
  if (!saved.backup_error.empty()) {
    const int answer = vcl::Application->MessageBox(
        saved.backup_error + "\n\nSave without a backup?", "Orvane Ports Configurator",
        MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES) {
      Action = vcl::caNone;
      return;
    }
    saved = SavePorts(*services.registry, *services.messages, nullptr);
  }
  ShowWhetherModified();
  if (saved.failures.empty()) return;
  Action = vcl::caNone;
  throw platform::Exception(DescribeSaveFailures(saved.failures));
}

// "Modified" while an applied edit is not saved.
void TForm1::ShowWhetherModified() {
  StatusBar1.SetPanelText(0, AnyPortUnsaved() ? "Modified" : "");
}

// The session goes on after all (another program refused to let it end): applied edits
// that are still unsaved make closing ask again, even when No was answered for the end.
void TForm1::SessionEndCancelled() {
  ConfigModified = AnyPortUnsaved();
  ShowWhetherModified();
}

int RunPortsTool() {
  try {
    NotifyMessage = ui::AppServices().messages->Register("ORVANECFG_NOTIFY");
    vcl::Application->Initialize();
    vcl::Application->SetTitle(kTitle);
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  } catch (const platform::Exception& error) {
    vcl::Application->ShowException(error);
  }
  return 0;
}
