// The port editor: a modal dialog that shows one port's record, lays its fields out by
// driver family, checks the numeric fields as they are typed, and hands back the record
// as applied.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"
#include "store/port_record.h"
#include "ui/conflict_rules.h"
#include "ui/port_editor_rules.h"

class PortEditor : public vcl::TForm {
 public:
  // Opens on port `port`'s `record`: a listed port's, or an empty one for a port not
  // listed yet. Apply asks before the port would use what one of the `listed` ports
  // uses.
  PortEditor(vcl::TForm* owner, PortRecord record, int port,
             std::vector<editor::NumberedPort> listed);

  vcl::TLabel comCaption;
  vcl::TComboBox comBox;
  vcl::TLabel channelsCaption;
  vcl::TEdit channelsEdit;
  vcl::TLabel paclenCaption;
  vcl::TEdit paclenEdit;
  vcl::TLabel maxFrameCaption;
  vcl::TEdit maxFrameEdit;
  vcl::TLabel fwdChannelsCaption;
  vcl::TEdit fwdChannelsEdit;
  vcl::TLabel labelCaption;
  vcl::TEdit labelEdit;
  vcl::TRadioGroup portUseGroup;
  vcl::TLabel maxBlockCaption;
  vcl::TEdit maxBlockEdit;
  vcl::TLabel fwdMinuteCaption;
  vcl::TEdit fwdMinuteEdit;
  vcl::TLabel fwdPeriodCaption;
  vcl::TEdit fwdPeriodEdit;
  vcl::TLabel addressCaption;
  vcl::TEdit addressEdit;
  vcl::TLabel speedCaption;
  vcl::TComboBox speedBox;
  vcl::TLabel multiCaption;
  vcl::TEdit multiEdit;
  vcl::TCheckBox disableCheck;
  vcl::TLabel driverTypeCaption;
  vcl::TComboBox driverTypeBox;
  vcl::TGroupBox optionsGroup;
  vcl::TCheckBox uiListsCheck;
  vcl::TCheckBox yappCheck;
  vcl::TCheckBox gatewayCheck;
  vcl::TCheckBox readOnlyCheck;
  vcl::TButton applyButton;
  vcl::TButton cancelButton;

  // The record it was opened on is a new port's copy of another port's settings:
  // Apply is there at once, and asks about what the port would share as if it were
  // `without_copy` (the new number's own entry) before the edit.
  void OpenAsCopy(const PortRecord& without_copy);

  // The record as applied, once the editor has closed with Apply; none after Cancel.
  const std::optional<PortRecord>& Applied() const { return applied_; }

 private:
  // A field's control, and the label that names it (none for a box or a group, which
  // carries its own caption).
  struct FieldControls {
    vcl::TLabel* caption;
    vcl::TWinControl* control;
  };
  FieldControls ControlsOf(editor::Field field);
  vcl::TWinControl& ControlOf(editor::Field field) { return *ControlsOf(field).control; }

  void CreateControls();
  void CreateField(const editor::FieldRow& row, HWND parent);
  void BindEvents();
  void BindField(const editor::FieldRow& row);
  // Puts what `contents` holds for a field into its control.
  void Put(const editor::FieldRow& row, const editor::EditorContents& contents);
  // Reads a field's control into `contents`.
  void Take(const editor::FieldRow& row, editor::EditorContents& contents);

  void ListDriverTypes();
  void ShowPort();
  void LayOutForDriverType(bool load_defaults);
  void DriverTypePicked();
  void FieldEdited();
  void DescribeComPort();
  void MarkPresentComPorts();
  void CheckNumber(vcl::TEdit& field, std::string_view message);
  editor::EditorContents Contents();
  void ShowRefusal(const editor::ApplyRefusal& refusal);
  bool ConfirmConflicts(const PortRecord& edited);
  void ApplyClick();

  PortRecord record_;                   // as the editor was opened on it
  std::optional<PortRecord> before_copy_;  // for a copy: the entry without it
  int port_;
  std::vector<editor::NumberedPort> listed_;  // the main window's ports
  std::vector<std::string> driver_types_;     // found in the driver folder
  std::set<int> present_com_ports_;           // the machine's serial ports
  std::optional<PortRecord> applied_;   // set by Apply
  editor::EditorContents shown_;        // the controls as the port was shown
  bool filling_ = false;                // the editor is filling its own controls
};
