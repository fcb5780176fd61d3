// The backups dialog: lists the backups of the saves, newest first, with when each was
// written and which ports it holds; hands back the keys of the one to restore, once the
// operator has confirmed; opens the backup folder in the file manager.
#pragma once

#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/vcl/forms.h"
#include "store/regfile_reader.h"

class BackupsDialog : public vcl::TForm {
 public:
  // `unsaved_edits`: applied edits that a restore would drop.
  BackupsDialog(vcl::TForm* owner, platform::BackupFolder& folder, bool unsaved_edits);

  vcl::TLabel backupsCaption;
  vcl::TListView backupList;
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
    RegFileReading reading;
    std::string ports;
  };
  void ListBackups();
  void RestoreClick();
  void OpenFolderClick();

  platform::BackupFolder& folder_;
  bool unsaved_edits_;
  std::vector<Listed> listed_;  // in the list's order
  std::vector<RegFilePortKey> chosen_;
  std::string chosen_name_;
};
