#include "ui/backups_dialog.h"

#include "store/port_keys.h"
#include "store/port_restorer.h"
#include "ui/backups_rules.h"
#include "texts/texts.h"
#include "ui/services.h"

using texts::TextId;

namespace {

constexpr vcl::Bounds kListPlace = {12, 30, 332, 120};  // the list's, or the reason's in its place
constexpr int kButtonsTop = 288;

}  // namespace

BackupsDialog::BackupsDialog(vcl::TForm* owner, platform::BackupFolder& folder,
                             bool unsaved_edits)
    : TForm(owner ? owner->Handle() : nullptr,
            {.caption = texts::Text<TextId::BackupsCaption>(), .client_width = 356,
             .client_height = 324, .context_help = true}),
      folder_(folder),
      unsaved_edits_(unsaved_edits) {
  HWND form = Handle();
  // The label just before the list: the list's name for assistive technology.
  backupsCaption.Create(form, {12, 12, 200, 13}, texts::Text<TextId::BackupsOfTheSaves>());
  backupList.Create(
      form, kListPlace,
      {{texts::Text<TextId::WrittenColumn>(), 130}, {texts::Text<TextId::PortsColumn>(), 180}},
      false);
  changesCaption.Create(form, {12, 160, 300, 13}, texts::Text<TextId::RestoringChanges>());
  changeList.Create(form, {12, 178, 332, 98}, {{texts::Text<TextId::ChangeColumn>(), 310}}, false);
  restoreButton.Create(form, {107, kButtonsTop, 75, 25}, texts::Text<TextId::RestoreButton>());
  restoreButton.SetDefault(true);
  openFolderButton.Create(form, {190, kButtonsTop, 75, 25},
                          texts::Text<TextId::OpenFolderButton>());
  closeButton.Create(form, {269, kButtonsTop, 75, 25}, texts::Text<TextId::CloseButton>());
  closeButton.SetCancel(true);
  closeButton.ModalResult = vcl::mrCancel;
  // What each control is for: its tooltip, its description, F1 and "?".
  backupsCaption.SetExplanation(texts::Text<TextId::BackupListHelp>());
  backupList.SetExplanation(texts::Text<TextId::BackupListHelp>());
  changesCaption.SetExplanation(texts::Text<TextId::ChangeListHelp>());
  changeList.SetExplanation(texts::Text<TextId::ChangeListHelp>());
  restoreButton.SetExplanation(texts::Text<TextId::RestoreHelp>());
  openFolderButton.SetExplanation(texts::Text<TextId::OpenFolderHelp>());
  closeButton.SetExplanation(texts::Text<TextId::CloseBackupsHelp>());
  restoreButton.OnClick = [this](vcl::TObject*) { RestoreClick(); };
  backupList.OnReturn = [this](vcl::TObject*) { OpenRow(); };
  backupList.OnDblClick = [this](vcl::TObject*) { OpenRow(); };
  openFolderButton.OnClick = [this](vcl::TObject*) { OpenFolderClick(); };
  backupList.OnSelectItem = [this](vcl::TObject*) { ShowChanges(); };
  ListBackups();
  if (owner) CentreOver(*owner);  // over the main window
}

// Every backup is read and checked as it is listed: the list says which ports it holds,
// or that it cannot be restored.
void BackupsDialog::ListBackups() {
  const platform::BackupListing listing = platform::ListBackups(folder_);
  if (!listing.error.empty()) return ShowUnlisted(backups::UnlistedText(listing));
  const std::string ports_key = EditorPortsKeyPath(folder_.Is64BitWindows());
  for (const platform::BackupEntry& entry : listing.backups) {
    Listed listed = ReadBackup(entry, ports_key);
    backupList.AddRow({backups::WrittenText(entry.written), listed.ports});
    listed_.push_back(std::move(listed));
  }
  if (!listed_.empty()) backupList.Select(0);
  ShowChanges();
  backupList.SetFocus();
}

