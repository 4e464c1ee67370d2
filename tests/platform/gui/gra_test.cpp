// The Gra primitives on a window's pixels: lines of every slope with both ends,
// boxes, path fills, the replacement road of a gradient as the library draws
// it (the lines and the fill logged and painted), strings against their text
// box and DrawTextA's measure, the default space, and bad arguments.
#include <string>
#include <vector>

#include "platform/gui/gra.h"
#include "platform/gui/gui.h"
#include "platform/gui/pres_space.h"
#include "platform/screen/app_window.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/platform/gui/ps_fixture.h"

namespace cvn::gui {
namespace {

using namespace cvn::testing;
using windows::raster::Rect;
using windows::raster::Surface;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int64_t kRgb = 16777216;

class GraTest : public cvn::gui::testing::PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    clear_gra_log();
    part_ = part(60, 40);
    ps_ = send(pres_space_class(), "New");
    send(ps_, "Create", part_);
    slot(part_, "ps") = ps_;
    surface_ = pixels_of(part_);
  }
  void TearDown() override {
    keep_picture(*surface_, "gra_failed");
    ps_ = part_ = Value();
    surface_.reset();
    PsTest::TearDown();
  }
  // The pixel at the space's point (y up: row 39 is y 0).
  uint32_t at(int x, int y) const { return surface_->at(x, 39 - y); }
  // The pixels of the space that are not white.
  std::vector<std::pair<int, int>> ink() const {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        if (at(x, y) != kWhite) out.push_back({x, y});
    return out;
  }
  Rect ink_box() const {  // in the space's coordinates, half-open
    Rect r{};
    for (auto [x, y] : ink()) {
      if (r.empty()) r = {x, y, x + 1, y + 1};
      r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    }
    return r;
  }
  static Value P(int x, int y) { return A({N(x), N(y)}); }
  Value part_, ps_;
  std::shared_ptr<Surface> surface_;
};

TEST_F(GraTest, LinesOfEverySlopeIncludeBothEnds) {
  const struct {
    int x0, y0, x1, y1;
    size_t pixels;  // along the longer axis, both ends
  } cases[] = {
      {5, 5, 20, 5, 16},   // horizontal
      {7, 2, 7, 30, 29},   // vertical
      {2, 2, 12, 12, 11},  // diagonal
      {30, 35, 40, 5, 31}, // steep, downward
      {50, 10, 20, 20, 31},  // shallow, leftward
      {9, 9, 9, 9, 1},     // a point
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1);
    windows::raster::fill_rect(*surface_, surface_->bounds(), kWhite);
    EXPECT_TRUE(call("GRALINE", ps_, P(k.x0, k.y0), P(k.x1, k.y1)).as_log());
    EXPECT_EQ(at(k.x0, k.y0), 0u);
    EXPECT_EQ(at(k.x1, k.y1), 0u);
    EXPECT_EQ(ink().size(), k.pixels);
    const Rect box = ink_box();
    EXPECT_EQ(box, (Rect{std::min(k.x0, k.x1), std::min(k.y0, k.y1), std::max(k.x0, k.x1) + 1, std::max(k.y0, k.y1) + 1}));
    // The current position is the end point.
    const Value pos = call("GRAPOS", ps_);
    EXPECT_EQ(pos.as_array()->items[0].as_int(), k.x1);
    EXPECT_EQ(pos.as_array()->items[1].as_int(), k.y1);
  }
  // From the current position, in the line colour; every line is logged.
  windows::raster::fill_rect(*surface_, surface_->bounds(), kWhite);
  call("GRAPOS", ps_, P(0, 0));
  send(ps_, "setAttrLine", A({N(kRgb + 0xFF)}));  // red
  call("GRALINE", ps_, NIL(), P(3, 0));
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(3, 0), 0xFF0000u);
  const auto log = gra_log();
  ASSERT_EQ(log.size(), std::size(cases) + 1);
  EXPECT_EQ(log.back().kind, GraEvent::Kind::Line);
  EXPECT_EQ(log.back().points[0].x, 0);
  EXPECT_EQ(log.back().points[1].x, 3);
  EXPECT_EQ(log.back().color, kRgb + 0xFF);
}

TEST_F(GraTest, WideLinesCoverTheirPenAlongTheLine) {
  send(ps_, "setAttrLine", A({NIL(), NIL(), N(3)}));
  call("GRALINE", ps_, P(10, 10), P(30, 10));
  // Three rows centred on y 10, squared off one pixel beyond both ends.
  EXPECT_EQ(ink_box(), (Rect{9, 9, 32, 12}));
  EXPECT_EQ(ink().size(), 23u * 3u);
  windows::raster::fill_rect(*surface_, surface_->bounds(), kWhite);
  send(ps_, "setAttrLine", A({NIL(), NIL(), N(1000)}));  // at most 64
  EXPECT_EQ(ps_attributes(ps_)->line_width, 64);
}

