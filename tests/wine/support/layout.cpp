#include "tests/wine/support/layout.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "tests/wine/support/outside.h"
#include "tests/wine/support/ui_driver.h"

namespace test {

namespace {

std::vector<HWND> VisibleChildren(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) children.push_back(child);
  }
  return children;
}

std::string Describe(HWND window) { return ClassOf(window) + " \"" + TextOf(window) + "\""; }

// How far a group's caption reaches down into it: the height of a line of the font the
// group draws it in.
int CaptionHeight(HWND group) {
  if (GetWindowTextLengthA(group) == 0) return 0;
  HDC dc = GetDC(group);
  HGDIOBJ old_font =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(group, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old_font);
  ReleaseDC(group, dc);
  return metrics.tmHeight;
}

// The controls that place their own parts: their children are not the form's layout.
bool PlacesItsOwnParts(HWND window) {
  const std::string name = ClassOf(window);
  return name == "ComboBox" || name == "SysListView32";
}

}  // namespace

void ExpectControlsClearInside(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const std::vector<HWND> controls = VisibleChildren(window);
  if (controls.empty()) return;
  const bool is_group = window != GetAncestor(window, GA_ROOT);
  if (is_group) client.top = CaptionHeight(window);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const RECT place = ChildRect(controls[i]);
    SCOPED_TRACE(Describe(controls[i]) + " in " + Describe(window));
    EXPECT_GE(place.left, client.left);
    EXPECT_GE(place.top, client.top) << (is_group ? "over the group's caption" : "");
    EXPECT_LE(place.right, client.right);
    EXPECT_LE(place.bottom, client.bottom);
    for (std::size_t j = 0; j < i; ++j) {
      RECT common;
      const RECT other = ChildRect(controls[j]);
      EXPECT_FALSE(IntersectRect(&common, &place, &other)) << "overlaps " << Describe(controls[j]);
    }
    if (!PlacesItsOwnParts(controls[i])) ExpectControlsClearInside(controls[i]);
  }
}

HWND ChildShowing(HWND window, const std::string& text) {
  for (HWND child : VisibleChildren(window)) {
    if (TextOf(child) == text) return child;
  }
  return nullptr;
}

void ExpectCaptionNames(HWND window, const std::string& caption, HWND field) {
  SCOPED_TRACE("\"" + caption + "\"");
  HWND label = ChildShowing(window, caption);
  ASSERT_NE(label, nullptr) << "no label shows it";
  EXPECT_EQ(ClassOf(label), "Static");
  EXPECT_EQ(GetWindow(label, GW_HWNDNEXT), field) << "just before its field, in z-order";
  const RECT at = ChildRect(label), beside = ChildRect(field);
  EXPECT_LE(at.right, beside.left) << "to the left of its field";
  const int middle = (at.top + at.bottom) / 2;
  EXPECT_TRUE(middle >= beside.top && middle < beside.bottom) << "on its field's line";
}

void ExpectColumnsFill(HWND list, bool vertical_bar) {
  const LONG style = GetWindowLongA(list, GWL_STYLE);
  EXPECT_EQ((style & WS_VSCROLL) != 0, vertical_bar);
  EXPECT_EQ(style & WS_HSCROLL, 0) << "a horizontal scroll bar";
  SCROLLINFO sideways{sizeof sideways, SIF_RANGE | SIF_PAGE};
  if (GetScrollInfo(list, SB_HORZ, &sideways)) {
    EXPECT_GT(static_cast<int>(sideways.nPage), sideways.nMax - sideways.nMin)
        << "it scrolls sideways";
  }
  RECT inside;
  GetClientRect(list, &inside);
  int columns = 0;
  const int count = Header_GetItemCount(ListView_GetHeader(list));
  for (int column = 0; column < count; ++column) columns += ListView_GetColumnWidth(list, column);
  EXPECT_EQ(columns, inside.right);
}

}  // namespace test
