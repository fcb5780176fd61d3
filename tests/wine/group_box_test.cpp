// The port editor's group boxes (Options, and Mode, a radio group) as they show on the
// screen: the visual style's frame where the window has one and the classic frame where
// not, the form's background behind their check boxes and radio buttons, and drawn
// again when disabled, enabled, renamed or given another style. Read back from the
// pixels of the real windows.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"

namespace {

using editor::Field;

// ---------------------------------------------------------------- pictures

// An image in memory: a window's client area as it shows now, or one drawn here.
class Picture {
 public:
  Picture(int width, int height, COLORREF background) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                               nullptr, 0);
    old_bitmap_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  static Picture Of(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    Picture picture(client.right, client.bottom, RGB(0, 0, 0));
    HDC shown = GetDC(window);
    BitBlt(picture.dc_, 0, 0, client.right, client.bottom, shown, 0, 0, SRCCOPY);
    ReleaseDC(window, shown);
    return picture;
  }
  Picture(Picture&& other) noexcept { *this = std::move(other); }
  Picture& operator=(Picture&& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(dc_, other.dc_);
    std::swap(bitmap_, other.bitmap_);
    std::swap(old_bitmap_, other.old_bitmap_);
    std::swap(bits_, other.bits_);
    return *this;
  }
  ~Picture() {
    if (!dc_) return;
    GdiFlush();
    SelectObject(dc_, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF At(int x, int y) const {
    GdiFlush();
    const DWORD pixel = bits_[y * width_ + x];
    return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);  // stored as 0x00RRGGBB
  }

 private:
  int width_ = 0, height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  DWORD* bits_ = nullptr;
};

// How many pixels of an area two pictures show differently.
int PixelsApart(const Picture& one, const Picture& other, const RECT& area) {
  int apart = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) apart += one.At(x, y) != other.At(x, y);
  }
  return apart;
}

// What a form's background shows: a bare spot of its client area.
COLORREF FormBackground(HWND form) {
  UpdateWindow(form);
  return Picture::Of(form).At(4, 4);
}

// A caption where it shows in the top rows of a group box: its glyphs in the font, all
// in one colour, every other pixel of the caption's cell the form's background.
struct ShownCaption {
  int left = -1;  // -1: shown nowhere
  COLORREF color = 0;
};

ShownCaption FindCaption(const Picture& group, const std::string& caption, HFONT font,
                         COLORREF background) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old_font = SelectObject(screen, font);
  SIZE extent = {};
  GetTextExtentPoint32A(screen, caption.c_str(), static_cast<int>(caption.size()), &extent);
  SelectObject(screen, old_font);
  ReleaseDC(nullptr, screen);
  const COLORREF paper = RGB(255, 255, 255);
  Picture glyphs(extent.cx, extent.cy, paper);
  SelectObject(glyphs.dc(), font);
  SetBkColor(glyphs.dc(), paper);
  SetTextColor(glyphs.dc(), RGB(0, 0, 0));
  TextOutA(glyphs.dc(), 0, 0, caption.c_str(), static_cast<int>(caption.size()));

  for (int left = 0; left + extent.cx <= group.width(); ++left) {
    ShownCaption found{left, background};
    bool matches = extent.cy <= group.height();
    for (int y = 0; y < extent.cy && matches; ++y) {
      for (int x = 0; x < extent.cx && matches; ++x) {
        const COLORREF shown = group.At(left + x, y);
        if (glyphs.At(x, y) == paper) {
          matches = shown == background;
        } else if (found.color == background) {
          found.color = shown;  // the first glyph pixel gives the caption's colour
          matches = shown != background;
        } else {
          matches = shown == found.color;
        }
      }
    }
    if (matches && found.color != background) return found;
  }
  return {};
}

// The font of the program's controls on a group.
HFONT FontOn(HWND group) {
  return reinterpret_cast<HFONT>(SendMessageA(GetWindow(group, GW_CHILD), WM_GETFONT, 0, 0));
}

// ---------------------------------------------------------------- the visual style

