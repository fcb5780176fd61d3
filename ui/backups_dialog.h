// The backups dialog: lists the backups of the saves, newest first, with when each was
// written and which ports it holds; hands back the keys of the one to restore, once the
// operator has confirmed; opens the backup folder in the file manager. When the folder
// cannot be listed, it says why in the list's place.
#pragma once

#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/vcl/forms.h"
#include "store/regfile_reader.h"
#include "ui/backups_rules.h"

class BackupsDialog : public vcl::TForm {
 public:
  // `unsaved_edits`: applied edits that a restore would drop.
  BackupsDialog(vcl::TForm* owner, platform::BackupFolder& folder, bool unsaved_edits);

  vcl::TLabel backupsCaption;
  vcl::TListView backupList;
  vcl::TLabel unlistedText;  // in the list's place, made only when the folder cannot be listed
  vcl::TLabel changesCaption;
  vcl::TListView changeList;  // what restoring the selected backup would change now
  vcl::TButton restoreButton;
  vcl::TButton openFolderButton;
  vcl::TButton closeButton;

  // The keys of the backup to restore, once the dialog has closed with Restore.
  const std::vector<RegFilePortKey>& Chosen() const { return chosen_; }
  // The name in the folder of the backup to restore.
  const std::string& ChosenName() const { return chosen_name_; }

 private:
  struct Listed {
    platform::BackupEntry entry;
    std::vector<RegFilePortKey> keys;
    std::string ports;    // as the list shows them, or that it cannot be restored
    std::string refusal;  // why it cannot be restored; empty when it can
  };
  void ListBackups();
  Listed ReadBackup(const platform::BackupEntry& entry, const std::string& ports_key);
  void ShowUnlisted(const std::string& text);
  // Below the list: what restoring the selected backup would change in the registry as
  // it stands now, or why it cannot be restored; Restore is there only when it can be
  // restored and would change something.
  void ShowChanges();
  const Listed* SelectedBackup() const;  // nullptr when no row is selected
  void OpenRow();
  void RestoreClick();
  void OpenFolderClick();

  platform::BackupFolder& folder_;
  bool unsaved_edits_;
  std::string unlisted_;        // why the folder cannot be listed; empty when it was
  std::vector<Listed> listed_;  // in the list's order
  backups::RestoreOffer offer_ = backups::RestoreOffer::Nothing;  // the selected backup's
  std::vector<RegFilePortKey> chosen_;
  std::string chosen_name_;
};
