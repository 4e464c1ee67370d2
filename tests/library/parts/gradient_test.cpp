// CvpPresSpace's DrawGradientFill over a space that records its messages: the
// GradientFill call (vertex and mesh bytes, the one-unit moves, the lock loop),
// the replacement road of lines and of a filled triangle, the defaults and the
// argument errors.
#include <cstring>
#include <deque>
#include <memory>

#include "library/parts/gra.h"
#include "platform/runtime/environment.h"
#include "platform/screen/app_window.h"
#include "platform/windows/gdi.h"
#include "tests/library/parts/gra_fixture.h"

namespace cvn::lib::parts::testing {
namespace {

constexpr int kHeight = 100;  // of the recording space's device

// Packs three parts into a colour number: red, plus green times 256, plus blue times 65536, plus
// 16777216. So rgb(1, 2, 3) is 16974337 and rgb(4, 5, 6) is 17171716, the two numbers that come
// back in the expected texts below.
Value rgb(int r, int g, int b) { return make_rgb_color(A({N(r), N(g), N(b)})); }

// One vertex as it lies in the bytes handed to GradientFill: two 32-bit coordinates, then four
// 16-bit channels, 16 bytes in all. The 8-bit intensity sits in the high byte of a channel, so 255
// is stored as 0xFF00.
struct Vertex {
  int32_t x, y;
  uint16_t r, g, b, alpha;
};
// Cuts the byte string into 16-byte vertices. A tail shorter than 16 bytes is dropped, so tests
// that care about the exact length must check the string's size themselves.
std::vector<Vertex> vertices_of(const std::string& s) {
  std::vector<Vertex> out;
  for (size_t at = 0; at + 16 <= s.size(); at += 16) {
    Vertex v;
    // Copied field by field, since the string's data need not be aligned for a 32-bit read.
    std::memcpy(&v.x, s.data() + at, 4);
    std::memcpy(&v.y, s.data() + at + 4, 4);
    std::memcpy(&v.r, s.data() + at + 8, 2);
    std::memcpy(&v.g, s.data() + at + 10, 2);
    std::memcpy(&v.b, s.data() + at + 12, 2);
    std::memcpy(&v.alpha, s.data() + at + 14, 2);
    out.push_back(v);
  }
  return out;
}
// Writes the vertices as "x,y:r/g/b" separated by blanks. The shift by 8 brings a channel back to
// 0-255; alpha is left out of the text.
std::string vertices_text(const std::vector<Vertex>& vs) {
  std::string s;
  for (const Vertex& v : vs)
    s += (s.empty() ? "" : " ") + std::to_string(v.x) + "," + std::to_string(v.y) + ":" + std::to_string(v.r >> 8) +
         "/" + std::to_string(v.g >> 8) + "/" + std::to_string(v.b >> 8);
  return s;
}
// Two digits a byte, in memory order, so a little-endian 32-bit 1 reads "01000000". The loop
// variable is unsigned because a negative char would index before the digit table.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (unsigned char ch : bytes) s += std::string{digits[ch >> 4], digits[ch & 15]};
  return s;
}

// Records the Gra primitives the replacement road calls.
Value record_gra(const char* name, Call& c) {
  // The entry goes into the same record as the space's messages, so the order between Gra
  // functions and messages can be checked. Function entries start with the function's name,
  // message entries with the space's id.
  record().push_back(std::string(name) + " " + joined(c.args()));
  return L(true);
}

// Scripts the answers the space gives while it draws a gradient and keeps a real bitmap device
// context for it to lock. A test steers the code through y_up_ (the direction of the device's y
// axis) and tokens_ (how many devices can be locked).
class GradientTest : public GraTest {
 protected:
  void SetUp() override {
    GraTest::SetUp();
    // A real 200 by 100 device context, so that GradientFill has something to draw on and can
    // answer 1.
    hdc_ = windows::create_bitmap_dc(windows::bitmap_of_pixels(*windows::raster::Surface::create(200, kHeight, 0)));
    ASSERT_NE(hdc_, 0u);
    // y grows downward on the device unless the test says otherwise.
    answers()["mappoint"] = [this](Call& c) {
      const auto& p = c.arg(1).as_array()->items;
      // With y_up_ false the y axis is mirrored: y 0 lands on device row 99 and y 50 on row 49, so
      // the smaller y is the lower one on the device. With y_up_ true the point passes unchanged
      // and the larger y is the lower one.
      return y_up_ ? A({p[0], p[1]}) : A({p[0], N(kHeight - 1 - p[1].as_int())});
    };
    answers()["setpagesize"] = [](Call&) { return A({A({N(200), N(kHeight)}), N(1), N(0)}); };
    answers()["lockhdc"] = [this](Call& c) {
      // Each lock takes the next token from the queue; an empty queue answers 0, which ends the
      // caller's lock loop. A queue that never ran dry would keep that loop going.
      const int64_t token = tokens_.empty() ? 0 : tokens_.front();
      if (!tokens_.empty()) tokens_.pop_front();
      // The device context goes back through the second argument, and is 0 when no lock was given.
      c.set(2, N(token ? hdc_ : 0));
      return N(token);
    };
    answers()["unlockhdc"] = [](Call&) { return L(true); };
    // Without an argument this is the query form and answers the current attributes, whose first
    // two entries serve as the default colours. With an argument it is the setter and answers .T.
    answers()["setattrarea"] = [](Call& c) {
      return c.count() ? L(true) : A({rgb(1, 2, 3), rgb(4, 5, 6), N(1), N(0), N(0)});
    };
    // The same split for the line attributes; {9,1,1,1} is what the replacement road must put back
    // when it has finished.
    answers()["setattrline"] = [](Call& c) { return c.count() ? L(true) : A({N(9), N(1), N(1), N(1)}); };
    ps_ = drawing_ps();
  }
  void TearDown() override {
    // The space is let go before the device context it was lent is closed.
    ps_ = Value();
    windows::close_dc(hdc_);
    GraTest::TearDown();
  }
  Value gradient(std::vector<Value> args) { return send(ps_, "DrawGradientFill", std::span<const Value>(args)); }
  // Takes the GradientFill calls made since the last time and then empties the whole DLL log,
  // entries of other functions included. Read those other entries before calling this.
  std::vector<windows::DllLogEntry> fills() {
    std::vector<windows::DllLogEntry> out = windows::dll_calls("GradientFill");
    windows::clear_dll_log();
    return out;
  }
  // The record without the queries every call makes first.
  std::vector<std::string> drawing_record() {
    std::vector<std::string> out;
    // rfind with position 0 is a prefix test, needed because MapPoint is recorded with its
    // arguments. The attribute query has the suffix /0, so a setAttrArea/1 that changes the
    // attributes stays in the result.
    for (const std::string& r : record())
      if (r != "P setAttrArea/0" && r.rfind("P MapPoint", 0) != 0 && r != "P SetPageSize/0") out.push_back(r);
    return out;
  }