// uxtheme.dll's functions that tests use to draw the style's group box themselves.
struct Uxtheme {
  Uxtheme() {
    HMODULE library = LoadLibraryA("uxtheme.dll");
    auto find = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
          reinterpret_cast<void*>(GetProcAddress(library, name)));
      return function != nullptr;
    };
    loaded = find(open, "OpenThemeData") && find(close, "CloseThemeData") &&
             find(draw, "DrawThemeBackground") && find(set_window_theme, "SetWindowTheme");
  }
  bool loaded = false;
  HANDLE(WINAPI* open)(HWND, const wchar_t*) = nullptr;
  HRESULT(WINAPI* close)(HANDLE) = nullptr;
  HRESULT(WINAPI* draw)(HANDLE, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* set_window_theme)(HWND, const wchar_t*, const wchar_t*) = nullptr;
};

const int kGroupBoxPart = 4, kGroupBoxNormal = 1;  // BP_GROUPBOX, GBS_NORMAL

// ---------------------------------------------------------------- the fixture

class GroupBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgram(dialogs);
    test::WritePortKey("Port1", {{"Driver", "BPQ"}, {"Label", "VHF"}});
    test::OpenMainWindow();
    test::ClickRow(0);
  }
  void TearDown() override { test::EndProgram(); }

  // Runs `check` on each group of the open editor, by its caption.
  static void OnEachGroup(const std::function<void(PortEditor&, vcl::TWinControl&)>& check) {
    test::WithEditor([&](PortEditor& e) {
      // All of it on the screen, where its pixels can be read back.
      SetWindowPos(e.Handle(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      for (vcl::TWinControl* group :
           {static_cast<vcl::TWinControl*>(&e.optionsGroup),
            static_cast<vcl::TWinControl*>(&e.ChoiceOf(Field::PortUse))}) {
        SCOPED_TRACE("the group \"" + group->Text() + "\"");
        check(e, *group);
      }
    });
  }

  platform::ScriptedDialogs dialogs;
};

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

COLORREF BrushColor(HBRUSH brush) {
  LOGBRUSH fill{};
  GetObjectA(brush, sizeof fill, &fill);
  return fill.lbColor;
}

// ---------------------------------------------------------------- the tests

// A check box or radio button asks its parent, the group, for the colours to draw on:
// the group answers with the form's background, and the control shows it.
TEST_F(GroupBoxTest, ItsCheckBoxesAndRadioButtonsShowTheFormsBackground) {
  OnEachGroup([](PortEditor& e, vcl::TWinControl& group) {
    const COLORREF background = FormBackground(e.Handle());
    const std::vector<HWND> children = ChildrenOf(group.Handle());
    EXPECT_GE(children.size(), 3u);
    for (HWND child : children) {
      SCOPED_TRACE("the control " + test::WindowText(child));
      for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN}) {
        SCOPED_TRACE(message == WM_CTLCOLORSTATIC ? "WM_CTLCOLORSTATIC" : "WM_CTLCOLORBTN");
        HDC dc = GetDC(child);
        SetBkColor(dc, RGB(1, 2, 3));
        SetTextColor(dc, RGB(4, 5, 6));
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(group.Handle(), message,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(child)));
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(BrushColor(brush), background);
        EXPECT_EQ(GetBkColor(dc), background);
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_BTNTEXT));
        ReleaseDC(child, dc);
      }
      // Right of its caption, the control shows the background it was given.
      InvalidateRect(child, nullptr, TRUE);
      UpdateWindow(child);
      const Picture shown = Picture::Of(child);
      EXPECT_EQ(shown.At(shown.width() - 2, shown.height() / 2), background);
    }
  });
}

