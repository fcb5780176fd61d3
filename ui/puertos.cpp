/*
 * Runs the modal editor for one port, moving its data from PortTable into the controls and back.
 * The constructor builds the controls, then wires their events. Showing the form fills the
 * controls through ViewOf and keeps a snapshot of them; activation then enables fields by driver
 * type. An edit enables Apply, which hands the kept snapshot and a fresh one to ApplyEdit and
 * closes the dialog only when nothing is refused. SelectedPort must name the port before the form
 * is shown, and Populating is true while code, not the operator, sets the controls.
 */
#include "ui/puertos.h"

#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/strtoint.h"
#include "store/portrecord.h"
#include "ui/principal.h"
#include "ui/services.h"

using puertos::DialogControl;

namespace {

// Copies a table of views into owned strings for the list controls. The braces select the
// iterator-range constructor, which builds each std::string explicitly; a string_view does not
// convert to one implicitly.
template <std::size_t N>
std::vector<std::string> Items(const std::array<std::string_view, N>& items) {
  return {items.begin(), items.end()};
}

std::string Str(std::string_view text) { return std::string(text); }

}  // namespace

TForm11::TForm11(vcl::TForm* Owner)
    : TForm(Owner ? Owner->Handle() : nullptr, {"", 391, 344, 577, 106}) {
  // The controls come first: while they get their first texts and states no handler is bound yet,
  // so building the form cannot count as an edit.
  CreateControls();
  BindEvents();
}

// In the keyboard's tab order, each label just before the control that it names: that
// is the name that assistive technology gives the control.
void TForm11::CreateControls() {
  HWND form = Handle();
  Label50.Create(form, {50, 20, 27, 13}, "COM:");
  Comports.Create(form, {82, 14, 80, 21}, vcl::TComboBox::csDropDownList, Items(puertos::kComItems));
  Label51.Create(form, {17, 48, 60, 13}, "Num. chans:");
  Numcanales.Create(form, {82, 44, 80, 21}, {.max_length = 2});
  Label52.Create(form, {41, 108, 36, 13}, "Paclen:");
  Paclen.Create(form, {82, 104, 80, 21}, {.max_length = 3});
  Label53.Create(form, {238, 20, 49, 13}, "Maxframe:");
  Maxframe.Create(form, {294, 14, 85, 21}, {.max_length = 1});
  Label54.Create(form, {183, 140, 104, 13}, "Number of fwd chans:");
  Numcanalesfwd.Create(form, {294, 134, 85, 21}, {.max_length = 2});
  Label55.Create(form, {74, 213, 29, 13}, "Label:");
  // The label takes any character: no round trip through the OEM code page, which would
  // turn what that code page lacks into "?".
  Infocanal.Create(form, {112, 206, 205, 21}, {.max_length = 50, .oem_convert = false});
  // The position of an item is its meaning: PortUseIndex and CopyDialog translate it through
  // kPortUseLetters, so the two tables must keep the same order.
  Tipopuerto.Create(form, {23, 241, 67, 92}, "Mode", Items(puertos::kPortUseItems));
  Label57.Create(form, {234, 50, 53, 13}, "Max Block:");
  Maxblock.Create(form, {294, 44, 85, 21}, {.max_length = 3});
  Label58.Create(form, {230, 79, 57, 13}, "Fwd minute:");
  Fwdminute.Create(form, {294, 74, 85, 21}, {.max_length = 2});
  Fwdminute.SetHint("Minute to start Fwd.");
  Label59.Create(form, {226, 109, 61, 13}, "Fwd periode:");
  Fwdperiodo.Create(form, {294, 104, 85, 21}, {.max_length = 2});
  Fwdperiodo.SetHint("Minutes between Fwd");
  Label83.Create(form, {15, 138, 62, 13}, Str(puertos::kHexAddressCaption));
  Direccionserie.Create(form, {82, 134, 80, 21}, {.upper_case = true});
  Label84.Create(form, {44, 170, 33, 13}, "Bauds:");
  Velocidadserie.Create(form, {82, 165, 80, 21}, vcl::TComboBox::csDropDownList,
                        Items(puertos::kSpeedItems));
  Label81.Create(form, {24, 78, 53, 13}, "Multi Chan:");
  Multi.Create(form, {82, 74, 80, 21}, {});
  Disport.Create(form, {212, 270, 63, 17}, "Disable");
  Label10.Create(form, {260, 168, 27, 13}, "Type:");
  // Starts empty and is filled by FormCreate. The style has an edit box, so FormShow can display a
  // port's driver type even when no such driver was found in the folder.
  Modopuerto2.Create(form, {294, 164, 85, 21}, vcl::TComboBox::csDropDown, {});
  GroupBox1.Create(form, {100, 241, 99, 92}, "Options");
  // The four option boxes are children of the group box, so their positions count from its corner:
  // Unprotos at (14, 21) in a box at (100, 241) lands at (114, 262) on the form.
  HWND group = GroupBox1.Handle();
  Unprotos.Create(group, {14, 21, 65, 14}, "UI Lists");
  Yapp.Create(group, {14, 39, 59, 14}, "YAPP");
  Gateway.Create(group, {14, 56, 72, 14}, "GATEWAY");
  Rdonly.Create(group, {14, 74, 72, 13}, "RD - ONLY");
  Botonaplicar.Create(form, {304, 270, 75, 25}, "&Apply");
  Botonaplicar.SetDefault(true);
  // Stays disabled until ComportsChange or Modopuerto2Change reports an edit.
  Botonaplicar.SetEnabled(false);
  Button2.Create(form, {304, 308, 75, 25}, "&Cancel");
  Button2.Cancel = true;
  // Cancel needs no handler: the modal result closes the dialog, and since only Apply writes to
  // the record, nothing has to be undone.
  Button2.ModalResult = vcl::mrCancel;
}

