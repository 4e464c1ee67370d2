/* A probe built at test time and run under a peer implementation of the API,
   in the directory holding the icon files the test wrote: it sets the system
   colours from the table given on the command line, loads the icons from their
   files, draws each case into a fresh 32-bit top-down DIB section and prints
   its pixels, one row per line as hex 0xRRGGBB words, after a line
   "case N W H". A case whose icon does not load prints nothing. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#define W 40
#define H 40

static HDC dc;
static DWORD *bits;

static void fresh(void) {
  RECT all = {0, 0, W, H};
  HBRUSH b = CreateSolidBrush(RGB(0, 160, 64));
  FillRect(dc, &all, b);
  DeleteObject(b);
}

static void dump(int n) {
  int x, y;
  GdiFlush();
  printf("case %d %d %d\n", n, W, H);
  for (y = 0; y < H; ++y) {
    for (x = 0; x < W; ++x) printf("%06lx ", (unsigned long)(bits[y * W + x] & 0xFFFFFF));
    printf("\n");
  }
}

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

int main(int argc, char **argv) {
  int elements[31], i;
  COLORREF colors[31];
  BITMAPINFO bi;
  HBITMAP bmp;
  if (argc < 32) return 2;
  for (i = 0; i < 31; ++i) { elements[i] = i; colors[i] = (COLORREF)strtoul(argv[i + 1], NULL, 16); }
  SetSysColors(31, elements, colors);
  ZeroMemory(&bi, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = W;
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  dc = CreateCompatibleDC(NULL);
  bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&bits, NULL, 0);
  SelectObject(dc, bmp);

  icon_ex(1, "i24.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  icon_ex(2, "i4.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  icon_ex(3, "i8.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  icon_ex(4, "i1.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  icon_ex(5, "i32.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  icon_ex(6, "i24.ico", 16, 16, 3, 5, 0, 0, DI_MASK);
  icon_ex(7, "i24.ico", 16, 16, 3, 5, 0, 0, DI_IMAGE);
  icon_ex(8, "i24.ico", 16, 16, 1, 2, 32, 32, DI_NORMAL);
  icon_ex(9, "i24.ico", 16, 16, 4, 4, 32, 16, DI_NORMAL);
  icon_ex(10, "i24.ico", 32, 32, 2, 2, 0, 0, DI_NORMAL);
  icon_ex(11, "i32.ico", 16, 16, 2, 3, 32, 32, DI_NORMAL);
  icon_ex(12, "multi.ico", 24, 24, 2, 2, 0, 0, DI_NORMAL);
  icon_ex(13, "multi.ico", 16, 16, 2, 2, 0, 0, DI_NORMAL);
  icon_ex(14, "i1.ico", 16, 16, 1, 1, 32, 32, DI_NORMAL);
  icon_ex(15, "i24.ico", 16, 16, -4, 30, 0, 0, DI_NORMAL);
  icon_ex(16, "multi.ico", 20, 20, 2, 2, 0, 0, DI_NORMAL);
  icon_ex(17, "multi.ico", 28, 28, 2, 2, 0, 0, DI_NORMAL);
  icon_ex(18, "i32c.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  icon_ex(19, "i32z.ico", 16, 16, 3, 5, 0, 0, DI_NORMAL);
  state(20, "i24.ico", 16, 16, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
  state(21, "i32.ico", 16, 16, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
  state(22, "i1.ico", 16, 16, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
  state(23, "i4.ico", 16, 16, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
  state(24, "i24.ico", 16, 16, 4, 4, 30, 30, DST_ICON | DSS_DISABLED);
  state(25, "i24.ico", 16, 16, 4, 4, 0, 0, DST_ICON);
  state(26, "i24.ico", 16, 16, 4, 4, 30, 24, DST_ICON);
  state(27, "i24.ico", 16, 16, 4, 4, 8, 6, DST_ICON | DSS_DISABLED);
  state(28, "i24.ico", 16, 16, 4, 4, 8, 6, DST_ICON);
  state(29, "i32c.ico", 16, 16, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
  state(30, "i32z.ico", 16, 16, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
  return 0;
}
