// USER32, GDI32 and MSIMG32 through DllCall: DCs and objects with their handle
// checks, the painting entries on window and bitmap surfaces, DrawTextA's
// layout, the window table, messages and procedure chains, and the compositor.
// Every test ends with the live handles back at the baseline it started from.
// The exact painters are also compared, pixel for pixel, with a peer
// implementation of the API running a probe of our own, when one is installed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_system.h"
#include "tests/support/peer_oracle.h"
#include "tests/platform/windows/windows_fixture.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::windows {
namespace {

using raster::Rect;

// Packs a rectangle into the byte layout the entries read. As a plain text argument it is a copy,
// so a test that wants the rectangle back puts these bytes in a cell and passes a reference.
std::string rect_bytes(Rect r) {
  std::string b(kRectSize, '\0');
  write_rect(b, r);
  return b;
}

// Packs 32-bit words one after another, at offsets 0, 4, 8 and so on. It serves for the mesh
// indices of GradientFill and for the index and colour arrays of SetSysColors.
std::string u32s(std::initializer_list<uint32_t> v) {
  std::string b(4 * v.size(), '\0');
  size_t i = 0;
  for (uint32_t x : v) write_u32(b, 4 * i++, x);
  return b;
}

// One gradient vertex: the position as two 32-bit words, negative values in two's complement, then
// 16-bit colour channels. Full intensity is written as 0xFF00 in these tests. The bytes after blue
// stay zero.
std::string vertex(int x, int y, uint16_t r, uint16_t g, uint16_t b) {
  std::string v(kTriVertexSize, '\0');
  write_u32(v, 0, static_cast<uint32_t>(x));
  write_u32(v, 4, static_cast<uint32_t>(y));
  write_u16(v, 8, r);
  write_u16(v, 10, g);
  write_u16(v, 12, b);
  return v;
}

// Shared base of the drawing tests. Windows are made directly through create_window, while the
// painting goes through `api`, the way a script would reach it.
class GdiTest : public WindowsTest {
 protected:
  // A top-level window of w x h with a DC on it.
  uint32_t window(int w, int h, uint32_t parent = 0, Rect at = {}) {
    // With a parent the window also gets the child style. A non-empty `at` takes the place of w
    // and h, which is why calls that pass a rectangle give 0, 0 for the size. The DC is up to the
    // test, through GetDC.
    WindowParams params;
    params.class_name = "Static";
    params.style = kWsVisible | (parent ? kWsChild : 0);
    params.rect = at.empty() ? Rect{0, 0, w, h} : at;
    params.parent = parent;
    return create_window(params);
  }
  // Checks nothing itself: it saves the surface as a PNG in the temporary directory if the test
  // has already failed, so it belongs after the expectations.
  void check_surface(const raster::Surface& got, const char* name) {
    if (HasFailure()) raster::write_png(got, ::testing::TempDir() + name + ".png");
  }
};

TEST_F(GdiTest, DcsAndObjectsCheckTheirHandles) {
  const uint32_t hwnd = window(10, 10);
  const int64_t hdc = api("USER32", "GetDC", {n(hwnd)});
  ASSERT_EQ(handle_kind_of(static_cast<uint32_t>(hdc)), HandleKind::DC);
  const int64_t mem = api("GDI32", "CreateCompatibleDC", {n(hdc)});
  const int64_t bmp = api("GDI32", "CreateCompatibleBitmap", {n(hdc), n(8), n(4)});
  const int64_t brush = api("GDI32", "CreateSolidBrush", {n(0x0000FF)});
  ASSERT_EQ(handle_kind_of(static_cast<uint32_t>(bmp)), HandleKind::Bitmap);
  ASSERT_EQ(handle_kind_of(static_cast<uint32_t>(brush)), HandleKind::Brush);
  // SelectObject answers the object it replaced. It must be kept, because selecting it back is how
  // the bitmap is released before it can be deleted.
  const int64_t stock_bmp = api("GDI32", "SelectObject", {n(mem), n(bmp)});
  EXPECT_NE(stock_bmp, 0);
  // A selected bitmap cannot be deleted, nor selected into a second DC.
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(bmp)}), 0);
  // A second memory DC, needed only to show that one bitmap cannot be in two DCs at once.
  const int64_t mem2 = api("GDI32", "CreateCompatibleDC", {n(0)});
  EXPECT_EQ(api("GDI32", "SelectObject", {n(mem2), n(bmp)}), 0);
  EXPECT_EQ(api("GDI32", "DeleteDC", {n(mem2)}), 1);

  const struct {
    const char* what;
    const char* dll;
    const char* entry;
    std::vector<Value> args;
    // The last error the call must leave; the result itself is 0 in each row.
    uint32_t error;
  } bad[] = {
      {"a brush as a DC", "USER32", "FillRect", {n(brush), s(rect_bytes({0, 0, 1, 1})), n(brush)}, 6},
      {"a DC as a brush", "USER32", "FillRect", {n(hdc), s(rect_bytes({0, 0, 1, 1})), n(hdc)}, 6},
      {"a short RECT", "USER32", "FillRect", {n(hdc), s(std::string(15, '\0')), n(brush)}, 87},
      {"a NULL RECT", "USER32", "DrawFocusRect", {n(hdc), n(0)}, 87},
      {"a window's DC deleted", "GDI32", "DeleteDC", {n(hdc)}, 6},
      {"a memory DC released", "USER32", "ReleaseDC", {n(hwnd), n(mem)}, 6},
      {"a DC of another window", "USER32", "ReleaseDC", {n(0), n(hdc)}, 6},
      {"a window as an object", "GDI32", "DeleteObject", {n(hwnd)}, 6},
      {"GetDC of no window", "USER32", "GetDC", {n(0x00010000 | 0xFFF0)}, 1400},
      {"a negative size", "GDI32", "CreateCompatibleBitmap", {n(hdc), n(-1), n(4)}, 87},
      {"a huge size", "GDI32", "CreateCompatibleBitmap", {n(hdc), n(100000), n(100000)}, 8},
      {"a bitmap into a window DC", "GDI32", "SelectObject", {n(hdc), n(bmp)}, 6},
      {"GetObjectA with too small a count", "GDI32", "GetObjectA", {n(bmp), n(20), s(std::string(24, '\0'))}, 87},
      {"GetObjectA with a short buffer", "GDI32", "GetObjectA", {n(bmp), n(24), s(std::string(20, '\0'))}, 87},
      {"an unknown edge bit", "USER32", "DrawEdge", {n(hdc), s(rect_bytes({0, 0, 4, 4})), n(0x10), n(0xF)}, 87},
      {"a frame control not simulated", "USER32", "DrawFrameControl", {n(hdc), s(rect_bytes({0, 0, 4, 4})), n(4), n(0)}, 87},
      {"a bad background mode", "GDI32", "SetBkMode", {n(hdc), n(3)}, 87},
  };
  // The rows use the live DCs, bitmap and brush on purpose. A refused call must leave them
  // working, since the checks and the clean-up below still need them.
  for (const auto& c : bad) {
    set_last_error(0);
    EXPECT_EQ(api(c.dll, c.entry, c.args), 0) << c.what;
    EXPECT_EQ(last_error(), c.error) << c.what;
  }

  // GetObjectA: the size with no buffer, and the BITMAP fields.
  EXPECT_EQ(api("GDI32", "GetObjectA", {n(bmp), n(0), n(0)}), 24);
  auto buf = make<Cell>(Value::str(std::string(24, 'x')));
  EXPECT_EQ(api("GDI32", "GetObjectA", {n(bmp), n(24), ref_to(buf)}), 24);
  const std::string b = buf->value.as_str();
  // Fields of BITMAP by offset: width at 4, height at 8, bytes per row at 12, planes at 16, bits
  // per pixel at 18. A row is 8 pixels of 4 bytes, hence 32.
  EXPECT_EQ(read_u32(b, 4), 8u);
  EXPECT_EQ(read_u32(b, 8), 4u);
  EXPECT_EQ(read_u32(b, 12), 32u);
  EXPECT_EQ(read_u16(b, 16), 1);
  EXPECT_EQ(read_u16(b, 18), 32);

  // Putting the stock bitmap back hands out the created one, and from then on DeleteObject accepts
  // it. The same call was refused above while the bitmap was selected.
  EXPECT_EQ(api("GDI32", "SelectObject", {n(mem), n(stock_bmp)}), bmp);
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(bmp)}), 1);
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(bmp)}), 0);  // stale
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(brush)}), 1);
  EXPECT_EQ(api("GDI32", "DeleteDC", {n(mem)}), 1);
  EXPECT_EQ(api("USER32", "ReleaseDC", {n(hwnd), n(hdc)}), 1);
  // The DC was given back by the line above, so its handle no longer answers.
  EXPECT_EQ(api("USER32", "ReleaseDC", {n(hwnd), n(hdc)}), 0);
}