  uint32_t hdc_ = 0;
  bool y_up_ = false;
  // One token means one device. A successful drawing through GradientFill uses it up, so a test
  // that draws again has to refill the queue first.
  std::deque<int64_t> tokens_{5};
  Value ps_;
};

TEST_F(GradientTest, TheRectangleGoesToGradientFillWithItsBytes) {
  const Value pos = A({N(0), N(0)}), points = A({A({N(100), N(50)})}), colors = A({rgb(255, 0, 0), rgb(0, 0, 255)});
  EXPECT_TRUE(gradient({pos, points, colors, N(0)}).as_log());
  const std::vector<windows::DllLogEntry> calls = fills();
  ASSERT_EQ(calls.size(), 1u);
  const windows::DllLogEntry& e = calls[0];
  EXPECT_EQ(e.dll, "MSIMG32.DLL");
  EXPECT_EQ(e.handle, 0u);  // called by the DLL's name
  EXPECT_EQ(e.convention, 32);
  ASSERT_EQ(e.in.size(), 6u);
  EXPECT_EQ(e.in[0].as_int(), hdc_);
  // The first vertex byte by byte: x 0, y -1 as FFFFFFFF, red 0xFF00 with its low byte first, then
  // green, blue and alpha 0.
  EXPECT_EQ(hex(e.in[1].as_str()).substr(0, 32), "00000000FFFFFFFF00FF000000000000");
  EXPECT_EQ(vertices_text(vertices_of(e.in[1].as_str())), "0,-1:255/0/0 101,50:0/0/255");
  EXPECT_EQ(e.in[2].as_int(), 2);
  // The mesh is a pair of 32-bit vertex indexes, 0 and 1; a triangle has three.
  EXPECT_EQ(hex(e.in[3].as_str()), "0000000001000000");
  EXPECT_EQ(e.in[4].as_int(), 1);
  EXPECT_EQ(e.in[5].as_int(), 0);
  EXPECT_EQ(e.result.as_int(), 1);
  // One lock in the space's coordinates, given back, then the loop's end.
  EXPECT_EQ(drawing_record(), (std::vector<std::string>{"P LockHDC/2 4356 0", "P UnlockHDC/2 5 " + std::to_string(hdc_),
                                                        "P LockHDC/2 4356 0"}));
  // The caller's arrays are as they were.
  EXPECT_EQ(text_of(pos) + text_of(points), "{0,0}{{100,50}}");
}

TEST_F(GradientTest, EveryDeviceGetsTheFigure) {
  // Three tokens are three locks, so the figure is sent three times before the fourth lock answers
  // 0.
  tokens_ = {5, 6, 7};
  EXPECT_TRUE(gradient({A({N(0), N(0)}), A({A({N(10), N(10)})}), A({rgb(0, 0, 0), rgb(9, 9, 9)})}).as_log());
  EXPECT_EQ(fills().size(), 3u);
  // With no token the very first lock fails: nothing is drawn and the answer is .F.
  tokens_ = {};
  EXPECT_FALSE(gradient({A({N(0), N(0)}), A({A({N(10), N(10)})}), A({rgb(0, 0, 0), rgb(9, 9, 9)})}).as_log());
  EXPECT_TRUE(fills().empty());
}

// The rightmost vertex goes one unit right, and the vertex lowest on the device one unit further
// down on the device. In the first case y 0 maps to row 99 and y 50 to row 49, so {0,0} is the
// lowest and becomes 0,-1, while {100,50} becomes 101,50. The lowest is found from the mapped
// points, but the move is made in the space's own coordinates.
TEST_F(GradientTest, TheRightmostAndTheDeviceLowestVertexMoveOneUnit) {
  const struct {
    bool up;
    std::vector<Value> points;  // aPos first
    int mode;
    const char* sent;
  } cases[] = {
      {false, {A({N(0), N(0)}), A({N(100), N(50)})}, 0, "0,-1 101,50"},
      {true, {A({N(0), N(0)}), A({N(100), N(50)})}, 1, "0,0 101,51"},  // one vertex gets both moves
      {false, {A({N(100), N(50)}), A({N(0), N(0)})}, 0, "101,50 0,-1"},
      {false, {A({N(10), N(10)}), A({N(50), N(40)}), A({N(30), N(5)})}, 2, "10,10 51,40 30,4"},
      {true, {A({N(10), N(10)}), A({N(50), N(40)}), A({N(50), N(40)})}, 2, "10,10 51,41 50,40"},  // ties: the first
      {false, {A({N(3), N(3)}), A({N(3), N(3)})}, 0, "4,2 3,3"},
  };
  for (const auto& tc : cases) {
    y_up_ = tc.up;
    tokens_ = {5};
    // The first point is sent as aPos and the rest as the point array.
    std::vector<Value> points(tc.points.begin() + 1, tc.points.end());
    // Three colours are enough for the triangles. For the rectangles the third is spare, since
    // there are just two vertices to colour.
    gradient({tc.points[0], A(points), A({rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0)}), N(tc.mode)});
    const std::vector<windows::DllLogEntry> calls = fills();
    ASSERT_EQ(calls.size(), 1u);
    std::string sent;
    for (const Vertex& v : vertices_of(calls[0].in[1].as_str()))
      sent += (sent.empty() ? "" : " ") + std::to_string(v.x) + "," + std::to_string(v.y);
    EXPECT_EQ(sent, tc.sent) << tc.up << " " << tc.mode;
    EXPECT_EQ(calls[0].in[5].as_int(), tc.mode);
  }
}

