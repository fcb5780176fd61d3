#include "platform/vcl/layout.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/dpi.h"

namespace vcl {
namespace {

// At 96 dpi: how far a control that grows right keeps from the others, and the least space
// between a label that grows left and the cell before it in its row.
constexpr int kApart = 3, kGap = 4;

// A control of the parent being laid out, at its place in the parent's client area.
struct Placed {
  HWND window;
  TWinControl* control;
  Cell cell;
  RECT rect;
  bool moved = false;
};

int Width(const RECT& rect) { return rect.right - rect.left; }

bool Overlap(const RECT& a, const RECT& b) {
  RECT common;
  return IntersectRect(&common, &a, &b) != FALSE;
}

bool Across(const Placed& p) { return p.cell.align == Align::kAcross; }

bool SameRow(const Placed& a, const Placed& b) {
  return a.cell.band == b.cell.band && a.cell.row == b.cell.row;
}

bool IsPushButton(const Placed& p) { return dynamic_cast<TButton*>(p.control) != nullptr; }

class Layout {
 public:
  Layout(HWND parent, int dpi) : dpi_(dpi) {
    GetClientRect(parent, &client_);
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      TWinControl* control = TWinControl::FromHandle(child);
      if (!control) continue;
      RECT rect;
      GetWindowRect(child, &rect);
      MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
      placed_.push_back({child, control, control->GridCell(), rect});
    }
    margin_left_ = client_.right;
    for (const Placed& p : placed_) {
      if (!Across(p)) margin_left_ = std::min<int>(margin_left_, p.rect.left);
    }
    margin_right_ = std::max(static_cast<int>(client_.right) - RightmostEdge(), 0);
  }

  int MakeRoom() {
    for (Placed& p : placed_) {
      const int needed = Across(p) ? 0 : NeededWidth(p);
      if (needed > Width(p.rect)) Grow(p, needed - Width(p.rect));
    }
    const int width = std::max<int>(client_.right, RightmostEdge() + margin_right_);
    for (Placed& p : placed_) {
      if (Across(p) && width != client_.right) Place(p, {0, p.rect.top, width, p.rect.bottom});
    }
    for (const Placed& p : placed_) {
      if (p.moved) {
        SetWindowPos(p.window, nullptr, p.rect.left, p.rect.top, Width(p.rect),
                     p.rect.bottom - p.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    return width;
  }

 private:
  int RightmostEdge() const {
    int right = 0;
    for (const Placed& p : placed_) {
      if (!Across(p)) right = std::max<int>(right, p.rect.right);
    }
    return right;
  }

  // A group's controls are laid out first: the group needs what they need, besides its
  // caption. A push button needs what the widest of its column needs.
  int NeededWidth(const Placed& p) const {
    if (dynamic_cast<TGroupBox*>(p.control))
      return std::max(Layout(p.window, dpi_).MakeRoom(), p.control->WidthForText());
    if (!IsPushButton(p)) return p.control->WidthForText();
    int widest = 0;
    for (const Placed& q : placed_) {
      if (IsPushButton(q) && q.cell.band == p.cell.band && q.cell.column == p.cell.column)
        widest = std::max(widest, q.control->WidthForText());
    }
    return widest;
  }

  void Grow(Placed& grown, int by) {
    RECT wider = grown.rect;
    if (grown.cell.align == Align::kCentre) {  // a title over the middle stays there
      wider.left -= by / 2;
      wider.right += by - by / 2;
      if (wider.left >= margin_left_ && Clear(grown, wider)) return Place(grown, wider);
      wider = grown.rect;
    }
    wider.right += by;
    if (Clear(grown, wider)) return Place(grown, wider);
    if (grown.cell.align == Align::kEnd) {
      const int room = std::max(0, static_cast<int>(grown.rect.left) - ColumnLeft(grown));
      grown.rect.left -= std::min(room, by);
      grown.moved = true;
      by -= std::min(room, by);
      if (by == 0) return;
    }
    WidenColumn(grown, by);
  }

  // Whether `grown` at `rect` stays a little away from every control that it was clear of.
  bool Clear(const Placed& grown, const RECT& rect) const {
    const int apart = ScaleToDpi(kApart, dpi_);
    RECT reach = rect, before = grown.rect;
    InflateRect(&reach, apart, 0);
    InflateRect(&before, apart, 0);
    for (const Placed& p : placed_) {
      if (&p != &grown && !Across(p) && Overlap(p.rect, reach) && !Overlap(p.rect, before))
        return false;
    }
    return true;
  }

  // How far left a label that ends by its field may reach: its column's left edge, which is
  // the margin, or a gap away from the cells before it in its row.
  int ColumnLeft(const Placed& grown) const {
    int left = margin_left_;
    for (const Placed& p : placed_) {
      if (&p != &grown && SameRow(p, grown) && p.cell.column < grown.cell.column)
        left = std::max<int>(left, p.rect.right + ScaleToDpi(kGap, dpi_));
    }
    return left;
  }

  // `grown` widens to the right by `by`, and its column with it: the columns after it in
  // its band move right as much. Two controls of one column that each overflow it widen
  // it by what each still needs after the room it took.
  void WidenColumn(Placed& grown, int by) {
    grown.rect.right += by;
    grown.moved = true;
    const int last = grown.cell.column + grown.cell.span - 1;
    for (Placed& p : placed_) {
      if (&p != &grown && !Across(p) && p.cell.band == grown.cell.band && p.cell.column > last) {
        OffsetRect(&p.rect, by, 0);
        p.moved = true;
      }
    }
  }

  void Place(Placed& p, const RECT& rect) {
    p.rect = rect;
    p.moved = true;
  }

  int dpi_;
  RECT client_;
  std::vector<Placed> placed_;
  int margin_left_ = 0, margin_right_ = 0;
};

}  // namespace

int MakeRoomForTexts(HWND parent, int dpi) { return Layout(parent, dpi).MakeRoom(); }

}  // namespace vcl
