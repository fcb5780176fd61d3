// The controls of the port editor's fields, one small class per kind of field, each made
// from its field's row: it shows a value, reads it back, and tells when the operator
// changed it.
#pragma once

#include <memory>

#include "platform/vcl/controls.h"
#include "ui/port_editor_rules.h"

class FieldControl {
 public:
  virtual ~FieldControl() = default;
  // The control's window component: an edit, a combo box, a radio group or a check box.
  virtual vcl::TWinControl& Window() = 0;
  virtual void Put(const editor::FieldValue& value) = 0;
  virtual editor::FieldValue Take() const = 0;
  // Raised by every change of the contents that the operator makes (and by the changes
  // that code makes where the control raises its own event for them).
  std::function<void()> OnEdited;

 protected:
  void Edited() {
    if (OnEdited) OnEdited();
  }
};

// Makes the control of a field below `parent`, from its row: its kind, place, caption,
// items and limits.
std::unique_ptr<FieldControl> MakeFieldControl(const editor::FieldRow& row, HWND parent);

// The place of a 96-dpi design as the components take it.
inline vcl::Bounds BoundsOf(const editor::Place& place) {
  return {place.left, place.top, place.width, place.height};
}
