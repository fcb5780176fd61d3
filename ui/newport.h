// The new-port dialog: asks for the number of a port that is not listed yet, offering
// the lowest free one, and refuses what cannot be a new port, saying why.
#pragma once

#include <vector>

#include "platform/vcl/forms.h"

class TNewPortForm : public vcl::TForm {
 public:
  // `listed`: the ports in the list; `offered`: the number in the field at first.
  TNewPortForm(vcl::TForm* Owner, int offered, std::vector<int> listed);

  vcl::TLabel Label1;
  vcl::TEdit Numero;
  vcl::TButton Botonok;
  vcl::TButton Botoncancelar;

  void BotonokClick(vcl::TObject* Sender);

  // The port number taken, once the dialog closed with OK.
  int Port() const { return port_; }

 private:
  std::vector<int> listed_;
  int port_ = 0;
};
