#include "ui/new_port_dialog.h"

#include <string>

#include "texts/texts.h"
#include "ui/new_port_rules.h"

using texts::TextId;

// The copy box, when there is one, stands between the number and the buttons.
constexpr int kCopyBoxHeight = 23;

NewPortDialog::NewPortDialog(vcl::TForm* owner, int offered, std::vector<int> listed,
                             int highlighted)
    : TForm(owner ? owner->Handle() : nullptr,
            {texts::Text<TextId::NewPortCaption>(), 232, 88 + (highlighted ? kCopyBoxHeight : 0)}),
      listed_(std::move(listed)),
      highlighted_(highlighted) {
  HWND form = Handle();
  // The label just before its field: the field's name for assistive technology.
  portNumberCaption.Create(form, {16, 19, 72, 13}, texts::Text<TextId::PortNumberLabel>());
  numberEdit.Create(form, {96, 15, 60, 21}, {});
  if (highlighted) {
    copyBox.Create(form, {16, 46, 200, 17}, new_port::CopyCaption(highlighted));
    copyBox.SetChecked(true);
  }
  const int buttons_top = 52 + (highlighted ? kCopyBoxHeight : 0);
  okButton.Create(form, {36, buttons_top, 75, 25}, texts::Text<TextId::OkButton>());
  okButton.SetDefault(true);
  cancelButton.Create(form, {121, buttons_top, 75, 25}, texts::Text<TextId::CancelButton>());
  cancelButton.SetCancel(true);
  // The dialog's grid: the number after its label, the copy box, the buttons side by side.
  portNumberCaption.SetGridCell({.column = 0, .align = vcl::Align::kEnd});
  numberEdit.SetGridCell({.column = 1});
  copyBox.SetGridCell({.band = 1});
  okButton.SetGridCell({.band = 2, .column = 0});
  cancelButton.SetGridCell({.band = 2, .column = 1});
  cancelButton.ModalResult = vcl::mrCancel;
  okButton.OnClick = [this](vcl::TObject*) { OkClick(); };
  numberEdit.SetText(std::to_string(offered));
  SendMessageW(numberEdit.Handle(), EM_SETSEL, 0, -1);
  if (owner) CentreOver(*owner);  // over the main window
}

int NewPortDialog::CopiedPort() const {
  return highlighted_ && copyBox.Checked() ? highlighted_ : 0;
}

// A number that cannot be a new port is refused with the reason; the dialog stays open
// with the field ready for another.
void NewPortDialog::OkClick() {
  const new_port::PortNumberCheck check = new_port::CheckPortNumber(numberEdit.Text(), listed_);
  if (!check.number) {
    vcl::Application->MessageBox(check.refusal, texts::Text<TextId::BoxCaption>(),
                                 MB_OK | MB_ICONWARNING);
    FocusControl(numberEdit);
    SendMessageW(numberEdit.Handle(), EM_SETSEL, 0, -1);
    return;
  }
  port_ = *check.number;
  SetModalResult(vcl::mrOk);
}
