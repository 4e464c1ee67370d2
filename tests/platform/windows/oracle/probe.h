/* What the probes share: the system colours taken from the 31 hex words of
   the command line, a PROBE_W x PROBE_H 32-bit top-down DIB section selected
   into a memory DC (both sizes defined before this is included), a fill of the
   whole picture, and the dump of a case: a line "case N W H", then H rows of W
   hex 0xRRGGBB words. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

static HDC dc;
static DWORD *bits;

/* 0 when the picture is ready, 2 for a command line without the colours. */
static int probe_start(int argc, char **argv) {
  int elements[31], i;
  COLORREF colors[31];
  BITMAPINFO bi;
  if (argc < 32) return 2;
  for (i = 0; i < 31; ++i) { elements[i] = i; colors[i] = (COLORREF)strtoul(argv[i + 1], NULL, 16); }
  SetSysColors(31, elements, colors);
  ZeroMemory(&bi, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = PROBE_W;
  bi.bmiHeader.biHeight = -PROBE_H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  dc = CreateCompatibleDC(NULL);
  SelectObject(dc, CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&bits, NULL, 0));
  return 0;
}

static void fill(COLORREF c) {
  RECT all = {0, 0, PROBE_W, PROBE_H};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &all, b);
  DeleteObject(b);
}

static void dump(int n) {
  int x, y;
  GdiFlush();
  printf("case %d %d %d\n", n, PROBE_W, PROBE_H);
  for (y = 0; y < PROBE_H; ++y) {
    for (x = 0; x < PROBE_W; ++x) printf("%06lx ", (unsigned long)(bits[y * PROBE_W + x] & 0xFFFFFF));
    printf("\n");
  }
}
