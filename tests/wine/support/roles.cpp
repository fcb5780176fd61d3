/*
 * Walks the tree of visible child windows and tells each control's role from its window class and
 * style bits. The searches by role or caption go over a list that ControlsOf gathers anew at each
 * call, so a result holds only for the windows as they stand then. Labels are matched to controls
 * by stepping to the neighbour in z-order, and FieldControl picks between these ways from the kind
 * in the field's row. A search that finds nothing gives null.
 */
#include "tests/wine/support/roles.h"

#include <commctrl.h>

#include "tests/wine/support/outside.h"
#include "tests/wine/support/ui_driver.h"

namespace test {

namespace {

// A window that holds controls of its own for the dialog manager (a group box of the
// program); combo boxes and list views hold parts, not controls.
bool HoldsControls(HWND window) {
  return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
}

// A parent goes in before its children, which puts a group ahead of what it holds. A hidden child
// is passed over together with everything below it.
void CollectControls(HWND window, std::vector<HWND>& controls) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    controls.push_back(child);
    if (HoldsControls(child)) CollectControls(child, controls);
  }
}

Role RoleOfButton(HWND button) {
  // The button type is a number in the masked bits, not a set of flags: BS_GROUPBOX (7) contains
  // the bit of BS_DEFPUSHBUTTON (1), so only the whole value can be compared.
  switch (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return Role::kPushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return Role::kCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Role::kRadioButton;
    case BS_GROUPBOX: return Role::kGroup;
    default: return Role::kOther;
  }
}

bool IsButton(Role role) {
  return role == Role::kPushButton || role == Role::kCheckBox || role == Role::kRadioButton;
}

}  // namespace

Role RoleOf(HWND control) {
  const std::string name = ClassOf(control);
  if (name == "Static") return Role::kLabel;
  if (name == "Edit") return Role::kEdit;
  if (name == "ComboBox") return Role::kComboBox;
  if (name == "Button") return RoleOfButton(control);
  if (name == WC_LISTVIEWA) return Role::kList;
  if (name == STATUSCLASSNAMEA) return Role::kStatusBar;
  return HoldsControls(control) ? Role::kGroup : Role::kOther;
}

std::vector<HWND> ControlsOf(HWND window) {
  std::vector<HWND> controls;
  CollectControls(window, controls);
  return controls;
}

HWND ControlOf(HWND window, Role role, int nth) {
  for (HWND control : ControlsOf(window)) {
    // The count goes down only on a control of the role: with nth 1, the first match lowers it to
    // 0 and the second is returned.
    if (RoleOf(control) == role && nth-- == 0) return control;
  }
  return nullptr;
}

HWND ControlShowing(HWND window, Role role, const std::string& text) {
  for (HWND control : ControlsOf(window)) {
    if (RoleOf(control) == role && UnicodeText(control) == text) return control;
  }
  return nullptr;
}

HWND Button(HWND window, const std::string& caption) {
  for (HWND control : ControlsOf(window)) {
    // A group box has the class Button too; the role test keeps one with the same caption from
    // being returned.
    if (IsButton(RoleOf(control)) && UnicodeText(control) == caption) return control;
  }
  return nullptr;
}

HWND Button(HWND window, texts::TextId caption) { return Button(window, texts::TextOf(caption)); }

HWND NamedBy(HWND window, const std::string& label) {
  HWND shown = ControlShowing(window, Role::kLabel, label);
  // The plain next sibling, visible or not; null when the label is the last one.
  return shown ? GetWindow(shown, GW_HWNDNEXT) : nullptr;
}

HWND NamedBy(HWND window, texts::TextId label) { return NamedBy(window, texts::TextOf(label)); }

HWND LabelOf(HWND control) {
  // Null is accepted, so FieldLabel can pass on a FieldControl that found nothing.
  HWND before = control ? GetWindow(control, GW_HWNDPREV) : nullptr;
  return before && RoleOf(before) == Role::kLabel ? before : nullptr;
}

HWND FieldControl(HWND editor, editor::Field field) {
  const editor::FieldRow& row = editor::RowOf(field);
  const std::string caption = texts::TextOf(row.caption);
  switch (row.kind) {
    case editor::FieldKind::kChoice: return ControlShowing(editor, Role::kGroup, caption);
    case editor::FieldKind::kTick: return ControlShowing(editor, Role::kCheckBox, caption);
    default: break;
  }
  if (field != editor::Field::Address) return NamedBy(editor, caption);
  for (const std::string& shown : editor::AddressCaptions()) {
    if (HWND address = NamedBy(editor, shown)) return address;
  }
  return nullptr;
}

HWND FieldLabel(HWND editor, editor::Field field) {
  // LabelOf takes any static text just before a control, so the row is asked first whether the
  // field has a label at all.
  return editor::HasLabel(editor::RowOf(field)) ? LabelOf(FieldControl(editor, field)) : nullptr;
}

HWND PortList(HWND main_window) { return ControlOf(main_window, Role::kList); }

HWND StatusBar(HWND window) { return ControlOf(window, Role::kStatusBar); }

}  // namespace test