TEST_F(GraTest, BoxesOutlineFillAndBoth) {
  send(ps_, "setAttrLine", A({N(kRgb + 0xFF)}));        // red lines
  send(ps_, "setAttrArea", A({N(kRgb + 0xFF0000)}));    // blue areas
  call("GRABOX", ps_, P(10, 5), P(20, 15));  // outline by default
  EXPECT_EQ(at(10, 5), 0xFF0000u);
  EXPECT_EQ(at(20, 15), 0xFF0000u);
  EXPECT_EQ(at(15, 10), kWhite);
  EXPECT_EQ(ink_box(), (Rect{10, 5, 21, 16}));
  call("GRABOX", ps_, P(30, 5), P(35, 10), N(2));
  EXPECT_EQ(at(30, 5), 0x0000FFu);
  EXPECT_EQ(at(35, 10), 0x0000FFu);
  EXPECT_EQ(at(36, 10), kWhite);
  call("GRABOX", ps_, P(40, 20), P(50, 30), N(3));
  EXPECT_EQ(at(40, 20), 0xFF0000u);
  EXPECT_EQ(at(45, 25), 0x0000FFu);
  // An area symbol of -1 leaves the area unfilled.
  send(ps_, "setAttrArea", A({NIL(), NIL(), NIL(), NIL(), N(-1)}));
  call("GRABOX", ps_, P(2, 30), P(6, 34), N(2));
  EXPECT_EQ(at(4, 32), kWhite);
}

TEST_F(GraTest, ThePathFillsItsFiguresWithTheirOutline) {
  send(ps_, "setAttrArea", A({N(kRgb + 0x00FF00)}));
  // The triangle of the gradient's replacement road.
  call("GRAPATHBEGIN", ps_);
  call("GRAPOS", ps_, P(5, 5));
  call("GRALINE", ps_, P(5, 5), P(35, 5));
  call("GRALINE", ps_, NIL(), P(5, 35));
  call("GRALINE", ps_, NIL(), P(5, 5));
  EXPECT_TRUE(ink().empty());  // a path draws nothing until it is filled
  call("GRAPATHEND", ps_);
  EXPECT_TRUE(call("GRAPATHFILL", ps_).as_log());
  for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {35, 5}, {5, 35}, {20, 20}, {10, 10}, {20, 5}})
    EXPECT_EQ(at(x, y), 0x00FF00u) << x << "," << y;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 5}, {36, 5}, {5, 36}, {21, 21}, {30, 30}})
    EXPECT_EQ(at(x, y), kWhite) << x << "," << y;
  // Every pixel on or under the hypotenuse x + y = 40 is filled, none beyond.
  for (auto [x, y] : ink()) EXPECT_LE(x + y, 40) << x << "," << y;
  EXPECT_EQ(ink().size(), 31u * 32u / 2u);
  const auto log = gra_log();
  ASSERT_EQ(log.size(), 1u);  // the lines went into the path
  EXPECT_EQ(log[0].kind, GraEvent::Kind::PathFill);
  EXPECT_EQ(log[0].points.size(), 4u);
  EXPECT_EQ(log[0].color, kRgb + 0x00FF00);
  // The path is used up; a fill without an ended path answers .F.
  EXPECT_FALSE(call("GRAPATHFILL", ps_).as_log());
  EXPECT_EQ(send(ps_, "lastError").as_int(), ps_error::bad_argument);
}

TEST_F(GraTest, TheGradientReplacementRoadDrawsSteppedLines) {
  // As the library's replacement road draws mode 0 from {10, 20} to {13, 40}
  // from {0, 0, 0} to {30, 60, 90}: one line per column, colours stepped.
  const Value old_line = send(ps_, "setAttrLine");
  for (int i = 0; i <= 3; ++i) {
    send(ps_, "setAttrLine", A({N(kRgb + 10 * i + 20 * i * 256 + 30 * i * 65536), NIL(), NIL(), NIL()}));
    call("GRALINE", ps_, P(10 + i, 20), P(10 + i, 40));
  }
  send(ps_, "setAttrLine", old_line);
  call("GRAPOS", ps_, P(14, 40));
  const auto log = gra_log();
  ASSERT_EQ(log.size(), 4u);
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(log[i].points[0].x, 10 + i);
    EXPECT_EQ(log[i].color, kRgb + 10 * i + 20 * i * 256 + 30 * i * 65536);
    EXPECT_EQ(at(10 + i, 20), windows::raster::rgb_pixel(10 * i, 20 * i, 30 * i));
    EXPECT_EQ(at(10 + i, 39), windows::raster::rgb_pixel(10 * i, 20 * i, 30 * i));
  }
  EXPECT_EQ(at(14, 30), kWhite);
  EXPECT_EQ(send(ps_, "setAttrLine").as_array()->items[0].as_int(), kRgb);
}