TEST_F(GradientTest, DefaultsComeFromTheAreaAttributesAndThePosition) {
  // Stands in for the current position, {7,8}. The vertex is then sent as 7,7 because it is the
  // lowest on the device, and {20,30} as 21,30 because it is the rightmost.
  FunctionOverride pos("GRAPOS", [](Call& c) {
    record_gra("GraPos", c);
    return A({N(7), N(8)});
  });
  EXPECT_TRUE(gradient({NIL(), A({A({N(20), N(30)})})}).as_log());
  std::vector<windows::DllLogEntry> calls = fills();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(vertices_text(vertices_of(calls[0].in[1].as_str())), "7,7:1/2/3 21,30:4/5/6");
  EXPECT_EQ(calls[0].in[5].as_int(), 0);  // mode 0
  // The attributes are queried before the position, and the position is asked of the space itself,
  // not of a default one.
  EXPECT_EQ(record().at(0), "P setAttrArea/0");
  EXPECT_EQ(record().at(1), "GraPos P");
  // A triangle takes the area colours {1, 2, 1}.
  tokens_ = {5};
  // {0,0} and {40,0} are equally low on the device and the first of them takes the downward move,
  // giving 0,-1. {40,0} is the rightmost and becomes 41,0.
  EXPECT_TRUE(gradient({A({N(0), N(0)}), A({A({N(20), N(30)}), A({N(40), N(0)})}), NIL(), N(2)}).as_log());
  calls = fills();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(vertices_text(vertices_of(calls[0].in[1].as_str())), "0,-1:1/2/3 20,30:4/5/6 41,0:1/2/3");
  EXPECT_EQ(calls[0].in[2].as_int(), 3);
  EXPECT_EQ(hex(calls[0].in[3].as_str()), "000000000100000002000000");
}

