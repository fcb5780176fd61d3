// The main window: the list of installed ports, the Params, New, Remove and Backups
// buttons, and the question on closing. It owns the port table: the loader fills it, the editor hands
// back the records it applies, and the save writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_watch_win32.h"
#include "platform/vcl/forms.h"
#include "store/port_follower.h"
#include "store/port_loader.h"
#include "store/port_record.h"
#include "store/port_saver.h"

class MainWindow : public vcl::TForm {
 public:
  MainWindow();
  ~MainWindow() override;

  vcl::TLabel installedPortsCaption;
  vcl::TListView portList;
  vcl::TButton paramsButton;
  vcl::TButton newButton;
  vcl::TButton removeButton;
  vcl::TButton backupsButton;
  vcl::TStatusBar statusBar;

  // The port of the row selected at the last list click, or 0; that row's position.
  int SelectedPort() const { return selected_port_; }
  int SelectedRow() const { return selected_row_; }
  // Whether closing asks to save: an edit was applied, and no answer dropped it.
  bool AsksToSave() const { return ask_to_save_; }
  const PortTable& Ports() const { return ports_; }
  // Whether the ports are still being read (the list fills once they are).
  bool ReadingPorts() const { return reading_ != nullptr; }

 private:
  // The port numbers in the list.
  std::vector<int> ListedPorts() const;
  int PortOfRow(int row) const;
  // Lists a port with its type and label; the row's position.
  int AddPortRow(int port);
  // The ports read since the window was made go to the table and the list, the reading
  // finished first; once the window is up, or when an action needs them before.
  void ListPortsRead();
  void ShowPorts(PortsRead read);
  void SelectionChanged();
  bool PortSelected();
  void ParamsClick();
  void NewClick();
  void RemoveClick();
  // The selected port's key, as the registry holds it, onto the clipboard as the text
  // that a backup and `orvanecfg export` hold.
  void CopyPort();
  void RemovePort(int port);
  void BackupsClick();
  // Empties the table and the list and loads them anew from the registry; `status`
  // then goes to the status bar.
  void ReloadPorts(const std::string& status);
  // Opens the editor on `port`: a listed port, or a number not listed, which Apply adds
  // (the port's entry tells which), empty or with the settings of the port `copied`.
  void OpenEditor(int port, int copied = 0);
  int HighlightedPort() const;
  void ShowPortRow(int port);
  // The watch of the ports key is due: when another program's changes have settled, the
  // list follows; when the watch stopped, the status bar says so.
  void PortsKeyChanged();
  // `tell`: the status bar says what was found.
  void FollowRegistry(bool tell = true);
  // `tell`: the status bar says what was found.
  void ShowFollowed(const PortsFollowed& followed, bool tell = true);
  void ShowReloadedRow(const PortChanged& change);
  void AskToSave(bool& can_close);
  void SaveOnClose(vcl::TCloseAction& action);
  void TellAboutBackup(const std::string& warning);
  void DropRowsOfPortsGone(const SaveResult& saved);
  // New is there while fewer than 99 ports are listed.
  void UpdateNewButton();
  void ShowWhetherModified();
  void SessionEndCancelled();

  PortTable ports_;
  // Armed before the ports are read. Made, and served, on the window's thread only: a
  // registry wait ends with the thread that asked for it.
  platform::SystemKeyWatch ports_watch_;
  std::unique_ptr<PortsReading> reading_;
  PortFollower follower_;
  int port_in_editor_ = 0;          // the port the editor is open on, or 0
  bool changed_in_editor_ = false;  // the ports key changed while the editor was open
  uint32_t notify_message_;  // identifier of "ORVANECFG_NOTIFY"
  int selected_port_ = 0;
  int selected_row_ = 0;
  bool ask_to_save_ = false;
};

// The program: creates the main window and runs until it closes.
int RunPortsTool();