void TForm11::BindEvents() {
  OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
  OnShow = [this](vcl::TObject* s) { FormShow(s); };
  OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
  Botonaplicar.OnClick = [this](vcl::TObject* s) { BotonaplicarClick(s); };
  Modopuerto2.OnChange = [this](vcl::TObject* s) { Modopuerto2Change(s); };

  // Which of the operator's actions count as an edit.
  vcl::TNotifyEvent changed = [this](vcl::TObject* s) { ComportsChange(s); };
  // One handler serves all of these because it does not look at the sender. Modopuerto2 is not
  // among them: its change also has to lay out the form and load defaults.
  Label54.OnClick = changed;
  Comports.OnChange = changed;
  Numcanales.OnClick = changed;
  Paclen.OnClick = changed;
  Maxframe.OnChange = changed;
  Numcanalesfwd.OnChange = changed;
  Infocanal.OnChange = changed;
  Tipopuerto.OnClick = changed;
  Maxblock.OnChange = changed;
  Fwdminute.OnChange = changed;
  Fwdperiodo.OnChange = changed;
  Direccionserie.OnClick = changed;
  Velocidadserie.OnClick = changed;
  Multi.OnClick = changed;
  Disport.OnClick = changed;
  GroupBox1.OnClick = changed;

  using Handler = void (TForm11::*)(vcl::TObject*, uint16_t&, vcl::TShiftState);
  // Wraps a member function as an event handler. The inner lambda captures the member pointer by
  // value, because it lives on in the control after key_up and its argument are gone.
  auto key_up = [this](Handler handler) {
    return [this, handler](vcl::TObject* s, uint16_t& key, vcl::TShiftState shift) {
      (this->*handler)(s, key, shift);
    };
  };
  Numcanales.OnKeyUp = key_up(&TForm11::NumcanalesKeyUp);
  Multi.OnKeyUp = key_up(&TForm11::MultiKeyUp);
  Paclen.OnKeyUp = key_up(&TForm11::PaclenKeyUp);
  Maxframe.OnKeyUp = key_up(&TForm11::MaxframeKeyUp);
  Maxblock.OnKeyUp = key_up(&TForm11::MaxblockKeyUp);
  Fwdminute.OnKeyUp = key_up(&TForm11::FwdminuteKeyUp);
  Fwdperiodo.OnKeyUp = key_up(&TForm11::FwdperiodoKeyUp);
  Numcanalesfwd.OnKeyUp = key_up(&TForm11::NumcanalesfwdKeyUp);
}

