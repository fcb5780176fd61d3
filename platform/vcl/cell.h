// Where a control stands in its form's grid. Plain data: forms and the rules beside
// them declare their cells, and the layout (platform/vcl/layout.h) computes from them.
#pragma once

namespace vcl {

// How a control sits in its cell when its text needs more room than its design gives.
enum class Align {
  kStart,   // keeps its left edge and grows to the right
  kEnd,     // ends by what it names (a label before its field): grows to the left first
  kCentre,  // a title over the middle of its form: grows both ways
  kAcross,  // fills its form from edge to edge (a status bar)
};

// A control's cell: the band of rows it stands in (the columns of one band line up; those
// of another band are their own), its column and row there, how many columns it spans,
// and how it sits in them. A form's controls keep their 96-dpi design places; the cells
// say which of them share a column, and so move together.
struct Cell {
  int band = 0;
  int column = 0;
  int row = 0;
  int span = 1;
  Align align = Align::kStart;
};

}  // namespace vcl
