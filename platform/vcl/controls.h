// A small component library over Win32 windows. Each component owns one window and
// carries its events as std::function members, raised as the table below says:
//
//   edit OnChange         EN_CHANGE: typing, and text set in code
//   edit OnClick          a left click in the field (WM_LBUTTONUP)
//   edit OnKeyUp          every key release in the field (WM_KEYUP, WM_SYSKEYUP)
//   drop-down list        OnChange / OnClick on CBN_SELCHANGE (the operator's pick only)
//   editable combo        OnChange on CBN_EDITCHANGE and CBN_SELCHANGE; code raises none
//   radio group OnClick   its item index changes, by a click or in code
//   check box OnClick     its tick changes, by a click or in code
//   label OnClick         STN_CLICKED
//   group box OnClick     a click on the group's own surface
//   list view             OnClick on NM_CLICK, OnDblClick on NM_DBLCLK, OnReturn on the
//                         Enter key, OnSelectItem whenever a row is selected or
//                         unselected (by the mouse, the keys or in code)
//
// Parents (forms and group boxes) reflect WM_COMMAND and WM_NOTIFY to the component
// that sent them. Every event is raised guarded (Raise): an error that escapes it is
// shown by the application's standard error display.
#pragma once

#include "platform/vcl/buttons.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/control.h"
#include "platform/vcl/edits.h"
#include "platform/vcl/groups.h"
#include "platform/vcl/labels.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/status_bar.h"
