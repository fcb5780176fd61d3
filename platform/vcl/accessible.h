// Names for assistive technology. Windows names an edit, a combo box or a list by the
// label just before it in z-order; where a system's accessibility proxy does not (Wine
// names combo boxes by their value and lists not at all), the control answers
// WM_GETOBJECT itself: the system's own object for it, under the label's name.
#pragma once

#include "platform/win32.h"

#include <string>

namespace vcl {

// IAccessible's identifier, spelled out: mingw's static oleacc library resolves its own
// IID_IAccessible to an import that oleacc.dll does not export.
inline constexpr IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf,
                                     {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The caption of the label just before `control` in z-order, without its access-key
// mark; empty when no label stands there.
std::string LabelBefore(HWND control);

// Answers WM_GETOBJECT for the client object of `control`: the system's object, with
// `name` as its name and `description` as its description where they are not empty.
// False when both are empty, when the message asks for another object, or when the
// system has no accessibility support: the control's own window procedure answers then.
bool AnswerGetObject(HWND control, WPARAM wparam, LPARAM lparam, LRESULT* result,
                     const std::string& name, const std::string& description);

}  // namespace vcl
