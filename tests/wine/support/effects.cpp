/*
 * Builds effects from closures that read the live windows anew at each call, and polls them. A
 * description, and any state to compare with, is taken when the effect is made; Await then calls
 * `shown` until it holds or the time is up, and `seen` only for the failure text. The closures
 * hold the OutsideProgram by reference, so it must outlive the effect.
 */
#include "tests/wine/support/effects.h"

#include <chrono>

#include <commctrl.h>

#include "tests/wine/support/outside.h"

namespace test {

namespace {

constexpr auto kEffectWait = std::chrono::seconds(5);

// The window that holds a control's text and caret: an editable combo box's edit.
HWND EditOf(HWND control) {
  // Only direct children are searched; a plain field, or a combo box without an edit, stands for
  // itself.
  HWND edit = FindWindowExA(control, nullptr, "Edit", nullptr);
  return edit ? edit : control;
}

std::string Describe(HWND window) {
  if (!window) return "no window";
  return ClassOf(window) + " \"" + TextOf(window) + "\"";
}

std::string Describe(const Selection& s) {
  return "the selection " + std::to_string(s.start) + " to " + std::to_string(s.end) + " of " +
         std::to_string(s.length) + " characters";
}

// `holds` is a plain function pointer, so the lambdas given to it cannot capture anything.
Effect SelectionIs(HWND field, const std::string& awaited, bool (*holds)(const Selection&)) {
  return {awaited, [=] { return holds(SelectionOf(field)); },
          [=] { return Describe(SelectionOf(field)); }};
}

std::function<std::string()> FocusSeen(const OutsideProgram& program) {
  return [&program] { return "the focus on " + Describe(program.Focus()); };
}

// Never blocks: it returns once the queue is empty. PeekMessageA also delivers messages sent from
// other threads, so a program that sends one to a window of this thread is not held up during the
// wait.
void DispatchOwnMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

::testing::AssertionResult Await(const Effect& effect) {
  const auto end = std::chrono::steady_clock::now() + kEffectWait;
  // The effect is checked before the clock, so one that shows during the last sleep still counts.
  while (!effect.shown()) {
    if (std::chrono::steady_clock::now() >= end) {
      auto failure = ::testing::AssertionFailure()
                     << "awaited " << kEffectWait.count() << " s for " << effect.awaited;
      if (effect.seen) failure << "; seen: " << effect.seen();
      return failure;
    }
    DispatchOwnMessages();
    // Sleeps until a message comes, but 20 ms at most, because a change in the other program's
    // windows need not wake this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return ::testing::AssertionSuccess();
}

Effect FocusOn(const OutsideProgram& program, HWND control) {
  return {"the focus on " + Describe(control),
          [&program, control] { return program.Focus() == EditOf(control); }, FocusSeen(program)};
}

Effect HasFocus(const OutsideProgram& program) {
  return {"the focus in a window of the program",
          [&program] { return program.Focus() != nullptr; }};
}

Effect FocusMoved(const OutsideProgram& program) {
  // Read now, so the effect must be made before the key is sent; made later, it could record the
  // new focus and wait in vain. Losing the focus altogether counts as a move too.
  HWND before = program.Focus();
  return {"the focus to move from " + Describe(before),
          [&program, before] { return program.Focus() != before; }};
}

Effect Opened(const OutsideProgram& program, const char* caption, HWND* window) {
  const std::string title = caption;
  return {"\"" + title + "\" shown with the focus in it",
          [&program, title, window] {
            HWND found = FindWindowA(nullptr, title.c_str());
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            HWND focus = program.Focus();
            // Stored at every check, whether it holds or not: after a failure it may be null or
            // another program's window. The pointer must stay valid as long as the effect is used.
            if (window) *window = found;
            // Another program may have a window of the same caption, hence the comparison of
            // process ids.
            return found && owner == program.ProcessId() && IsWindowVisible(found) &&
                   (focus == found || IsChild(found, focus));
          },
          FocusSeen(program)};
}

Effect Closed(HWND window) {
  // The description is read here, while the window still exists to be asked.
  return {Describe(window) + " closed", [window] { return !IsWindow(window); }};
}

Effect Hidden(HWND window) {
  return {Describe(window) + " hidden",
          [window] { return !IsWindow(window) || !IsWindowVisible(window); }};
}

Effect TextIs(HWND field, const std::string& text) {
  return {"the text \"" + text + "\" in " + ClassOf(field),
          [=] { return TextOf(field) == text; }, [=] { return "\"" + TextOf(field) + "\""; }};
}

Effect CaretAtStart(HWND field) {
  return SelectionIs(field, "the caret at the start",
                     [](const Selection& s) { return s.start == 0 && s.end == 0; });
}

Effect CaretAtEnd(HWND field) {
  return SelectionIs(field, "the caret at the end",
                     [](const Selection& s) { return s.start == s.length && s.end == s.length; });
}

// In an empty field start, end and length are all 0, so this effect and both caret effects hold at
// once.
Effect WholeTextSelected(HWND field) {
  return SelectionIs(field, "the whole text selected",
                     [](const Selection& s) { return s.start == 0 && s.end == s.length; });
}

Effect RowSelected(HWND list, int row) {
  auto selected = [list] {
    // The search starts before the first row and gives the lowest selected row, or -1 when none is
    // selected.
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  };
  return {"row " + std::to_string(row) + " selected", [=] { return selected() == row; },
          [=] { return "row " + std::to_string(selected()) + " selected"; }};
}

Effect Ticked(HWND button, bool ticked) {
  // A box in the indeterminate state counts as not ticked.
  return {Describe(button) + (ticked ? " ticked" : " not ticked"),
          [=] { return (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) == ticked; }};
}

Effect Enabled(HWND control, bool enabled) {
  return {Describe(control) + (enabled ? " enabled" : " disabled"),
          [=] { return static_cast<bool>(IsWindowEnabled(control)) == enabled; }};
}

Selection SelectionOf(HWND field) {
  HWND edit = EditOf(field);
  // The result packs the start in the low word and the end in the high word: 0x00050002 is a
  // selection from 2 to 5.
  const auto range = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
  const auto length = static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  return {LOWORD(range), HIWORD(range), length};
}

}  // namespace test
