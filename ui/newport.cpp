#include "ui/newport.h"

#include <string>

#include "ui/newport_rules.h"

TNewPortForm::TNewPortForm(vcl::TForm* Owner, int offered, std::vector<int> listed)
    : TForm(Owner ? Owner->Handle() : nullptr, {"New Port", 232, 88}), listed_(std::move(listed)) {
  HWND form = Handle();
  // The label just before its field: the field's name for assistive technology.
  Label1.Create(form, {16, 19, 72, 13}, "Port &number:");
  Numero.Create(form, {96, 15, 60, 21}, {});
  Botonok.Create(form, {36, 52, 75, 25}, "OK");
  Botonok.SetDefault(true);
  Botoncancelar.Create(form, {121, 52, 75, 25}, "Cancel");
  Botoncancelar.Cancel = true;
  Botoncancelar.ModalResult = vcl::mrCancel;
  Botonok.OnClick = [this](vcl::TObject* sender) { BotonokClick(sender); };
  Numero.SetText(std::to_string(offered));
  SendMessageW(Numero.Handle(), EM_SETSEL, 0, -1);
  // Centred over the main window.
  if (Owner) {
    RECT owner, own;
    GetWindowRect(Owner->Handle(), &owner);
    GetWindowRect(form, &own);
    SetLeft((owner.left + owner.right - (own.right - own.left)) / 2);
    SetTop((owner.top + owner.bottom - (own.bottom - own.top)) / 2);
  }
}

// A number that cannot be a new port is refused with the reason; the dialog stays open
// with the field ready for another.
void TNewPortForm::BotonokClick(vcl::TObject*) {
  const newport::PortNumberCheck check = newport::CheckPortNumber(Numero.Text(), listed_);
  if (!check.number) {
    vcl::Application->MessageBox(check.refusal, std::string(newport::kCaption),
                                 MB_OK | MB_ICONWARNING);
    FocusControl(Numero);
    SendMessageW(Numero.Handle(), EM_SETSEL, 0, -1);
    return;
  }
  port_ = *check.number;
  SetModalResult(vcl::mrOk);
}
