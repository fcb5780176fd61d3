/*
 * Wraps a system static control as a one-line or wrapping label, reports the width its captions
 * need and raises OnClick for clicks.
 */
#include "platform/vcl/labels.h"

#include <algorithm>

#include "platform/wide.h"

namespace vcl {

using platform::Wide;

void TLabel::Create(HWND parent, Bounds bounds, const std::string& caption) {
  CreateHandle(parent, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOTIFY, 0,
               bounds, caption);
}

void TLabel::CreateWrapping(HWND parent, Bounds bounds, const std::string& text) {
  wraps_ = true;
  CreateHandle(parent, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0,
               bounds, text);
}

void TLabel::ReserveRoomFor(const std::vector<std::string>& captions) { reserved_ = captions; }

int TLabel::WidthForText() const {
  // Zero never exceeds the present width, so the layout does not grow a wrapping label.
  if (wraps_) return 0;
  int width = TextWidth(hwnd_);
  for (const std::string& caption : reserved_)
    width = std::max(width, TextWidth(hwnd_, Wide(caption)));
  return width;
}

void TLabel::Command(WORD code) {
  // Arrives only because both create methods set SS_NOTIFY.
  if (code == STN_CLICKED) Raise(OnClick, this);
}

}  // namespace vcl
