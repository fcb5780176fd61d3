// The status bar at the foot of a form.
#pragma once

#include "platform/vcl/control.h"

#include <string>

namespace vcl {

class TStatusBar : public TWinControl {
 public:
  void Create(HWND parent, Bounds bounds, int panel_width);
  void SetPanelText(int panel, const std::string& text);
  std::string PanelText(int panel) const;
  // One text across the whole bar, in place of the panels until a panel's text is set.
  void SetSimpleText(const std::string& text);
  std::string SimpleText() const;
  void ScaleTo(int dpi) override;

 private:
  void FitPanel();

  int panel_width_ = 0;  // at 96 dpi
  std::wstring panel_text_;  // the first panel's
};

}  // namespace vcl