// Coordinates past GDI's 27-bit space (up to the ends of int32) draw as the
// space's edge would: the same pixels, and no arithmetic overflows on the way.
TEST_F(GdiTest, FarCoordinatesDrawAsTheEdgeOfTheCoordinateSpace) {
  // kFar is the largest int32 and kNear the edge of the coordinate space. Each case is drawn once
  // with each, and the two pictures must match.
  constexpr int64_t kFar = 0x7FFFFFFF, kNear = kMaxCoordinate;
  struct Case {
    const char* what;
    std::function<void(int64_t hdc, int64_t far)> draw;
  };
  const Case cases[] = {
      {"DrawFocusRect", [](int64_t hdc, int64_t f) {
         // Negating kFar gives -2147483647, which still fits an int.
         api("USER32", "DrawFocusRect", {n(hdc), s(rect_bytes({int(-f), int(-f), int(f), 5}))});
         api("USER32", "DrawFocusRect", {n(hdc), s(rect_bytes({3, int(f), int(-f), 7}))});  // backwards
       }},
      {"FillRect backwards", [](int64_t hdc, int64_t f) {
         // The brush argument is a system colour index plus one, so there is no brush object to
         // delete afterwards.
         api("USER32", "FillRect", {n(hdc), s(rect_bytes({int(f), 2, 4, int(-f)})), n(1 + raster::sys::highlight)});
       }},
      {"DrawEdge", [](int64_t hdc, int64_t f) {
         api("USER32", "DrawEdge", {n(hdc), s(rect_bytes({2, int(-f), int(f), 9})), n(5), n(0xF)});
       }},
      {"GradientFill triangle", [](int64_t hdc, int64_t f) {
         api("MSIMG32", "GradientFill",
             {n(hdc), s(vertex(int(-f), 0, 0xFF00, 0, 0) + vertex(int(f), 3, 0, 0xFF00, 0) + vertex(4, int(f), 0, 0, 0xFF00)),
              n(3), s(u32s({0, 1, 2})), n(1), n(2)});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raster::Surface got[2] = {*raster::Surface::create(1, 1), *raster::Surface::create(1, 1)};
    int i = 0;
    // The order matters for the checks below: got[0] is the far drawing, got[1] the one at the
    // edge.
    for (int64_t extent : {kFar, kNear}) {
      const uint32_t hwnd = window(12, 10);
      const int64_t hdc = api("USER32", "GetDC", {n(hwnd)});
      c.draw(hdc, extent);
      // Copies the surface, because the window that owns it is destroyed before the comparison.
      got[i++] = *window_surface(hwnd);
      api("USER32", "ReleaseDC", {n(hwnd), n(hdc)});
      destroy_window(hwnd);
    }
    EXPECT_EQ(got[0], got[1]);
    // Guards against an empty success: two untouched windows would be equal too, so the drawing
    // must differ from a plain button-face surface.
    EXPECT_NE(got[1], *raster::Surface::create(12, 10, raster::pixel_of(sys_colors()[raster::sys::btn_face])))
        << "something was drawn";
    check_surface(got[0], c.what);
  }
  // Windows must lie in the space; a point far off hits nothing and moves nothing.
  WindowParams far;
  // Ten units wide but starting one past the edge, so the position alone makes it invalid.
  far.rect = {int(kNear) + 1, 0, int(kNear) + 11, 10};
  set_last_error(0);
  EXPECT_EQ(create_window(far), 0u);
  EXPECT_EQ(last_error(), win_error::invalid_parameter);
  const uint32_t top = window(10, 10);
  EXPECT_FALSE(move_window(top, {int(-kFar), 0, int(-kFar) + 10, 10}));
  EXPECT_EQ(window_at({int(-kFar), int(kFar)}), 0u);
  EXPECT_EQ(pointer_input(PointerKind::Move, int(-kFar), int(kFar)), 0u);
  // The pointer reached no window, yet the cursor did move: each coordinate is clamped to the edge
  // by itself.
  EXPECT_EQ(cursor_pos(), (raster::Point{int(-kNear), int(kNear)}));
  // The window's origin is (0, 0), so the far x would pass through unchanged if it were not
  // clamped to the edge.
  EXPECT_EQ(client_to_screen(top, {int(kFar), 0}), (raster::Point{int(kNear), 0}));
}

// Paints into a bitmap, copies it to a window with BitBlt and checks single pixels there, so an
// error in either step shows. The bitmap lands at (1, 1), so window pixel (x, y) is bitmap pixel
// (x - 1, y - 1).
TEST_F(GdiTest, PaintingEntriesDrawOnBitmapsAndWindows) {
  const uint32_t hwnd = window(10, 8);
  const int64_t wdc = api("USER32", "GetDC", {n(hwnd)});
  const int64_t mem = api("GDI32", "CreateCompatibleDC", {n(wdc)});
  const int64_t bmp = api("GDI32", "CreateCompatibleBitmap", {n(mem), n(8), n(6)});
  const int64_t old = api("GDI32", "SelectObject", {n(mem), n(bmp)});
  const int64_t red = api("GDI32", "CreateSolidBrush", {n(0x0000FF)});
  // FillRect with a system colour index + 1, then with a brush.
  EXPECT_EQ(api("USER32", "FillRect", {n(mem), s(rect_bytes({0, 0, 8, 6})), n(15 + 1)}), 1);
  EXPECT_EQ(api("USER32", "FillRect", {n(mem), s(rect_bytes({1, 1, 3, 2})), n(red)}), 1);
  // DrawEdge with BF_ADJUST hands the inner rectangle back.
  auto r = make<Cell>(Value::str(rect_bytes({2, 2, 8, 6})));
  EXPECT_EQ(api("USER32", "DrawEdge", {n(mem), ref_to(r), n(0xA), n(0xF | 0x2000)}), 1);
  // The edge is two pixels wide on each side: left and top go from 2 to 4, right from 8 to 6,
  // bottom from 6 to 4. Top and bottom meet, so what remains has no height.
  EXPECT_EQ(read_rect(r->value.as_str()), (Rect{4, 4, 6, 4}));
  // GradientFill through MSIMG32 by name, a V rectangle over column 7.
  const std::string verts = vertex(7, 0, 0, 0, 0) + vertex(8, 6, 0, 0, 0xFF00);
  EXPECT_EQ(api("MSIMG32.DLL", "GradientFill", {n(mem), s(verts), n(2), s(u32s({0, 1})), n(1), n(1)}), 1);
  // A mesh index past the vertices, a vertex string shorter than its count.
  EXPECT_EQ(api("MSIMG32", "GradientFill", {n(mem), s(verts), n(2), s(u32s({0, 2})), n(1), n(1)}), 0);
  // Both rows must fail without painting, as the good gradient drawn just before is checked below.
  EXPECT_EQ(api("MSIMG32", "GradientFill", {n(mem), s(verts), n(3), s(u32s({0, 1})), n(1), n(1)}), 0);
  // The bitmap onto the window at (1, 1); then a size grip and a focus rectangle there.
  EXPECT_EQ(api("GDI32", "BitBlt", {n(wdc), n(1), n(1), n(8), n(6), n(mem), n(0), n(0), n(0x00CC0020)}), 1);
  const auto& sc = sys_colors();
  // A reference to the live surface, so later drawing shows through it without fetching it again.
  const raster::Surface& w = *window_surface(hwnd);
  const uint32_t face = raster::pixel_of(sc[15]);
  EXPECT_EQ(w.at(0, 0), face);                      // the window's own face, not blitted over
  EXPECT_EQ(w.at(2, 2), 0xFF0000u);                 // red (COLORREF 0x0000FF) at bitmap (1, 1)
  EXPECT_EQ(w.at(4, 2), face);                      // half-open: x = 3 of the bitmap is outside
  EXPECT_EQ(w.at(3, 3), raster::pixel_of(sc[16]));  // the sunken edge's shadow at bitmap (2, 2)
  EXPECT_EQ(w.at(8, 1), 0x000000u);                 // gradient top: black
  // Window (8, 6) is bitmap (7, 5), the last of the gradient's six rows. The blend stops short of
  // the second vertex's full blue because the bottom edge at 6 is outside.
  EXPECT_EQ(w.at(8, 6), 0x0000D4u);                 // 0xFF00 * 5 / 6 = 0xD4AA
  // A real copy, unlike `w`, which would change along with the window.
  const raster::Surface before = w;
  EXPECT_EQ(api("USER32", "DrawFocusRect", {n(wdc), s(rect_bytes({0, 0, 10, 8}))}), 1);
  EXPECT_NE(w, before);
  // The focus rectangle is drawn by inverting, so drawing the same one again restores the pixels
  // exactly.
  EXPECT_EQ(api("USER32", "DrawFocusRect", {n(wdc), s(rect_bytes({0, 0, 10, 8}))}), 1);
  EXPECT_EQ(w, before);
  check_surface(w, "painting");

  // Clean-up in dependency order: the bitmap leaves the DC, then it is deleted, and the memory DC
  // goes after that.
  EXPECT_EQ(api("GDI32", "SelectObject", {n(mem), n(old)}), bmp);
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(bmp)}), 1);
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(red)}), 1);
  EXPECT_EQ(api("GDI32", "DeleteDC", {n(mem)}), 1);
  EXPECT_EQ(api("USER32", "ReleaseDC", {n(hwnd), n(wdc)}), 1);
}

