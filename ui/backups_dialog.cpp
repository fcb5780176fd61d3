#include "ui/backups_dialog.h"

#include "store/port_keys.h"
#include "ui/backups_rules.h"
#include "ui/captions.h"

BackupsDialog::BackupsDialog(vcl::TForm* owner, platform::BackupFolder& folder,
                             bool unsaved_edits)
    : TForm(owner ? owner->Handle() : nullptr, {"Backups", 356, 236}),
      folder_(folder),
      unsaved_edits_(unsaved_edits) {
  HWND form = Handle();
  // The label just before the list: the list's name for assistive technology.
  backupsCaption.Create(form, {12, 12, 200, 13}, "&Backups of the saves:");
  backupList.Create(form, {12, 30, 332, 160}, {{"Written", 130}, {"Ports", 180}}, false);
  restoreButton.Create(form, {107, 200, 75, 25}, "&Restore");
  restoreButton.SetDefault(true);
  openFolderButton.Create(form, {190, 200, 75, 25}, "&Open folder");
  closeButton.Create(form, {269, 200, 75, 25}, "Close");
  closeButton.Cancel = true;
  closeButton.ModalResult = vcl::mrCancel;
  restoreButton.OnClick = [this](vcl::TObject*) { RestoreClick(); };
  backupList.OnReturn = [this](vcl::TObject*) { RestoreClick(); };
  backupList.OnDblClick = [this](vcl::TObject*) { RestoreClick(); };
  openFolderButton.OnClick = [this](vcl::TObject*) { OpenFolderClick(); };
  ListBackups();
  if (owner) CentreOver(*owner);  // over the main window
}

// Every backup is read and checked as it is listed: the list says which ports it holds,
// or that it cannot be restored.
void BackupsDialog::ListBackups() {
  std::string folder, error;
  folder_.MakeFolder(&folder, &error);  // the folder is known once it stands
  const std::string ports_key = EditorPortsKeyPath(folder_.Is64BitWindows());
  for (const platform::BackupEntry& entry : platform::ListBackups(folder_)) {
    Listed listed{entry, {}, {}};
    std::string bytes;
    if (folder_.Read(entry.name, &bytes, &error))
      listed.reading = ReadRegFile(bytes, ports_key);
    else
      listed.reading.refusal = RegFileRefusal{1, error};
    listed.ports = backups::PortsText(listed.reading);
    const int row = backupList.AddRow(backups::WrittenText(entry.written));
    backupList.AddSubItem(row, listed.ports);
    listed_.push_back(std::move(listed));
  }
  if (!listed_.empty()) backupList.Select(0);
  restoreButton.SetEnabled(!listed_.empty());
  backupList.SetFocus();
}

// A file that is not one of the program's own backups is refused, naming the file and
// its first bad line; otherwise the operator is asked, No the default.
void BackupsDialog::RestoreClick() {
  const int row = backupList.Selected();
  if (row < 0 || row >= static_cast<int>(listed_.size())) return;
  const Listed& listed = listed_[row];
  const std::string caption(ui::kBoxCaption);
  if (listed.reading.refusal) {
    vcl::Application->MessageBox(backups::RefusalText(listed.entry.name, *listed.reading.refusal),
                                 caption, MB_OK | MB_ICONWARNING);
    return;
  }
  const int answer = vcl::Application->MessageBox(
      backups::RestoreQuestion(listed.entry, listed.ports, unsaved_edits_), caption,
      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  chosen_ = listed.reading.keys;
  chosen_name_ = listed.entry.name;
  SetModalResult(vcl::mrOk);
}

void BackupsDialog::OpenFolderClick() {
  std::string error;
  if (!folder_.Show(&error))
    vcl::Application->MessageBox("The backup folder cannot be opened: " + error + ".",
                                 std::string(ui::kBoxCaption), MB_OK | MB_ICONWARNING);
}