// Lets the rules name a control without knowing the form. The reference is to a member, so it is
// valid only as long as the form; a new enumerator needs its case here, or the focus goes to
// Modopuerto2.
vcl::TWinControl& TForm11::ControlOf(DialogControl control) {
  switch (control) {
    case DialogControl::Comports: return Comports;
    case DialogControl::Numcanales: return Numcanales;
    case DialogControl::Paclen: return Paclen;
    case DialogControl::Maxframe: return Maxframe;
    case DialogControl::Numcanalesfwd: return Numcanalesfwd;
    case DialogControl::Infocanal: return Infocanal;
    case DialogControl::Maxblock: return Maxblock;
    case DialogControl::Fwdminute: return Fwdminute;
    case DialogControl::Fwdperiodo: return Fwdperiodo;
    case DialogControl::Direccionserie: return Direccionserie;
    case DialogControl::Velocidadserie: return Velocidadserie;
    case DialogControl::Multi: return Multi;
    case DialogControl::Modopuerto2: return Modopuerto2;
  }
  return Modopuerto2;
}

// ---------------------------------------------------------------- opening

// The driver types found in the BBS's driver folder.
void TForm11::FormCreate(vcl::TObject*) {
  Populating = true;
  // Clearing first keeps a repeated call from listing the driver types twice.
  Modopuerto2.Clear();
  ui::Services& services = ui::AppServices();
  for (const std::string& type : puertos::DiscoverDriverTypes(*services.registry, *services.files)) {
    Modopuerto2.AddItem(type);
  }
  Populating = false;
}

// Puts the selected port's record into the controls.
void TForm11::FormShow(vcl::TObject*) {
  // Setting the controls below may raise their change events; with this flag up, ComportsChange
  // ignores them and Apply stays as it was.
  Populating = true;
  const puertos::PortView view = puertos::ViewOf(PortTable[SelectedPort]);
  Velocidadserie.SetItemIndex(-1);
  Comports.SetItemIndex(-1);
  Tipopuerto.SetItemIndex(-1);
  Modopuerto2.SetText(view.driver_type);  // raises no change of driver type
  auto choose = [](vcl::TComboBox& list, const puertos::ListChoice& choice) {
    // A stored value that the list lacks is appended before the selection, because the index then
    // points at the new last item.
    if (choice.appended) list.AddItem(*choice.appended);
    list.SetItemIndex(choice.index);
  };
  choose(Velocidadserie, view.speed);
  choose(Comports, view.com);
  Label83.SetCaption(Str(view.address_caption));
  Direccionserie.SetText(view.address);
  // An index of -1, for a port use that matches no letter, leaves no radio button chosen.
  Tipopuerto.SetItemIndex(view.port_use_index);
  Disport.SetChecked(view.disabled);
  Numcanales.SetText(view.num_channels);
  Numcanalesfwd.SetText(view.num_fwd_channels);
  Paclen.SetText(view.paclen);
  Maxframe.SetText(view.max_frame);
  Multi.SetText(view.multi);
  Maxblock.SetText(view.max_block);
  Fwdperiodo.SetText(view.fwd_period);
  Fwdminute.SetText(view.fwd_minute);
  Infocanal.SetText(view.label);
  Unprotos.SetChecked(view.ui_lists);
  Yapp.SetChecked(view.yapp);
  Gateway.SetChecked(view.gateway);
  Rdonly.SetChecked(view.read_only);
  Populating = false;
  // What the port shows, as Apply reads it, with the driver type's layout that the
  // activation puts on it: Apply writes only what differs from this.
  shown_ = Snapshot();
  // The controls still have the enabled states from before the activation. Without these two
  // corrections, a TCP port could be snapshotted with its speed box enabled and differ from the
  // later snapshot though nobody had edited it.
  const puertos::DriverLayout layout = puertos::LayoutFor(view.driver_type);
  shown_.speed_enabled = layout.speed_enabled;
  shown_.address_enabled = layout.address_enabled;
}

// ---------------------------------------------------------------- driver layout

void TForm11::SetPairEnabled(vcl::TLabel& label, vcl::TWinControl& control, bool enabled) {
  label.SetEnabled(enabled);
  control.SetEnabled(enabled);
}