// The ink's bounding box on a white window after one DrawTextA.
struct Ink {
  // What DrawTextA answered, to be compared with the expected text height.
  int64_t result = 0;
  Rect box;  // empty when nothing was drawn
  // A copy of the window's pixels, since the window is gone by the time a test looks. The
  // one-pixel surface only fills the member until then.
  raster::Surface surface = *raster::Surface::create(1, 1);
};

class DrawTextTest : public GdiTest {
 protected:
  // Draws one text on a fresh white window and measures the black pixels. Each call makes and
  // destroys its own window, so nothing is left over from an earlier text. The rectangle goes in
  // by value, so a changed one would not come back to the test.
  Ink draw(const std::string& text, Rect r, uint32_t flags, int w = 120, int h = 60) {
    const uint32_t hwnd = window(w, h);
    const int64_t dc = api("USER32", "GetDC", {n(hwnd)});
    api("USER32", "FillRect", {n(dc), s(rect_bytes({0, 0, w, h})), n(5 + 1)});  // COLOR_WINDOW: white
    // Transparent mode leaves the cells' background alone, so with the default text colour the
    // black pixels are the ink and nothing else.
    api("GDI32", "SetBkMode", {n(dc), n(1)});
    Ink ink;
    ink.result = api("USER32", "DrawTextA", {n(dc), s(text), n(static_cast<int64_t>(text.size())), s(rect_bytes(r)), n(flags)});
    api("USER32", "ReleaseDC", {n(hwnd), n(dc)});
    ink.surface = *window_surface(hwnd);
    // Starts inside out, with left and top huge and right and bottom at -1, so the first ink pixel
    // sets all four sides. Right and bottom are one past the ink: a single pixel at (3, 4) gives
    // {3, 4, 4, 5}.
    Rect box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (ink.surface.at(x, y) == 0)
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    // If right is still -1 no pixel was ink, and an empty rectangle replaces the inverted one.
    ink.box = box.right < 0 ? Rect{} : box;
    destroy_window(hwnd);
    return ink;
  }
  // The font the expectations are measured with. Cell width and line height come from it, so they
  // are not written into the tests as numbers.
  static const raster::Font& font() { return *raster::Font::at(kDefaultFontPixels); }
};

