#include "tests/wine/support/layout.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <utility>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/wide.h"

#include "tests/wine/support/outside.h"
#include "tests/wine/support/ui_driver.h"

namespace test {

namespace {

// The children come in z-order, topmost first. IsWindowVisible also asks the ancestors, so a form
// not yet shown yields none, and the checks then have nothing to test.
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
  // Without a caption nothing is taken off the top of the client area.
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

// The extent of `text` in `window`'s font: on one line, "&" marking an access key unless
// `flags` say otherwise; within `width` when the flags wrap it.
SIZE TextExtent(HWND window, const std::wstring& text, UINT flags, int width = 0) {
  HDC dc = GetDC(window);
  HGDIOBJ old_font =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  // DT_CALCRECT draws nothing and adjusts this rectangle instead. On one line it sets the right
  // edge to the text's width; when wrapping it extends the bottom, and widens the rectangle if a
  // single word is wider than `width`. Left and top stay 0, so right and bottom are the size.
  RECT extent = {0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | flags);
  SelectObject(dc, old_font);
  ReleaseDC(window, dc);
  return {extent.right, extent.bottom};
}

std::wstring WideText(HWND window) {
  // One more for the terminator; the resize then cuts to what was copied, since the length asked
  // for beforehand may be larger than the text.
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

int Width(const RECT& rect) { return rect.right - rect.left; }

// How far right `window` draws anything but its background in its rows from `top` to
// `bottom` (-1: nowhere), and how far left, when it is given room to spare: made wider for
// a moment and printed as it draws itself, so that a text cut at its edge shows whole.
struct Drawn {
  int left = -1, right = -1;
};
Drawn DrawnWithRoomToSpare(HWND window, int top, int bottom) {
  RECT place = ChildRect(window);
  const int width = Width(place), height = place.bottom - place.top, wide = 2 * width + 100;
  const UINT keep = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  SetWindowPos(window, nullptr, 0, 0, wide, height, keep);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, wide, -height, 1, 32, BI_RGB};
  DWORD* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap =
      CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  // A colour that no control draws: what the control leaves unpainted shows it.
  HBRUSH unpainted = CreateSolidBrush(RGB(255, 0, 255));
  const RECT all = {0, 0, wide, height};
  FillRect(dc, &all, unpainted);
  DeleteObject(unpainted);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  SetWindowPos(window, nullptr, 0, 0, width, height, keep);
  Drawn drawn;
  top = std::max(top, 0);
  bottom = std::min(bottom, height);
  // In the room to spare, well away from any text and inside any frame.
  const DWORD background = bits[top * wide + (width + wide) / 2];
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < wide; ++x) {
      if (bits[y * wide + x] == background) continue;
      if (drawn.left < 0 || x < drawn.left) drawn.left = x;
      drawn.right = std::max(drawn.right, x);
    }
  }
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return drawn;
}

// A label: on one line within its width, or wrapped within its rectangle.
void ExpectLabelFits(HWND label, const RECT& inside) {
  const LONG style = GetWindowLongW(label, GWL_STYLE);
  const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  if ((style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP) {
    EXPECT_LE(TextExtent(label, WideText(label), DT_SINGLELINE | prefix).cx, Width(inside));
    const Drawn drawn = DrawnWithRoomToSpare(label, 0, inside.bottom);
    if (GetWindowTextLengthW(label)) {
      EXPECT_GE(drawn.right, 0) << "nothing drawn";
    }
    EXPECT_LT(drawn.right, Width(inside)) << "drawn beyond its edge";
    return;
  }
  const SIZE wrapped = TextExtent(label, WideText(label), DT_WORDBREAK | prefix, Width(inside));
  EXPECT_LE(wrapped.cx, Width(inside)) << "a word wider than the label";
  EXPECT_LE(wrapped.cy, inside.bottom - inside.top) << "lines below the label";
}

// A push button is as wide as the system says it needs at least; a check box's or radio
// button's caption, left of its edge beside its mark, draws nothing beyond its edge when it
// is given room to spare.
void ExpectButtonFits(HWND button, const RECT& inside) {
  const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    SIZE ideal{};
    SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    EXPECT_LE(ideal.cx, Width(inside)) << "narrower than the system says it needs";
    EXPECT_LE(TextExtent(button, WideText(button), DT_SINGLELINE).cx, Width(inside));
    return;
  }
  EXPECT_LE(TextExtent(button, WideText(button), DT_SINGLELINE).cx, Width(inside));
  const Drawn drawn = DrawnWithRoomToSpare(button, 0, inside.bottom);
  EXPECT_GE(drawn.right, 0) << "nothing drawn";
  EXPECT_LT(drawn.right, Width(inside)) << "drawn beyond its edge";
}

