#include "ui/backups_dialog.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "store/port_keys.h"
#include "store/port_restorer.h"
#include "ui/backups_rules.h"
#include "texts/texts.h"
#include "ui/services.h"

using texts::TextId;

namespace {

constexpr vcl::Bounds kListPlace = {12, 30, 332, 120};  // the list's, or the reason's in its place
constexpr int kButtonsTop = 288;
// How long the window's thread waits for a reading before it shows that it is reading.
constexpr std::chrono::milliseconds kPatience{100};

}  // namespace

// The dialog's reader: a thread of its own that does the jobs given to it in order, and
// hands what each makes of its result to the window's thread, where it runs between
// messages (OnNotice). Where no thread can be started, a job is done at once.
class BackupsDialog::Reader {
 public:
  // A job is done on the reader's thread, and returns what is to be done with its result
  // on the window's thread (nothing, when empty).
  using Job = std::function<std::function<void()>()>;

  explicit Reader(const vcl::TForm& form) : form_(form) {
    try {
      thread_ = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
    }
  }
  // The job under way is finished first; those waiting are dropped.
  ~Reader() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    job_came_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Do(Job job) {
    if (!thread_.joinable()) return Hand(job());
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    job_came_.notify_all();
  }
  // On the window's thread: what has been handed over, after waiting up to `patience`
  // for something.
  std::vector<std::function<void()>> Take(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    handed_.wait_for(lock, patience, [this] { return !done_.empty(); });
    return std::exchange(done_, {});
  }

 private:
  void Serve() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        job_came_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
      }
      Hand(job());
    }
  }
  void Hand(std::function<void()> then) {
    if (!then) return;
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      done_.push_back(std::move(then));
    }
    form_.PostNotice();
    handed_.notify_all();
  }

  const vcl::TForm& form_;
  std::mutex mutex_;
  std::condition_variable job_came_, handed_;
  std::vector<Job> jobs_;
  std::vector<std::function<void()>> done_;
  bool stopping_ = false;
  std::thread thread_;
};

BackupsDialog::BackupsDialog(vcl::TForm* owner, platform::BackupFolder& folder,
                             bool unsaved_edits)
    : TForm(owner ? owner->Handle() : nullptr,
            {.caption = texts::Text<TextId::BackupsCaption>(), .client_width = 356,
             .client_height = 324, .context_help = true}),
      folder_(folder),
      unsaved_edits_(unsaved_edits),
      reader_(std::make_unique<Reader>(*this)) {
  HWND form = Handle();
  // The label just before the list: the list's name for assistive technology.
  backupsCaption.Create(form, {12, 12, 200, 13}, texts::Text<TextId::BackupsOfTheSaves>());
  backupList.Create(
      form, kListPlace,
      {{texts::Text<TextId::WrittenColumn>(), 130}, {texts::Text<TextId::PortsColumn>(), 180}},
      false);
  changesCaption.Create(form, {12, 160, 300, 13}, texts::Text<TextId::RestoringChanges>());
  changeList.Create(form, {12, 178, 332, 98}, {{texts::Text<TextId::ChangeColumn>(), 310}}, false,
                    true);  // held: a large backup's changes fill it at once
  restoreButton.Create(form, {107, kButtonsTop, 75, 25}, texts::Text<TextId::RestoreButton>());
  restoreButton.SetDefault(true);
  openFolderButton.Create(form, {190, kButtonsTop, 75, 25},
                          texts::Text<TextId::OpenFolderButton>());
  closeButton.Create(form, {269, kButtonsTop, 75, 25}, texts::Text<TextId::CloseButton>());
  // The dialog's grid: each list below its caption, then the buttons side by side.
  backupsCaption.SetGridCell({.row = 0});
  backupList.SetGridCell({.row = 1});
  changesCaption.SetGridCell({.row = 2});
  changeList.SetGridCell({.row = 3});
  restoreButton.SetGridCell({.band = 1, .column = 0});
  openFolderButton.SetGridCell({.band = 1, .column = 1});
  closeButton.SetGridCell({.band = 1, .column = 2});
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
  OnNotice = [this](vcl::TObject*) { ServeReadings({}); };
  ListBackups();
  if (owner) CentreOver(*owner);  // over the main window
}

BackupsDialog::~BackupsDialog() { reader_.reset(); }  // before the window goes

// Every backup is read and checked as it is listed: the list says which ports it holds,
// or that it cannot be restored.
void BackupsDialog::ListBackups() {
  const platform::BackupListing listing = platform::ListBackups(folder_);
  if (!listing.error.empty()) return ShowUnlisted(backups::UnlistedText(listing));
  for (const platform::BackupEntry& entry : listing.backups)
    backupList.AddRow({backups::WrittenText(entry.written), texts::Text<TextId::BackupBeingRead>()});
  if (!listing.backups.empty()) {
    reading_ = true;
    reader_->Do([this, entries = listing.backups,
                 ports_key = EditorPortsKeyPath(folder_.Is64BitWindows())] {
      std::vector<Listed> listed;
      for (const platform::BackupEntry& entry : entries)
        listed.push_back(ReadBackup(folder_, entry, ports_key));
      return std::function<void()>(
          [this, listed = std::move(listed)]() mutable { ShowListed(std::move(listed)); });
    });
    backupList.Select(0);
  }
  ShowChanges();
  backupList.SetFocus();
  AwaitBriefly();
}