TEST_F(GraTest, StringsLieInTheirTextBoxMeasuredAsDrawTextMeasures) {
  send(ps_, "setFont", N(13));
  const Value box = call("GRAQUERYTEXTBOX", ps_, S("Hello"));
  ASSERT_TRUE(box.is_array());
  ASSERT_EQ(box.len(), 5u);
  auto pt = [&](int i) { return std::pair{box.as_array()->items[i].as_array()->items[0].as_num(),
                                          box.as_array()->items[i].as_array()->items[1].as_num()}; };
  const double width = pt(2).first - pt(1).first, height = pt(2).second - pt(1).second;
  // DrawTextA's measure of the same text in a DC of the same font.
  auto cell = make<Cell>(N(0));
  const int64_t token = send(ps_, "LockHDC", N(4), ref_to(cell)).as_int();
  ASSERT_NE(token, 0);
  std::string rect(windows::kRectSize, '\0');
  auto rect_cell = make<Cell>(S(rect));
  std::vector<Value> args = {S("USER32"), N(32), S("DrawTextA"), cell->value, S("Hello"), N(5), ref_to(rect_cell),
                             N(0x400 | 0x20)};  // DT_CALCRECT | DT_SINGLELINE
  const int64_t h = call_function("DLLCALL", args).as_int();
  send(ps_, "UnlockHDC", N(token), cell->value);
  const auto calc = windows::read_rect(rect_cell->value.as_str());
  ASSERT_TRUE(calc);
  EXPECT_EQ(width, calc->width());
  EXPECT_EQ(height, h);
  EXPECT_GT(width, 0);

  // The ink lies inside the box placed at the start point.
  EXPECT_TRUE(call("GRASTRINGAT", ps_, P(4, 10), S("Hello")).as_log());
  const Rect drawn = ink_box();  // y up: top is the lowest row
  EXPECT_FALSE(drawn.empty());
  EXPECT_GE(drawn.left, 4 + pt(1).first);
  EXPECT_LE(drawn.right, 4 + pt(2).first);
  EXPECT_GE(drawn.top, 10 + pt(1).second);
  EXPECT_LE(drawn.bottom, 10 + pt(2).second);
  EXPECT_EQ(drawn.top, 10);  // no descenders: the ink stands on the start point's row
  // In the string colour, opaque when the background mix is 1.
  windows::raster::fill_rect(*surface_, surface_->bounds(), kWhite);
  send(ps_, "setAttrString", A({N(kRgb + 0xFF), N(kRgb + 0xFF00), NIL(), N(1)}));
  call("GRASTRINGAT", ps_, P(4, 10), S("I"));
  bool red = false;
  for (auto [x, y] : ink()) red |= at(x, y) == 0xFF0000u;
  EXPECT_TRUE(red);
  EXPECT_EQ(at(4, 10 + static_cast<int>(pt(2).second) - 1), 0x00FF00u);  // the box's top row is background
}

TEST_F(GraTest, NilIsTheApplicationWindowsSpaceAndBadArgumentsRaise) {
  screen::set_app_window(part_);
  call("GRALINE", NIL(), P(1, 1), P(1, 3));
  EXPECT_EQ(at(1, 2), 0u);
  EXPECT_EQ(gra_log().size(), 1u);
  const struct {
    const char* fn;
    std::vector<Value> args;
  } bad[] = {
      {"GRALINE", {N(5), P(1, 1), P(2, 2)}},
      {"GRALINE", {ps_, P(1, 1), NIL()}},
      {"GRALINE", {ps_, S("x"), P(2, 2)}},
      {"GRABOX", {ps_, P(1, 1), P(2, 2), N(7)}},
      {"GRAPOS", {ps_, A({N(1)})}},
      {"GRASTRINGAT", {ps_, P(1, 1), N(3)}},
      {"GRAQUERYTEXTBOX", {ps_, NIL()}},
      {"GRAPATHBEGIN", {S("ps")}},
  };
  for (const auto& k : bad) {
    SCOPED_TRACE(k.fn);
    errors().clear();
    call_function(k.fn, k.args);
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), 2);
  }
  EXPECT_EQ(gra_log().size(), 1u);
  screen::set_app_window(Value());
  errors().clear();
  call("GRALINE", NIL(), P(1, 1), P(1, 3));  // no application window
  EXPECT_EQ(errors().count(), 1u);
}

}  // namespace
}  // namespace cvn::gui
