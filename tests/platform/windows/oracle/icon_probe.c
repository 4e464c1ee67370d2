/* A probe built at test time and run under a peer implementation of the API,
   in the directory holding the icon files the test wrote: it sets the system
   colours from the table given on the command line, loads the icons of each
   case given there from their files, draws the case into a fresh 32-bit
   top-down DIB section and prints its pixels, one row per line as hex
   0xRRGGBB words, after a line "case N W H". A case whose icon does not load
   prints nothing. */
#define PROBE_W 40
#define PROBE_H 40
#include "probe.h"

static void fresh(void) { fill(RGB(0, 160, 64)); }

static HICON load(const char *file, int cx, int cy) {
  return (HICON)LoadImageA(NULL, file, IMAGE_ICON, cx, cy, LR_LOADFROMFILE);
}

/* DrawIconEx of the file's icon loaded at lx x ly, drawn at (x, y) as w x h. */
static void icon_ex(int n, const char *file, int lx, int ly, int x, int y, int w, int h, UINT flags) {
  HICON i = load(file, lx, ly);
  if (!i) return;
  fresh();
  DrawIconEx(dc, x, y, i, w, h, 0, NULL, flags);
  DestroyIcon(i);
  dump(n);
}

static void state(int n, const char *file, int lx, int ly, int x, int y, int w, int h, UINT flags) {
  HICON i = load(file, lx, ly);
  if (!i) return;
  fresh();
  DrawStateA(dc, NULL, NULL, (LPARAM)i, 0, x, y, w, h, flags);
  DestroyIcon(i);
  dump(n);
}

/* After the colours, each case is ten words: its number, 0 for DrawIconEx or 1
   for DrawStateA, the icon file, the size to load it at, the place and size to
   draw it at, and the flags. */
int main(int argc, char **argv) {
  int i;
  if (probe_start(argc, argv)) return 2;
  for (i = 32; i + 10 <= argc; i += 10) {
    int v[10], k;
    for (k = 0; k < 10; ++k) v[k] = k == 2 ? 0 : atoi(argv[i + k]);
    (v[1] ? state : icon_ex)(v[0], argv[i + 2], v[3], v[4], v[5], v[6], v[7], v[8], (UINT)v[9]);
  }
  return 0;
}
