// The port editor: a modal dialog that shows one port's record, lays its fields out by
// driver family, checks the numeric fields as they are typed, and hands back the record
// as applied.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"
#include "store/port_record.h"
#include "ui/conflict_rules.h"
#include "ui/port_editor_fields.h"
#include "ui/port_editor_rules.h"

class PortEditor : public vcl::TForm {
 public:
  // Opens on port `port`'s `record`: a listed port's, or an empty one for a port not
  // listed yet. Apply asks before the port would use what one of the `listed` ports
  // uses.
  PortEditor(vcl::TForm* owner, PortRecord record, int port,
             std::vector<editor::NumberedPort> listed);

  // A field's control, and the label that names it; the typed ones refuse (throw
  // std::logic_error) a field of another kind, or one without a label.
  vcl::TWinControl& ControlOf(editor::Field field);
  vcl::TLabel& LabelOf(editor::Field field);
  vcl::TEdit& EditOf(editor::Field field);
  vcl::TComboBox& ListOf(editor::Field field);
  vcl::TRadioGroup& ChoiceOf(editor::Field field);
  vcl::TCheckBox& TickOf(editor::Field field);

  vcl::TGroupBox optionsGroup;
  vcl::TButton applyButton;
  vcl::TButton cancelButton;

  // The record it was opened on is a new port's copy of another port's settings:
  // Apply is there at once, and asks about what the port would share as if it were
  // `without_copy` (the new number's own entry) before the edit.
  void OpenAsCopy(const PortRecord& without_copy);

  // The record as applied, once the editor has closed with Apply; none after Cancel.
  const std::optional<PortRecord>& Applied() const { return applied_; }

 private:
  // Each field's control, and its label (none for a group or a box, which carries its
  // own caption), made from its row. Declared after the group that holds some of them,
  // so that they go first.
  struct FieldSlot {
    std::unique_ptr<vcl::TLabel> label;
    std::unique_ptr<FieldControl> control;
  };
  FieldSlot& SlotOf(editor::Field field) { return fields_[static_cast<std::size_t>(field)]; }
  template <class Control>
  Control& ControlAs(editor::Field field);

  void CreateControls();
  void CreateField(const editor::FieldRow& row, HWND parent);
  void BindEvents();
  void BindField(const editor::FieldRow& row);
  void FieldChanged(const editor::FieldRow& row);

  void ListDriverTypes();
  void ShowPort();
  void LayOutForDriverType(bool load_defaults);
  void DriverTypePicked();
  void FieldEdited();
  void DescribeComPort();
  void MarkPresentComPorts();
  void CheckNumber(vcl::TEdit& field, const editor::FieldRow& row);
  editor::EditorContents Contents();
  void FocusWholeText(vcl::TWinControl& field);
  void ShowRefusal(const editor::ApplyRefusal& refusal);
  bool ConfirmConflicts(const PortRecord& edited);
  void ApplyClick();

  PortRecord record_;                   // as the editor was opened on it
  std::optional<PortRecord> before_copy_;  // for a copy: the entry without it
  int port_;
  std::vector<editor::NumberedPort> listed_;  // the main window's ports
  std::vector<std::string> driver_types_;     // found in the driver folder
  std::set<int> present_com_ports_;           // the machine's serial ports
  std::array<FieldSlot, editor::kFieldCount> fields_;  // by field
  std::optional<PortRecord> applied_;   // set by Apply
  editor::EditorContents shown_;        // the controls as the port was shown
  bool filling_ = false;                // the editor is filling its own controls
};
