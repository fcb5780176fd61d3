#include "ui/port_editor.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "store/driver_discovery.h"
#include "store/serial_ports.h"
#include "texts/texts.h"
#include "ui/services.h"

using editor::Field;

using editor::FieldKind;
using editor::FieldRow;
using texts::TextId;

namespace {

// The refusal of a use of a field that the field's kind does not allow: a fault of the
// program.
std::logic_error Misuse(Field field, std::string_view what) {
  return std::logic_error("the field \"" + texts::TextOf(editor::RowOf(field).name) + "\" " +
                          std::string(what));
}

}  // namespace

PortEditor::PortEditor(vcl::TForm* owner, PortRecord record, int port,
                       std::vector<editor::NumberedPort> listed)
    : TForm(owner ? owner->Handle() : nullptr,
            {.caption = "", .client_width = 391, .client_height = 344, .left = 577, .top = 106,
             .context_help = true}),
      record_(std::move(record)),
      port_(port),
      listed_(std::move(listed)) {
  CreateControls();
  BindEvents();
}

vcl::TWinControl& PortEditor::ControlOf(Field field) { return SlotOf(field).control->Window(); }

vcl::TLabel& PortEditor::LabelOf(Field field) {
  if (!SlotOf(field).label)
    throw Misuse(field, "has no label");
  return *SlotOf(field).label;
}

template <class Control>
Control& PortEditor::ControlAs(Field field) {
  if (auto* control = dynamic_cast<Control*>(&ControlOf(field))) return *control;
  throw Misuse(field, "has a control of another kind");
}

vcl::TEdit& PortEditor::EditOf(Field field) { return ControlAs<vcl::TEdit>(field); }
vcl::TComboBox& PortEditor::ListOf(Field field) { return ControlAs<vcl::TComboBox>(field); }
vcl::TRadioGroup& PortEditor::ChoiceOf(Field field) { return ControlAs<vcl::TRadioGroup>(field); }
vcl::TCheckBox& PortEditor::TickOf(Field field) { return ControlAs<vcl::TCheckBox>(field); }

// In the keyboard's tab order, each label just before the control that it names: that
// is the name that assistive technology gives the control.
void PortEditor::CreateControls() {
  HWND form = Handle();
  for (const FieldRow& row : editor::kFields) {
    if (row.in_options && !optionsGroup.Handle()) {
      optionsGroup.Create(form, BoundsOf(editor::kOptionsGroupPlace),
                          texts::Text<TextId::OptionsGroup>());
      optionsGroup.SetGridCell(editor::kOptionsGroupCell);
    }
    CreateField(row, row.in_options ? optionsGroup.Handle() : form);
  }
  LabelOf(editor::kAddressBox).ReserveRoomFor(editor::AddressCaptions());
  applyButton.Create(form, {304, 270, 75, 25}, texts::Text<TextId::ApplyButton>());
  applyButton.SetDefault(true);
  applyButton.SetEnabled(false);
  cancelButton.Create(form, {304, 308, 75, 25}, texts::Text<TextId::EditorCancelButton>());
  applyButton.SetGridCell(editor::kApplyCell);
  cancelButton.SetGridCell(editor::kCancelCell);
  cancelButton.SetCancel(true);
  cancelButton.ModalResult = vcl::mrCancel;
  applyButton.SetExplanation(texts::Text<TextId::ApplyHelp>());
  cancelButton.SetExplanation(texts::Text<TextId::EditorCancelHelp>());
}

void PortEditor::CreateField(const FieldRow& row, HWND parent) {
  FieldSlot& slot = SlotOf(row.field);
  if (editor::HasLabel(row)) {
    slot.label = std::make_unique<vcl::TLabel>();
    slot.label->Create(parent, BoundsOf(row.caption_place), texts::TextOf(row.caption));
  }
  if (slot.label) slot.label->SetGridCell(editor::CaptionCell(row));
  slot.control = MakeFieldControl(row, parent);
  slot.control->Window().SetGridCell(row.cell);
  if (!row.help) return;
  const std::string explanation = texts::TextOf(*row.help);  // the label's too
  slot.control->Window().SetExplanation(explanation);
  if (slot.label) slot.label->SetExplanation(explanation);
}

