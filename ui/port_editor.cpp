#include "ui/port_editor.h"

#include <string>
#include <vector>

#include "ui/captions.h"
#include "ui/services.h"

using editor::Field;

namespace {

template <std::size_t N>
std::vector<std::string> Items(const std::array<std::string_view, N>& items) {
  return {items.begin(), items.end()};
}

std::string Str(std::string_view text) { return std::string(text); }

}  // namespace

PortEditor::PortEditor(vcl::TForm* owner, PortRecord record)
    : TForm(owner ? owner->Handle() : nullptr, {"", 391, 344, 577, 106}),
      record_(std::move(record)) {
  CreateControls();
  BindEvents();
}

// In the keyboard's tab order, each label just before the control that it names: that
// is the name that assistive technology gives the control.
void PortEditor::CreateControls() {
  HWND form = Handle();
  comCaption.Create(form, {50, 20, 27, 13}, "COM:");
  comBox.Create(form, {82, 14, 80, 21}, vcl::TComboBox::csDropDownList, Items(editor::kComItems));
  channelsCaption.Create(form, {17, 48, 60, 13}, "Num. chans:");
  channelsEdit.Create(form, {82, 44, 80, 21}, {.max_length = 2});
  paclenCaption.Create(form, {41, 108, 36, 13}, "Paclen:");
  paclenEdit.Create(form, {82, 104, 80, 21}, {.max_length = 3});
  maxFrameCaption.Create(form, {238, 20, 49, 13}, "Maxframe:");
  maxFrameEdit.Create(form, {294, 14, 85, 21}, {.max_length = 1});
  fwdChannelsCaption.Create(form, {183, 140, 104, 13}, "Number of fwd chans:");
  fwdChannelsEdit.Create(form, {294, 134, 85, 21}, {.max_length = 2});
  labelCaption.Create(form, {74, 213, 29, 13}, "Label:");
  // The label takes any character: no round trip through the OEM code page, which would
  // turn what that code page lacks into "?".
  labelEdit.Create(form, {112, 206, 205, 21}, {.max_length = 50, .oem_convert = false});
  portUseGroup.Create(form, {23, 241, 67, 92}, "Mode", Items(editor::kPortUseItems));
  maxBlockCaption.Create(form, {234, 50, 53, 13}, "Max Block:");
  maxBlockEdit.Create(form, {294, 44, 85, 21}, {.max_length = 3});
  fwdMinuteCaption.Create(form, {230, 79, 57, 13}, "Fwd minute:");
  fwdMinuteEdit.Create(form, {294, 74, 85, 21}, {.max_length = 2});
  fwdMinuteEdit.SetHint("Minute to start Fwd.");
  fwdPeriodCaption.Create(form, {226, 109, 61, 13}, "Fwd periode:");
  fwdPeriodEdit.Create(form, {294, 104, 85, 21}, {.max_length = 2});
  fwdPeriodEdit.SetHint("Minutes between Fwd");
  addressCaption.Create(form, {15, 138, 62, 13}, Str(editor::kHexAddressCaption));
  addressEdit.Create(form, {82, 134, 80, 21}, {.upper_case = true});
  speedCaption.Create(form, {44, 170, 33, 13}, "Bauds:");
  speedBox.Create(form, {82, 165, 80, 21}, vcl::TComboBox::csDropDownList,
                        Items(editor::kSpeedItems));
  multiCaption.Create(form, {24, 78, 53, 13}, "Multi Chan:");
  multiEdit.Create(form, {82, 74, 80, 21}, {});
  disableCheck.Create(form, {212, 270, 63, 17}, "Disable");
  driverTypeCaption.Create(form, {260, 168, 27, 13}, "Type:");
  driverTypeBox.Create(form, {294, 164, 85, 21}, vcl::TComboBox::csDropDown, {});
  optionsGroup.Create(form, {100, 241, 99, 92}, "Options");
  HWND group = optionsGroup.Handle();
  uiListsCheck.Create(group, {14, 21, 65, 14}, "UI Lists");
  yappCheck.Create(group, {14, 39, 59, 14}, "YAPP");
  gatewayCheck.Create(group, {14, 56, 72, 14}, "GATEWAY");
  readOnlyCheck.Create(group, {14, 74, 72, 13}, "RD - ONLY");
  applyButton.Create(form, {304, 270, 75, 25}, "&Apply");
  applyButton.SetDefault(true);
  applyButton.SetEnabled(false);
  cancelButton.Create(form, {304, 308, 75, 25}, "&Cancel");
  cancelButton.Cancel = true;
  cancelButton.ModalResult = vcl::mrCancel;
}

