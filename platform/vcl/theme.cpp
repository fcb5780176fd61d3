/*
 * Opens, draws with and closes a window's visual style through uxtheme.dll functions found at run
 * time. One table of pointers, filled on first use, serves every object; each object holds its own
 * handle from constructor to destructor.
 */
#include "platform/vcl/theme.h"

namespace vcl {

namespace {

const int kTextColorProperty = 3803;  // TMT_TEXTCOLOR

// The functions of uxtheme.dll, or none where the system lacks it.
struct ThemeFunctions {
  HANDLE(WINAPI* open)(HWND, const wchar_t*) = nullptr;
  HRESULT(WINAPI* close)(HANDLE) = nullptr;
  HRESULT(WINAPI* draw_background)(HANDLE, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* color)(HANDLE, int, int, int, COLORREF*) = nullptr;
};

template <class Function>
void Find(HMODULE library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const ThemeFunctions& Functions() {
  static const ThemeFunctions functions = [] {
    ThemeFunctions found;
    HMODULE library = GetModuleHandleW(L"uxtheme.dll");
    // A library loaded here is never freed, since the pointers found in it are kept in the static
    // table.
    if (!library) library = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) return found;
    Find(library, "OpenThemeData", &found.open);
    Find(library, "CloseThemeData", &found.close);
    Find(library, "DrawThemeBackground", &found.draw_background);
    Find(library, "GetThemeColor", &found.color);
    // A null open stands for the whole set: if one of the others is missing, no style is opened
    // and theme_ stays null.
    if (!found.close || !found.draw_background || !found.color) found.open = nullptr;
    return found;
  }();
  return functions;
}

}  // namespace

VisualStyle::VisualStyle(HWND window, const wchar_t* class_list) {
  // Null where the style is off: for the system, the program or the window.
  if (Functions().open) theme_ = Functions().open(window, class_list);
}

VisualStyle::~VisualStyle() {
  if (theme_) Functions().close(theme_);
}

// Call this only while the object tests true; without a style the function pointer itself may be
// null.
void VisualStyle::DrawBackground(HDC dc, int part, int state, const RECT& rect) const {
  Functions().draw_background(theme_, dc, part, state, &rect, nullptr);
}

COLORREF VisualStyle::TextColor(int part, int state, COLORREF fallback) const {
  COLORREF color = fallback;
  // Any result but S_OK yields the fallback, whatever the call left in color.
  if (Functions().color(theme_, part, state, kTextColorProperty, &color) != S_OK) return fallback;
  return color;
}

}  // namespace vcl
