#include "ui/port_editor.h"

#include <span>
#include <string>
#include <vector>

#include "store/serial_ports.h"
#include "ui/captions.h"
#include "ui/services.h"

using editor::Field;

using editor::FieldKind;
using editor::FieldRow;

namespace {

std::string Str(std::string_view text) { return std::string(text); }

vcl::Bounds BoundsOf(const editor::Place& place) {
  return {place.left, place.top, place.width, place.height};
}

std::vector<std::string> Items(std::span<const std::string_view> items) {
  return {items.begin(), items.end()};
}

}  // namespace

PortEditor::PortEditor(vcl::TForm* owner, PortRecord record, int port,
                       std::vector<editor::NumberedPort> listed)
    : TForm(owner ? owner->Handle() : nullptr, {"", 391, 344, 577, 106}),
      record_(std::move(record)),
      port_(port),
      listed_(std::move(listed)) {
  CreateControls();
  BindEvents();
}

PortEditor::FieldControls PortEditor::ControlsOf(Field field) {
  switch (field) {
    case Field::Com: return {&comCaption, &comBox};
    case Field::Channels: return {&channelsCaption, &channelsEdit};
    case Field::Paclen: return {&paclenCaption, &paclenEdit};
    case Field::MaxFrame: return {&maxFrameCaption, &maxFrameEdit};
    case Field::FwdChannels: return {&fwdChannelsCaption, &fwdChannelsEdit};
    case Field::Label: return {&labelCaption, &labelEdit};
    case Field::PortUse: return {nullptr, &portUseGroup};
    case Field::MaxBlock: return {&maxBlockCaption, &maxBlockEdit};
    case Field::FwdMinute: return {&fwdMinuteCaption, &fwdMinuteEdit};
    case Field::FwdPeriod: return {&fwdPeriodCaption, &fwdPeriodEdit};
    case Field::Address: return {&addressCaption, &addressEdit};
    case Field::Speed: return {&speedCaption, &speedBox};
    case Field::Multi: return {&multiCaption, &multiEdit};
    case Field::Disabled: return {nullptr, &disableCheck};
    case Field::DriverType: return {&driverTypeCaption, &driverTypeBox};
    case Field::UiLists: return {nullptr, &uiListsCheck};
    case Field::Yapp: return {nullptr, &yappCheck};
    case Field::Gateway: return {nullptr, &gatewayCheck};
    case Field::ReadOnly: return {nullptr, &readOnlyCheck};
  }
  return {nullptr, &driverTypeBox};
}

// In the keyboard's tab order, each label just before the control that it names: that
// is the name that assistive technology gives the control.
void PortEditor::CreateControls() {
  HWND form = Handle();
  for (const FieldRow& row : editor::kFields) {
    if (row.in_options && !optionsGroup.Handle())
      optionsGroup.Create(form, BoundsOf(editor::kOptionsGroupPlace), "Options");
    CreateField(row, row.in_options ? optionsGroup.Handle() : form);
  }
  applyButton.Create(form, {304, 270, 75, 25}, "&Apply");
  applyButton.SetDefault(true);
  applyButton.SetEnabled(false);
  cancelButton.Create(form, {304, 308, 75, 25}, "&Cancel");
  cancelButton.SetCancel(true);
  cancelButton.ModalResult = vcl::mrCancel;
}

void PortEditor::CreateField(const FieldRow& row, HWND parent) {
  const auto [caption, control] = ControlsOf(row.field);
  if (caption) caption->Create(parent, BoundsOf(row.caption_place), Str(row.caption));
  const vcl::Bounds place = BoundsOf(row.place);
  switch (row.kind) {
    case FieldKind::kEdit: {
      auto& edit = static_cast<vcl::TEdit&>(*control);
      edit.Create(parent, place, {.max_length = row.max_length, .oem_convert = row.oem_convert,
                                  .upper_case = row.upper_case});
      if (!row.hint.empty()) edit.SetHint(Str(row.hint));
      break;
    }
    case FieldKind::kList:
    case FieldKind::kTypedList: {
      const auto style = row.kind == FieldKind::kList ? vcl::TComboBox::csDropDownList
                                                      : vcl::TComboBox::csDropDown;
      static_cast<vcl::TComboBox&>(*control).Create(parent, place, style, Items(row.items),
                                                    row.marks_present_ports);
      break;
    }
    case FieldKind::kChoice:
      static_cast<vcl::TRadioGroup&>(*control).Create(parent, place, Str(row.caption),
                                                     Items(row.items));
      break;
    case FieldKind::kTick:
      static_cast<vcl::TCheckBox&>(*control).Create(parent, place, Str(row.caption));
      break;
  }
}

