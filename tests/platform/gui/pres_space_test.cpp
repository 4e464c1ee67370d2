// Presentation spaces: the LockHDC protocol per mode over one and several
// devices, MapPoint in both y directions and with a scaled page, attributes
// queried, set and restored, what a lock puts into the DC, the micro space's
// drawing over a window's pixels, and the GDI handles back at the baseline
// after every test.
#include <string>
#include <vector>

#include "platform/gui/pres_space.h"
#include "platform/gui/window.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/profile.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/platform/gui/ps_fixture.h"

namespace cvn::gui {
namespace {

using namespace cvn::testing;
using windows::raster::Rect;

class PresSpaceTest : public cvn::gui::testing::PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    clear_lock_log();
  }
  static Value ps_on(const Value& device, Value page = NIL(), Value units = NIL()) {
    Value ps = send(pres_space_class(), "New");
    send(ps, "Create", device, page, units);
    return ps;
  }
  // LockHDC(mode, @hDC): the token and the DC written back.
  static std::pair<int64_t, int64_t> lock(const Value& ps, int mode) {
    auto cell = make<Cell>(N(-1));
    const int64_t token = send(ps, "LockHDC", mode, ref_to(cell)).as_int();
    return {token, cell->value.as_int()};
  }
  static bool unlock(const Value& ps, int64_t token, int64_t hdc) {
    return send(ps, "UnlockHDC", token, hdc).as_log();
  }
};

TEST_F(PresSpaceTest, LockModesHandOutDcsInTheirProtocol) {
  const Value a = part(20, 10), b = part(30, 10);
  struct Case {
    const char* what;
    Value device;
    int mode;
    int dcs_per_round;  // DCs handed out before the answer 0
  } cases[] = {
      {"mode 1, one window", a, 1, -1},
      {"mode 4, one window", a, 4, -1},
      {"mode 4100, one window", a, 4100, 1},
      {"mode 4356, one window", a, 4356, 1},
      {"mode 4100, two windows", A({a, b}), 4100, 2},
      {"mode 4356, two windows", A({a, b}), 4356, 2},
      {"mode 4, two windows", A({a, b}), 4, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Value ps = ps_on(k.device);
    clear_lock_log();
    for (int round = 0; round < 2; ++round) {
      std::vector<int64_t> dcs;
      // A loop mode ends with 0 after the last device; a single mode hands the
      // first device's DC every time.
      const int calls = k.dcs_per_round < 0 ? 3 : k.dcs_per_round + 1;
      for (int i = 0; i < calls; ++i) {
        const auto [token, hdc] = lock(ps, k.mode);
        if (k.dcs_per_round >= 0 && i == k.dcs_per_round) {
          EXPECT_EQ(token, 0);
          EXPECT_EQ(hdc, 0);
          continue;
        }
        ASSERT_NE(token, 0);
        EXPECT_EQ(windows::handle_kind_of(static_cast<uint32_t>(hdc)), windows::HandleKind::DC);
        // The DC draws on the device's own pixels: the i-th device in a loop.
        const Value device = !k.device.is_array() ? k.device : k.device.as_array()->items[k.dcs_per_round < 0 ? 0 : i];
        EXPECT_EQ(windows::dc_surface(static_cast<uint32_t>(hdc)), windows::window_surface(hwnd_of(device)));
        EXPECT_TRUE(unlock(ps, token, hdc));
        dcs.push_back(hdc);
      }
    }
    // The log pairs every handed-out DC with its unlock: same token, same DC.
    const auto log = lock_log();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].kind != LockEvent::Kind::Lock || !log[i].ok) continue;
      ASSERT_LT(i + 1, log.size());
      EXPECT_EQ(log[i + 1].kind, LockEvent::Kind::Unlock);
      EXPECT_EQ(log[i + 1].token, log[i].token);
      EXPECT_EQ(log[i + 1].hdc, log[i].hdc);
      EXPECT_TRUE(log[i + 1].ok);
      EXPECT_EQ(log[i].mode, k.mode);
    }
    send(ps, "Destroy");
  }
}

