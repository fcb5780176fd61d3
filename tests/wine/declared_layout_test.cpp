// A form's layout follows the cells it declares: a longer text widens its column and
// moves the columns after it in its band, a control placed a pixel off its column's left
// edge moves with its column all the same, the push buttons of one column are as wide as
// each other, and another band's columns stay where they are.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <string>

#include "platform/vcl/forms.h"
#include "tests/wine/support/layout.h"
#include "tests/wine/support/ui_driver.h"

namespace {

using vcl::Align;

// Two labelled fields and two buttons beside them, and below them a band of its own.
// The second field stands a pixel right of its column's left edge.
class GridForm : public vcl::TForm {
 public:
  GridForm() : TForm(nullptr, {"Grid", 300, 120}) {
    HWND form = Handle();
    first.Create(form, {10, 14, 60, 13}, "First:");
    firstField.Create(form, {75, 10, 80, 21}, {});
    second.Create(form, {40, 44, 30, 13}, "Two:");
    secondField.Create(form, {76, 40, 80, 21}, {});
    top.Create(form, {165, 10, 75, 25}, "Top");
    bottom.Create(form, {165, 40, 75, 25}, "Bottom");
    below.Create(form, {75, 80, 80, 21}, {});
    first.SetGridCell({.column = 0, .row = 0, .align = Align::kEnd});
    firstField.SetGridCell({.column = 1, .row = 0});
    second.SetGridCell({.column = 0, .row = 1, .align = Align::kEnd});
    secondField.SetGridCell({.column = 1, .row = 1});
    top.SetGridCell({.column = 2, .row = 0});
    bottom.SetGridCell({.column = 2, .row = 1});
    below.SetGridCell({.band = 1, .column = 1});
  }
  vcl::TLabel first, second;
  vcl::TEdit firstField, secondField, below;
  vcl::TButton top, bottom;
};

// Lays the form out again, as a move to a monitor of the same dpi does.
void LayOutAgain(vcl::TForm& form) {
  RECT frame;
  GetWindowRect(form.Handle(), &frame);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&frame));
}

int ClientWidth(const vcl::TForm& form) {
  RECT client;
  GetClientRect(form.Handle(), &client);
  return client.right;
}

int Left(const vcl::TWinControl& control) { return test::ChildRect(control.Handle()).left; }
int Right(const vcl::TWinControl& control) { return test::ChildRect(control.Handle()).right; }
int Width(const vcl::TWinControl& control) { return Right(control) - Left(control); }

TEST(DeclaredLayoutTest, TextsThatFitLeaveEveryControlAtItsDesign) {
  auto form = vcl::CreateForm<GridForm>();
  EXPECT_EQ(Left(form->first), 10);
  EXPECT_EQ(Left(form->firstField), 75);
  EXPECT_EQ(Left(form->secondField), 76);
  EXPECT_EQ(Left(form->top), 165);
  EXPECT_EQ(Width(form->top), 75);
  EXPECT_EQ(Width(form->bottom), 75);
  EXPECT_EQ(ClientWidth(*form), 300);
}

// A label too long for the room left of its field reaches the margin, then widens its
// column: every field of the column moves right as much (the one a pixel off too), so do
// the buttons after it, the form widens by as much, and the band below stays.
TEST(DeclaredLayoutTest, ALongerLabelMovesItsColumnAndWhatStandsRightOfIt) {
  auto form = vcl::CreateForm<GridForm>();
  const std::string caption = "A caption much longer than its design allows:";
  form->first.SetCaption(caption);
  LayOutAgain(*form);
  const int overflow = test::TextWidth(form->first.Handle(), caption) - (70 - 10);
  ASSERT_GT(overflow, 0);
  EXPECT_EQ(Left(form->first), 10) << "at the margin";
  EXPECT_EQ(Left(form->firstField) - Right(form->first), 5) << "the gap before its field kept";
  EXPECT_EQ(Left(form->firstField), 75 + overflow);
  EXPECT_EQ(Left(form->secondField), 76 + overflow) << "a pixel off, moved with its column";
  EXPECT_EQ(Left(form->second), 40) << "a label that fits keeps its place";
  EXPECT_EQ(Left(form->top), 165 + overflow);
  EXPECT_EQ(Left(form->bottom), 165 + overflow);
  EXPECT_EQ(Left(form->below), 75) << "another band's column";
  EXPECT_EQ(ClientWidth(*form), 300 + overflow);
  test::ExpectControlsClearInside(form->Handle());
  test::ExpectTextsFit(form->Handle(), 96);
  test::ExpectColumnsLinedUp(form->Handle());
}

// A button whose caption needs more room makes the other button of its column as wide.
TEST(DeclaredLayoutTest, TheButtonsOfAColumnAreAsWideAsEachOther) {
  auto form = vcl::CreateForm<GridForm>();
  form->bottom.SetText("A much longer caption");
  LayOutAgain(*form);
  EXPECT_GT(Width(form->bottom), 75);
  EXPECT_EQ(Width(form->top), Width(form->bottom));
  EXPECT_EQ(Left(form->top), 165);
  EXPECT_EQ(Left(form->bottom), 165);
  test::ExpectTextsFit(form->Handle(), 96);
  test::ExpectControlsClearInside(form->Handle());
}

// A label that needs more than its design but no more than the room before it grows
// left into that room, ending by its field still, and moves nothing.
TEST(DeclaredLayoutTest, ALabelGrowsLeftIntoTheRoomBeforeIt) {
  auto form = vcl::CreateForm<GridForm>();
  const std::string caption = "Second:";
  const int needed = test::TextWidth(form->second.Handle(), caption);
  ASSERT_GT(needed, 30);
  ASSERT_LE(needed, 70 - 10) << "the fixture's caption needs more than the room";
  form->second.SetCaption(caption);
  LayOutAgain(*form);
  EXPECT_EQ(Right(form->second), 70);
  EXPECT_EQ(Left(form->second), 70 - needed);
  EXPECT_EQ(Left(form->secondField), 76);
  EXPECT_EQ(Left(form->top), 165);
  EXPECT_EQ(ClientWidth(*form), 300);
}

}  // namespace