void PortEditor::BindEvents() {
  OnCreate = [this](vcl::TObject*) { ListDriverTypes(); };
  OnShow = [this](vcl::TObject*) { ShowPort(); };
  OnActivate = [this](vcl::TObject*) { LayOutForDriverType(false); };
  applyButton.OnClick = [this](vcl::TObject*) { ApplyClick(); };
  for (const FieldRow& row : editor::kFields) BindField(row);
  // A click on the group's own surface counts as an edit as well.
  optionsGroup.OnClick = [this](vcl::TObject*) { FieldEdited(); };
}

// Any change of a field's contents by the operator counts as an edit: typed, pasted,
// cleared, picked with the mouse or the keys, ticked. A numeric field is checked at each
// key release.
void PortEditor::BindField(const FieldRow& row) {
  SlotOf(row.field).control->OnEdited = [this, &row] { FieldChanged(row); };
  if (row.caption_click_counts)
    LabelOf(row.field).OnClick = [this](vcl::TObject*) { FieldEdited(); };
  if (row.number_message) {
    vcl::TEdit& edit = EditOf(row.field);
    edit.OnKeyUp = [this, &edit, &row](vcl::TObject*, uint16_t&, vcl::TShiftState) {
      CheckNumber(edit, row);
    };
  }
}

// The driver type re-lays the form; a pick in the COM list also says whether the machine
// has that serial port.
void PortEditor::FieldChanged(const FieldRow& row) {
  if (row.kind == FieldKind::kTypedList) return DriverTypePicked();
  FieldEdited();
  if (row.marks_present_ports) DescribeComPort();
}

// ---------------------------------------------------------------- opening

// The driver types found in the BBS's driver folder.
void PortEditor::ListDriverTypes() {
  filling_ = true;
  vcl::TComboBox& driver_type_box = ListOf(Field::DriverType);
  driver_type_box.Clear();
  ui::Services& services = ui::AppServices();
  driver_types_ = DiscoverDriverTypes(*services.registry, *services.files);
  for (const std::string& type : driver_types_) driver_type_box.AddItem(type);
  present_com_ports_ = PresentComPorts(*services.registry);
  MarkPresentComPorts();
  filling_ = false;
}

void PortEditor::MarkPresentComPorts() {
  vcl::TComboBox& com_box = ListOf(Field::Com);
  std::set<int> marked;
  for (int index = 0; index < com_box.Count(); ++index) {
    const std::optional<int> number = ComPortNumber(com_box.Item(index));
    if (number && present_com_ports_.contains(*number)) marked.insert(index);
  }
  com_box.SetMarks(marked, texts::Text<TextId::PresentMark>());
}

// Assistive technology reads, with the COM box, when its number names no serial port
// present on this machine.
void PortEditor::DescribeComPort() {
  vcl::TComboBox& com_box = ListOf(Field::Com);
  com_box.SetDescription(com_box.Enabled() ? ComAbsenceNote(com_box.Text(), present_com_ports_)
                                           : "");
}

// Puts the port's record into the controls.
void PortEditor::ShowPort() {
  filling_ = true;
  const editor::EditorContents view = editor::ViewOf(record_);
  for (const FieldRow& row : editor::kFields) SlotOf(row.field).control->Put(view[row.field]);
  const std::string& driver_type = view[Field::DriverType].text;
  LabelOf(editor::kAddressBox).SetCaption(editor::AddressCaptionOf(driver_type));
  filling_ = false;
  // What the port shows, as Apply reads it, with the driver type's layout that the
  // activation puts on it: Apply writes only what differs from this.
  shown_ = Contents();
  shown_.enabled = editor::LayoutFor(driver_type).EnabledBoxes();
  if (before_copy_) applyButton.SetEnabled(true);  // a copy is an edit already
}

void PortEditor::OpenAsCopy(const PortRecord& without_copy) { before_copy_ = without_copy; }

// ---------------------------------------------------------------- driver layout