TEST_F(GradientTest, ColourNumbersAreTranslatedFirst) {
  // The 4 lies below 16777216 and is a colour number to translate; the second colour is already
  // packed and must not be sent for translation, hence a single logged call.
  EXPECT_TRUE(gradient({A({N(0), N(0)}), A({A({N(20), N(30)})}), A({N(4), rgb(4, 5, 6)})}).as_log());
  // Read before fills(), which would empty the log.
  const std::vector<windows::DllLogEntry> translated = windows::dll_calls("__graTranslateColor");
  ASSERT_EQ(translated.size(), 1u);
  EXPECT_EQ(joined(translated[0].in), "4 0 0");
  // The DLL's answer lacks the 16777216 that marks a packed colour, so it is added before the
  // number can be split into its parts.
  const Value parts = rgb_intensity(N(translated[0].result.as_int() + 16777216));
  const std::vector<windows::DllLogEntry> calls = fills();
  ASSERT_EQ(calls.size(), 1u);
  const Vertex v = vertices_of(calls[0].in[1].as_str()).at(0);
  EXPECT_EQ(text_of(parts), "{" + std::to_string(v.r >> 8) + "," + std::to_string(v.g >> 8) + "," +
                                std::to_string(v.b >> 8) + "}");
}

// Sends the gradient down the road that does without GradientFill, which the platform name
// selects, and records the Gra functions that road calls. The recorded order then mixes attribute
// changes and drawing as they happened.
class ReplacementRoadTest : public GradientTest {
 protected:
  void SetUp() override {
    GradientTest::SetUp();
    environment().os_platform = "WINNT";
    // After the attach, which installs the real ones.
    overrides_.emplace_back(std::make_unique<FunctionOverride>("GRALINE", [](Call& c) { return record_gra("GraLine", c); }));
    overrides_.emplace_back(std::make_unique<FunctionOverride>("GRAPOS", [](Call& c) { return record_gra("GraPos", c); }));
    overrides_.emplace_back(
        std::make_unique<FunctionOverride>("GRAPATHBEGIN", [](Call& c) { return record_gra("GraPathBegin", c); }));
    overrides_.emplace_back(
        std::make_unique<FunctionOverride>("GRAPATHEND", [](Call& c) { return record_gra("GraPathEnd", c); }));
    overrides_.emplace_back(
        std::make_unique<FunctionOverride>("GRAPATHFILL", [](Call& c) { return record_gra("GraPathFill", c); }));
  }
  void TearDown() override {
    // The overrides end before the base fixture is taken down.
    overrides_.clear();
    GradientTest::TearDown();
  }
  std::vector<std::unique_ptr<FunctionOverride>> overrides_;
};

