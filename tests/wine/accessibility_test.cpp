// What a screen reader says of each control: the name that assistive technology gives
// it through oleacc, read from the real windows. An edit or combo box is named by the
// label just before it in z-order; the other controls by their own captions.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <oleacc.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/vcl/accessible.h"
#include "platform/wide.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/principal.h"
#include "ui/puertos.h"

namespace {

// The name of a window's client object, or a note of why it has none.
std::string AccessibleName(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, vcl::kIAccessible,
                                        reinterpret_cast<void**>(&object)))) {
    return "(no accessible object)";
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  HRESULT result = object->get_accName(self, &name);
  object->Release();
  if (FAILED(result) || !name) return "(no name)";
  const std::string text = platform::Utf8FromWide(name);
  SysFreeString(name);
  return text;
}

using Names = std::vector<std::pair<std::string, std::string>>;  // control, name

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    test::ResetProgram(dialogs_);
  }
  void TearDown() override {
    test::EndProgram();
    CoUninitialize();
  }

  // Lists port 1 with this driver and selects it.
  void OpenMainWindow(const std::string& driver) {
    test::WritePortKey("Port1", {{"Driver", driver}, {"Label", "VHF"}});
    test::OpenMainWindow();
    test::ClickRow(0);
  }

  static Names NamesOf(const std::vector<std::pair<std::string, HWND>>& controls) {
    Names names;
    for (const auto& [control, window] : controls) names.emplace_back(control, AccessibleName(window));
    return names;
  }

  platform::ScriptedDialogs dialogs_;
};

TEST_F(AccessibilityTest, TheMainWindowsControlsHaveNames) {
  OpenMainWindow("BPQ");
  EXPECT_EQ(GetWindow(Form1->Label1.Handle(), GW_HWNDNEXT), Form1->ListView1.Handle())
      << "the list's label stands just before it";
  EXPECT_EQ(NamesOf({{"ListView1", Form1->ListView1.Handle()},
                     {"Botonparams", Form1->Botonparams.Handle()},
                     {"Botonnuevo", Form1->Botonnuevo.Handle()}}),
            (Names{{"ListView1", "Installed Ports"}, {"Botonparams", "Params"},
                   {"Botonnuevo", "New"}}));
}