// Places a three-character text in a box 100 wide and 50 high and checks that the ink stays in the
// cells computed for each alignment.
TEST_F(DrawTextTest, AlignmentAndVerticalPlacementKeepTheInkInItsBox) {
  const int adv = font().advance(), lh = font().height();
  const Rect r{10, 5, 110, 55};
  const struct {
    const char* what;
    uint32_t flags;
    // The result runs from the top of the box to the bottom of the text, not just the line height.
    // With a line height of 16, vertical centring would give (50 - 16) / 2 + 16 = 33, and bottom
    // alignment gives the full 50.
    int64_t result;
    Rect cell;  // where the text's cells lie
  } cases[] = {
      {"left top", dt::singleline, lh, {10, 5, 10 + 3 * adv, 5 + lh}},
      {"centred", dt::singleline | dt::center, lh, {10 + (100 - 3 * adv) / 2, 5, 10 + (100 - 3 * adv) / 2 + 3 * adv, 5 + lh}},
      {"right", dt::singleline | dt::right, lh, {110 - 3 * adv, 5, 110, 5 + lh}},
      {"vcentre", dt::singleline | dt::vcenter, (50 - lh) / 2 + lh, {10, 5 + (50 - lh) / 2, 10 + 3 * adv, 5 + (50 - lh) / 2 + lh}},
      {"bottom", dt::singleline | dt::bottom, 50, {10, 55 - lh, 10 + 3 * adv, 55}},
      {"vcentre without singleline is top", dt::vcenter, lh, {10, 5, 10 + 3 * adv, 5 + lh}},
  };
  for (const auto& c : cases) {
    const Ink ink = draw("HgW", r, c.flags);
    EXPECT_EQ(ink.result, c.result) << c.what;
    // Stops the test here if nothing was drawn, since the comparisons below mean nothing for an
    // empty box.
    ASSERT_FALSE(ink.box.empty()) << c.what;
    // Bounds and not equalities, because a glyph need not fill its cell.
    EXPECT_GE(ink.box.left, c.cell.left) << c.what;
    EXPECT_LE(ink.box.right, c.cell.right) << c.what;
    EXPECT_GE(ink.box.top, c.cell.top) << c.what;
    EXPECT_LE(ink.box.bottom, c.cell.bottom) << c.what;
    // The file name is the same for each row and the failure state stays set, so after a failure
    // the picture that remains is from the last row drawn.
    if (HasFailure()) raster::write_png(ink.surface, ::testing::TempDir() + "drawtext.png");
  }
}

TEST_F(DrawTextTest, WordBreakTabsPrefixesClipAndEmptyText) {
  const int adv = font().advance(), lh = font().height();
  // Word break: "aaa bbb" in a box four cells wide makes two lines.
  const Ink wrapped = draw("aaa bbb", {0, 0, 4 * adv, 50}, dt::wordbreak);
  // The second "word" moves down whole. Both lines are three cells wide, which is why the ink must
  // end by the third cell although the box has four.
  EXPECT_EQ(wrapped.result, 2 * lh);
  EXPECT_GT(wrapped.box.bottom, lh);
  EXPECT_LE(wrapped.box.right, 3 * adv);
  // Single line keeps it on one line, clipped to the box.
  const Ink single = draw("aaa bbb", {0, 0, 4 * adv, 50}, dt::singleline);
  EXPECT_EQ(single.result, lh);
  EXPECT_LE(single.box.right, 4 * adv);
  EXPECT_LE(single.box.bottom, lh);
  // ... and runs past it with DT_NOCLIP.
  EXPECT_GT(draw("aaa bbb", {0, 0, 4 * adv, 50}, dt::singleline | dt::noclip).box.right, 4 * adv);
  // A tab with a stop of 4 cells: the ink after it starts at cell 4.
  const Ink tabbed = draw("|\t|", {0, 0, 100, 40}, dt::singleline | dt::expandtabs | dt::tabstop | (4 << 8));
  // Finds the leftmost ink beyond the first cell, which skips the first bar. A right edge of 0
  // means nothing has been found yet; if that lasts, left stays 0 and the check below fails.
  Rect second{};
  for (int y = 0; y < 40; ++y)
    for (int x = adv; x < 100; ++x)
      if (tabbed.surface.at(x, y) == 0 && (second.right == 0 || x < second.left)) second = {x, y, x + 1, y + 1};
  EXPECT_GE(second.left, 4 * adv);
  EXPECT_LT(second.left, 5 * adv);
  // "&x" underlines x below its cell; "&&" prints one "&" and underlines nothing.
  const Ink prefixed = draw("&x", {0, 0, 100, 40}, dt::singleline);
  // Samples the middle of the first cell one row under the ascent row. The letter x has no part
  // below the baseline, so black there is the underline.
  EXPECT_EQ(prefixed.surface.at(adv / 2, font().ascent() + 1), 0u);
  // The "&" takes no cell of its own: the ink ends within one advance.
  EXPECT_LE(prefixed.box.right, adv);
  const Ink amp = draw("&&", {0, 0, 100, 40}, dt::singleline);
  EXPECT_NE(amp.surface.at(adv / 2, font().ascent() + 1), 0u);
  EXPECT_LE(amp.box.right, adv);
  const Ink noprefix = draw("&x", {0, 0, 100, 40}, dt::singleline | dt::noprefix);
  // With the prefix turned off both characters are printed, so the ink reaches into a second cell.
  EXPECT_GT(noprefix.box.right, adv);
  // An empty text draws nothing and answers 0.
  const Ink empty = draw("", {0, 0, 100, 40}, dt::singleline | dt::vcenter);
  EXPECT_EQ(empty.result, 0);
  EXPECT_TRUE(empty.box.empty());
}