void BackupsDialog::ShowChanges() {
  changeList.Clear();
  offer_ = backups::RestoreOffer::Nothing;
  std::vector<std::string> lines;
  if (const Listed* listed = SelectedBackup()) {
    std::vector<std::string> changes;
    if (listed->refusal.empty())
      changes = ChangesOfRestore(listed->keys, *ui::AppServices().registry);
    offer_ = backups::OfferOf(listed->refusal, changes);
    switch (offer_) {
      case backups::RestoreOffer::Ask: lines = std::move(changes); break;
      case backups::RestoreOffer::SayWhyNot: lines = backups::LinesOf(listed->refusal); break;
      case backups::RestoreOffer::Nothing: lines = {texts::Text<TextId::ChangesNothing>()}; break;
    }
  }
  for (const std::string& line : lines) changeList.AddRow({line});
  restoreButton.SetEnabled(offer_ == backups::RestoreOffer::Ask);
}

const BackupsDialog::Listed* BackupsDialog::SelectedBackup() const {
  const int row = backupList.Selected();
  return row >= 0 && row < static_cast<int>(listed_.size()) ? &listed_[row] : nullptr;
}

BackupsDialog::Listed BackupsDialog::ReadBackup(const platform::BackupEntry& entry,
                                                const std::string& ports_key) {
  if (!entry.ordered)
    return {entry, {}, texts::Text<TextId::CannotBeRestored>(), backups::UnorderedText(entry.name)};
  RegFileReading reading;
  std::string bytes, error;
  if (folder_.Read(entry.name, &bytes, &error))
    reading = ReadRegFile(bytes, ports_key);
  else
    reading.refusal = RegFileRefusal{1, error};
  Listed listed{entry, {}, backups::PortsText(reading), {}};
  if (reading.refusal)
    listed.refusal = backups::RefusalText(entry.name, *reading.refusal);
  else
    listed.keys = std::move(reading.keys);
  return listed;
}

// The reason stands where the list would, and is read by screen readers as the text it
// is; nothing can be restored, and the focus waits on Close.
void BackupsDialog::ShowUnlisted(const std::string& text) {
  unlisted_ = text;
  ShowWindow(backupList.Handle(), SW_HIDE);
  unlistedText.CreateWrapping(Handle(), kListPlace, text);
  SetWindowPos(unlistedText.Handle(), backupList.Handle(), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // in z-order too, after the caption
  restoreButton.SetEnabled(false);
  SetActiveControl(closeButton);
}

// Enter or a double-click on a row: a file that is not one of the program's own
// backups is refused in a box that names the file and its first bad line (Restore is
// disabled for it); any other backup goes as Restore goes.
void BackupsDialog::OpenRow() {
  const Listed* listed = SelectedBackup();
  if (listed && offer_ == backups::RestoreOffer::SayWhyNot) {
    vcl::Application->MessageBox(listed->refusal, texts::Text<TextId::BoxCaption>(),
                                 MB_OK | MB_ICONWARNING);
    return;
  }
  RestoreClick();
}

// The operator is asked, No the default. A backup that would change nothing, or cannot
// be restored, is not restored.
void BackupsDialog::RestoreClick() {
  const Listed* listed = SelectedBackup();
  if (!listed || offer_ != backups::RestoreOffer::Ask || !restoreButton.Enabled()) return;
  const int answer = vcl::Application->MessageBox(
      backups::RestoreQuestion(listed->entry, listed->keys, unsaved_edits_),
      texts::Text<TextId::BoxCaption>(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  chosen_ = listed->keys;
  chosen_name_ = listed->entry.name;
  SetModalResult(vcl::mrOk);
}

// A folder that cannot be listed is not opened: the box says why, as the dialog does.
void BackupsDialog::OpenFolderClick() {
  const std::string caption = texts::Text<TextId::BoxCaption>();
  std::string error;
  if (!unlisted_.empty())
    vcl::Application->MessageBox(unlisted_, caption, MB_OK | MB_ICONWARNING);
  else if (!folder_.Show(&error))
    vcl::Application->MessageBox(texts::Text<TextId::FolderNotOpened>(error), caption,
                                 MB_OK | MB_ICONWARNING);
}
