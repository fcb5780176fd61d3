#include "platform/vcl/layout.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/dpi.h"

namespace vcl {
namespace {

// A control of the parent being laid out, at its place in the parent's client area.
struct Placed {
  HWND window;
  TWinControl* control;
  RECT rect;
  bool moved = false;
};

bool SideBySide(const RECT& a, const RECT& b) { return a.top < b.bottom && b.top < a.bottom; }

bool Overlap(const RECT& a, const RECT& b) {
  RECT common;
  return IntersectRect(&common, &a, &b) != FALSE;
}

int Width(const RECT& rect) { return rect.right - rect.left; }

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
      placed_.push_back({child, control, rect});
    }
    margin_left_ = client_.right;
    for (const Placed& p : placed_) {
      if (!Spans(p)) margin_left_ = std::min<int>(margin_left_, p.rect.left);
    }
    margin_right_ = std::max(static_cast<int>(client_.right) - RightmostEdge(), 0);
  }

  int MakeRoom() {
    for (Placed& p : placed_) {
      const int needed = Spans(p) ? 0 : NeededWidth(p);
      if (needed > Width(p.rect)) Grow(p, needed - Width(p.rect));
    }
    const int width = std::max<int>(client_.right, RightmostEdge() + margin_right_);
    for (Placed& p : placed_) {
      if (Spans(p) && width != client_.right)
        Place(p, {p.rect.left, p.rect.top, width, p.rect.bottom});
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
      if (!Spans(p)) right = std::max<int>(right, p.rect.right);
    }
    return right;
  }

  // A control across the whole parent, as a status bar is: it follows the parent's width.
  bool Spans(const Placed& p) const { return p.rect.left <= 0 && p.rect.right >= client_.right; }

  int NeededWidth(const Placed& p) const {
    // A group's controls are laid out first: the group needs what they need, besides
    // its caption.
    if (dynamic_cast<TGroupBox*>(p.control)) {
      return std::max(Layout(p.window, dpi_).MakeRoom(), p.control->WidthForText());
    }
    return p.control->WidthForText();
  }

  void Grow(Placed& grown, int by) {
    RECT wider = grown.rect;
    if (Centred(grown)) {  // a title over the window's middle stays there
      wider.left -= by / 2;
      wider.right += by - by / 2;
      if (wider.left >= margin_left_ && Clear(grown, wider)) return Place(grown, wider);
      wider = grown.rect;
    }
    wider.right += by;
    if (Clear(grown, wider)) return Place(grown, wider);
    if (grown.control->MayGrowLeft()) {
      const int room = std::max(0, static_cast<int>(grown.rect.left) - LeftLimit(grown));
      grown.rect.left -= std::min(room, by);
      grown.moved = true;
      by -= std::min(room, by);
      if (by == 0) return;
    }
    MoveRightOf(grown, by);
  }

  // Whether `grown` at `rect` stays a little away from every control that it was clear of.
  bool Clear(const Placed& grown, const RECT& rect) const {
    const int apart = ScaleToDpi(3, dpi_);
    RECT reach = rect, before = grown.rect;
    InflateRect(&reach, apart, 0);
    InflateRect(&before, apart, 0);
    for (const Placed& p : placed_) {
      if (&p != &grown && !Spans(p) && Overlap(p.rect, reach) && !Overlap(p.rect, before))
        return false;
    }
    return true;
  }

  // A label whose middle is the parent's.
  bool Centred(const Placed& p) const {
    return p.control->MayGrowLeft() && std::abs(p.rect.left + p.rect.right - client_.right) <= 2;
  }

  // The least space kept between controls side by side.
  int Gap() const { return ScaleToDpi(4, dpi_); }

  // How far left a label may reach: the margin, or a gap away from the control before
  // it in its row.
  int LeftLimit(const Placed& label) const {
    const int gap = Gap();
    int limit = margin_left_;
    for (const Placed& p : placed_) {
      if (&p != &label && !Spans(p) && SideBySide(p.rect, label.rect) &&
          p.rect.right <= label.rect.left)
        limit = std::max<int>(limit, p.rect.right + gap);
    }
    return limit;
  }

  // `grown` widens to the right by `by`; the controls right of its old edge in its row
  // move right as much, and with each of them the controls of its column and, in its
  // row, those further right.
  void MoveRightOf(Placed& grown, int by) {
    const LONG edge = grown.rect.right;
    std::vector<Placed*> moving;
    const auto take = [&](Placed& p) {
      if (&p == &grown || p.rect.left < edge || Spans(p) ||
          std::ranges::find(moving, &p) != moving.end())
        return;
      moving.push_back(&p);
    };
    for (Placed& p : placed_) {
      if (SideBySide(p.rect, grown.rect)) take(p);
    }
    for (std::size_t i = 0; i < moving.size(); ++i) {
      const RECT mover = moving[i]->rect;
      for (Placed& p : placed_) {
        if (p.rect.left == mover.left || (SideBySide(p.rect, mover) && p.rect.left >= mover.left))
          take(p);
      }
    }
    grown.rect.right += by;
    grown.moved = true;
    for (Placed* p : moving) {
      OffsetRect(&p->rect, by, 0);
      p->moved = true;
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