// Wrong arguments make DrawTextA answer 0. The second half covers measuring, which hands back a
// rectangle and must leave the window as it was.
TEST_F(DrawTextTest, BadTextArgumentsFail) {
  const uint32_t hwnd = window(20, 20);
  const int64_t dc = api("USER32", "GetDC", {n(hwnd)});
  const struct {
    const char* what;
    std::vector<Value> args;
  } cases[] = {
      {"a count past the text", {n(dc), s("ab"), n(3), s(rect_bytes({0, 0, 9, 9})), n(0)}},
      {"a negative count other than -1", {n(dc), s("ab"), n(-2), s(rect_bytes({0, 0, 9, 9})), n(0)}},
      {"a short RECT", {n(dc), s("ab"), n(2), s("short"), n(0)}},
      {"no text", {n(dc), n(0), n(2), s(rect_bytes({0, 0, 9, 9})), n(0)}},
      {"a stale DC", {n(dc + 1), s("ab"), n(2), s(rect_bytes({0, 0, 9, 9})), n(0)}},
  };
  // Only the result is checked here, not the last error.
  for (const auto& c : cases) EXPECT_EQ(api("USER32", "DrawTextA", c.args), 0) << c.what;
  // DT_CALCRECT measures without drawing.
  auto r = make<Cell>(Value::str(rect_bytes({2, 3, 50, 50})));
  const raster::Surface before = *window_surface(hwnd);
  EXPECT_EQ(api("USER32", "DrawTextA", {n(dc), s("abc"), n(-1), ref_to(r), n(dt::singleline | dt::calcrect)}),
            font().height());
  // The rectangle keeps its left and top and shrinks to the text, three cells by one line. The
  // count of -1 took in the whole of "abc".
  EXPECT_EQ(read_rect(r->value.as_str()), (Rect{2, 3, 2 + 3 * font().advance(), 3 + font().height()}));
  // Compared with the copy taken just before the call, so a single painted pixel would fail.
  EXPECT_EQ(*window_surface(hwnd), before);
  api("USER32", "ReleaseDC", {n(hwnd), n(dc)});
}

TEST_F(DrawTextTest, TextAndBackgroundColoursFollowTheDc) {
  const int adv = font().advance(), lh = font().height();
  const uint32_t hwnd = window(40, 20);
  const int64_t dc = api("USER32", "GetDC", {n(hwnd)});
  // Refers to the window's live pixels, so both drawings below are read through it.
  const raster::Surface& w = *window_surface(hwnd);
  const uint32_t face = raster::pixel_of(sys_colors()[15]);
  EXPECT_EQ(api("GDI32", "SetTextColor", {n(dc), n(0x0000FF)}), 0x000000);  // the old colour comes back
  EXPECT_EQ(api("GDI32", "SetBkColor", {n(dc), n(0x00FF00)}), 0xFFFFFF);
  EXPECT_EQ(api("GDI32", "SetBkMode", {n(dc), n(2)}), 2);
  // Opaque: the text's cells take the background first; ink is the text colour.
  EXPECT_EQ(api("USER32", "DrawTextA", {n(dc), s("H"), n(1), s(rect_bytes({0, 0, 40, 20})), n(dt::singleline)}), lh);
  // Comparisons add up as 0 or 1, so the two sums count the pixels of each colour.
  int ink = 0, back = 0;
  for (int y = 0; y < lh; ++y)
    for (int x = 0; x < adv; ++x) {
      ink += w.at(x, y) == 0xFF0000u;
      back += w.at(x, y) == 0x00FF00u;
      // Each pixel must be exactly one of the two colours, which rules out smoothed glyph edges.
      ASSERT_TRUE(w.at(x, y) == 0xFF0000u || w.at(x, y) == 0x00FF00u) << x << "," << y;
    }
  // Both counts must be above zero; a cell filled with one colour alone would have passed the
  // loop.
  EXPECT_GT(ink, 0);
  EXPECT_GT(back, 0);
  EXPECT_EQ(w.at(adv, 0), face);  // nothing past the text's cells
  // Transparent: only ink is drawn.
  EXPECT_EQ(api("GDI32", "SetBkMode", {n(dc), n(1)}), 2);
  // The second letter goes to x = 20, on pixels that still show the window face. The red text
  // colour set earlier stays on the DC, so it is not set again.
  api("USER32", "DrawTextA", {n(dc), s("H"), n(1), s(rect_bytes({20, 0, 40, 20})), n(dt::singleline)});
  for (int y = 0; y < lh; ++y)
    for (int x = 20; x < 20 + adv; ++x) ASSERT_TRUE(w.at(x, y) == 0xFF0000u || w.at(x, y) == face) << x << "," << y;
  api("USER32", "ReleaseDC", {n(hwnd), n(dc)});
}

