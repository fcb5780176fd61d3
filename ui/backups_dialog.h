// The backups dialog: lists the backups of the saves, newest first, with when each was
// written and which ports it holds; hands back the keys of the one to restore, once the
// operator has confirmed, with the preview it was confirmed from; opens the backup folder
// in the file manager. When the folder cannot be listed, it says why in the list's place.
// The backups are read, and the restore previewed, off the window's thread: a large one
// takes its time while the dialog shows that it is reading and answers as ever.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/vcl/forms.h"
#include "store/port_restorer.h"
#include "store/regfile_reader.h"
#include "ui/backups_rules.h"

class BackupsDialog : public vcl::TForm {
 public:
  // `unsaved_edits`: applied edits that a restore would drop.
  BackupsDialog(vcl::TForm* owner, platform::BackupFolder& folder, bool unsaved_edits);
  ~BackupsDialog() override;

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
  // The preview that the operator confirmed the restore from.
  const RestorePreview& ChosenPreview() const { return chosen_preview_; }
  // Whether the backups, or the restore of the selected one, are still being read.
  bool Reading() const { return reading_ || previewing_; }

 private:
  class Reader;  // reads off the window's thread
  struct Listed {
    platform::BackupEntry entry;
    std::shared_ptr<const std::vector<RegFilePortKey>> keys;  // shared with the previews
    std::string ports;    // as the list shows them, or that it cannot be restored
    std::string refusal;  // why it cannot be restored; empty when it can
  };
  static Listed ReadBackup(platform::BackupFolder& folder, const platform::BackupEntry& entry,
                           const std::string& ports_key);
  void ListBackups();
  void ShowListed(std::vector<Listed> listed);
  void ShowUnlisted(const std::string& text);
  // Below the list: what restoring the selected backup would change in the registry as
  // it stands now, or why it cannot be restored; Restore is there only when it can be
  // restored and would change something. Worked out off the window's thread; the list
  // says meanwhile that it is reading.
  void ShowChanges();
  void ShowPreview(int asked, RestorePreview preview);
  void ShowOffer(const std::string& refusal, std::vector<std::string> changes);
  void ShowReading();
  // Serves what the reader hands over for a moment, so that the dialog shows small
  // backups read at once; what takes longer is served between messages.
  void AwaitBriefly();
  void ServeReadings(std::chrono::milliseconds patience);
  const Listed* SelectedBackup() const;  // nullptr when no row is selected
  void OpenRow();
  void RestoreClick();
  void OpenFolderClick();

  platform::BackupFolder& folder_;
  bool unsaved_edits_;
  bool reading_ = false;     // the backups are being read
  bool previewing_ = false;  // the restore of the selected one is being previewed
  bool awaiting_ = false;
  std::atomic<int> previews_asked_ = 0;  // counts the previews asked for: only the last is shown
  std::string unlisted_;        // why the folder cannot be listed; empty when it was
  std::vector<Listed> listed_;  // in the list's order
  backups::RestoreOffer offer_ = backups::RestoreOffer::Nothing;  // the selected backup's
  RestorePreview preview_;      // the selected backup's, as shown
  std::vector<RegFilePortKey> chosen_;
  std::string chosen_name_;
  RestorePreview chosen_preview_;
  std::unique_ptr<Reader> reader_;  // last: it goes first, while all it uses is there
};