// The message that sets the line colour alone; the other three attributes go as NIL. For 10, 20,
// 30 the number is 10 + 5120 + 1966080 + 16777216 = 18748426.
std::string line_attrs(int r, int g, int b) {
  return "P setAttrLine/1 {" + std::to_string(r + g * 256 + b * 65536 + 16777216) + ",NIL,NIL,NIL}";
}

// From x 10 to x 13 the extent is 3, so the channels step by 30/3, 60/3 and 90/3, that is 10, 20
// and 30. Both edges are drawn, which makes four lines, and the position ends one unit past the
// last.
TEST_F(ReplacementRoadTest, ARectangleIsDrawnAsLinesInSteppedColours) {
  const Value colors = A({rgb(0, 0, 0), rgb(30, 60, 90)});
  EXPECT_TRUE(gradient({A({N(10), N(20)}), A({A({N(13), N(40)})}), colors, N(0)}).as_log());
  EXPECT_EQ(drawing_record(), (std::vector<std::string>{
                                  "P setAttrLine/0",
                                  line_attrs(0, 0, 0), "GraLine P {10,20} {10,40}",
                                  line_attrs(10, 20, 30), "GraLine P {11,20} {11,40}",
                                  line_attrs(20, 40, 60), "GraLine P {12,20} {12,40}",
                                  line_attrs(30, 60, 90), "GraLine P {13,20} {13,40}",
                                  "P setAttrLine/1 {9,1,1,1}",  // the line attributes come back
                                  "GraPos P {14,40}",
                              }));
  // The replacement road must not call the DLL as well.
  EXPECT_TRUE(fills().empty());
}

TEST_F(ReplacementRoadTest, LineCases) {
  const struct {
    const char* platform;
    std::vector<Value> args;
    // Colours are not compared here, just which lines are drawn and where the position ends. A
    // mode 1 position keeps the far x and moves y one past the top, as in {30,23}.
    std::vector<std::string> lines;  // the GraLine and GraPos records
  } cases[] = {
      // Mode 1: horizontal lines from the bottom up, position one above the top.
      {"WIN95", {A({N(10), N(20)}), A({A({N(30), N(22)})}), A({rgb(0, 0, 0), rgb(0, 0, 200)}), N(1)},
       {"GraLine P {10,20} {30,20}", "GraLine P {10,21} {30,21}", "GraLine P {10,22} {30,22}", "GraPos P {30,23}"}},
      // An end left of the start draws no line.
      {"WINNT", {A({N(10), N(20)}), A({A({N(5), N(40)})}), A({rgb(0, 0, 0), rgb(9, 9, 9)}), N(0)},
       {"GraPos P {10,40}"}},
      // No extent: one line, and no division by zero.
      {"WINNT", {A({N(10), N(20)}), A({A({N(10), N(40)})}), A({rgb(5, 6, 7), rgb(9, 9, 9)}), N(0)},
       {"GraLine P {10,20} {10,40}", "GraPos P {11,40}"}},
      // Another mode is drawn like mode 1.
      {"WINNT", {A({N(0), N(0)}), A({A({N(4), N(1)})}), A({rgb(0, 0, 0), rgb(9, 9, 9)}), N(7)},
       {"GraLine P {0,0} {4,0}", "GraLine P {0,1} {4,1}", "GraPos P {4,2}"}},
  };
  for (const auto& tc : cases) {
    environment().os_platform = tc.platform;
    record().clear();
    // Even the case that draws no line answers .T. and still sets the position.
    EXPECT_TRUE(gradient(tc.args).as_log());
    std::vector<std::string> lines;
    // Messages of the space start with its id "P", so the prefix "Gra" keeps the function calls
    // alone.
    for (const std::string& r : record())
      if (r.rfind("Gra", 0) == 0) lines.push_back(r);
    EXPECT_EQ(lines, tc.lines) << joined(tc.args);
  }
  EXPECT_EQ(errors().count(), 0u);
}