void PortEditor::BindEvents() {
  OnCreate = [this](vcl::TObject*) { ListDriverTypes(); };
  OnShow = [this](vcl::TObject*) { ShowPort(); };
  OnActivate = [this](vcl::TObject*) { LayOutForDriverType(false); };
  applyButton.OnClick = [this](vcl::TObject*) { ApplyClick(); };
  driverTypeBox.OnChange = [this](vcl::TObject*) { DriverTypePicked(); };

  // Which of the operator's actions count as an edit.
  vcl::TNotifyEvent edited = [this](vcl::TObject*) { FieldEdited(); };
  fwdChannelsCaption.OnClick = edited;
  comBox.OnChange = edited;
  channelsEdit.OnClick = edited;
  paclenEdit.OnClick = edited;
  maxFrameEdit.OnChange = edited;
  fwdChannelsEdit.OnChange = edited;
  labelEdit.OnChange = edited;
  portUseGroup.OnClick = edited;
  maxBlockEdit.OnChange = edited;
  fwdMinuteEdit.OnChange = edited;
  fwdPeriodEdit.OnChange = edited;
  addressEdit.OnClick = edited;
  speedBox.OnClick = edited;
  multiEdit.OnClick = edited;
  disableCheck.OnClick = edited;
  optionsGroup.OnClick = edited;

  BindNumberChecks();
}

// Each checked field runs its check at every key release in it.
void PortEditor::BindNumberChecks() {
  for (const editor::CheckedField& checked : editor::kCheckedFields) {
    vcl::TEdit& field = EditOf(checked.field);
    field.OnKeyUp = [this, &field, message = checked.message](vcl::TObject*, uint16_t&,
                                                                vcl::TShiftState) {
      CheckNumber(field, message);
    };
  }
}

vcl::TWinControl& PortEditor::ControlOf(Field field) {
  switch (field) {
    case Field::Com: return comBox;
    case Field::Channels: return channelsEdit;
    case Field::Paclen: return paclenEdit;
    case Field::MaxFrame: return maxFrameEdit;
    case Field::FwdChannels: return fwdChannelsEdit;
    case Field::Label: return labelEdit;
    case Field::MaxBlock: return maxBlockEdit;
    case Field::FwdMinute: return fwdMinuteEdit;
    case Field::FwdPeriod: return fwdPeriodEdit;
    case Field::Address: return addressEdit;
    case Field::Speed: return speedBox;
    case Field::Multi: return multiEdit;
    case Field::DriverType: return driverTypeBox;
  }
  return driverTypeBox;
}

// A field that is typed into; a field of another kind is a fault in the tables.
vcl::TEdit& PortEditor::EditOf(Field field) { return dynamic_cast<vcl::TEdit&>(ControlOf(field)); }

// ---------------------------------------------------------------- opening

// The driver types found in the BBS's driver folder.
void PortEditor::ListDriverTypes() {
  filling_ = true;
  driverTypeBox.Clear();
  ui::Services& services = ui::AppServices();
  for (const std::string& type : editor::DiscoverDriverTypes(*services.registry, *services.files)) {
    driverTypeBox.AddItem(type);
  }
  filling_ = false;
}

// Puts the port's record into the controls.
void PortEditor::ShowPort() {
  filling_ = true;
  const editor::PortView view = editor::ViewOf(record_);
  speedBox.SetItemIndex(-1);
  comBox.SetItemIndex(-1);
  portUseGroup.SetItemIndex(-1);
  driverTypeBox.SetText(view.driver_type);  // raises no change of driver type
  auto choose = [](vcl::TComboBox& list, const editor::ListChoice& choice) {
    if (choice.appended) list.AddItem(*choice.appended);
    list.SetItemIndex(choice.index);
  };
  choose(speedBox, view.speed);
  choose(comBox, view.com);
  addressCaption.SetCaption(Str(view.address_caption));
  addressEdit.SetText(view.address);
  portUseGroup.SetItemIndex(view.port_use_index);
  disableCheck.SetChecked(view.disabled);
  channelsEdit.SetText(view.num_channels);
  fwdChannelsEdit.SetText(view.num_fwd_channels);
  paclenEdit.SetText(view.paclen);
  maxFrameEdit.SetText(view.max_frame);
  multiEdit.SetText(view.multi);
  maxBlockEdit.SetText(view.max_block);
  fwdPeriodEdit.SetText(view.fwd_period);
  fwdMinuteEdit.SetText(view.fwd_minute);
  labelEdit.SetText(view.label);
  uiListsCheck.SetChecked(view.ui_lists);
  yappCheck.SetChecked(view.yapp);
  gatewayCheck.SetChecked(view.gateway);
  readOnlyCheck.SetChecked(view.read_only);
  filling_ = false;
  // What the port shows, as Apply reads it, with the driver type's layout that the
  // activation puts on it: Apply writes only what differs from this.
  shown_ = Contents();
  const editor::DriverLayout layout = editor::LayoutFor(view.driver_type);
  shown_.speed_enabled = layout.speed_enabled;
  shown_.address_enabled = layout.address_enabled;
}

