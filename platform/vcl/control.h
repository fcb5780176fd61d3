// The base of the components: an object that owns one window, its place at the form's
// dpi, its font, its explanation, and the messages it is sent.
#pragma once

#include "platform/vcl/cell.h"
#include "platform/win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

struct Bounds {
  int left, top, width, height;
};

enum ShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;

// Runs an event handler; an error that escapes it goes to the standard error display.
void RunShowingErrors(const std::function<void()>& handler);

// Raises an event: calls its handler, when it has one, with `args`, under the same
// guard.
template <typename Event, typename... Args>
void Raise(const Event& event, Args&&... args) {
  if (event) RunShowingErrors([&] { event(std::forward<Args>(args)...); });
}

class TWinControl : public TObject {
 public:
  TWinControl() = default;
  TWinControl(const TWinControl&) = delete;
  TWinControl& operator=(const TWinControl&) = delete;
  ~TWinControl() override;

  HWND Handle() const { return hwnd_; }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Text() const;
  void SetText(const std::string& text);
  bool Focused() const;
  void SetFocus();
  // Selects the whole text of a field that the operator types in, so that typing
  // replaces it; nothing for a control without such a text.
  virtual void SelectWholeText() {}
  Bounds BoundsRect() const;  // in the parent's client area
  const Bounds& DesignBounds() const { return design_bounds_; }  // at 96 dpi, as made
  // Places and sizes the control, and sets its font, for `dpi` from its 96-dpi design.
  virtual void ScaleTo(int dpi);
  // What the control is for, in a sentence or three: shown in a tooltip while the mouse
  // rests on it, read by assistive technology as its description, and shown by F1 (or
  // the caption's "?" button) on its form.
  virtual void SetExplanation(const std::string& text);
  const std::string& Explanation() const { return explanation_; }
  // The width that the control needs at its dpi to show its text whole; 0: any width.
  virtual int WidthForText() const { return 0; }
  // Its cell in its parent's grid, which the layout computes from.
  const Cell& GridCell() const { return cell_; }
  void SetGridCell(const Cell& cell) { cell_ = cell; }

  // Called by the parent for the WM_COMMAND / WM_NOTIFY that this control sent.
  virtual void Command(WORD /*code*/) {}
  virtual bool Notify(NMHDR* /*header*/, LRESULT* /*result*/) { return false; }
  // WM_DRAWITEM for an owner-drawn control, reflected from its parent; false: not drawn.
  virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }

  // The component that owns a window, or null.
  static TWinControl* FromHandle(HWND hwnd);

 protected:
  // Makes `control` the component of the window `hwnd`.
  static void Attach(HWND hwnd, TWinControl* control);
  void CreateHandle(HWND parent, const wchar_t* window_class, DWORD style, DWORD ex_style,
                    Bounds bounds, const std::string& text);
  // Messages of the control's own window once Subclass() has run: BeforeMessage sees
  // them first and may answer them itself (returning true); AfterMessage sees them once
  // the window has handled them.
  virtual bool BeforeMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }
  virtual void AfterMessage(UINT, WPARAM, LPARAM) {}
  void Subclass();
  // For assistive technology: whether the control is named by the label just before it
  // (else the system names it), and its description.
  virtual bool NamedByLabel() const { return false; }
  virtual std::string Description() const { return explanation_; }
  // Whether a tooltip of the control's own shows while the mouse rests on it, in place
  // of its explanation's.
  virtual bool HasOwnTip() const { return false; }
  // The dpi of the form that holds the control, or the window.
  int Dpi() const;
  static int DpiOf(HWND window);
  // The design bounds at `dpi`.
  Bounds ScaledBounds(int dpi) const;

  HWND hwnd_ = nullptr;
  Bounds design_bounds_ = {};  // at 96 dpi, in the parent's client area

 private:
  static constexpr int kFirstControlId = 1000;
  // The identifier of a control made below `parent`.
  static int NextChildId(HWND parent);

  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
  bool AnswerAccessibleObject(WPARAM wparam, LPARAM lparam, LRESULT* result) const;

  std::string explanation_;
  Cell cell_;
  WNDPROC class_proc_ = nullptr;  // the window class's own procedure, once subclassed
  int next_child_id_ = kFirstControlId;  // of the next control made below this window
};

// Reflects WM_COMMAND and WM_NOTIFY to the component that sent them. Returns true
// when a component handled the message.
bool ReflectToControl(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// The width of `text` on one line in the window's font, "&" marking an access key; and
// of the window's own text.
int TextWidth(HWND window, const std::wstring& text);
int TextWidth(HWND window);

// What a check box or radio button shows beside its caption, at 96 dpi: its mark and
// the gap after it.
constexpr int kMarkWidth = 17;

}  // namespace vcl