// The fill is the middle of the first two colours, taken channel by channel and cut to whole
// numbers: 255 and 0 give 127. Halving the sum of the packed numbers would not do: 0xFF00FF halved
// is 0x7F807F, where half a unit of blue has spilled into green as 128. The third colour, green,
// has no part in the result.
TEST_F(ReplacementRoadTest, ATriangleIsOnePathInTheMidColour) {
  const struct {
    Value c1, c2;
    const char* fill;
  } cases[] = {
      {rgb(255, 0, 0), rgb(0, 0, 255), "{127,0,127}"},  // whole parts: purple, not grey
      {rgb(10, 20, 30), rgb(10, 20, 30), "{10,20,30}"},
      {rgb(0, 0, 0), rgb(255, 255, 255), "{127,127,127}"},
  };
  for (const auto& tc : cases) {
    record().clear();
    const Value pos = A({N(0), N(0)});
    EXPECT_TRUE(gradient({pos, A({A({N(40), N(0)}), A({N(20), N(30)})}), A({tc.c1, tc.c2, rgb(0, 255, 0)}), N(2)})
                    .as_log());
    const std::vector<std::string> drawn = drawing_record();
    // Attributes set, path begun, position, three sides, path ended, path filled, attributes
    // restored: nine entries.
    ASSERT_EQ(drawn.size(), 9u);
    const std::string fill = drawn[0];
    const std::string prefix = "P setAttrArea/1 {";
    ASSERT_EQ(fill.rfind(prefix, 0), 0u) << fill;
    // stoll stops at the first comma, which leaves just the packed colour.
    const int64_t packed = std::stoll(fill.substr(prefix.size()));
    EXPECT_EQ(text_of(rgb_intensity(N(packed))), tc.fill);
    // The rest of the message: three NIL attributes and a 0 at the end.
    EXPECT_EQ(fill.substr(fill.find(',')), ",NIL,NIL,NIL,0}");
    // The sides after the first have NIL as their start, and the last one returns to {0,0} to
    // close the figure before the path ends.
    EXPECT_EQ(std::vector<std::string>(drawn.begin() + 1, drawn.end()),
              (std::vector<std::string>{"GraPathBegin P", "GraPos P {0,0}", "GraLine P {0,0} {40,0}",
                                        "GraLine P NIL {20,30}", "GraLine P NIL {0,0}", "GraPathEnd P",
                                        "GraPathFill P",
                                        // the area attributes come back
                                        "P setAttrArea/1 {16974337,17171716,1,0,0}"}));
  }
}

// A raise does not stop the checks that follow, so one bad argument can raise several times:
// missing points raise three times, an empty array twice, an array whose entry is no point once.
// The raised arguments show the defaults already filled in, such as the area colours in the order
// 1, 2, 1 and mode 0.
TEST_F(GradientTest, ArgumentErrorsRaiseAndDrawNothing) {
  const Value p = A({N(0), N(0)});
  const Value two = A({rgb(0, 0, 0), rgb(1, 1, 1)});
  const struct {
    std::vector<Value> args;
    std::vector<const char*> raised;
  } cases[] = {
      {{p},
       {"3 {{0,0},NIL,{16974337,17171716,16974337},0}", "2 {{0,0},NIL,{16974337,17171716,16974337},0}",
        "2 {{0,0},NIL,{16974337,17171716,16974337},0}"}},
      {{p, A({})}, {"2 {{0,0},{},{16974337,17171716,16974337},0}", "2 {{0,0},{},{16974337,17171716,16974337},0}"}},
      {{p, A({N(5)})}, {"2 {{0,0},{5},{16974337,17171716,16974337},0}"}},
      {{S("x"), A({A({N(5), N(5)})}), two}, {"2 {x,{{5,5}},{16777216,16843009},0}"}},
      {{p, A({A({N(5), N(5)})}), S("red")}, {"2 {{0,0},{{5,5}},red,0}", "2 {{0,0},{{5,5}},red,0}"}},
      {{p, A({A({N(5), N(5)})}), two, S("0")}, {"2 {{0,0},{{5,5}},{16777216,16843009},0}"}},
      // Too few colours or points for the mode: nothing reads past them.
      {{p, A({A({N(5), N(5)})}), A({rgb(0, 0, 0)}), N(0)}, {"2 {{0,0},{{5,5}},{16777216},0}"}},
      {{p, A({A({N(5), N(5)})}), A({rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0)}), N(2)},
       {"2 {{0,0},{{5,5}},{16777216,16777216,16777216},2}"}},
      {{p, A({A({N(5), N(5)}), S("x")}), A({rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0)}), N(2)},
       {"2 {{0,0},{{5,5},x},{16777216,16777216,16777216},2}"}},
      {{p, A({A({N(5), N(5)})}), A({rgb(0, 0, 0), S("blue")}), N(0)}, {"2 {{0,0},{{5,5}},{16777216,blue},0}"}},
  };
  for (const auto& tc : cases) {
    errors().clear();
    record().clear();
    EXPECT_FALSE(gradient(tc.args).as_log()) << joined(tc.args);
    const std::vector<std::string> raised = raises();
    ASSERT_EQ(raised.size(), tc.raised.size()) << joined(tc.args);
    for (size_t i = 0; i < raised.size(); ++i) EXPECT_EQ(raised[i], tc.raised[i]);
    EXPECT_TRUE(fills().empty());
    // The arguments are judged before any device is locked, so a refused call leaves no lock to
    // give back.
    for (const std::string& r : record()) EXPECT_EQ(r.find("LockHDC"), std::string::npos);
  }
}