void BackupsDialog::ShowListed(std::vector<Listed> listed) {
  reading_ = false;
  listed_ = std::move(listed);
  for (int row = 0; row < static_cast<int>(listed_.size()); ++row)
    backupList.SetSubItem(row, 1, listed_[row].ports);
  ShowChanges();
}

void BackupsDialog::ShowChanges() {
  const int asked = ++previews_asked_;  // a preview under way is of another row by now
  previewing_ = false;
  preview_ = {};
  const Listed* listed = SelectedBackup();
  if (reading_) return ShowReading();
  if (!listed || !listed->refusal.empty())
    return ShowOffer(listed ? listed->refusal : std::string(), {});
  previewing_ = true;
  ShowReading();
  reader_->Do([this, asked, keys = listed->keys, &registry = *ui::AppServices().registry] {
    if (asked != previews_asked_) return std::function<void()>();  // asked for another since
    return std::function<void()>([this, asked, preview = PreviewRestore(*keys, registry)]() mutable {
      ShowPreview(asked, std::move(preview));
    });
  });
  AwaitBriefly();
}

// A preview of a row no longer selected is dropped.
void BackupsDialog::ShowPreview(int asked, RestorePreview preview) {
  if (asked != previews_asked_) return;
  previewing_ = false;
  std::vector<std::string> lines = preview.lines;
  preview_ = std::move(preview);
  ShowOffer({}, std::move(lines));
}

void BackupsDialog::ShowOffer(const std::string& refusal, std::vector<std::string> changes) {
  std::vector<std::string> lines;
  offer_ = SelectedBackup() ? backups::OfferOf(refusal, changes) : backups::RestoreOffer::Nothing;
  if (SelectedBackup()) {
    switch (offer_) {
      case backups::RestoreOffer::Ask: lines = std::move(changes); break;
      case backups::RestoreOffer::SayWhyNot: lines = backups::LinesOf(refusal); break;
      case backups::RestoreOffer::Nothing: lines = {texts::Text<TextId::ChangesNothing>()}; break;
    }
  }
  changeList.SetRows(lines);
  restoreButton.SetEnabled(offer_ == backups::RestoreOffer::Ask);
}

// While reading: the list says so, and nothing can be restored yet.
void BackupsDialog::ShowReading() {
  changeList.SetRows({texts::Text<TextId::ReadingBackup>()});
  offer_ = backups::RestoreOffer::Nothing;
  restoreButton.SetEnabled(false);
}

void BackupsDialog::AwaitBriefly() {
  if (awaiting_) return;  // served by the caller's wait
  awaiting_ = true;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  for (auto now = std::chrono::steady_clock::now(); Reading() && now < until;
       now = std::chrono::steady_clock::now())
    ServeReadings(std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
  awaiting_ = false;
}

void BackupsDialog::ServeReadings(std::chrono::milliseconds patience) {
  for (std::function<void()>& then : reader_->Take(patience)) then();
}

const BackupsDialog::Listed* BackupsDialog::SelectedBackup() const {
  const int row = backupList.Selected();
  return row >= 0 && row < static_cast<int>(listed_.size()) ? &listed_[row] : nullptr;
}

BackupsDialog::Listed BackupsDialog::ReadBackup(platform::BackupFolder& folder,
                                                const platform::BackupEntry& entry,
                                                const std::string& ports_key) {
  if (!entry.ordered)
    return {entry, {}, texts::Text<TextId::CannotBeRestored>(), backups::UnorderedText(entry.name)};
  RegFileReading reading;
  std::string bytes, error;
  if (folder.Read(entry.name, &bytes, &error))
    reading = ReadRegFile(bytes, ports_key);
  else
    reading.refusal = RegFileRefusal{1, error};
  Listed listed{entry, {}, backups::PortsText(reading), {}};
  if (reading.refusal)
    listed.refusal = backups::RefusalText(entry.name, *reading.refusal);
  else
    listed.keys = std::make_shared<const std::vector<RegFilePortKey>>(std::move(reading.keys));
  return listed;
}

// The reason stands where the list would, and is read by screen readers as the text it
// is; nothing can be restored, and the focus waits on Close.
void BackupsDialog::ShowUnlisted(const std::string& text) {
  unlisted_ = text;
  ShowWindow(backupList.Handle(), SW_HIDE);
  unlistedText.CreateWrapping(Handle(), kListPlace, text);
  unlistedText.SetGridCell(backupList.GridCell());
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
      backups::RestoreQuestion(listed->entry, *listed->keys, unsaved_edits_),
      texts::Text<TextId::BoxCaption>(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  chosen_ = *listed->keys;
  chosen_name_ = listed->entry.name;
  chosen_preview_ = preview_;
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
