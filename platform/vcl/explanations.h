// Explanations of controls, shown as Windows dialogs show them: a tooltip while the
// mouse rests on a control or its label, and a popup beside the control for F1, or for
// a click after the caption's "?" button (both come as WM_HELP). One tooltip window
// serves the whole program; each control adds its own tool to it and takes it away.
#pragma once

#include "platform/win32.h"

#include <string>

namespace vcl {

// The control's tool in the program's explanation tooltip, shown while the mouse rests
// on the control.
void AddExplanationTip(HWND control, const std::string& text);
void RemoveExplanationTip(HWND control);
// Makes the tooltip, with the tools added so far: called when the mouse comes over a
// form (until then the tools wait, and cost nothing).
void ShowExplanationTips();

// Shows `text` in a popup just below `control`, in place of one shown already, until the
// next key or click. The popup is a window whose text is the explanation, which is the
// name assistive technology reads for it.
void ShowExplanationPopup(HWND control, const std::string& text);
// The popup shown now, or null.
HWND ExplanationPopup();
// Closes the popup when `msg` is a key press or a click; true when the message is used
// up by that (a key press: the key only closes the popup).
bool ClosesExplanationPopup(const MSG& msg);

}  // namespace vcl