// ---------------------------------------------------------------- driver layout

void PortEditor::EnablePair(vcl::TLabel& caption, vcl::TWinControl& control, bool enabled) {
  caption.SetEnabled(enabled);
  control.SetEnabled(enabled);
}

// Lays the fields out for the driver type in driverTypeBox, and with `load_defaults`
// (the operator has just picked it) loads its defaults.
void PortEditor::LayOutForDriverType(bool load_defaults) {
  filling_ = true;
  const std::string driver_type = driverTypeBox.Text();
  const editor::DriverLayout layout = editor::LayoutFor(driver_type);
  EnablePair(multiCaption, multiEdit, layout.multi_enabled);
  EnablePair(comCaption, comBox, layout.com_enabled);
  EnablePair(speedCaption, speedBox, layout.speed_enabled);
  EnablePair(addressCaption, addressEdit, layout.address_enabled);
  if (layout.address_caption) addressCaption.SetCaption(Str(*layout.address_caption));
  if (load_defaults) LoadDefaults(editor::DefaultsFor(driver_type));
  filling_ = false;
}

void PortEditor::LoadDefaults(const editor::DriverDefaults& defaults) {
  if (defaults.address) addressEdit.SetText(Str(*defaults.address));
  comBox.SetItemIndex(defaults.com_index);
  channelsEdit.SetText(Str(defaults.num_channels));
  paclenEdit.SetText(Str(defaults.paclen));
  maxFrameEdit.SetText(Str(defaults.max_frame));
  maxBlockEdit.SetText(Str(defaults.max_block));
  fwdMinuteEdit.SetText(Str(defaults.fwd_minute));
  fwdPeriodEdit.SetText(Str(defaults.fwd_period));
  fwdChannelsEdit.SetText(Str(defaults.num_fwd_channels));
  if (defaults.speed_index) speedBox.SetItemIndex(*defaults.speed_index);
  if (defaults.multi) multiEdit.SetText(Str(*defaults.multi));
  portUseGroup.SetItemIndex(defaults.port_use_index);
  labelEdit.SetText(defaults.label);
  uiListsCheck.SetChecked(defaults.ui_lists);
  gatewayCheck.SetChecked(defaults.gateway);
  yappCheck.SetChecked(defaults.yapp);
  readOnlyCheck.SetChecked(defaults.read_only);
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

editor::EditorContents PortEditor::Contents() const {
  editor::EditorContents contents;
  contents.driver_type = driverTypeBox.Text();
  contents.com = comBox.Text();
  contents.max_block = maxBlockEdit.Text();
  contents.max_frame = maxFrameEdit.Text();
  contents.fwd_minute = fwdMinuteEdit.Text();
  contents.num_channels = channelsEdit.Text();
  contents.fwd_period = fwdPeriodEdit.Text();
  contents.num_fwd_channels = fwdChannelsEdit.Text();
  contents.multi = multiEdit.Text();
  contents.speed = speedBox.Text();
  contents.speed_enabled = speedBox.Enabled();
  contents.address = addressEdit.Text();
  contents.address_enabled = addressEdit.Enabled();
  contents.port_use_index = portUseGroup.ItemIndex();
  contents.paclen = paclenEdit.Text();
  contents.label = labelEdit.Text();
  contents.ui_lists = uiListsCheck.Checked();
  contents.yapp = yappCheck.Checked();
  contents.gateway = gatewayCheck.Checked();
  contents.read_only = readOnlyCheck.Checked();
  contents.disabled = disableCheck.Checked();
  return contents;
}

// Every refusal is modal to the dialog: while it is up, no window of the program takes
// input, so that Apply cannot be pressed again behind it.
void PortEditor::ShowRefusal(const editor::ApplyRefusal& refusal) {
  vcl::Application->MessageBox(refusal.text, Str(ui::kBoxCaption), refusal.flags);
  if (refusal.focus) FocusControl(ControlOf(*refusal.focus));
}

void PortEditor::ApplyClick() {
  PortRecord edited = record_;
  if (auto refusal = editor::ApplyEdit(shown_, Contents(), edited, *ui::AppServices().codepage)) {
    ShowRefusal(*refusal);
    return;
  }
  applied_ = std::move(edited);
  SetModalResult(vcl::mrOk);
}
