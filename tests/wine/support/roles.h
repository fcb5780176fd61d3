// The controls of the program's windows, found as the operator and assistive technology
// find them: by their role, by their caption, by the label that names them, or, in the
// editor, by their field's row; never by where they stand, so that a control that the
// layout moves or widens is still found, and still the same control. Works on the
// windows of another process too. A click then goes where the found control stands.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"
#include "texts/texts.h"
#include "ui/port_editor_rules.h"

namespace test {

// What a control is to assistive technology (oleacc's roles for the system's classes).
enum class Role {
  kLabel,        // a static text
  kEdit,
  kComboBox,
  kPushButton,
  kCheckBox,
  kRadioButton,
  kGroup,        // a group box, and the controls it holds
  kList,         // a list view
  kStatusBar,
  kOther,
};
Role RoleOf(HWND control);

// The visible controls of `window` in z-order (the order in which the keys walk them and
// assistive technology reads them), the controls of a group right after the group.
std::vector<HWND> ControlsOf(HWND window);

// The `nth` visible control of this role in z-order (0: the first), or null.
HWND ControlOf(HWND window, Role role, int nth = 0);
// The visible control of this role that shows exactly `text` (a label's text, a button's
// or a group's caption with the "&" of its access key), or null.
HWND ControlShowing(HWND window, Role role, const std::string& text);
// The visible button (push button, check box or radio button) of this caption, or null.
HWND Button(HWND window, const std::string& caption);
HWND Button(HWND window, texts::TextId caption);  // in the language shown here

// The control that the label showing `label` names: the one just after it in z-order,
// whose name assistive technology takes from it. Null when no visible label shows it.
HWND NamedBy(HWND window, const std::string& label);
HWND NamedBy(HWND window, texts::TextId label);
// The label that names `control` (the control just before it in z-order), or null.
HWND LabelOf(HWND control);

// The editor's control of a field, found from its row: a typed or picked field by its
// label (the address by whichever of its captions the label shows), a group of buttons
// or a tick box by its own caption; in the language shown here (the program's, which
// starts in the same locale). Null when the editor shows none.
HWND FieldControl(HWND editor, editor::Field field);
// The label of a field that has one (editor::HasLabel), or null.
HWND FieldLabel(HWND editor, editor::Field field);

// The main window's port list and a window's status bar.
HWND PortList(HWND main_window);
HWND StatusBar(HWND window);

}  // namespace test