// Disabled, enabled again, renamed and named back, a group is due to be drawn again at
// once (before any message is dispatched), and then shows its caption as it is now: in
// another colour while disabled, in the first one again once enabled.
TEST_F(GroupBoxTest, IsDrawnAgainWhenDisabledEnabledOrRenamed) {
  OnEachGroup([](PortEditor& e, vcl::TWinControl& group) {
    const COLORREF background = FormBackground(e.Handle());
    const std::string first_caption = group.Text();
    UpdateWindow(group.Handle());
    const ShownCaption at_first =
        FindCaption(Picture::Of(group.Handle()), first_caption, FontOn(group.Handle()), background);
    ASSERT_GE(at_first.left, 0) << "the caption does not show";

    struct Step {
      const char* what;
      std::function<void()> change;
      std::string caption;
      bool enabled;
    };
    const Step steps[] = {
        {"disabled", [&] { group.SetEnabled(false); }, first_caption, false},
        {"renamed while disabled", [&] { group.SetText("Other"); }, "Other", false},
        {"enabled", [&] { group.SetEnabled(true); }, "Other", true},
        {"renamed", [&] { group.SetText("Opts"); }, "Opts", true},
        {"named back", [&] { group.SetText(first_caption); }, first_caption, true},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      UpdateWindow(group.Handle());
      ASSERT_FALSE(GetUpdateRect(group.Handle(), nullptr, FALSE));
      step.change();
      EXPECT_TRUE(GetUpdateRect(group.Handle(), nullptr, FALSE)) << "not due to be drawn again";
      UpdateWindow(group.Handle());
      const ShownCaption shown = FindCaption(Picture::Of(group.Handle()), step.caption,
                                             FontOn(group.Handle()), background);
      ASSERT_GE(shown.left, 0) << "\"" << step.caption << "\" does not show";
      EXPECT_EQ(shown.left, at_first.left);
      if (step.enabled) {
        EXPECT_EQ(shown.color, at_first.color);
      } else {
        EXPECT_NE(shown.color, at_first.color);
      }
    }
  });
}

// With the system's visual style on (as it is in this prefix: Wine's light style), a
// group shows the style's own group-box frame; with the style off for its window, the
// classic etched frame. Compared along the left side of the frame, below the caption
// and left of the controls, with each frame drawn here by the system on the form's
// background.
TEST_F(GroupBoxTest, ShowsTheFrameOfTheVisualStyleOrTheClassicOne) {
  Uxtheme uxtheme;
  ASSERT_TRUE(uxtheme.loaded);
  OnEachGroup([&](PortEditor& e, vcl::TWinControl& group) {
    const COLORREF background = FormBackground(e.Handle());
    const HWND window = group.Handle();
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HGDIOBJ old_font = SelectObject(dc, FontOn(window));
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old_font);
    ReleaseDC(window, dc);
    const RECT frame = {0, metrics.tmHeight / 2, client.right, client.bottom};
    const RECT side = {0, metrics.tmHeight, e.Scaled(6), client.bottom};

    struct Case {
      const char* what;
      const wchar_t* style;  // for SetWindowTheme: null, the system's; L" ", none
      bool themed;
    };
    std::vector<Picture> expected;
    expected.reserve(2);
    for (const Case& c : {Case{"without the visual style", L" ", false},
                          Case{"with the visual style", nullptr, true}}) {
      SCOPED_TRACE(c.what);
      UpdateWindow(window);
      uxtheme.set_window_theme(window, c.style, c.style);
      EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "not due to be drawn again";
      UpdateWindow(window);

      Picture& drawn = expected.emplace_back(client.right, client.bottom, background);
      HANDLE theme = uxtheme.open(window, L"BUTTON");
      EXPECT_EQ(theme != nullptr, c.themed);
      if (theme) {
        uxtheme.draw(theme, drawn.dc(), kGroupBoxPart, kGroupBoxNormal, &frame, nullptr);
        uxtheme.close(theme);
      } else {
        RECT edge = frame;
        DrawEdge(drawn.dc(), &edge, EDGE_ETCHED, BF_RECT);
      }
      EXPECT_EQ(PixelsApart(Picture::Of(window), drawn, side), 0);
      // As a themed child asks for what is behind it, the same.
      Picture printed(client.right, client.bottom, background);
      SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
      EXPECT_EQ(PixelsApart(printed, drawn, side), 0) << "printed";
      EXPECT_GE(FindCaption(printed, group.Text(), FontOn(window), background).left, 0)
          << "printed";
    }
    // The two frames tell apart: the comparison shows which one is drawn.
    EXPECT_GT(PixelsApart(expected[0], expected[1], side), 0);
  });
}

}  // namespace
