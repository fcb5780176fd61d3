// The port editor: a modal dialog that shows one port, lays its fields out by driver
// family, checks the numeric fields as they are typed, and applies the edit.
#pragma once

#include "platform/vcl/forms.h"
#include "ui/puertos_rules.h"

class TForm11 : public vcl::TForm {
 public:
  explicit TForm11(vcl::TForm* Owner);

  vcl::TLabel Label50;
  vcl::TLabel Label51;
  vcl::TLabel Label52;
  vcl::TLabel Label53;
  vcl::TLabel Label54;
  vcl::TLabel Label55;
  vcl::TLabel Label57;
  vcl::TLabel Label58;
  vcl::TLabel Label59;
  vcl::TLabel Label83;
  vcl::TLabel Label81;
  vcl::TLabel Label10;
  vcl::TLabel Label84;
  vcl::TComboBox Comports;
  vcl::TEdit Numcanales;
  vcl::TEdit Paclen;
  vcl::TEdit Maxframe;
  vcl::TEdit Numcanalesfwd;
  vcl::TEdit Infocanal;
  vcl::TRadioGroup Tipopuerto;
  vcl::TEdit Maxblock;
  vcl::TEdit Fwdminute;
  vcl::TEdit Fwdperiodo;
  vcl::TEdit Direccionserie;
  vcl::TComboBox Velocidadserie;
  vcl::TEdit Multi;
  vcl::TCheckBox Disport;
  vcl::TComboBox Modopuerto2;
  vcl::TGroupBox GroupBox1;
  vcl::TCheckBox Unprotos;
  vcl::TCheckBox Yapp;
  vcl::TCheckBox Gateway;
  vcl::TCheckBox Rdonly;
  vcl::TButton Botonaplicar;
  vcl::TButton Button2;

  void FormShow(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void BotonaplicarClick(vcl::TObject* Sender);
  void Modopuerto2Change(vcl::TObject* Sender);
  void FormCreate(vcl::TObject* Sender);
  void ComportsChange(vcl::TObject* Sender);
  void NumcanalesKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void MultiKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void PaclenKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void MaxframeKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void MaxblockKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void FwdminuteKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void FwdperiodoKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void NumcanalesfwdKeyUp(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);

  // The control that a rule names.
  vcl::TWinControl& ControlOf(puertos::DialogControl control);

  // Opened on a port that is not listed yet: Apply lists it, and the save makes its key.
  bool NewPort = false;

 private:
  void CreateControls();
  void BindEvents();
  void SetPairEnabled(vcl::TLabel& label, vcl::TWinControl& control, bool enabled);
  void LoadDefaults(const puertos::DriverDefaults& defaults);
  // Empties `field` with its message when its text is not a whole number.
  void ValidateNumber(vcl::TEdit& field, puertos::DialogControl control);
  puertos::DialogSnapshot Snapshot() const;
  void ShowRefusal(const puertos::ApplyRefusal& refusal);
  void ShowPortRow();

  puertos::DialogSnapshot shown_;  // the controls as the port was shown
};
