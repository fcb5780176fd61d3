/*
 * Posts mouse and key messages to windows and pumps them through the VCL application's dispatch,
 * so that a handler has run by the time a click or key helper returns. Keys need two parts:
 * PostKey queues the message, and HoldKey sets the thread's key state, which translation reads
 * when the message is pumped. WhenModal leaves its action in pending_action for a timer, because
 * its caller is about to block in a modal loop. The reading functions at the end ask the windows
 * directly.
 */
#include "tests/wine/support/ui_driver.h"

#include <commctrl.h>

#include "platform/text.h"
#include "platform/vcl/forms.h"

namespace test {

namespace {

std::function<void()> pending_action;

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
  // Killed before the action runs: a timer repeats, and the action may itself run a message loop.
  KillTimer(nullptr, timer);
  auto action = std::move(pending_action);
  // Cleared before the call, so that an action which arms another through WhenModal does not lose
  // it.
  pending_action = nullptr;
  if (action) action();
}

std::string Utf8(const wchar_t* wide) {
  return platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(wide));
}

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

void PostKey(HWND window, UINT message, WORD virtual_key) {
  // The repeat count 1 stands in the low bits and the scan code from bit 16.
  LPARAM flags = 1 | (MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC) << 16);
  if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) flags |= 1 << 29;  // Alt held
  // Bits 30 and 31 say that the key was down before and is now released.
  if (message == WM_KEYUP || message == WM_SYSKEYUP) flags |= 3u << 30;
  PostMessageA(window, message, virtual_key, flags);
}

// A key held down as the thread's keyboard state shows it while keys are translated.
void HoldKey(WORD virtual_key, bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  state[virtual_key] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

// Key down, then key up, each to the window that `target` names at that moment.
void PressKeyTo(const std::function<HWND()>& target, WORD virtual_key) {
  PostKey(target(), WM_KEYDOWN, virtual_key);
  Pump();
  PostKey(target(), WM_KEYUP, virtual_key);
  Pump();
}

}  // namespace

void Pump() {
  for (int round = 0; round < 3; ++round) vcl::Application->ProcessMessages();
}

void ServeFor(UINT milliseconds) {
  // The timer also wakes the loop when no other message comes; its own message ends the wait
  // undispatched.
  const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, nullptr);
  MSG msg;
  while (vcl::Application->NextMessage(msg)) {
    if (msg.message == WM_TIMER && msg.wParam == timer) break;
    vcl::Application->Dispatch(msg);
  }
  KillTimer(nullptr, timer);
}

void Click(HWND window, int x, int y) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, Point(x, y));
  Pump();
}

void ClickMiddle(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  Click(window, r.right / 2, r.bottom / 2);
}

void DoubleClick(HWND window, int x, int y) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, Point(x, y));
  Pump();
  PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, Point(x, y));
  Pump();
}

void ClickAndSelectAll(HWND field) {
  Click(field, 5, 5);
  SendMessageA(field, EM_SETSEL, 0, -1);
}

void PressKey(HWND window, WORD virtual_key) {
  PressKeyTo([window] { return window; }, virtual_key);
}

// GetFocus is passed uncalled, so the key up asks anew after the key down has been dispatched.
void PressKeyInFocus(WORD virtual_key) { PressKeyTo(GetFocus, virtual_key); }

void PressWithAlt(WORD virtual_key) {
  PostKey(GetFocus(), WM_SYSKEYDOWN, VK_MENU);
  PostKey(GetFocus(), WM_SYSKEYDOWN, virtual_key);
  // Set before Pump translates the queued keys, and cleared again below so that later keys are not
  // taken as Alt combinations.
  HoldKey(VK_MENU, true);
  Pump();
  PostKey(GetFocus(), WM_SYSKEYUP, virtual_key);
  Pump();
  HoldKey(VK_MENU, false);
  PostKey(GetFocus(), WM_KEYUP, VK_MENU);
  Pump();
}

void PickItem(HWND combo, int index) {
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the parent would not learn of the pick.
  SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  Pump();
}

// The key down first: its translation queues the character, which comes before the
// key up as it does from a keyboard.
void Retype(HWND field, const std::string& text) {
  SetFocus(field);
  // Asks for the focus again, since a combo box hands it on to its edit field.
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  if (text.empty()) PressKey(GetFocus(), VK_DELETE);
  TypeText(GetFocus(), text);
}

void TypeText(HWND window, const std::string& text) {
  for (char c : text) {
    // The low byte is the virtual key, bit 0 of the high byte Shift: 'A' gives 0x0141, so key 0x41
    // with Shift.
    SHORT key = VkKeyScanA(c);
    bool shifted = HIBYTE(key) & 1;
    if (shifted) PostKey(window, WM_KEYDOWN, VK_SHIFT);
    PostKey(window, WM_KEYDOWN, LOBYTE(key));
    HoldKey(VK_SHIFT, shifted);
    Pump();
    PostKey(window, WM_KEYUP, LOBYTE(key));
    Pump();
    if (!shifted) continue;
    HoldKey(VK_SHIFT, false);
    PostKey(window, WM_KEYUP, VK_SHIFT);
    Pump();
  }
}

void TypeCharacters(HWND window, const std::string& utf8) {
  for (char16_t unit : platform::Utf16FromUtf8(utf8)) PostMessageW(window, WM_CHAR, unit, 1);
  Pump();
}

void WhenModal(std::function<void()> action) {
  pending_action = std::move(action);
  // Without a window the timer belongs to the thread, so a modal loop's dispatch calls it too.
  SetTimer(nullptr, 0, 10, RunPendingAction);
}

// The timer still fires once, finds no action and kills itself.
void CancelWhenModal() { pending_action = nullptr; }

std::string WindowText(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string UnicodeText(HWND window) {
  wchar_t text[1024] = L"";
  DWORD_PTR length = 0;
  // A window that does not answer within five seconds leaves the text empty.
  SendMessageTimeoutW(window, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &length);
  return Utf8(text);
}

std::u16string ItemUnits(HWND list, int row, int column) {
  wchar_t text[1024] = L"";
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = ARRAYSIZE(text);
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return reinterpret_cast<const char16_t*>(text);
}

std::string UnicodeItemText(HWND list, int row, int column) {
  return platform::Utf8FromUtf16(ItemUnits(list, row, column));
}

RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // Two points, the rectangle's opposite corners, go from screen to parent coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace test