// A group's caption ends as far from the group's right edge as it starts from its left,
// as the group draws it: measured above its frame's top line, where only the caption is.
void ExpectCaptionFits(HWND group, const RECT& inside) {
  if (GetWindowTextLengthW(group) == 0) return;
  const Drawn caption = DrawnWithRoomToSpare(group, 0, CaptionHeight(group) / 2 - 1);
  ASSERT_GE(caption.left, 0) << "no caption drawn";
  EXPECT_LE(caption.right + 1 + caption.left, Width(inside)) << "too near the right edge";
}

void ExpectColumnTitlesFit(HWND list, int dpi) {
  HWND header = ListView_GetHeader(list);
  for (int column = 0; column < Header_GetItemCount(header); ++column) {
    // Holds a title of up to 127 characters and its terminator.
    wchar_t title[128] = L"";
    HDITEMW item{HDI_TEXT};
    item.pszText = title;
    item.cchTextMax = 128;
    SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
    SCOPED_TRACE(platform::Utf8FromWide(title));
    EXPECT_LE(TextExtent(header, title, DT_SINGLELINE | DT_NOPREFIX).cx + MulDiv(12, dpi, 96),
              ListView_GetColumnWidth(list, column));
  }
}

void ExpectItemsFit(HWND combo, int dpi) {
  // The dropped list is at least as wide as the box, so the wider of the two is the room an item
  // has.
  const int list_width =
      std::max<int>(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), Width(ChildRect(combo)));
  for (int item = 0; item < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++item) {
    std::wstring text(SendMessageW(combo, CB_GETLBTEXTLEN, item, 0) + 1, L'\0');
    text.resize(SendMessageW(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data())));
    SCOPED_TRACE(platform::Utf8FromWide(text));
    // DT_NOPREFIX, because an "&" in an item is an ordinary character and takes up width.
    EXPECT_LE(TextExtent(combo, text, DT_SINGLELINE | DT_NOPREFIX).cx + MulDiv(4, dpi, 96),
              list_width);
  }
}

void ExpectPanelTextsFit(HWND bar) {
  if (SendMessageW(bar, SB_ISSIMPLE, 0, 0)) return;  // a status line, of any length
  for (int panel = 0; panel < SendMessageW(bar, SB_GETPARTS, 0, 0); ++panel) {
    // The low word is the text's length; the high word tells how the panel is drawn and must be
    // cut off.
    std::wstring text(LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, panel, 0)) + 1, L'\0');
    text.resize(
        LOWORD(SendMessageW(bar, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text.data()))));
    RECT part{};
    SendMessageW(bar, SB_GETRECT, panel, reinterpret_cast<LPARAM>(&part));
    SCOPED_TRACE(platform::Utf8FromWide(text));
    EXPECT_LE(TextExtent(bar, text, DT_SINGLELINE | DT_NOPREFIX).cx, Width(part));
  }
}