TEST_F(PresSpaceTest, LockRefusalsAndTheirErrors) {
  const Value a = part(10, 10);
  // No device: 0, and the DC variable is set to 0.
  Value none = ps_on(NIL());
  EXPECT_EQ(lock(none, 4), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(lock(none, 4100), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(send(none, "lastError").as_int(), ps_error::no_device);
  EXPECT_TRUE(send(none, "Device").is_nil());

  Value ps = ps_on(a);
  EXPECT_TRUE(send(ps, "Device").identical(a));
  const auto [token, hdc] = lock(ps, 4);
  ASSERT_NE(token, 0);
  // One DC at a time.
  EXPECT_EQ(lock(ps, 4).first, 0);
  EXPECT_EQ(send(ps, "lastError").as_int(), ps_error::lock_held);
  // An unlock must name the lock's token and DC.
  EXPECT_FALSE(unlock(ps, token + 1, hdc));
  EXPECT_FALSE(unlock(ps, token, hdc + 1));
  EXPECT_EQ(send(ps, "lastError").as_int(), ps_error::bad_unlock);
  EXPECT_TRUE(unlock(ps, token, hdc));
  EXPECT_FALSE(unlock(ps, token, hdc));  // given back already
  // A window destroyed under the space gives no DC.
  windows::destroy_window(hwnd_of(a));
  EXPECT_EQ(lock(ps, 4).first, 0);
  EXPECT_EQ(send(ps, "lastError").as_int(), ps_error::device_failed);
  EXPECT_EQ(lock(ps, 4100).first, 0);
  // A space destroyed while it holds a DC gives it back.
  Value held = ps_on(part(5, 5));
  EXPECT_NE(lock(held, 4).first, 0);
  send(held, "Destroy");
}

TEST_F(PresSpaceTest, MapPointUpDownAndScaled) {
  const Value w = part(100, 50);
  Value ps = ps_on(w);
  EXPECT_EQ(ints(send(ps, "SetPageSize").as_array()->items[0]), (std::vector<int64_t>{100, 50}));
  EXPECT_EQ(ints(send(ps, "SetViewport")), (std::vector<int64_t>{0, 0, 100, 50}));
  struct Case {
    std::vector<int64_t> page;  // empty: the device's
    int flags;
    std::vector<int64_t> viewport;  // empty: the device's
    int x, y;
    std::vector<int64_t> device;
  } cases[] = {
      {{}, 0, {}, 0, 0, {0, 49}},          // the bottom-left pixel
      {{}, 0, {}, 99, 49, {99, 0}},        // the top-right pixel
      {{}, 1, {}, 0, 0, {0, 0}},           // y downward
      {{}, 1, {}, 10, 20, {10, 20}},
      {{200, 100}, 0, {}, 100, 50, {50, 24}},  // page twice the viewport
      {{50, 40}, 0, {10, 5, 60, 45}, 0, 0, {10, 44}},  // a viewport inside the window
      {{50, 40}, 1, {10, 5, 60, 45}, 3, 4, {13, 9}},
      {{100, 80}, 1, {10, 5, 60, 45}, 6, 8, {13, 9}},  // and scaled
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << " flags " << k.flags);
    const std::vector<int64_t> page = k.page.empty() ? std::vector<int64_t>{100, 50} : k.page;
    send(ps, "SetPageSize", A({A({N(page[0]), N(page[1])}), N(1), N(k.flags)}));
    const std::vector<int64_t> vp = k.viewport.empty() ? std::vector<int64_t>{0, 0, 100, 50} : k.viewport;
    send(ps, "SetViewport", A({N(vp[0]), N(vp[1]), N(vp[2]), N(vp[3])}));
    const Value d = send(ps, "MapPoint", A({N(k.x), N(k.y)}), L(true), L(true));
    EXPECT_EQ(ints(d), k.device);
    // And back.
    const Value back = send(ps, "MapPoint", d, L(false));
    const double unit = double(page[0]) / (vp[2] - vp[0]);  // one device pixel in the space's x
    EXPECT_NEAR(back.as_array()->items[0].as_num(), k.x, unit / 2 + 1e-9);
  }
  // SetPageSize and SetViewport answer what was there before.
  const Value before = send(ps, "SetViewport", A({N(0), N(0), N(100), N(50)}));
  EXPECT_EQ(ints(before), (std::vector<int64_t>{10, 5, 60, 45}));
  EXPECT_EQ(ints(send(ps, "SetPageSize", A({N(100), N(50)})).as_array()->items[0]), (std::vector<int64_t>{100, 80}));
  // A page in tenths of millimetres over the same 100 x 50 pixels at 96 dpi.
  Value metric = ps_on(w, NIL(), N(ps_units::lometric));
  const auto size = send(metric, "SetPageSize").as_array()->items;
  EXPECT_NEAR(size[0].as_array()->items[0].as_num(), 100 * 254.0 / 96, 1e-9);
  EXPECT_EQ(size[1].as_int(), ps_units::lometric);
  EXPECT_EQ(ints(send(metric, "MapPoint", A({N(0), N(0)}), L(true), L(true))), (std::vector<int64_t>{0, 49}));

  errors().clear();
  for (Value bad : {NIL(), A({N(1)}), A({S("x"), N(1)}), A({F(1.0 / 0.0), N(1)})})
    send(ps, "MapPoint", bad, L(true), L(true));
  EXPECT_EQ(errors().count(), 4u);
  EXPECT_EQ(errors().last_gen(), 2);
  send(ps, "SetViewport", A({N(5), N(5), N(5), N(10)}));  // empty
  send(ps, "SetPageSize", A({N(0), N(10)}));
  EXPECT_EQ(errors().count(), 6u);
  EXPECT_EQ(ints(send(ps, "SetViewport")), (std::vector<int64_t>{0, 0, 100, 50}));
  // Far points are pinned, never wrapped: a tiny page puts them far off the device.
  send(ps, "SetPageSize", A({A({F(1e-300, 0), F(1e-300, 0)}), N(1), N(0)}));
  const auto far = ints(send(ps, "MapPoint", A({N(5), N(5)}), L(true), L(true)));
  EXPECT_EQ(far[0], windows::raster::kMaxCoordinate);
  EXPECT_EQ(far[1], -windows::raster::kMaxCoordinate);
}

TEST_F(PresSpaceTest, AttributesQuerySetAndRestore) {
  Value ps = ps_on(NIL());
  const int64_t black = 16777216, white = 16777216 + 0xFFFFFF, red = 16777216 + 255;
  struct Case {
    const char* message;
    std::vector<int64_t> defaults;
  } cases[] = {
      {"setAttrLine", {black, 1, 1, 1}},
      {"setAttrMarker", {black, white, 1, 0, 0}},
      {"setAttrArea", {black, white, 1, 0, 0}},
      {"setAttrString", {black, white, 1, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    const Value first = send(ps, k.message);
    EXPECT_EQ(ints(first), k.defaults);
    // The query answers a copy: changing it changes nothing.
    first.as_array()->items[0] = N(5);
    EXPECT_EQ(ints(send(ps, k.message)), k.defaults);
    // NIL elements keep theirs; the set answers the old array.
    const Value old = send(ps, k.message, A({N(red), NIL(), N(7)}));
    EXPECT_EQ(ints(old), k.defaults);
    std::vector<int64_t> now = k.defaults;
    now[0] = red;
    now[2] = 7;
    EXPECT_EQ(ints(send(ps, k.message)), now);
    // A NIL argument asks; restoring with the old array gives the defaults back.
    EXPECT_EQ(ints(send(ps, k.message, NIL())), now);
    send(ps, k.message, old);
    EXPECT_EQ(ints(send(ps, k.message)), k.defaults);
    // A bad element is refused whole.
    errors().clear();
    send(ps, k.message, A({N(1), S("x")}));
    EXPECT_EQ(errors().last_gen(), 2);
    EXPECT_EQ(ints(send(ps, k.message)), k.defaults);
  }
  // setColor sets the colour of all four and the background of three.
  EXPECT_EQ(ints(send(ps, "setColor", N(red), N(3))), (std::vector<int64_t>{black, white}));
  EXPECT_EQ(ints(send(ps, "setAttrLine"))[0], red);
  EXPECT_EQ(ints(send(ps, "setAttrArea")), (std::vector<int64_t>{red, 3, 1, 0, 0}));
  EXPECT_EQ(ints(send(ps, "setColor", NIL(), N(4))), (std::vector<int64_t>{red, 3}));
  EXPECT_EQ(ints(send(ps, "setAttrString"))[1], 4);
  EXPECT_EQ(ints(send(ps, "setColor")), (std::vector<int64_t>{red, 4}));
  // Font and draw mode answer the value before.
  EXPECT_EQ(send(ps, "setFont", S("8.Helv")).as_str(), "10.DejaVu Sans Mono");
  EXPECT_EQ(send(ps, "setFont").as_str(), "8.Helv");
  EXPECT_EQ(ps_attributes(ps)->font_pixels, 11);
  send(ps, "setFont", N(20));
  EXPECT_EQ(ps_attributes(ps)->font_pixels, 20);
  EXPECT_EQ(send(ps, "drawMode", N(2)).as_int(), 1);
  EXPECT_EQ(send(ps, "drawMode").as_int(), 2);
}

TEST_F(PresSpaceTest, ALockRealisesStringAttributesAndTheTransform) {
  const Value w = part(40, 20);
  Value ps = ps_on(w);
  send(ps, "setAttrString", A({N(16777216 + 0x0000FF), N(16777216 + 0x00FF00), NIL(), N(1)}));
  send(ps, "setFont", N(17));
  auto [token, hdc] = lock(ps, 4);
  const auto text = windows::dc_text(static_cast<uint32_t>(hdc));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text_colorref, 0x0000FFu);
  EXPECT_EQ(text->bk_colorref, 0x00FF00u);
  EXPECT_TRUE(text->opaque);
  EXPECT_EQ(text->font_pixels, 17);
  unlock(ps, token, hdc);

  // Mode 4356: the DC takes the space's coordinates (y up), mode 4 device
  // pixels. A GradientFill rectangle from {2, 3} to {5, 6} lands on device
  // rows 20 - 1 - 6 .. 20 - 1 - 3 with the space's corner rule.
  auto vertex = [](int x, int y) {
    std::string v(windows::kTriVertexSize, '\0');
    windows::write_u32(v, 0, static_cast<uint32_t>(x));
    windows::write_u32(v, 4, static_cast<uint32_t>(y));
    windows::write_u16(v, 8, 0xFF00);  // red
    return v;
  };
  std::string mesh(8, '\0');
  windows::write_u32(mesh, 4, 1);
  auto gradient = [&](int mode, int x0, int y0, int x1, int y1) {
    const auto [t, dc] = lock(ps, mode);
    ASSERT_NE(t, 0);
    std::vector<Value> args = {S("MSIMG32.DLL"), N(32), S("GradientFill"), N(dc), S(vertex(x0, y0) + vertex(x1, y1)),
                               N(2), S(mesh), N(1), N(0)};
    EXPECT_EQ(call_function("DLLCALL", args).as_int(), 1);
    unlock(ps, t, dc);
  };
  auto surface = windows::window_surface(hwnd_of(w));
  windows::raster::fill_rect(*surface, surface->bounds(), 0xFFFFFF);
  // The space's inclusive {2,3}-{5,6}: the rightmost vertex one to the right,
  // the device-lowest one one further down (y - 1 on a y-up space).
  gradient(4356, 2, 2, 6, 6);
  Rect ink{};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (surface->at(x, y) != 0xFFFFFF) {
        if (ink.empty()) ink = {x, y, x + 1, y + 1};
        ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
      }
  EXPECT_EQ(ink, (Rect{2, 19 - 6, 6, 19 - 3 + 1}));
  windows::raster::fill_rect(*surface, surface->bounds(), 0xFFFFFF);
  gradient(4, 2, 3, 6, 7);  // device pixels
  EXPECT_NE(surface->at(2, 3), 0xFFFFFFu);
  EXPECT_EQ(surface->at(2, 2), 0xFFFFFFu);
  EXPECT_EQ(surface->at(6, 3), 0xFFFFFFu);
  keep_picture(*surface, "ps_transform");
}

// A caption as the library's formatted text draws it: both points mapped, the
// smaller device y the top, one LockHDC(4), DrawTextA in the DC, which carries
// the space's string colour and font.
TEST_F(PresSpaceTest, ACaptionThroughALockLandsInItsMappedRectangle) {
  const Value w = part(80, 40);
  auto surface = windows::window_surface(hwnd_of(w));
  windows::raster::fill_rect(*surface, surface->bounds(), 0xFFFFFF);
  Value ps = ps_on(w);
  send(ps, "setAttrString", A({N(16777216 + 0xFF)}));  // red
  const auto a = ints(send(ps, "MapPoint", A({N(10), N(5)}), L(true), L(true)));
  const auto b = ints(send(ps, "MapPoint", A({N(70), N(25)}), L(true), L(true)));
  const Rect r{static_cast<int>(a[0]), static_cast<int>(std::min(a[1], b[1])), static_cast<int>(b[0]),
               static_cast<int>(std::max(a[1], b[1]))};
  EXPECT_EQ(r, (Rect{10, 14, 70, 34}));
  const auto [token, hdc] = lock(ps, 4);
  ASSERT_NE(token, 0);
  std::string rect(windows::kRectSize, '\0');
  windows::write_rect(rect, r);
  std::vector<Value> align = {S("GDI32"), N(32), S("SetTextAlign"), N(hdc), N(0)};
  call_function("DLLCALL", align);
  std::vector<Value> draw = {S("USER32"), N(32), S("DrawTextA"), N(hdc), S("Caption"), N(7), S(rect), N(100)};
  EXPECT_GT(call_function("DLLCALL", draw).as_int(), 0);
  EXPECT_TRUE(unlock(ps, token, hdc));
  Rect ink{};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const uint32_t p = surface->at(x, y);
      if (p == 0xFFFFFF) continue;
      EXPECT_EQ(p, 0xFF0000u) << x << "," << y;  // transparent text in the string colour
      if (ink.empty()) ink = {x, y, x + 1, y + 1};
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  EXPECT_FALSE(ink.empty());
  EXPECT_EQ(windows::raster::intersect(ink, r), ink);  // inside the rectangle
  EXPECT_LE(std::abs((ink.top - r.top) - (r.bottom - ink.bottom)), 4);  // centred vertically, give or take the descent
  keep_picture(*surface, "ps_caption");
}

// With the runtime's own parts: a CvpWindow as the device, its PresSpace(),
// the micro space's part, and the desktop's parameter 300 turning y downward.
TEST_F(PresSpaceTest, OnTheRuntimesWindowPartsAndTheDesktop) {
  Value w = send(send(window_class(), "New", NIL(), NIL(), A({N(0), N(0)}), A({N(50), N(30)})), "Create");
  const uint32_t hwnd = part_hwnd(w);
  ASSERT_NE(hwnd, 0u);
  Value ps = ps_on(w);
  EXPECT_TRUE(send(ps, "Device").identical(w));
  EXPECT_EQ(ints(send(ps, "SetViewport")), (std::vector<int64_t>{0, 0, 50, 30}));
  const auto [token, hdc] = lock(ps, 4);
  EXPECT_EQ(windows::dc_surface(static_cast<uint32_t>(hdc)), windows::window_surface(hwnd));
  EXPECT_TRUE(unlock(ps, token, hdc));
  // The window's own space has the window as its device.
  const Value own = send(w, "PresSpace");
  ASSERT_TRUE(is_pres_space(own));
  EXPECT_TRUE(send(own, "Device").identical(w));
  // A micro space answers the part whose window it paints.
  const uint32_t dc = windows::get_window_dc(hwnd);
  Value micro = make_micro_ps(hwnd, dc, {0, 0, 50, 30});
  EXPECT_TRUE(send(micro, "Device").identical(w));
  windows::close_dc(dc);

  EXPECT_EQ(ints(send(ps, "MapPoint", A({N(0), N(0)}), L(true), L(true))), (std::vector<int64_t>{0, 29}));
  Value desktop = call("APPDESKTOP");
  send(desktop, "SetPresParam", N(300), N(1));
  EXPECT_EQ(ints(send(ps, "MapPoint", A({N(0), N(0)}), L(true), L(true))), (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(ints(send(ps, "MapPoint", A({N(3), N(4)}), L(true), L(true))), (std::vector<int64_t>{3, 4}));
  send(desktop, "SetPresParam", N(300), N(0));
  EXPECT_EQ(ints(send(ps, "MapPoint", A({N(3), N(4)}), L(true), L(true))), (std::vector<int64_t>{3, 25}));
  send(ps, "Destroy");
  send(w, "Destroy");
}

// A micro space paints a themed part's background in the theme's look, and
// the classic face when the theme is off.
TEST_F(PresSpaceTest, AMicroSpacesBackgroundFollowsTheTheme) {
  Value button = send(send(call("CVPBASEPUSHBUTTON"), "New", NIL(), NIL(), A({N(0), N(0)}), A({N(40), N(20)})), "Create");
  const uint32_t hwnd = part_hwnd(button);
  ASSERT_NE(hwnd, 0u);
  put(button, "UseVisualStyle", L(true));
  auto surface = windows::window_surface(hwnd);
  const uint32_t face = windows::raster::pixel_of(windows::sys_colors()[windows::raster::sys::btn_face]);
  const uint32_t hdc = windows::get_window_dc(hwnd);
  Value micro = make_micro_ps(hwnd, hdc, {0, 0, 40, 20});
  windows::raster::fill_rect(*surface, surface->bounds(), 0);
  EXPECT_TRUE(send(micro, "drawBackground", NIL(), NIL(), L(true)).as_log());
  windows::raster::Surface themed_look = *surface;
  windows::raster::Surface want = *windows::raster::Surface::create(40, 20);
  windows::raster::paint_themed_background(want, want.bounds(), "Button", 1, 1);
  EXPECT_EQ(themed_look, want);
  EXPECT_NE(themed_look.at(20, 10), face);
  windows::Profile off = windows::profile();
  off.theme_active = false;
  windows::set_profile(off);
  send(micro, "drawBackground", NIL(), NIL(), L(true));
  EXPECT_EQ(surface->at(20, 10), face);
  windows::reset_profile();
  windows::close_dc(hdc);
  send(button, "Destroy");
}

TEST_F(PresSpaceTest, MicroSpaceDrawsOverTheWholePartOrItsPoints) {
  const Value w = part(30, 20);
  const uint32_t hwnd = hwnd_of(w);
  auto surface = windows::window_surface(hwnd);
  windows::raster::fill_rect(*surface, surface->bounds(), 0xFFFFFF);
  const uint32_t hdc = windows::get_window_dc(hwnd);
  // The item rectangle of an owner-draw: the right half of the window.
  const Rect item{10, 0, 30, 20};
  Value micro = make_micro_ps(hwnd, hdc, item);
  EXPECT_TRUE(is_derived_from(micro, pres_space_class()));
  EXPECT_EQ(ints(micro_rect_array(item)), (std::vector<int64_t>{0, 0, 19, 19}));
  const uint32_t face = windows::raster::pixel_of(windows::sys_colors()[windows::raster::sys::btn_face]);

  EXPECT_TRUE(send(micro, "drawBackground", NIL(), NIL(), L(true)).as_log());
  EXPECT_EQ(surface->at(10, 0), face);
  EXPECT_EQ(surface->at(29, 19), face);
  EXPECT_EQ(surface->at(9, 10), 0xFFFFFFu);  // outside the item

  // An edge over the item's own points {0,0}-{19,19}: the raised outer ring's
  // bottom line is the item's bottom row.
  EXPECT_TRUE(send(micro, "drawEdge", A({N(0), N(0)}), A({N(19), N(19)}), N(5), N(15)).as_log());
  const auto& c = windows::sys_colors();
  EXPECT_EQ(surface->at(10, 0), windows::raster::pixel_of(c[windows::raster::sys::light]));
  EXPECT_EQ(surface->at(20, 19), windows::raster::pixel_of(c[windows::raster::sys::dk_shadow]));

  // A focus rectangle drawn twice leaves the pixels as they were.
  const windows::raster::Surface before = *surface;
  EXPECT_TRUE(send(micro, "drawFocusRect", A({N(4), N(4)}), A({N(15), N(15)})).as_log());
  EXPECT_NE(*surface, before);
  send(micro, "drawFocusRect", A({N(4), N(4)}), A({N(15), N(15)}));
  EXPECT_EQ(*surface, before);
  send(micro, "drawFocusRect", NIL(), NIL());
  EXPECT_NE(surface->at(11, 0), before.at(11, 0));  // x + y odd on the whole item's border
  keep_picture(*surface, "micro_ps");

  // Its LockHDC hands the caller's DC and leaves it to the caller.
  auto [token, dc] = lock(micro, 4100);
  EXPECT_EQ(dc, hdc);
  EXPECT_TRUE(unlock(micro, token, dc));
  EXPECT_EQ(lock(micro, 4100).first, 0);
  // Bad edge bits are refused.
  errors().clear();
  EXPECT_TRUE(send(micro, "drawEdge", NIL(), NIL(), N(0x100), N(15)).is_nil());
  EXPECT_EQ(errors().last_gen(), 2);
  // Once its owner released the DC, nothing is drawn.
  windows::close_dc(hdc);
  EXPECT_FALSE(send(micro, "drawBackground").as_log());
  EXPECT_EQ(lock(micro, 4).first, 0);
}

}  // namespace
}  // namespace cvn::gui