void PortEditor::BindEvents() {
  OnCreate = [this](vcl::TObject*) { ListDriverTypes(); };
  OnShow = [this](vcl::TObject*) { ShowPort(); };
  OnActivate = [this](vcl::TObject*) { LayOutForDriverType(false); };
  applyButton.OnClick = [this](vcl::TObject*) { ApplyClick(); };
  for (const FieldRow& row : editor::kFields) BindField(row);
  // Clicks that count as an edit besides the fields' own.
  fwdChannelsCaption.OnClick = [this](vcl::TObject*) { FieldEdited(); };
  optionsGroup.OnClick = [this](vcl::TObject*) { FieldEdited(); };
}

// Any change of a field's contents by the operator counts as an edit: typed, pasted,
// cleared, picked with the mouse or the keys, ticked; the driver type re-lays the form.
void PortEditor::BindField(const FieldRow& row) {
  vcl::TNotifyEvent edited = [this](vcl::TObject*) { FieldEdited(); };
  vcl::TWinControl& control = ControlOf(row.field);
  switch (row.kind) {
    case FieldKind::kEdit: {
      auto& edit = static_cast<vcl::TEdit&>(control);
      edit.OnChange = edited;
      if (row.click_counts) edit.OnClick = edited;
      if (!row.number_message.empty()) {
        edit.OnKeyUp = [this, &edit, message = row.number_message](vcl::TObject*, uint16_t&,
                                                                   vcl::TShiftState) {
          CheckNumber(edit, message);
        };
      }
      break;
    }
    case FieldKind::kList:
      // A pick in the COM list also says whether the machine has that serial port.
      static_cast<vcl::TComboBox&>(control).OnChange =
          row.marks_present_ports ? [this](vcl::TObject*) {
            FieldEdited();
            DescribeComPort();
          }
                                  : edited;
      break;
    case FieldKind::kTypedList:
      static_cast<vcl::TComboBox&>(control).OnChange = [this](vcl::TObject*) {
        DriverTypePicked();
      };
      break;
    case FieldKind::kChoice:
      static_cast<vcl::TRadioGroup&>(control).OnClick = edited;
      break;
    case FieldKind::kTick:
      static_cast<vcl::TCheckBox&>(control).OnClick = edited;
      break;
  }
}

// A list shows a text by selecting the item of that text, added as its last item when it
// has none; an editable list's text is set without raising a change of driver type.
void PortEditor::Put(const FieldRow& row, const editor::EditorContents& contents) {
  vcl::TWinControl& control = ControlOf(row.field);
  switch (row.kind) {
    case FieldKind::kEdit:
    case FieldKind::kTypedList:
      control.SetText(contents.*row.text);
      break;
    case FieldKind::kList: {
      auto& list = static_cast<vcl::TComboBox&>(control);
      const std::string& text = contents.*row.text;
      int index = 0;
      while (index < list.Count() && list.Item(index) != text) ++index;
      if (index == list.Count()) list.AddItem(text);
      list.SetItemIndex(index);
      break;
    }
    case FieldKind::kChoice:
      static_cast<vcl::TRadioGroup&>(control).SetItemIndex(contents.*row.chosen);
      break;
    case FieldKind::kTick:
      static_cast<vcl::TCheckBox&>(control).SetChecked(contents.*row.ticked);
      break;
  }
}

void PortEditor::Take(const FieldRow& row, editor::EditorContents& contents) {
  vcl::TWinControl& control = ControlOf(row.field);
  switch (row.kind) {
    case FieldKind::kEdit:
      contents.*row.text = control.Text();
      break;
    case FieldKind::kList:
    case FieldKind::kTypedList:
      contents.*row.text = static_cast<vcl::TComboBox&>(control).Text();
      break;
    case FieldKind::kChoice:
      contents.*row.chosen = static_cast<vcl::TRadioGroup&>(control).ItemIndex();
      break;
    case FieldKind::kTick:
      contents.*row.ticked = static_cast<vcl::TCheckBox&>(control).Checked();
      break;
  }
}