TEST_F(GradientTest, ExtraPointsGoAlongOnlyWithAColourEach) {
  // The third entry is no point, and the valid point after it must not be reached.
  const Value points = A({A({N(5), N(5)}), A({N(9), N(9)}), S("not a point"), A({N(1), N(1)})});
  // The vertex count is bounded both by the colours and by the run of valid points. Two colours
  // give 2 and three give 3. Five colours still give 3: the position, {5,5} and {9,9}, where the
  // run breaks off.
  for (const auto& [colors, n] : {std::pair{A({rgb(0, 0, 0), rgb(1, 1, 1)}), 2},
                                  std::pair{A({rgb(0, 0, 0), rgb(1, 1, 1), rgb(2, 2, 2)}), 3},
                                  std::pair{A({rgb(0, 0, 0), rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), rgb(4, 4, 4)}), 3}}) {
    tokens_ = {5};
    EXPECT_TRUE(gradient({A({N(0), N(0)}), points, colors, N(0)}).as_log());
    const std::vector<windows::DllLogEntry> calls = fills();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].in[2].as_int(), n);
    // 16 bytes for a vertex and 4 for a mesh index, so both strings must shrink together with the
    // count.
    EXPECT_EQ(calls[0].in[1].as_str().size(), 16u * n);
    EXPECT_EQ(calls[0].in[3].as_str().size(), 4u * n);
  }
}

}  // namespace
}  // namespace cvn::lib::parts::testing

