#include "ui/main_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/exception.h"
#include "platform/single_instance_win32.h"
#include "platform/strtoint.h"
#include "platform/text.h"
#include "platform/ui_languages_win32.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "store/port_list.h"
#include "store/port_restorer.h"
#include "store/port_saver.h"
#include "ui/backups_dialog.h"
#include "ui/new_port_dialog.h"
#include "ui/new_port_rules.h"
#include "ui/port_editor.h"
#include "ui/services.h"
#include "texts/texts.h"

using texts::TextId;

namespace {

// The port list as the store sees it, over the main window's list view; the rows
// added while it lives are drawn once, when it ends.
class ListViewPortList : public PortList {
 public:
  explicit ListViewPortList(vcl::TListView& list) : list_(list) { list_.BeginUpdate(); }
  ~ListViewPortList() override { list_.EndUpdate(); }
  void Clear() override { list_.Clear(); }
  void AddRow(const std::vector<std::string>& texts) override { list_.AddRow(texts); }

 private:
  vcl::TListView& list_;
};

// Keeps the list hidden while it lives, and gives it back the focus if it had it: rows go
// into a hidden list several times faster than into a shown one (every row added to a
// shown list redraws it in part, even while it is not drawn), which is worth it for the
// first rows of an empty list.
class HiddenWhileFilled {
 public:
  explicit HiddenWhileFilled(vcl::TListView& list)
      : list_(list), had_focus_(GetFocus() == list.Handle()) {
    ShowWindow(list_.Handle(), SW_HIDE);
  }
  ~HiddenWhileFilled() {
    ShowWindow(list_.Handle(), SW_SHOWNA);
    if (had_focus_) list_.SetFocus();
  }

