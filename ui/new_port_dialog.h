// The new-port dialog: asks for the number of a port that is not listed yet, offering
// the lowest free one, and refuses what cannot be a new port, saying why.
#pragma once

#include <vector>

#include "platform/vcl/forms.h"

class NewPortDialog : public vcl::TForm {
 public:
  // `listed`: the ports in the list; `offered`: the number in the field at first.
  NewPortDialog(vcl::TForm* owner, int offered, std::vector<int> listed);

  vcl::TLabel portNumberCaption;
  vcl::TEdit numberEdit;
  vcl::TButton okButton;
  vcl::TButton cancelButton;

  // The port number taken, once the dialog closed with OK.
  int Port() const { return port_; }

 private:
  void OkClick();

  std::vector<int> listed_;
  int port_ = 0;
};