TEST_F(GdiTest, SystemColoursAreReadSetAndUsedByThePainters) {
  EXPECT_EQ(api("USER32", "GetSysColor", {n(16)}), int64_t{sys_colors()[16]});
  // 0 is also the value of black, so the answer alone does not tell a missing index from a colour.
  EXPECT_EQ(api("USER32", "GetSysColor", {n(31)}), 0);  // past the table
  // COLOR_BTNSHADOW and COLOR_BTNHIGHLIGHT set at once; a sunken outer edge uses both.
  EXPECT_EQ(api("USER32", "SetSysColors", {n(2), s(u32s({16, 20})), s(u32s({0x112233, 0x445566}))}), 1);
  EXPECT_EQ(api("USER32", "GetSysColor", {n(16)}), 0x112233);
  const uint32_t hwnd = window(4, 4);
  const int64_t dc = api("USER32", "GetDC", {n(hwnd)});
  // Painted after the change, so the painter has to look the colours up when it draws.
  api("USER32", "DrawEdge", {n(dc), s(rect_bytes({0, 0, 4, 4})), n(0x2), n(0xF)});
  // The top left corner takes the shadow and the bottom right one the highlight. pixel_of converts
  // a colour as the API gives it to the order the surface uses, where red 0x0000FF is stored as
  // 0xFF0000.
  EXPECT_EQ(window_surface(hwnd)->at(0, 0), raster::pixel_of(0x112233));
  EXPECT_EQ(window_surface(hwnd)->at(3, 3), raster::pixel_of(0x445566));
  api("USER32", "ReleaseDC", {n(hwnd), n(dc)});
  // An index past the table, or arrays shorter than the count, change nothing.
  const struct {
    const char* what;
    std::vector<Value> args;
  } bad[] = {{"an index past the table", {n(2), s(u32s({16, 31})), s(u32s({1, 2}))}},
             {"short arrays", {n(3), s(u32s({16, 20})), s(u32s({1, 2}))}},
             {"a negative count", {n(-1), s(u32s({16})), s(u32s({1}))}},
             {"NULL arrays", {n(1), n(0), n(0)}}};
  for (const auto& c : bad) {
    set_last_error(0);
    EXPECT_EQ(api("USER32", "SetSysColors", c.args), 0) << c.what;
    EXPECT_EQ(last_error(), win_error::invalid_parameter) << c.what;
    // The first row pairs the valid index 16 with a bad one after it. That colour 16 keeps its
    // value shows the arrays are checked in full before any colour is written.
    EXPECT_EQ(api("USER32", "GetSysColor", {n(16)}), 0x112233) << c.what;
  }
}

TEST_F(GdiTest, WindowsKeepStylesStateFocusAndForeground) {
  const uint32_t top = window(50, 40);
  // The rectangle is relative to the parent and makes the child 15 wide and 10 high.
  const uint32_t child = window(0, 0, top, {5, 5, 20, 15});
  EXPECT_EQ(handle_kind_of(top), HandleKind::Window);
  EXPECT_EQ(api("USER32", "GetParent", {n(child)}), top);
  EXPECT_EQ(api("USER32", "GetWindowLongA", {n(child), n(kGwlStyle)}), int64_t{kWsVisible | kWsChild});
  // The answer is the previous value, 0 for a style that was not set.
  EXPECT_EQ(api("USER32", "SetWindowLongA", {n(child), n(kGwlExStyle), n(32)}), 0);
  EXPECT_EQ(api("USER32", "GetWindowLongA", {n(child), n(kGwlExStyle)}), 32);
  // A 0 from GetWindowLongA can be a real value, so the last error has to tell a bad index apart,
  // and it is cleared first.
  set_last_error(0);
  EXPECT_EQ(api("USER32", "GetWindowLongA", {n(child), n(-99)}), 0);
  EXPECT_EQ(last_error(), win_error::invalid_index);
  // Visibility is the style bit, and an ancestor's hiding hides the child.
  EXPECT_EQ(api("USER32", "IsWindowVisible", {n(child)}), 1);
  EXPECT_NE(api("USER32", "ShowWindow", {n(top), n(0)}), 0);
  // The child's own style was not touched; the answer changes because its parent is hidden.
  EXPECT_EQ(api("USER32", "IsWindowVisible", {n(child)}), 0);
  EXPECT_EQ(api("USER32", "ShowWindow", {n(top), n(5)}), 0);
  // EnableWindow answers whether the window was disabled before the call: 0 here, and 1 when it is
  // enabled again below.
  EXPECT_EQ(api("USER32", "EnableWindow", {n(child), n(0)}), 0);
  EXPECT_EQ(api("USER32", "IsWindowEnabled", {n(child)}), 0);
  EXPECT_NE(api("USER32", "GetWindowLongA", {n(child), n(kGwlStyle)}) & kWsDisabled, 0);
  EXPECT_EQ(api("USER32", "EnableWindow", {n(child), n(1)}), 1);
  // Focus and foreground: the foreground is the child's top-level window.
  EXPECT_EQ(api("USER32", "SetFocus", {n(child)}), 0);
  EXPECT_EQ(api("USER32", "GetFocus", {}), child);
  EXPECT_EQ(api("USER32", "SetForegroundWindow", {n(child)}), 1);
  EXPECT_EQ(api("USER32", "GetForegroundWindow", {}), top);
  auto rect = make<Cell>(Value::str(std::string(16, '\0')));
  EXPECT_EQ(api("USER32", "GetClientRect", {n(child), ref_to(rect)}), 1);
  // Client coordinates start at (0, 0) whatever the window's position, so {5, 5, 20, 15} reads as
  // 15 by 10.
  EXPECT_EQ(read_rect(rect->value.as_str()), (Rect{0, 0, 15, 10}));
  // Destroying the parent destroys the child and clears what pointed at them.
  EXPECT_EQ(api("USER32", "DestroyWindow", {n(top)}), 1);
  EXPECT_EQ(api("USER32", "IsWindow", {n(child)}), 0);
  EXPECT_EQ(api("USER32", "GetFocus", {}), 0);
  EXPECT_EQ(api("USER32", "GetForegroundWindow", {}), 0);
  set_last_error(0);
  EXPECT_EQ(api("USER32", "ShowWindow", {n(child), n(5)}), 0);
  // The child's handle went stale with its parent, so the call fails as it would for a window that
  // never existed.
  EXPECT_EQ(last_error(), win_error::invalid_window_handle);
  // Creation checks its parent and size.
  WindowParams bad;
  bad.parent = child;
  EXPECT_EQ(create_window(bad), 0u);
  // Back to no parent, so the remaining two refusals can only come from the rectangle: first its
  // size, then a right edge left of the left one.
  bad.parent = 0;
  bad.rect = {0, 0, 100000, 100000};
  EXPECT_EQ(create_window(bad), 0u);
  bad.rect = {10, 0, 5, 5};
  EXPECT_EQ(create_window(bad), 0u);
}