 private:
  vcl::TListView& list_;
  bool had_focus_;
};

// Asks the operator about values that another program changed too, once for the same
// values however often the save is tried (again without a backup, say).
class LostUpdatesAsked {
 public:
  LostUpdateAnswer Answer(const std::vector<LostUpdate>& lost) {
    for (const auto& [asked, answer] : answers_) {
      if (asked == lost) return answer;
    }
    const int button = vcl::Application->MessageBox(
        LostUpdatesQuestion(lost), texts::Text<TextId::SaveBoxCaption>(),
        MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    const LostUpdateAnswer answer =
        button == IDYES  ? LostUpdateAnswer::kWriteOurs
        : button == IDNO ? LostUpdateAnswer::kKeepTheirs
                         : LostUpdateAnswer::kSaveNothing;  // Cancel, Esc, the close box
    answers_.emplace_back(lost, answer);
    return answer;
  }

 private:
  std::vector<std::pair<std::vector<LostUpdate>, LostUpdateAnswer>> answers_;
};

}  // namespace

MainWindow::MainWindow()
    : TForm(nullptr, {texts::Text<TextId::MainWindowCaption>(), 328, 329}),
      ports_watch_(*ui::AppServices().registry, kPortsKeyPath),
      reading_(std::make_unique<PortsReading>(*ui::AppServices().registry)),
      notify_message_(ui::AppServices().messages->Register("ORVANECFG_NOTIFY")) {
  HWND parent = Handle();
  // In the order of the keyboard, each label just before the control it names: that
  // is the name that assistive technology gives the control.
  installedPortsCaption.Create(parent, {131, 20, 66, 13}, texts::Text<TextId::InstalledPorts>());
  portList.Create(parent, {20, 52, 289, 137},
                  {{texts::Text<TextId::PortColumn>(), 50}, {texts::Text<TextId::TypeColumn>(), 50},
                   {texts::Text<TextId::LabelColumn>(), 185}});
  paramsButton.Create(parent, {126, 217, 75, 25}, texts::Text<TextId::ParamsButton>());
  newButton.Create(parent, {209, 217, 75, 25}, texts::Text<TextId::NewButton>());
  removeButton.Create(parent, {126, 250, 75, 25}, texts::Text<TextId::RemoveButton>());
  backupsButton.Create(parent, {209, 250, 75, 25}, texts::Text<TextId::BackupsButton>());
  statusBar.Create(parent, {0, 310, 328, 19}, 50);
  // The window's grid: the title over the middle of the list, the buttons two by two
  // (those of one column as wide as each other), the status bar across.
  installedPortsCaption.SetGridCell({.row = 0, .align = vcl::Align::kCentre});
  portList.SetGridCell({.row = 1});
  paramsButton.SetGridCell({.band = 1, .column = 0, .row = 0});
  newButton.SetGridCell({.band = 1, .column = 1, .row = 0});
  removeButton.SetGridCell({.band = 1, .column = 0, .row = 1});
  backupsButton.SetGridCell({.band = 1, .column = 1, .row = 1});
  statusBar.SetGridCell({.band = 2, .align = vcl::Align::kAcross});
  // What each control is for: its tooltip, its description for a screen reader, F1.
  installedPortsCaption.SetExplanation(texts::Text<TextId::PortListHelp>());
  portList.SetExplanation(texts::Text<TextId::PortListHelp>());
  paramsButton.SetExplanation(texts::Text<TextId::ParamsHelp>());
  newButton.SetExplanation(texts::Text<TextId::NewHelp>());
  removeButton.SetExplanation(texts::Text<TextId::RemoveHelp>());
  backupsButton.SetExplanation(texts::Text<TextId::BackupsHelp>());

  // Once the window is up (the notice comes after its showing), the ports read meanwhile
  // are listed.
  OnNotice = [this](vcl::TObject*) { ListPortsRead(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { SaveOnClose(action); };
  OnCloseQuery = [this](vcl::TObject*, bool& can_close) { AskToSave(can_close); };
  OnEndSessionCancelled = [this](vcl::TObject*) { SessionEndCancelled(); };
  // The selection follows the list however it changes: clicks, arrow keys, Home and
  // End, page keys, type-ahead. Enter on a row opens it, as a double-click does.
  portList.OnClick = [this](vcl::TObject*) { SelectionChanged(); };
  portList.OnSelectItem = [this](vcl::TObject*) { SelectionChanged(); };
  portList.OnDblClick = [this](vcl::TObject*) { ParamsClick(); };
  portList.OnReturn = [this](vcl::TObject*) { ParamsClick(); };
  paramsButton.OnClick = [this](vcl::TObject*) { ParamsClick(); };
  newButton.OnClick = [this](vcl::TObject*) { NewClick(); };
  removeButton.OnClick = [this](vcl::TObject*) { RemoveClick(); };
  portList.OnDeleteKey = [this](vcl::TObject*) { RemoveClick(); };
  portList.OnCopyKey = [this](vcl::TObject*) { CopyPort(); };
  backupsButton.OnClick = [this](vcl::TObject*) { BackupsClick(); };
  portList.SetFocus();
  PostNotice();
  // Another program's changes are followed once it has stopped writing for a moment (a
  // key and its values written one after the other are one change), or at least once a
  // second while it goes on.
  for (auto scope : {platform::KeyWatch::kKey, platform::KeyWatch::kAbove}) {
    vcl::Application->WatchEvent(ports_watch_.EventOf(scope),
                                 [this, scope] { ports_watch_.Signalled(scope); });
  }
  vcl::Application->WatchEvent(ports_watch_.Timer(), [this] { PortsKeyChanged(); });
}

MainWindow::~MainWindow() {
  for (auto scope : {platform::KeyWatch::kKey, platform::KeyWatch::kAbove})
    vcl::Application->ForgetEvent(ports_watch_.EventOf(scope));
  vcl::Application->ForgetEvent(ports_watch_.Timer());
}

void MainWindow::ListPortsRead() {
  if (!reading_) return;
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);  // shown whole first
  PortsRead read = reading_->Take();
  reading_.reset();
  HiddenWhileFilled hidden(portList);
  ShowPorts(std::move(read));
}

// With no port listed, the status bar says where the ports were looked for and what was
// found there.
void MainWindow::ShowPorts(PortsRead read) {
  PortsFound found{PortsFound::kPorts};
  {
    ListViewPortList list(portList);
    found = ListPorts(std::move(read), ports_, list);
  }
  if (portList.Count() == 0) statusBar.SetSimpleText(DescribeNoPorts(found));
  UpdateNewButton();
}

void MainWindow::UpdateNewButton() {
  newButton.SetEnabled(portList.Count() < new_port::kHighestPort);
}

std::vector<int> MainWindow::ListedPorts() const {
  std::vector<int> ports;
  for (int row = 0; row < portList.Count(); ++row) ports.push_back(PortOfRow(row));
  return ports;
}

int MainWindow::PortOfRow(int row) const { return platform::StrToInt(portList.Caption(row)); }

int MainWindow::AddPortRow(int port) {
  return portList.AddRow({std::to_string(port), ports_[port].Driver, ports_[port].Label});
}

void MainWindow::SelectionChanged() {
  int row = portList.Selected();
  if (row < 0) {
    selected_port_ = 0;
    return;
  }
  selected_port_ = PortOfRow(row);
  selected_row_ = row;
}

// Whether a row is highlighted; when rows are listed and none is, the operator is told.
bool MainWindow::PortSelected() {
  if (selected_port_ == 0 && portList.Count() > 0)
    vcl::Application->MessageBox(texts::Text<TextId::SelectAPort>(),
                                 texts::Text<TextId::BoxCaption>(), MB_OK);
  return selected_port_ != 0;
}

void MainWindow::CopyPort() {
  const int row = portList.Selected();
  if (row < 0) return;
  ui::Services& services = ui::AppServices();
  RegFileKey key;
  if (ReadPortKeyAsStored(*services.registry, PortOfRow(row), services.backups->Is64BitWindows(),
                          &key) != platform::kErrorSuccess)
    return;  // no key yet, or none that can be read: nothing to copy
  std::u16string text = platform::Utf16FromLeBytes(RegFileText({key}));
  if (text.starts_with(u'\xFEFF')) text.erase(0, 1);
  if (!OpenClipboard(Handle())) return;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(char16_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

void MainWindow::ParamsClick() {
  ListPortsRead();
  if (PortSelected()) OpenEditor(selected_port_);
}

// The editor hands back the record it applied; the port's row and the status bar then
// show it. A new port that was not applied leaves no trace.
void MainWindow::OpenEditor(int port, int copied) {
  std::vector<editor::NumberedPort> listed;
  for (int other : ListedPorts()) listed.push_back({other, ports_[other]});
  const PortRecord record =
      copied ? new_port::CopyOfSettings(ports_[copied], ports_[port]) : ports_[port];
  auto editor = vcl::CreateForm<PortEditor>(this, record, port, std::move(listed));
  if (copied) editor->OpenAsCopy(ports_[port]);
  editor->SetTop(Top() + Scaled(20));
  editor->SetLeft(Left() - Scaled(35));
  editor->SetCaption(texts::Text<TextId::PortNumbered>(port));
  // While the editor is open its port is not read again; what changed meanwhile is
  // followed once it closes, applied or not.
  port_in_editor_ = port;
  const bool applied = editor->ShowModal() == vcl::mrOk && editor->Applied();
  port_in_editor_ = 0;
  if (applied) {
    ports_[port] = *editor->Applied();
    editor.reset();
    ShowPortRow(port);
    ask_to_save_ = true;
    statusBar.SetPanelText(0, texts::Text<TextId::Modified>());
  }
  if (std::exchange(changed_in_editor_, false)) FollowRegistry();
}

// The port's row shows the record as applied, in place of its old row (a new port may
// have none); the sorted list puts it in its place. The row is selected, so that the
// keyboard operator keeps their place.
void MainWindow::ShowPortRow(int port) {
  const int old_row = portList.FindRow(std::to_string(port));
  if (old_row >= 0) portList.DeleteRow(old_row);
  const int row = AddPortRow(port);
  portList.Select(row);
  selected_port_ = port;
  selected_row_ = row;
}

// The port of the highlighted row, or 0.
int MainWindow::HighlightedPort() const {
  const int row = portList.Selected();
  return row >= 0 ? PortOfRow(row) : 0;
}

// Asks for the number of a port that is not listed yet, then opens the editor on an
// empty record for it, or on a copy of the highlighted port's settings: nothing is
// listed or kept until Apply.
void MainWindow::NewClick() {
  ListPortsRead();
  const std::vector<int> listed = ListedPorts();
  const std::optional<int> offered = new_port::LowestFreePort(listed);
  if (!offered) return;
  auto dialog = vcl::CreateForm<NewPortDialog>(this, *offered, listed, HighlightedPort());
  if (dialog->ShowModal() != vcl::mrOk) return;
  const int port = dialog->Port();
  const int copied = dialog->CopiedPort();
  dialog.reset();
  OpenEditor(port, copied);
  UpdateNewButton();
}

// Asks first, No the default; the port's key goes at the save, after its backup.
void MainWindow::RemoveClick() {
  ListPortsRead();
  if (!PortSelected()) return;
  const int port = selected_port_;
  if (ports_[port].HasKey()) {
    if (const std::string why = WhyNotRemovable(*ui::AppServices().registry, port); !why.empty()) {
      vcl::Application->MessageBox(why, texts::Text<TextId::BoxCaption>(), MB_OK | MB_ICONWARNING);
      return;
    }
  }
  const int answer = vcl::Application->MessageBox(texts::Text<TextId::RemovePortQuestion>(port),
                                                  texts::Text<TextId::BoxCaption>(),
                                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer == IDYES) RemovePort(port);
}

// The row goes, and the row in its place is selected. A port whose key exists stays in
// the table as removed, for the save; a new port that was never saved leaves no trace.
void MainWindow::RemovePort(int port) {
  ports_[port].MarkRemoved();
  const int row = portList.FindRow(std::to_string(port));
  portList.DeleteRow(row);
  selected_port_ = 0;
  if (portList.Count() > 0) portList.Select(std::min(row, portList.Count() - 1));
  ask_to_save_ = ports_.AnyUnsaved();
  ShowWhetherModified();
  UpdateNewButton();
}

// The dialog hands back the keys of the backup that the operator chose and confirmed,
// with the preview that was confirmed; the restore puts them back, leaving what another
// program changed since the preview, and the list shows the registry as it then stands, with
// the ports put back named in the status bar. A restore that would change nothing, or
// that lacks a right, writes nothing and leaves the list and its edits as they are.
void MainWindow::BackupsClick() {
  ListPortsRead();
  ui::Services& services = ui::AppServices();
  auto dialog = vcl::CreateForm<BackupsDialog>(this, *services.backups, ports_.AnyUnsaved());
  if (dialog->ShowModal() != vcl::mrOk) return;
  const std::vector<RegFilePortKey> keys = dialog->Chosen();
  const std::string restored_backup = dialog->ChosenName();
  const RestorePreview preview = dialog->ChosenPreview();
  dialog.reset();
  const RestoreResult restored =
      RestorePorts(keys, *services.registry, *services.messages, notify_message_,
                   *services.backups, restored_backup, &preview);
  const std::string caption = texts::Text<TextId::BoxCaption>();
  auto tell = [&](const std::string& text) {
    vcl::Application->MessageBox(text, caption, MB_OK | MB_ICONWARNING);
  };
  if (!restored.missing_rights.empty()) return tell(DescribeRestore(restored));
  if (!restored.backup_error.empty())
    return tell(texts::Text<TextId::NothingRestoredNoBackup>(restored.backup_error));
  if (ChangedNothing(restored)) {
    TellAboutBackup(restored.backup_warning);
    return tell(texts::Text<TextId::NothingRestoredAlreadyHeld>());
  }
  ReloadPorts(DescribePutBack(restored));
  if (!restored.Whole()) tell(DescribeRestore(restored));
  TellAboutBackup(restored.backup_warning);
}

// Empties the table and the list and loads them anew from the registry; `status`, when
// not empty, is shown in the status bar.
void MainWindow::ReloadPorts(const std::string& status) {
  ports_ = PortTable{};
  follower_.Forget();
  selected_port_ = selected_row_ = 0;
  ask_to_save_ = false;
  portList.Clear();
  statusBar.SetPanelText(0, "");
  ShowPorts(ReadPorts(*ui::AppServices().registry));
  if (portList.Count() > 0) portList.Select(0);
  if (!status.empty()) statusBar.SetSimpleText(status);
}

void MainWindow::PortsKeyChanged() {
  const platform::KeyWatch::Outcome due = ports_watch_.TimerSignalled();
  if (due.settled) {
    ListPortsRead();
    if (port_in_editor_ != 0) changed_in_editor_ = true;
    FollowRegistry();
  }
  if (due.stopped) statusBar.SetSimpleText(DescribeWatchStopped(*ports_watch_.Failure()));
}

void MainWindow::FollowRegistry(bool tell) {
  ShowFollowed(follower_.Follow(*ui::AppServices().registry, ports_, port_in_editor_), tell);
}

// Rows of ports read again are added, removed or updated in place, so that the selected
// row and the first row shown stay the operator's; rows of the operator's ports that
// another program changed carry a mark. The status bar says what happened.
void MainWindow::ShowFollowed(const PortsFollowed& followed, bool tell) {
  const int top_port = portList.Count() > 0 ? PortOfRow(portList.TopRow()) : 0;
  portList.BeginUpdate();
  for (const PortChanged& change : followed.reloaded) ShowReloadedRow(change);
  for (int row = 0; row < portList.Count(); ++row)
    portList.SetMarked(row, followed.marked.contains(PortOfRow(row)));
  portList.EndUpdate();
  if (const int top = portList.FindRow(std::to_string(top_port)); top >= 0)
    portList.ScrollToTop(top);
  if (selected_port_ != 0) {
    selected_row_ = portList.FindRow(std::to_string(selected_port_));
    if (selected_row_ < 0) selected_port_ = selected_row_ = 0;
  }
  UpdateNewButton();
  if (const std::string status = DescribeFollowed(followed); tell && !status.empty())
    statusBar.SetSimpleText(status);
}

// The port keeps one row at most, in place where it has one, whatever the list held.
void MainWindow::ShowReloadedRow(const PortChanged& change) {
  const std::string caption = std::to_string(change.port);
  const int row = portList.FindRow(caption);
  for (int extra; row >= 0 && (extra = portList.FindRow(caption, row)) >= 0;)
    portList.DeleteRow(extra);
  if (row >= 0 && change.kind == PortChanged::kRemoved) {
    portList.DeleteRow(row);
  } else if (row >= 0) {
    portList.SetSubItem(row, 1, ports_[change.port].Driver);
    portList.SetSubItem(row, 2, ports_[change.port].Label);
  } else if (change.kind != PortChanged::kRemoved) {
    AddPortRow(change.port);
  }
}

void MainWindow::AskToSave(bool& can_close) {
  if (!ask_to_save_) return;
  const int answer = vcl::Application->MessageBox(
      texts::Text<TextId::SaveConfiguration>(), texts::Text<TextId::SaveBoxCaption>(),
      MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) {
    ask_to_save_ = false;
  } else if (answer != IDYES) {
    can_close = false;  // Cancel, Esc or the box's close button
  }
}

// Saves the configuration, after a backup of the port keys that it changes. When a
// right that the save needs is missing, nothing is saved and the window stays open with
// every edit. When no backup can be written, the operator is told why and decides: Yes
// saves without one, No saves nothing and keeps the window open. When a port cannot be
// written whole, the window stays open with what is still unsaved, and the operator is
// told what became of each port; what was written is saved for good.
void MainWindow::SaveOnClose(vcl::TCloseAction& action) {
  if (!ask_to_save_) return;
  ui::Services& services = ui::AppServices();
  LostUpdatesAsked asked;
  auto save = [&](platform::BackupFolder* backups) {
    return SavePorts(ports_, *services.registry, *services.messages, notify_message_, backups,
                     [&](const std::vector<LostUpdate>& lost) { return asked.Answer(lost); });
  };
  SaveResult saved = save(services.backups);
  if (!saved.backup_error.empty()) {
    const int answer = vcl::Application->MessageBox(
        texts::Text<TextId::SaveWithoutBackup>(saved.backup_error),
        texts::Text<TextId::SaveBoxCaption>(), MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES) {
      action = vcl::caNone;
      return;
    }
    saved = save(nullptr);
  }
  ask_to_save_ = ports_.AnyUnsaved();
  // The list follows the keys as the save left them, the tool's own writes told to
  // nobody: the rows of the edits left unsaved keep their marks where another program
  // changed their keys, a port left removed goes, one that could not be removed comes
  // back.
  if (!saved.cancelled && (ask_to_save_ || !saved.Whole())) {
    DropRowsOfPortsGone(saved);
    FollowRegistry(false);
  }
  ShowWhetherModified();
  if (saved.cancelled || ask_to_save_) action = vcl::caNone;  // edits kept unsaved stay
  if (saved.cancelled) return;
  if (saved.Whole()) return TellAboutBackup(saved.backup_warning);
  action = vcl::caNone;
  if (saved.backup_warning.empty()) throw platform::Exception(DescribeSave(saved));
  throw platform::Exception(
      texts::Text<TextId::ReportAndBackupWarning>(DescribeSave(saved), saved.backup_warning));
}

// The rows of the ports that the save left without an entry.
void MainWindow::DropRowsOfPortsGone(const SaveResult& saved) {
  for (const KeyChange& change : saved.ports) {
    if (ports_[change.port].HoldsPort()) continue;
    if (const int row = portList.FindRow(std::to_string(change.port)); row >= 0)
      portList.DeleteRow(row);
  }
}

// What the operator must know of the backup of a save or restore that went through.
void MainWindow::TellAboutBackup(const std::string& warning) {
  if (warning.empty()) return;
  vcl::Application->MessageBox(warning, texts::Text<TextId::BoxCaption>(), MB_OK | MB_ICONWARNING);
}

// "Modified" while an applied edit is not saved.
void MainWindow::ShowWhetherModified() {
  statusBar.SetPanelText(0, ports_.AnyUnsaved() ? texts::Text<TextId::Modified>() : "");
}

// The session goes on after all (another program refused to let it end): applied edits
// that are still unsaved make closing ask again, even when No was answered for the end.
void MainWindow::SessionEndCancelled() {
  ask_to_save_ = ports_.AnyUnsaved();
  ShowWhetherModified();
}

int RunPortsTool() {
  texts::ChooseLanguage(platform::PreferredUiLanguages());
  // Before anything else: a second start in the session loads nothing, brings the
  // first forward and ends; when the first does not answer, the operator is told why
  // nothing comes forward.
  platform::SingleInstance instance(L"OrvanecfgSingleInstance",
                                    [] { vcl::Application->BringToFront(); });
  if (!instance.First()) {
    if (!instance.BringFirstForward()) {
      vcl::Application->MessageBox(texts::Text<TextId::NotAnswering>(),
                                   texts::Text<TextId::AppTitle>(), MB_OK | MB_ICONWARNING);
    }
    return 0;
  }
  try {
    vcl::Application->Initialize();
    vcl::Application->SetTitle(texts::Text<TextId::AppTitle>());
    MainWindow* main_window = nullptr;
    vcl::Application->CreateForm(main_window);
    const std::unique_ptr<MainWindow> owned(main_window);  // ends a reading still going on
    vcl::Application->Run();
  } catch (const platform::Exception& error) {
    vcl::Application->ShowException(error);
  }
  return 0;
}
