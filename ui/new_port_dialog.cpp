#include "ui/new_port_dialog.h"

#include <string>

#include "ui/captions.h"
#include "ui/new_port_rules.h"

NewPortDialog::NewPortDialog(vcl::TForm* owner, int offered, std::vector<int> listed)
    : TForm(owner ? owner->Handle() : nullptr, {"New Port", 232, 88}), listed_(std::move(listed)) {
  HWND form = Handle();
  // The label just before its field: the field's name for assistive technology.
  portNumberCaption.Create(form, {16, 19, 72, 13}, "Port &number:");
  numberEdit.Create(form, {96, 15, 60, 21}, {});
  okButton.Create(form, {36, 52, 75, 25}, "OK");
  okButton.SetDefault(true);
  cancelButton.Create(form, {121, 52, 75, 25}, "Cancel");
  cancelButton.Cancel = true;
  cancelButton.ModalResult = vcl::mrCancel;
  okButton.OnClick = [this](vcl::TObject*) { OkClick(); };
  numberEdit.SetText(std::to_string(offered));
  SendMessageW(numberEdit.Handle(), EM_SETSEL, 0, -1);
  if (owner) CentreOver(*owner);  // over the main window
}

// A number that cannot be a new port is refused with the reason; the dialog stays open
// with the field ready for another.
void NewPortDialog::OkClick() {
  const new_port::PortNumberCheck check = new_port::CheckPortNumber(numberEdit.Text(), listed_);
  if (!check.number) {
    vcl::Application->MessageBox(check.refusal, std::string(ui::kBoxCaption),
                                 MB_OK | MB_ICONWARNING);
    FocusControl(numberEdit);
    SendMessageW(numberEdit.Handle(), EM_SETSEL, 0, -1);
    return;
  }
  port_ = *check.number;
  SetModalResult(vcl::mrOk);
}