// The access key that a control's text marks ("&" before it; "&&" is an ampersand), or 0.
wchar_t AccessKeyOf(HWND control) {
  // Such a label shows "&" as it stands, so it marks no key.
  if (ClassOf(control) == "Static" && (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX)) return 0;
  const std::wstring text = WideText(control);
  // Stopping one short keeps text[i + 1] in range, and an "&" at the very end marks nothing. In
  // "R&&D &Port" the pair at 1 and 2 is skipped, and the "&" at 5 gives P. Upper case makes "&p"
  // and "&P" the same key.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == L'&' && text[i + 1] == L'&') ++i;
    else if (text[i] == L'&') return static_cast<wchar_t>(towupper(text[i + 1]));
  }
  return 0;
}

// All levels add to one list, so a key in one group is compared with those in other groups.
void CollectAccessKeys(HWND window, std::vector<std::pair<wchar_t, HWND>>& keys) {
  for (HWND control : VisibleChildren(window)) {
    if (const wchar_t key = AccessKeyOf(control)) keys.push_back({key, control});
    if (!PlacesItsOwnParts(control)) CollectAccessKeys(control, keys);
  }
}

}  // namespace

int TextWidth(HWND window, const std::string& text) {
  return TextExtent(window, platform::Wide(text), DT_SINGLELINE).cx;
}

void ExpectAccessKeysApart(HWND form) {
  std::vector<std::pair<wchar_t, HWND>> keys;
  CollectAccessKeys(form, keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Each pair is compared once; a key shared by three controls gives three failures.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(keys[i].first, keys[j].first)
          << Describe(keys[i].second) << " and " << Describe(keys[j].second) << " in "
          << Describe(form);
    }
  }
}

void ExpectTextsFit(HWND window, int dpi) {
  for (HWND control : VisibleChildren(window)) {
    SCOPED_TRACE(Describe(control) + " in " + Describe(window));
    RECT inside;
    GetClientRect(control, &inside);
    const std::string name = ClassOf(control);
    if (name == "Static") ExpectLabelFits(control, inside);
    else if (name == "Button") ExpectButtonFits(control, inside);
    else if (name == "OrvaneGroupBox") ExpectCaptionFits(control, inside);
    else if (name == "SysListView32") ExpectColumnTitlesFit(control, dpi);
    else if (name == "ComboBox") ExpectItemsFit(control, dpi);
    else if (name == "msctls_statusbar32") ExpectPanelTextsFit(control);
    if (!PlacesItsOwnParts(control)) ExpectTextsFit(control, dpi);
  }
}

void ExpectControlsClearInside(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const std::vector<HWND> controls = VisibleChildren(window);
  // Ends the recursion at controls without visible children.
  if (controls.empty()) return;
  // A window that is not its own root is taken for a group: with a caption 13 pixels high, a
  // control at 12 fails and one at 13 passes.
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
      // Right and bottom edges are exclusive, so controls that merely touch, one ending at 50 and
      // the next starting at 50, do not overlap.
      EXPECT_FALSE(IntersectRect(&common, &place, &other)) << "overlaps " << Describe(controls[j]);
    }
    if (!PlacesItsOwnParts(controls[i])) ExpectControlsClearInside(controls[i]);
  }
}

void ExpectColumnsLinedUp(HWND window) {
  struct InCell {
    HWND window;
    vcl::Cell cell;
    RECT place;
  };
  std::vector<InCell> controls;
  for (HWND child : VisibleChildren(window)) {
    if (const vcl::TWinControl* control = vcl::TWinControl::FromHandle(child))
      controls.push_back({child, control->GridCell(), ChildRect(child)});
    if (!PlacesItsOwnParts(child)) ExpectColumnsLinedUp(child);
  }
  const auto pushed = [](HWND button) {
    return ClassOf(button) == "Button" &&
           (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
  };
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const InCell& one = controls[i];
    for (std::size_t j = 0; j < i; ++j) {
      const InCell& other = controls[j];
      if (one.cell.band != other.cell.band || one.cell.column != other.cell.column) continue;
      SCOPED_TRACE(Describe(one.window) + " and " + Describe(other.window));
      const auto starts = [](const vcl::Cell& cell) {
        return cell.align == vcl::Align::kStart;
      };
      if (starts(one.cell) && starts(other.cell)) {
        EXPECT_EQ(one.place.left, other.place.left) << "apart from their column's left edge";
      }
      if (pushed(one.window) && pushed(other.window)) {
        EXPECT_EQ(Width(one.place), Width(other.place)) << "buttons of one column";
      }
    }
  }
}