// ---------------------------------------------------------------- opening

// The driver types found in the BBS's driver folder.
void PortEditor::ListDriverTypes() {
  filling_ = true;
  driverTypeBox.Clear();
  ui::Services& services = ui::AppServices();
  driver_types_ = editor::DiscoverDriverTypes(*services.registry, *services.files);
  for (const std::string& type : driver_types_) driverTypeBox.AddItem(type);
  present_com_ports_ = PresentComPorts(*services.registry);
  MarkPresentComPorts();
  filling_ = false;
}

void PortEditor::MarkPresentComPorts() {
  std::set<int> marked;
  for (int index = 0; index < comBox.Count(); ++index) {
    const std::optional<int> number = ComPortNumber(comBox.Item(index));
    if (number && present_com_ports_.contains(*number)) marked.insert(index);
  }
  comBox.SetMarks(marked, Str(editor::kPresentMark));
}

// Assistive technology reads, with the COM box, when its number names no serial port
// present on this machine.
void PortEditor::DescribeComPort() {
  comBox.SetDescription(comBox.Enabled() ? ComAbsenceNote(comBox.Text(), present_com_ports_) : "");
}

// Puts the port's record into the controls.
void PortEditor::ShowPort() {
  filling_ = true;
  const editor::EditorContents view = editor::ViewOf(record_);
  for (const FieldRow& row : editor::kFields) Put(row, view);
  addressCaption.SetCaption(Str(editor::AddressCaptionOf(view.driver_type)));
  filling_ = false;
  // What the port shows, as Apply reads it, with the driver type's layout that the
  // activation puts on it: Apply writes only what differs from this.
  shown_ = Contents();
  const editor::DriverLayout layout = editor::LayoutFor(view.driver_type);
  shown_.speed_enabled = layout.speed_enabled;
  shown_.address_enabled = layout.address_enabled;
  if (before_copy_) applyButton.SetEnabled(true);  // a copy is an edit already
}

void PortEditor::OpenAsCopy(const PortRecord& without_copy) { before_copy_ = without_copy; }

// ---------------------------------------------------------------- driver layout

// Lays the fields out for the driver type in driverTypeBox, and with `load_defaults`
// (the operator has just picked it) loads its defaults. A label goes with its field.
void PortEditor::LayOutForDriverType(bool load_defaults) {
  filling_ = true;
  const std::string driver_type = driverTypeBox.Text();
  const editor::DriverLayout layout = editor::LayoutFor(driver_type);
  for (const FieldRow& row : editor::kFields) {
    const std::optional<bool> enabled = layout.Enabled(row.field);
    if (!enabled) continue;
    const auto [caption, control] = ControlsOf(row.field);
    if (caption) caption->SetEnabled(*enabled);
    control->SetEnabled(*enabled);
  }
  if (layout.address_caption) addressCaption.SetCaption(Str(*layout.address_caption));
  if (load_defaults) {
    const editor::DriverDefaults defaults = editor::DefaultsFor(driver_type);
    for (Field field : defaults.loaded) Put(editor::RowOf(field), defaults.values);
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
void PortEditor::CheckNumber(vcl::TEdit& field, std::string_view message) {
  if (!field.ReleasedKeyWentDownHere() || field.Text().empty()) return;
  if (editor::FieldNumber(field.Text())) return;
  FocusControl(field);
  field.SetText("");
  vcl::Application->MessageBox(Str(message), Str(ui::kBoxCaption), MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- applying

editor::EditorContents PortEditor::Contents() {
  editor::EditorContents contents;
  for (const FieldRow& row : editor::kFields) Take(row, contents);
  contents.speed_enabled = speedBox.Enabled();
  contents.address_enabled = addressEdit.Enabled();
  return contents;
}

// Every refusal is modal to the dialog: while it is up, no window of the program takes
// input, so that Apply cannot be pressed again behind it.
void PortEditor::ShowRefusal(const editor::ApplyRefusal& refusal) {
  vcl::Application->MessageBox(refusal.text, Str(ui::kBoxCaption), refusal.flags);
  if (refusal.focus) FocusControl(ControlOf(*refusal.focus));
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
      editor::ConflictQuestion(conflicts), Str(ui::kBoxCaption), editor::kConflictQuestionFlags);
  if (answer == IDYES) return true;
  FocusControl(ControlOf(conflicts.front().focus));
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
