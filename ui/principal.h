// The main window: the list of installed ports, the Params button and the question
// on closing.
#pragma once

#include <vector>

#include "platform/vcl/forms.h"

class TForm1 : public vcl::TForm {
 public:
  TForm1();

  vcl::TListView ListView1;
  vcl::TStatusBar StatusBar1;
  vcl::TButton Botonparams;
  vcl::TLabel Label1;
  vcl::TButton Botonnuevo;

  void BotonparamsClick(vcl::TObject* Sender);
  void ListView1Click(vcl::TObject* Sender);
  void FormCreate(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  void BotonnuevoClick(vcl::TObject* Sender);

  // Opens the port editor on `port`: a listed port, or a new one that Apply lists.
  void OpenEditor(int port, bool new_port);
  // The port numbers in the list.
  std::vector<int> ListedPorts() const;

 private:
  // New is there while fewer than 99 ports are listed.
  void UpdateNewButton();
  void ShowWhetherModified();
  void SessionEndCancelled();
};

extern TForm1* Form1;

// The program: registers the notification message, creates the main window and runs
// until it closes.
int RunPortsTool();