void ExpectDesignPlaces(HWND window, int dpi) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const vcl::TWinControl* control = vcl::TWinControl::FromHandle(child);
    const vcl::Bounds& design = control ? control->DesignBounds() : vcl::Bounds{};
    // A text that needs more than the design gives at this dpi may move it (the title at
    // 144 dpi, whose font is not quite one and a half times as wide).
    if (!control || control->WidthForText() > MulDiv(design.width, dpi, 96)) continue;
    SCOPED_TRACE(Describe(child) + " in " + Describe(window));
    const RECT place = ChildRect(child);
    EXPECT_EQ(place.left, MulDiv(design.left, dpi, 96));
    EXPECT_EQ(place.top, MulDiv(design.top, dpi, 96));
    EXPECT_EQ(Width(place), MulDiv(design.width, dpi, 96));
    if (ClassOf(child) != "ComboBox") {
      EXPECT_EQ(place.bottom - place.top, MulDiv(design.height, dpi, 96));
    }
    if (!PlacesItsOwnParts(child)) ExpectDesignPlaces(child, dpi);
  }
}

// Looks at direct children only; of two with the same text, the first in z-order is returned.
HWND ChildShowing(HWND window, const std::string& text) {
  for (HWND child : VisibleChildren(window)) {
    if (TextOf(child) == text) return child;
  }
  return nullptr;
}

void ExpectCaptionNames(HWND window, const std::string& caption, HWND field) {
  SCOPED_TRACE("\"" + caption + "\"");
  HWND label = ChildShowing(window, caption);
  // An assertion, not an expectation: the checks below need the label. It leaves this function
  // only, and the caller goes on.
  ASSERT_NE(label, nullptr) << "no label shows it";
  EXPECT_EQ(ClassOf(label), "Static");
  // Hidden siblings count in this order too, so one between label and field fails the check.
  EXPECT_EQ(GetWindow(label, GW_HWNDNEXT), field) << "just before its field, in z-order";
  const RECT at = ChildRect(label), beside = ChildRect(field);
  EXPECT_LE(at.right, beside.left) << "to the left of its field";
  // Comparing the middle allows for different heights: a label from 20 to 33 has its middle at 26,
  // on the line of a field from 18 to 39.
  const int middle = (at.top + at.bottom) / 2;
  EXPECT_TRUE(middle >= beside.top && middle < beside.bottom) << "on its field's line";
}

void ExpectColumnsFill(HWND list, bool vertical_bar) {
  const LONG style = GetWindowLongA(list, GWL_STYLE);
  EXPECT_EQ((style & WS_VSCROLL) != 0, vertical_bar);
  EXPECT_EQ(style & WS_HSCROLL, 0) << "a horizontal scroll bar";
  SCROLLINFO sideways{sizeof sideways, SIF_RANGE | SIF_PAGE};
  if (GetScrollInfo(list, SB_HORZ, &sideways)) {
    // The list cannot scroll when one page covers the whole range: for 0 to 99 a page of 100
    // passes and one of 99 fails.
    EXPECT_GT(static_cast<int>(sideways.nPage), sideways.nMax - sideways.nMin)
        << "it scrolls sideways";
  }
  RECT inside;
  GetClientRect(list, &inside);
  int columns = 0;
  const int count = Header_GetItemCount(ListView_GetHeader(list));
  for (int column = 0; column < count; ++column) columns += ListView_GetColumnWidth(list, column);
  // The client area leaves out a vertical scroll bar, so its right edge is the width left for the
  // columns.
  EXPECT_EQ(columns, inside.right);
}

}  // namespace test
