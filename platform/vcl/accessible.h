// Names for assistive technology. Windows names an edit, a combo box or a list by the
// label just before it in z-order; where a system's accessibility proxy does not (Wine
// names combo boxes by their value and lists not at all), the control answers
// WM_GETOBJECT itself: the system's own object for it, under the label's name.
#pragma once

#include "platform/win32.h"

#include <string>

namespace vcl {

// The caption of the label just before `control` in z-order, without its access-key
// mark; empty when no label stands there.
std::string LabelBefore(HWND control);

// Answers WM_GETOBJECT for the client object of `control`. False when the message asks
// for another object, or the system has no accessibility support: the control's own
// window procedure answers then.
bool AnswerGetObject(HWND control, WPARAM wparam, LPARAM lparam, LRESULT* result);

}  // namespace vcl
