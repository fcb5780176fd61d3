// The new-port dialog: asks for the number of a port that is not listed yet, offering
// the lowest free one, and refuses what cannot be a new port, saying why. When a port is
// highlighted in the list, it offers to start from a copy of that port's settings.
#pragma once

#include <vector>

#include "platform/vcl/forms.h"

class NewPortDialog : public vcl::TForm {
 public:
  // `listed`: the ports in the list; `offered`: the number in the field at first;
  // `highlighted`: the port highlighted in the list, whose settings the new port may copy
  // (a box ticked at first), or 0.
  NewPortDialog(vcl::TForm* owner, int offered, std::vector<int> listed, int highlighted = 0);

  vcl::TLabel portNumberCaption;
  vcl::TEdit numberEdit;
  vcl::TCheckBox copyBox;  // only when a port is highlighted
  vcl::TButton okButton;
  vcl::TButton cancelButton;

  // The port number taken, once the dialog closed with OK.
  int Port() const { return port_; }
  // The port whose settings the new port copies, or 0 for an empty record.
  int CopiedPort() const;

 private:
  void OkClick();

  std::vector<int> listed_;
  int highlighted_;
  int port_ = 0;
};