TEST_F(GdiTest, InvalidationIsCountedAndTheCursorIsReadAsAPoint) {
  const uint32_t hwnd = window(30, 20);
  EXPECT_EQ(invalidation(hwnd)->calls, 0);
  EXPECT_EQ(api("USER32", "InvalidateRect", {n(hwnd), s(rect_bytes({2, 3, 5, 6})), n(1)}), 1);
  EXPECT_EQ(api("USER32", "InvalidateRect", {n(hwnd), s(rect_bytes({10, 1, 12, 4})), n(0)}), 1);
  EXPECT_EQ(invalidation(hwnd)->calls, 2);
  // The dirty area is the box around both rectangles: the smaller left and top, 2 and 1, and the
  // larger right and bottom, 12 and 6.
  EXPECT_EQ(invalidation(hwnd)->dirty, (Rect{2, 1, 12, 6}));
  // Validation empties the dirty area but not the call counter, which goes on to 3 below. The next
  // dirty area therefore comes from the next call alone.
  ASSERT_TRUE(validate(hwnd));
  EXPECT_EQ(api("USER32", "InvalidateRect", {n(hwnd), n(0), n(1)}), 1);  // NULL: the whole client area
  EXPECT_EQ(invalidation(hwnd)->dirty, (Rect{0, 0, 30, 20}));
  EXPECT_EQ(invalidation(hwnd)->calls, 3);
  EXPECT_EQ(api("USER32", "InvalidateRect", {n(hwnd), s("short"), n(1)}), 0);
  EXPECT_EQ(api("USER32", "InvalidateRect", {n(hwnd + 1), n(0), n(1)}), 0);
  EXPECT_EQ(invalidation(hwnd)->calls, 3);  // failed calls count nothing

  set_cursor_pos({300, 100});
  // A POINT is two 32-bit words, x at offset 0 and y at 4, so eight bytes are the least the entry
  // accepts.
  auto point = make<Cell>(Value::str(std::string(8, '\0')));
  EXPECT_EQ(api("USER32", "GetCursorPos", {ref_to(point)}), 1);
  EXPECT_EQ(read_u32(point->value.as_str(), 0), 300u);
  EXPECT_EQ(read_u32(point->value.as_str(), 4), 100u);
  // By value the answer is the same, and nothing comes back; a short POINT fails.
  EXPECT_EQ(api("USER32", "GetCursorPos", {s(std::string(8, '\0'))}), 1);
  EXPECT_EQ(api("USER32", "GetCursorPos", {s(std::string(7, '\0'))}), 0);
  EXPECT_EQ(api("USER32", "GetCursorPos", {n(0)}), 0);
}

TEST_F(GdiTest, MessagesGoThroughTheChainAndTheLog) {
  const uint32_t hwnd = window(10, 10);
  // Both procedures below write to this by reference, so it has to live as long as messages are
  // delivered in this test.
  std::vector<std::string> seen;
  push_message_proc(hwnd, [&](const Message& m, const NextProc&) {
    seen.push_back("base " + std::to_string(m.msg));
    return 1;
  });
  // The procedure pushed last runs first and decides whether `next` is called. The returned id is
  // kept because the test removes this one later.
  const int hook = push_message_proc(hwnd, [&](const Message& m, const NextProc& next) {
    seen.push_back("hook " + std::to_string(m.msg));
    if (m.msg == 5377) return 77;  // answered here
    return next(m) + 10;
  });
  // The base answers 1 and the hook adds 10 on the way back.
  EXPECT_EQ(api("USER32", "SendMessageA", {n(hwnd), n(16), n(0), n(0)}), 11);
  EXPECT_EQ(api("USER32", "SendMessageA", {n(hwnd), n(5377), n(0), s(std::string("N\0a\0\0\0", 6))}), 77);
  EXPECT_EQ(api("USER32", "PostMessageA", {n(hwnd), n(273), n(2), n(3)}), 1);
  // The posted message 273 is not here yet: posting only queues it. Message 5377 has no base line
  // because the hook answered without calling `next`.
  EXPECT_EQ(seen, (std::vector<std::string>{"hook 16", "base 16", "hook 5377"}));
  EXPECT_EQ(dispatch_posted(), 1);
  // A posted message runs through the same chain, so the base comes last here too.
  EXPECT_EQ(seen.back(), "base 273");
  ASSERT_TRUE(remove_message_proc(hwnd, hook));
  // With the hook gone the base answer of 1 comes back unchanged.
  EXPECT_EQ(api("USER32", "SendMessageA", {n(hwnd), n(16), n(0), n(0)}), 1);
  const std::vector<Message> log = message_log();
  // Three sends and one post. Delivering the posted message adds no entry of its own, and the log
  // keeps the order in which the calls were made.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].msg, 5377u);
  ASSERT_TRUE(log[1].lparam_bytes);
  // A text argument is kept as bytes, embedded zeros included, so the comparison needs the
  // explicit length of 6.
  EXPECT_EQ(*log[1].lparam_bytes, std::string("N\0a\0\0\0", 6));
  EXPECT_TRUE(log[2].posted);
  EXPECT_EQ(log[2].wparam, 2u);
  EXPECT_EQ(log[2].lparam, 3u);
  // To a window that is gone: nothing delivered.
  EXPECT_EQ(api("USER32", "PostMessageA", {n(0x0001FFF0), n(16), n(0), n(0)}), 0);
  EXPECT_EQ(api("USER32", "SendMessageA", {n(0x0001FFF0), n(16), n(0), n(0)}), 0);
}

// Gives each window its own colour and checks which one shows at chosen points, so clipping,
// stacking order and hiding are covered by a single picture.
TEST_F(GdiTest, TheCompositorDrawsVisibleChildrenClippedToTheirParents) {
  set_desktop_size(40, 30);
  const uint32_t a = window(0, 0, 0, {2, 2, 22, 17});
  const uint32_t child = window(0, 0, a, {15, 10, 30, 20});  // runs past its parent
  const uint32_t hidden = window(0, 0, a, {0, 0, 5, 5});
  api("USER32", "ShowWindow", {n(hidden), n(0)});
  // Created after the first window, with no other call to raise it, so a later top-level window
  // lies on top.
  const uint32_t b = window(0, 0, 0, {18, 12, 38, 28});  // above a
  // These fills write to the surfaces directly, so the colours are already in surface order and
  // match the expected values as they stand.
  raster::fill_rect(*window_surface(a), {0, 0, 20, 15}, 0x0000FF);
  raster::fill_rect(*window_surface(child), {0, 0, 15, 10}, 0x00FF00);
  raster::fill_rect(*window_surface(hidden), {0, 0, 5, 5}, 0xFFFF00);
  raster::fill_rect(*window_surface(b), {0, 0, 20, 16}, 0xFF0000);
  const auto desk = compose(0);
  ASSERT_TRUE(desk);
  const uint32_t background = raster::pixel_of(sys_colors()[1]);
  // The child starts at (2 + 15, 2 + 10) = (17, 12) on the desktop and would run to x = 32, but
  // its parent ends at x = 22 and y = 17. The upper window covers it from x = 18 on, so only
  // column 17 of it shows.
  const struct {
    int x, y;
    uint32_t want;
  } at[] = {{0, 0, background}, {2, 2, 0x0000FF},  {16, 11, 0x0000FF}, {17, 12, 0x00FF00},
            {21, 16, 0xFF0000}, {18, 13, 0xFF0000}, {17, 16, 0x00FF00}, {22, 5, background},
            {39, 29, background}, {37, 27, 0xFF0000}};
  for (const auto& p : at) EXPECT_EQ(desk->at(p.x, p.y), p.want) << p.x << "," << p.y;
  const auto only_a = compose(a);
  ASSERT_TRUE(only_a);
  EXPECT_EQ(only_a->width(), 20);
  // The picture of one window uses that window's own coordinates, and the window lying above it on
  // the desktop is left out, so the child shows here.
  EXPECT_EQ(only_a->at(15, 10), 0x00FF00u);
  EXPECT_EQ(only_a->at(0, 0), 0x0000FFu);  // the hidden child is not drawn
  check_surface(*desk, "desktop");
}