// Lays the fields out for the driver type in the "Type:" box, and with `load_defaults`
// (the operator has just picked it) loads its defaults. A label goes with its field.
void PortEditor::LayOutForDriverType(bool load_defaults) {
  filling_ = true;
  const std::string driver_type = ListOf(Field::DriverType).Text();
  const editor::DriverLayout layout = editor::LayoutFor(driver_type);
  for (const FieldRow& row : editor::kFields) {
    const std::optional<bool> enabled = layout.Enabled(row.field);
    if (!enabled) continue;
    FieldSlot& slot = SlotOf(row.field);
    if (slot.label) slot.label->SetEnabled(*enabled);
    slot.control->Window().SetEnabled(*enabled);
  }
  if (layout.address_caption) LabelOf(editor::kAddressBox).SetCaption(*layout.address_caption);
  if (load_defaults) {
    const editor::DriverDefaults defaults = editor::DefaultsFor(driver_type);
    for (Field field : defaults.loaded) SlotOf(field).control->Put(defaults.values[field]);
  }
  filling_ = false;
  DescribeComPort();
}

void PortEditor::DriverTypePicked() {
  LayOutForDriverType(true);
  applyButton.SetEnabled(true);
}

// ---------------------------------------------------------------- editing

void PortEditor::FieldEdited() {
  if (!filling_) applyButton.SetEnabled(true);
}

// Only for a key that went down in the field: the release of Tab that brought the
// focus here, or of the Enter that closed this check's own box, is not the operator
// typing here. An empty field is left alone: the check itself empties fields.
void PortEditor::CheckNumber(vcl::TEdit& field, const FieldRow& row) {
  if (!field.ReleasedKeyWentDownHere() || field.Text().empty()) return;
  if (editor::FieldNumber(field.Text())) return;
  FocusControl(field);
  field.SetText("");
  vcl::Application->MessageBox(*editor::NumberMessage(row), texts::Text<TextId::BoxCaption>(),
                               MB_OK | MB_ICONINFORMATION);
  FocusWholeText(field);
}

// After a refusal or a question answered No: the field concerned has the focus with its
// whole text selected, so that typing replaces it. Selected once the focus is there:
// moving the focus keeps a field's own selection.
void PortEditor::FocusWholeText(vcl::TWinControl& field) {
  FocusControl(field);
  field.SelectWholeText();
}

// ---------------------------------------------------------------- applying

editor::EditorContents PortEditor::Contents() {
  editor::EditorContents contents;
  for (const FieldRow& row : editor::kFields) {
    contents[row.field] = SlotOf(row.field).control->Take();
    contents.SetEnabled(row.field, ControlOf(row.field).Enabled());
  }
  return contents;
}

// Every refusal is modal to the dialog: while it is up, no window of the program takes
// input, so that Apply cannot be pressed again behind it.
void PortEditor::ShowRefusal(const editor::ApplyRefusal& refusal) {
  vcl::Application->MessageBox(refusal.text, texts::Text<TextId::BoxCaption>(), refusal.flags);
  if (refusal.focus) FocusWholeText(ControlOf(*refusal.focus));
}

// Asks before the edit makes the port use what another enabled port uses, or gives it a
// driver type that the driver folder lacks: Yes applies, No keeps the editor open with
// the focus on the field concerned.
bool PortEditor::ConfirmConflicts(const PortRecord& edited) {
  const std::vector<editor::ApplyConflict> conflicts =
      editor::ConflictsOfApply(port_, edited, before_copy_.value_or(record_), listed_,
                               driver_types_);
  if (conflicts.empty()) return true;
  const int answer = vcl::Application->MessageBox(
      editor::ConflictQuestion(conflicts), texts::Text<TextId::BoxCaption>(),
      editor::kConflictQuestionFlags);
  if (answer == IDYES) return true;
  FocusWholeText(ControlOf(conflicts.front().focus));
  return false;
}

void PortEditor::ApplyClick() {
  PortRecord edited = record_;
  if (auto refusal = editor::ApplyEdit(shown_, Contents(), edited, *ui::AppServices().codepage)) {
    ShowRefusal(*refusal);
    return;
  }
  if (!ConfirmConflicts(edited)) return;
  applied_ = std::move(edited);
  SetModalResult(vcl::mrOk);
}