TEST_F(AccessibilityTest, EachEditorFieldIsNamedByItsLabel) {
  OpenMainWindow("XY");  // every field enabled
  test::WithEditor([&](TForm11& e) {
    const std::pair<vcl::TLabel*, vcl::TWinControl*> labelled[] = {
        {&e.Label50, &e.Comports},      {&e.Label51, &e.Numcanales},
        {&e.Label52, &e.Paclen},        {&e.Label53, &e.Maxframe},
        {&e.Label54, &e.Numcanalesfwd}, {&e.Label55, &e.Infocanal},
        {&e.Label57, &e.Maxblock},      {&e.Label58, &e.Fwdminute},
        {&e.Label59, &e.Fwdperiodo},    {&e.Label83, &e.Direccionserie},
        {&e.Label84, &e.Velocidadserie}, {&e.Label81, &e.Multi},
        {&e.Label10, &e.Modopuerto2},
    };
    for (const auto& [label, field] : labelled) {
      EXPECT_EQ(GetWindow(label->Handle(), GW_HWNDNEXT), field->Handle())
          << label->Caption() << " stands just before its field";
    }
    EXPECT_EQ(NamesOf({{"Comports", e.Comports.Handle()},
                       {"Numcanales", e.Numcanales.Handle()},
                       {"Paclen", e.Paclen.Handle()},
                       {"Maxframe", e.Maxframe.Handle()},
                       {"Numcanalesfwd", e.Numcanalesfwd.Handle()},
                       {"Infocanal", e.Infocanal.Handle()},
                       {"Tipopuerto", e.Tipopuerto.Handle()},
                       {"Users", e.Tipopuerto.Button(0)},
                       {"Guest", e.Tipopuerto.Button(1)},
                       {"BBS", e.Tipopuerto.Button(2)},
                       {"Maxblock", e.Maxblock.Handle()},
                       {"Fwdminute", e.Fwdminute.Handle()},
                       {"Fwdperiodo", e.Fwdperiodo.Handle()},
                       {"Direccionserie", e.Direccionserie.Handle()},
                       {"Velocidadserie", e.Velocidadserie.Handle()},
                       {"Multi", e.Multi.Handle()},
                       {"Disport", e.Disport.Handle()},
                       {"Modopuerto2", e.Modopuerto2.Handle()},
                       {"GroupBox1", e.GroupBox1.Handle()},
                       {"Unprotos", e.Unprotos.Handle()},
                       {"Yapp", e.Yapp.Handle()},
                       {"Gateway", e.Gateway.Handle()},
                       {"Rdonly", e.Rdonly.Handle()},
                       {"Botonaplicar", e.Botonaplicar.Handle()},
                       {"Button2", e.Button2.Handle()}}),
              (Names{{"Comports", "COM:"},
                     {"Numcanales", "Num. chans:"},
                     {"Paclen", "Paclen:"},
                     {"Maxframe", "Maxframe:"},
                     {"Numcanalesfwd", "Number of fwd chans:"},
                     {"Infocanal", "Label:"},
                     {"Tipopuerto", "Mode"},
                     {"Users", "Users"},
                     {"Guest", "Guest"},
                     {"BBS", "BBS"},
                     {"Maxblock", "Max Block:"},
                     {"Fwdminute", "Fwd minute:"},
                     {"Fwdperiodo", "Fwd periode:"},
                     {"Direccionserie", "Hex address:"},
                     {"Velocidadserie", "Bauds:"},
                     {"Multi", "Multi Chan:"},
                     {"Disport", "Disable"},
                     {"Modopuerto2", "Type:"},
                     {"GroupBox1", "Options"},
                     {"Unprotos", "UI Lists"},
                     {"Yapp", "YAPP"},
                     {"Gateway", "GATEWAY"},
                     {"Rdonly", "RD - ONLY"},
                     {"Botonaplicar", "Apply"},
                     {"Button2", "Cancel"}}));
  });
}

// The address box is named by the caption that its label has now.
TEST_F(AccessibilityTest, TheAddressBoxIsNamedByItsCurrentCaption) {
  for (const char* driver : {"TCP", "TLN", "DED"}) {
    SCOPED_TRACE(driver);
    OpenMainWindow(driver);
    test::WithEditor([&](TForm11& e) {
      EXPECT_EQ(AccessibleName(e.Direccionserie.Handle()), e.Label83.Caption());
    });
    test::EndProgram();
    test::ResetProgram(dialogs_);
  }
}

// The object that names a control is one COM object: asked for IUnknown through any of
// its interfaces it gives the same pointer, it tells its own window through IOleWindow
// (as screen readers find the window of an object), and refuses what it is not.
TEST_F(AccessibilityTest, TheNamingObjectKeepsItsComIdentity) {
  OpenMainWindow("BPQ");
  const HWND list = Form1->ListView1.Handle();
  IAccessible* object = nullptr;
  ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(list, OBJID_CLIENT, vcl::kIAccessible,
                                                   reinterpret_cast<void**>(&object))));
  IUnknown* from_accessible = nullptr;
  IOleWindow* window = nullptr;
  IUnknown* from_window = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&from_accessible)), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
  ASSERT_EQ(window->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&from_window)), S_OK);
  EXPECT_EQ(from_accessible, from_window);
  HWND found = nullptr;
  EXPECT_EQ(window->GetWindow(&found), S_OK);
  EXPECT_EQ(found, list);
  HWND from_oleacc = nullptr;
  EXPECT_EQ(WindowFromAccessibleObject(object, &from_oleacc), S_OK);
  EXPECT_EQ(from_oleacc, list);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IEnumVARIANT, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  for (IUnknown* held : {static_cast<IUnknown*>(window), from_window, from_accessible})
    held->Release();
  object->Release();
}

}  // namespace