// Lays the fields out for the driver type in Modopuerto2, and loads its defaults when
// the operator has just picked it.
void TForm11::FormActivate(vcl::TObject*) {
  Populating = true;
  // The layout follows the text in the box, not the stored record, so it also fits a type that has
  // been picked but not applied.
  const std::string driver_type = Modopuerto2.Text();
  const puertos::DriverLayout layout = puertos::LayoutFor(driver_type);
  SetPairEnabled(Label81, Multi, layout.multi_enabled);
  SetPairEnabled(Label50, Comports, layout.com_enabled);
  SetPairEnabled(Label84, Velocidadserie, layout.speed_enabled);
  SetPairEnabled(Label83, Direccionserie, layout.address_enabled);
  // BPQ and AGW bring no caption: the address box is disabled for them and its label keeps the
  // previous wording.
  if (layout.address_caption) Label83.SetCaption(Str(*layout.address_caption));
  // An activation without a change of type must not come here, or it would overwrite the port's
  // values and the operator's entries.
  if (DriverTypeChanged) LoadDefaults(puertos::DefaultsFor(driver_type));
  Populating = false;
  DriverTypeChanged = false;
}

void TForm11::LoadDefaults(const puertos::DriverDefaults& defaults) {
  // An absent optional leaves its box as it was. For TCP the address box gets "6300", for TLN
  // "23".
  if (defaults.address) Direccionserie.SetText(Str(*defaults.address));
  Comports.SetItemIndex(defaults.com_index);
  Numcanales.SetText(Str(defaults.num_channels));
  Paclen.SetText(Str(defaults.paclen));
  Maxframe.SetText(Str(defaults.max_frame));
  Maxblock.SetText(Str(defaults.max_block));
  Fwdminute.SetText(Str(defaults.fwd_minute));
  Fwdperiodo.SetText(Str(defaults.fwd_period));
  Numcanalesfwd.SetText(Str(defaults.num_fwd_channels));
  if (defaults.speed_index) Velocidadserie.SetItemIndex(*defaults.speed_index);
  if (defaults.multi) Multi.SetText(Str(*defaults.multi));
  Tipopuerto.SetItemIndex(defaults.port_use_index);
  Infocanal.SetText(defaults.label);
  // Disport is not among the defaults, so a change of driver type leaves the port's disabled state
  // alone.
  Unprotos.SetChecked(defaults.ui_lists);
  Gateway.SetChecked(defaults.gateway);
  Yapp.SetChecked(defaults.yapp);
  Rdonly.SetChecked(defaults.read_only);
}

void TForm11::Modopuerto2Change(vcl::TObject*) {
  // The flag has to be set before the call, since FormActivate reads it to decide on the defaults
  // and clears it at its end.
  DriverTypeChanged = true;
  FormActivate(nullptr);
  // Enabled here directly: while the defaults were loaded, Populating kept ComportsChange from
  // doing it.
  Botonaplicar.SetEnabled(true);
}

// ---------------------------------------------------------------- editing

void TForm11::ComportsChange(vcl::TObject*) {
  if (!Populating) Botonaplicar.SetEnabled(true);
}

// Only for a key that went down in the field: the release of Tab that brought the
// focus here, or of the Enter that closed this check's own box, is not the operator
// typing here. An empty field is left alone: the check itself empties fields.
void TForm11::ValidateNumber(vcl::TEdit& field, DialogControl control) {
  if (!field.ReleasedKeyWentDownHere() || field.Text().empty()) return;
  try {
    // Only the exception matters, the number is dropped: "12" passes, "12a" ends in the handler
    // below.
    platform::StrToInt(field.Text());
  } catch (const platform::EConvertError&) {
    // The field is focused and emptied before the box opens, so the operator returns to an empty
    // field, and a key release that arrives later stops at the check for empty text.
    FocusControl(field);
    field.SetText("");
    vcl::Application->MessageBox(Str(puertos::ValidatorMessage(control)),
                                 Str(puertos::kCaption), MB_OK | MB_ICONINFORMATION);
  }
}

