// The Gra primitives the runtime owns, drawing through a presentation space on
// all its devices (a NIL space is SetAppWindow():PresSpace()):
//  - GraPos(oPS [, aPos]): the current position {x, y}; with aPos it moves
//    there (inside a path: starts a figure there). Answers the position before.
//  - GraLine(oPS, aStart | NIL, aEnd): a line in the line colour from aStart
//    (NIL: the current position) to aEnd, both ends included, any slope; one
//    pixel wide, or a square pen of the line width; the current position
//    becomes aEnd. Inside a path the line is added
//    to the path instead. Answers .T.
//  - GraBox(oPS, aPos1, aPos2, nFill): the rectangle with both corners inside;
//    nFill 1 outline (one pixel in the line colour, the default), 2 fill (area
//    attributes), 3 both. Answers .T.
//  - GraPathBegin(oPS), GraPathEnd(oPS): collect lines as figures, each closed
//    at GraPathEnd. GraPathFill(oPS): fills the ended path with the area
//    attributes (the pixels inside and those its lines pass through), then
//    drops it; .F. without an ended path.
//  - GraStringAt(oPS, aPos, cText): the text in the string attributes and the
//    font, its baseline's left end at aPos (the bottom row of a capital's ink
//    on aPos's row). Answers .T.
//  - GraQueryTextBox(oPS, cText): the text's box as five points relative to
//    the start point: upper left, lower left, upper right, lower right and the
//    concatenation point, in the space's units; points [3] - [2] are {width,
//    height} in either y direction, measured by the one measurer DrawTextA
//    uses.
// Every GraLine and GraPathFill is logged with its points and colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/pres_space.h"

namespace cvn::gui {

struct GraEvent {
  enum class Kind { Line, PathFill } kind;
  uint64_t ps = 0;              // the space's serial
  std::vector<PointD> points;   // a line's two ends; a fill's figures one after the other
  double color = 0;             // the runtime colour number drawn with
};
std::vector<GraEvent> gra_log();
void clear_gra_log();

void register_gra_functions();

}  // namespace cvn::gui
