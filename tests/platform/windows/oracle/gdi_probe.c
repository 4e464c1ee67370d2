/* A probe built at test time and run under a peer implementation of the API:
   it sets the system colours from the table given on the command line, draws
   each case into a fresh 32-bit top-down DIB section and prints its pixels,
   one row per line as hex 0xRRGGBB words, after a line "case N W H". */
#define PROBE_W 24
#define PROBE_H 24
#include "probe.h"

static void fresh(void) { fill(RGB(0, 255, 0)); }

static void edge(int n, UINT e, UINT f) {
  RECT r = {1, 1, 15, 10};
  fresh();
  DrawEdge(dc, &r, e, f);
  dump(n);
}

static void vtx(TRIVERTEX *v, int x, int y, int r, int g, int b) {
  v->x = x; v->y = y; v->Red = (COLOR16)r; v->Green = (COLOR16)g; v->Blue = (COLOR16)b; v->Alpha = 0;
}

int main(int argc, char **argv) {
  if (probe_start(argc, argv)) return 2;

  { RECT r = {2, 1, 9, 5}; HBRUSH b = CreateSolidBrush(RGB(255, 0, 0)); fresh(); FillRect(dc, &r, b); DeleteObject(b); dump(1); }
  { RECT r = {5, 5, 3, 8}; HBRUSH b = CreateSolidBrush(RGB(255, 0, 0)); fresh(); FillRect(dc, &r, b); DeleteObject(b); dump(2); }
  edge(10, EDGE_RAISED, BF_RECT);
  edge(11, EDGE_SUNKEN, BF_RECT);
  edge(12, EDGE_ETCHED, BF_RECT);
  edge(13, EDGE_BUMP, BF_RECT);
  edge(14, BDR_RAISEDOUTER, BF_TOPLEFT);
  edge(15, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
  edge(16, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  edge(17, EDGE_RAISED, BF_RECT | BF_FLAT);
  edge(18, EDGE_SUNKEN, BF_RECT | BF_MONO);
  edge(19, EDGE_RAISED, BF_RECT | BF_SOFT);
  edge(20, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_FLAT);
  { RECT r = {1, 1, 15, 10}; fresh(); DrawFocusRect(dc, &r); dump(30); }
  { RECT r = {2, 3, 9, 4}; fresh(); DrawFocusRect(dc, &r); dump(31); }
  { TRIVERTEX v[2]; GRADIENT_RECT g = {0, 1}; fresh();
    vtx(&v[0], 1, 1, 0, 0xFF00, 0); vtx(&v[1], 17, 9, 0xFF00, 0, 0x8000);
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H); dump(40); }
  { TRIVERTEX v[2]; GRADIENT_RECT g = {0, 1}; fresh();
    vtx(&v[0], 1, 1, 0, 0xFF00, 0); vtx(&v[1], 17, 9, 0xFF00, 0, 0x8000);
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V); dump(41); }
  { TRIVERTEX v[3]; GRADIENT_TRIANGLE g = {0, 1, 2}; fresh();
    vtx(&v[0], 1, 1, 0xFF00, 0, 0); vtx(&v[1], 16, 2, 0, 0xFF00, 0); vtx(&v[2], 6, 11, 0, 0, 0xFF00);
    GradientFill(dc, v, 3, &g, 1, GRADIENT_FILL_TRIANGLE); dump(42); }
  { RECT r = {1, 0, 17, 12}; fresh(); DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); dump(50); }
  { RECT r = {0, 0, 24, 24}; fresh(); DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); dump(51); }
  { RECT r = {0, 0, 16, 16}; fresh(); DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); dump(52); }
  { RECT r = {0, 0, 13, 13}; fresh(); DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); dump(53); }
  { RECT r = {0, 0, 8, 8}; fresh(); DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); dump(54); }
  { RECT r = {4, 4, 20, 9}; fresh(); DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP); dump(55); }
  return 0;
}