// --- The peer oracle -----------------------------------------------------------

TEST_F(GdiTest, ExactPaintersMatchThePeerPixelForPixel) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::string dir = ::testing::TempDir() + "gdi-oracle-" + std::to_string(getpid());
  const testing::ProbeRun probe = testing::run_peer_probe(CVN_ORACLE_DIR "/gdi_probe.c", "-lgdi32 -luser32 -lmsimg32", dir);
  // Removed before the outcome is looked at, so it is gone whether the test skips, fails or goes
  // on.
  std::filesystem::remove_all(dir);
  // A probe that cannot run skips the test; one that ran into an error fails it. The skip has to
  // be looked at first.
  if (!probe.skip.empty()) GTEST_SKIP() << probe.skip;
  ASSERT_EQ(probe.error, "");
  const auto& theirs = probe.cases;

  // The same cases through our entries, on a window of the probe's size.
  constexpr int W = 24, H = 24;
  // These helpers return the drawing as a closure for the table below. The inner lambda copies its
  // arguments, because it runs after the helper has returned and the helper's parameters are gone.
  const auto edge = [&](uint32_t e, uint32_t f) {
    return [=](int64_t dc) { api("USER32", "DrawEdge", {n(dc), s(rect_bytes({1, 1, 15, 10})), n(e), n(f)}); };
  };
  const auto fill_red = [&](Rect r) {
    return [=](int64_t dc) {
      // The brush lives only for this one call, so a case leaves no handle behind.
      const int64_t b = api("GDI32", "CreateSolidBrush", {n(0x0000FF)});
      api("USER32", "FillRect", {n(dc), s(rect_bytes(r)), n(b)});
      api("GDI32", "DeleteObject", {n(b)});
    };
  };
  const auto focus = [&](Rect r) {
    return [=](int64_t dc) { api("USER32", "DrawFocusRect", {n(dc), s(rect_bytes(r))}); };
  };
  const auto gradient = [&](std::string verts, uint32_t count, std::string mesh, uint32_t mode) {
    return [=](int64_t dc) { api("MSIMG32", "GradientFill", {n(dc), s(verts), n(count), s(mesh), n(1), n(mode)}); };
  };
  const std::string rect_verts = vertex(1, 1, 0, 0xFF00, 0) + vertex(17, 9, 0xFF00, 0, 0x8000);
  const std::string tri_verts = vertex(1, 1, 0xFF00, 0, 0) + vertex(16, 2, 0, 0xFF00, 0) + vertex(6, 11, 0, 0, 0xFF00);
  // The keys are the probe's own case numbers. A drawing added here needs the same number and the
  // same arguments on the probe's side, or it is compared with another picture.
  const std::map<int, std::function<void(int64_t)>> ours = {
      {1, fill_red({2, 1, 9, 5})},
      {2, fill_red({5, 5, 3, 8})},
      {10, edge(0x5, 0xF)},
      {11, edge(0xA, 0xF)},
      {12, edge(0x6, 0xF)},
      {13, edge(0x9, 0xF)},
      {14, edge(0x1, 0x3)},
      {15, edge(0x8, 0xC)},
      {16, edge(0x5, 0xF | 0x800)},
      {17, edge(0x5, 0xF | 0x4000)},
      {18, edge(0xA, 0xF | 0x8000)},
      {19, edge(0x5, 0xF | 0x1000)},
      {20, edge(0xA, 0xF | 0x800 | 0x4000)},
      {30, focus({1, 1, 15, 10})},
      {31, focus({2, 3, 9, 4})},
      {40, gradient(rect_verts, 2, u32s({0, 1}), 0)},
      {41, gradient(rect_verts, 2, u32s({0, 1}), 1)},
      {42, gradient(tri_verts, 3, u32s({0, 1, 2}), 2)},
  };
  // Goes through our table, so a case that only the probe draws is not compared.
  for (const auto& [id, draw] : ours) {
    SCOPED_TRACE("case " + std::to_string(id));
    auto it = theirs.find(id);
    ASSERT_NE(it, theirs.end());
    const uint32_t hwnd = window(W, H);
    const int64_t dc = api("USER32", "GetDC", {n(hwnd)});
    // Fills the whole window with one known colour first. All pixels are compared, not just the
    // painted ones, so both sides must start from the same background.
    raster::fill_rect(*window_surface(hwnd), {0, 0, W, H}, 0x00FF00);
    draw(dc);
    api("USER32", "ReleaseDC", {n(hwnd), n(dc)});
    const raster::Surface& got = *window_surface(hwnd);
    std::string diff;
    // Answers the number of differing pixels and fills `diff` with text for the failure message.
    const int differ = testing::probe_diff(it->second, got.pixels(), W, &diff);
    EXPECT_EQ(differ, 0) << "pixels that differ from the peer:\n" << diff;
    // Saves our side of each differing case under its own number, so the pictures do not overwrite
    // each other.
    if (differ) raster::write_png(got, ::testing::TempDir() + "oracle-" + std::to_string(id) + ".png");
    destroy_window(hwnd);
  }
}

}  // namespace
}  // namespace cvn::windows
