// The hand-built reference of the start-up benchmark: the main window as orvanecfg shows
// it (same client size, label, list view with its three columns sorted by caption, four
// buttons, status bar, same 8-point font, same manifest), built straight on Win32 with
// its 99 rows from memory: no registry, no component layer. What orvanecfg takes beyond
// this is the cost of reading the ports and of its own layers.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "benchmark/bare_window.h"

namespace {

const wchar_t kClassName[] = L"OrvaneBenchReference";
const wchar_t kCaption[] = L"Orvane Bench Reference";
// Without WS_VISIBLE the window stays hidden while its controls are made, and without a sizing
// frame their fixed positions keep fitting. WS_CLIPCHILDREN keeps the background from being
// painted over them.
const DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kClientWidth = 328;
// The status bar ends exactly here: its top at 310 plus its height of 19.
constexpr int kClientHeight = 329;
constexpr int kRows = 99;

// Shared by all controls. wWinMain must set it before CreateControls, because Child hands it to
// each control, and it must stay valid as long as they use it.
HFONT font = nullptr;

// Positions and sizes are in client pixels of the parent. The order of the calls is also the order
// in which Tab visits the controls that have WS_TABSTOP.
HWND Child(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style, int x,
           int y, int width, int height, DWORD ex_style = 0) {
  HWND child = CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y,
                               width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

void AddColumn(HWND list, int index, const wchar_t* caption, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  // The cast is needed because the structure serves reading and writing alike; inserting a column
  // just reads the text.
  column.pszText = const_cast<wchar_t*>(caption);
  column.cx = width;
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

// Fills the list one row per port; the columns must be there first, since the type and label go
// into subitems 1 and 2.
void AddRows(HWND list) {
  // Keeps the list from redrawing after each of the 99 inserts; the matching TRUE below must
  // follow, or the rows would not be drawn.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  for (int port = 1; port <= kRows; ++port) {
    std::wstring caption = std::to_wstring(port), type = L"BPQ",
                 label = L"Port " + std::to_wstring(port);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = port - 1;
    item.pszText = caption.data();
    // The list sorts by caption as text and may not use the requested index. Port 10 asks for 9
    // but lands at 1, between "1" and "2", so the other two texts must go to the index returned
    // here.
    const int row = static_cast<int>(
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    item.iSubItem = 1;
    item.pszText = type.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 2;
    item.pszText = label.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void CreateControls(HWND window) {
  Child(window, L"STATIC", L"Installed Ports", SS_LEFTNOWORDWRAP, 131, 20, 66, 13);
  HWND list = Child(window, WC_LISTVIEWW, L"",
                    WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_NOSORTHEADER | LVS_SORTASCENDING,
                    20, 52, 289, 137, WS_EX_CLIENTEDGE);
  // The first argument is the mask of styles to change, the second their new values.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  AddColumn(list, 0, L"Port", 50);
  AddColumn(list, 1, L"Type", 50);
  AddColumn(list, 2, L"Label", 185);
  AddRows(list);
  Child(window, L"BUTTON", L"&Params", WS_TABSTOP | BS_DEFPUSHBUTTON, 126, 217, 75, 25);
  Child(window, L"BUTTON", L"&New", WS_TABSTOP, 209, 217, 75, 25);
  Child(window, L"BUTTON", L"&Remove", WS_TABSTOP, 126, 250, 75, 25);
  Child(window, L"BUTTON", L"&Backups\u2026", WS_TABSTOP, 209, 250, 75, 25);
  // The two CCS styles stop the bar from placing and sizing itself, so the given rectangle holds.
  HWND status = Child(window, STATUSCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE, 0, 310,
                      328, 19);
  int right_edges[] = {50};
  // The 1 is the number of entries in right_edges: a single part, ending 50 pixels from the left.
  SendMessageW(status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(right_edges));
  SetFocus(list);
}

}  // namespace

// The order matters: the control classes and the font must exist before CreateControls, and the
// rows are filled before the window is shown, so the first paint already has them.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // MulDiv rounds 8 * 96 / 72 = 10.67 to 11; the minus sign asks for a character height of 11
  // pixels rather than a cell height. The 96 is fixed, so the size does not follow the screen's
  // DPI.
  font = CreateFontW(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Microsoft Sans Serif");
  HWND window = bench::CreateBareWindow(instance, kClassName, kCaption,
                                        LoadIconW(instance, MAKEINTRESOURCEW(1)), kStyle,
                                        kClientWidth, kClientHeight);
  if (!window) return 1;
  CreateControls(window);
  return bench::ShowUntilClosed(window);
}