// The key and shift state go unused in these handlers: the field itself knows whether the released
// key went down in it.
void TForm11::NumcanalesKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Numcanales, DialogControl::Numcanales);
}
void TForm11::MultiKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Multi, DialogControl::Multi);
}
void TForm11::PaclenKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Paclen, DialogControl::Paclen);
}
void TForm11::MaxframeKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Maxframe, DialogControl::Maxframe);
}
void TForm11::MaxblockKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Maxblock, DialogControl::Maxblock);
}
void TForm11::FwdminuteKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Fwdminute, DialogControl::Fwdminute);
}
void TForm11::FwdperiodoKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Fwdperiodo, DialogControl::Fwdperiodo);
}
// Checks only that the text is a number. Whether it exceeds the number of channels is decided on
// Apply, when both fields have their final text.
void TForm11::NumcanalesfwdKeyUp(vcl::TObject*, uint16_t&, vcl::TShiftState) {
  ValidateNumber(Numcanalesfwd, DialogControl::Numcanalesfwd);
}

// ---------------------------------------------------------------- applying

puertos::DialogSnapshot TForm11::Snapshot() const {
  puertos::DialogSnapshot dialog;
  dialog.driver_type = Modopuerto2.Text();
  dialog.com = Comports.Text();
  dialog.max_block = Maxblock.Text();
  dialog.max_frame = Maxframe.Text();
  dialog.fwd_minute = Fwdminute.Text();
  dialog.num_channels = Numcanales.Text();
  dialog.fwd_period = Fwdperiodo.Text();
  dialog.num_fwd_channels = Numcanalesfwd.Text();
  dialog.multi = Multi.Text();
  dialog.speed = Velocidadserie.Text();
  // The two enabled states travel with the texts because CopyDialog stores "0" in place of the
  // speed or address when its box is disabled.
  dialog.speed_enabled = Velocidadserie.Enabled();
  dialog.address = Direccionserie.Text();
  dialog.address_enabled = Direccionserie.Enabled();
  dialog.port_use_index = Tipopuerto.ItemIndex();
  dialog.paclen = Paclen.Text();
  dialog.label = Infocanal.Text();
  dialog.ui_lists = Unprotos.Checked();
  dialog.yapp = Yapp.Checked();
  dialog.gateway = Gateway.Checked();
  dialog.read_only = Rdonly.Checked();
  dialog.disabled = Disport.Checked();
  return dialog;
}

// Every refusal is modal to the dialog: while it is up, no window of the program takes
// input, so that Apply cannot be pressed again behind it.
void TForm11::ShowRefusal(const puertos::ApplyRefusal& refusal) {
  vcl::Application->MessageBox(refusal.text, Str(puertos::kCaption), refusal.flags);
  // The focus moves after the box has closed. A refusal without a control, such as the one for a
  // missing driver type, leaves it where it was.
  if (refusal.focus) FocusControl(ControlOf(*refusal.focus));
}

// The port's row shows the record as stored, in place of the old row (a new port has
// none); the sorted list puts it in its place. The row is selected, so that the
// keyboard operator keeps their place.
void TForm11::ShowPortRow() {
  const int port = SelectedPort;  // the list's selection names it, and goes with the row
  const PortRecord& record = PortTable[port];
  vcl::TListView& list = Form1->ListView1;
  if (!NewPort) list.DeleteRow(SelectedRow);
  // The returned row is where the sorted list placed the port, which need not be its old position,
  // so the cells and the selection below must use it and not SelectedRow.
  int row = list.AddRow(std::to_string(port));
  list.AddSubItem(row, record.Driver);
  list.AddSubItem(row, record.Label);
  list.Select(row);
}

void TForm11::BotonaplicarClick(vcl::TObject*) {
  // A reference into the table: ApplyEdit writes the port through it, and ShowPortRow then reads
  // the stored result.
  PortRecord& record = PortTable[SelectedPort];
  if (auto refusal =
          puertos::ApplyEdit(shown_, Snapshot(), record, *ui::AppServices().codepage)) {
    ShowRefusal(*refusal);
    // The dialog stays open with the operator's entries, ready to be corrected and applied again.
    return;
  }
  // Set only once the edit has been accepted, so a refused or cancelled new port is not marked
  // here.
  if (NewPort) record.New = true;
  ShowPortRow();
  ConfigModified = true;
  Form1->StatusBar1.SetPanelText(0, "Modified");
  SetModalResult(vcl::mrOk);
}