namespace cvn::lib::parts::testing {
namespace {

// The largest difference in any of the three low bytes; higher bits are ignored. For 0xC8280A and
// 0xF05028 the gaps are 40, 40 and 30, so the answer is 40.
int channel_gap(uint32_t a, uint32_t b) {
  int gap = 0;
  // The bytes become signed before the subtraction, since an unsigned difference below zero would
  // wrap round.
  for (int shift : {0, 8, 16}) gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return gap;
}

// Both roads draw the rectangle {10, 5} - {60, 45}, both corners included, with
// colour 1 at the start: GradientFill through a lock in the space's
// coordinates, and one-unit lines in stepped colours. GradientFill reaches
// colour 2 one pixel past the far edge, the lines reach it on the edge, so the
// two agree within 1 where no channel changes by more than a unit per pixel.
TEST_F(GraTest, BothRoadsCoverTheSamePixelsInTheSameColours) {
  // Pixels read back have red in the highest of the three bytes, the reverse of the packed colour
  // numbers, where red is the lowest. The two forms cannot be compared directly.
  const uint32_t first = 0xC8280A, last = 0xF05028;  // {200, 40, 10} and {240, 80, 40}
  for (const int mode : {0, 1}) {
    const std::string name = "gradient_mode" + std::to_string(mode);
    // Both spaces are made afresh for each mode, so the ink box measures a single drawing.
    PixelSpace fill(80, 60, name + "_fill"), lines(80, 60, name + "_lines");
    const Value colors = A({make_rgb_color(A({N(200), N(40), N(10)})), make_rgb_color(A({N(240), N(80), N(40)}))});
    // The platform name picks the road: this one goes through GradientFill, "WINNT" below through
    // the lines.
    environment().os_platform = "LINUX";
    EXPECT_TRUE(send(fill.ps(), "DrawGradientFill", A({N(10), N(5)}), A({A({N(60), N(45)})}), colors, N(mode)).as_log());
    environment().os_platform = "WINNT";
    EXPECT_TRUE(send(lines.ps(), "DrawGradientFill", A({N(10), N(5)}), A({A({N(60), N(45)})}), colors, N(mode)).as_log());
    // The right and bottom of the box are exclusive: the last inked column is 60 and the last row
    // 45, hence 61 and 46.
    EXPECT_EQ(fill.ink_box(), (windows::raster::Rect{10, 5, 61, 46})) << name;
    EXPECT_EQ(lines.ink_box(), (windows::raster::Rect{10, 5, 61, 46})) << name;
    int worst = 0, differing = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        // Every pixel is compared, background included, so a stray pixel outside the rectangle
        // also shows. The largest change is 40 units over 50 columns in mode 0 and over 40 rows in
        // mode 1, at most one unit a pixel, which is what makes a tolerance of 1 enough.
        const int gap = channel_gap(fill.at(x, y), lines.at(x, y));
        worst = std::max(worst, gap);
        differing += gap > 0;
      }
    EXPECT_LE(worst, 1) << name << ": " << differing << " pixels differ";
    // Guards against both roads agreeing on a flat colour. The end colours are 40 apart, so a real
    // gradient clears 20 easily.
    EXPECT_GT(channel_gap(lines.at(10, 5), mode == 0 ? lines.at(60, 5) : lines.at(10, 45)), 20) << name;
    // Colour 1 where the gradient starts and colour 2 at its far edge, on both.
    for (const PixelSpace* s : {&fill, &lines}) {
      EXPECT_LE(channel_gap(s->at(10, 5), first), 1) << name;
      // The far edge is the right one in mode 0 and the one at y 45 in mode 1. GradientFill falls
      // just short of colour 2 there, hence the tolerance; the lines are held to the exact colours
      // below.
      EXPECT_LE(channel_gap(mode == 0 ? s->at(60, 5) : s->at(10, 45), last), 1) << name;
    }
    EXPECT_EQ(lines.at(10, 5), first);
    EXPECT_EQ(lines.at(60, 45), last);  // the far corner, in either mode
  }
}

}  // namespace
}  // namespace cvn::lib::parts::testing

namespace cvn::lib::parts::testing {
namespace {

// A window's own space is a CvpPresSpace, so the forwarders' default (the
// application window's space) draws captions and gradients.
TEST_F(GraTest, TheApplicationWindowsSpaceDrawsCaptionsAndGradients) {
  const Value dialog = send(call("CVPDIALOG"), "New", NIL(), NIL(), A({N(10), N(10)}), A({N(200), N(150)}));
  send(dialog, "Create");
  // The previous window is kept so that it can be put back at the end.
  const Value old = screen::set_app_window(dialog);
  EXPECT_EQ(send(send(dialog, "PresSpace"), "ClassName").as_str(), "CvpPresSpace");
  const Value colors = A({make_rgb_color(A({N(255), N(0), N(0)})), make_rgb_color(A({N(0), N(0), N(255)}))});
  // NIL as the space selects the application window's own, so this reaches the dialog's space with
  // no recording object in between.
  EXPECT_TRUE(call("GRAGRADIENT", NIL(), A({N(5), N(5)}), A({A({N(60), N(40)})}), colors, N(0)).as_log());
  const std::vector<windows::DllLogEntry> fills = windows::dll_calls("GradientFill");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].result.as_int(), 1);
  EXPECT_TRUE(call("GRACAPTIONSTR", NIL(), A({N(5), N(60)}), NIL(), S("Caption")).as_log());
  // The old window returns before the dialog is destroyed, so the application window never refers
  // to a destroyed dialog.
  screen::set_app_window(old);
  send(dialog, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::lib::parts::testing
