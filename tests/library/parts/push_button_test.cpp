// CvpPushButton's drawing modes: the owner-draw event in its phases, the Draw
// method and block, the classic drawing once per phase, the mode's checks and
// the base class's own DrawMode, pointer tracking and the themed repaint.
#include <string>
#include <vector>

#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

constexpr int64_t kOwnerDraw = 1048655;

inline bool g_themed = false;

Value gra(Call& c, const char* name) {
  std::string line = name;
  for (const Value& a : c.args()) line += " " + text_of(a);
  part_log().push_back(line);
  return Value();
}
Value fake_background(Call& c) { return gra(c, "GraBackground"); }
Value fake_edge(Call& c) { return gra(c, "GraEdge"); }
Value fake_focus_rect(Call& c) { return gra(c, "GraFocusRect"); }
Value fake_theme(Call&) { return L(g_themed); }

class PushButtonTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    overrides_.push_back(std::make_unique<FunctionOverride>("GRABACKGROUND", fake_background));
    overrides_.push_back(std::make_unique<FunctionOverride>("GRAEDGE", fake_edge));
    overrides_.push_back(std::make_unique<FunctionOverride>("GRAFOCUSRECT", fake_focus_rect));
    overrides_.push_back(std::make_unique<FunctionOverride>("ISTHEMEACTIVE", fake_theme));
    g_themed = false;
    btn_ = part("CVPPUSHBUTTON", "btn");
    slot(btn_, "size") = A({N(80), N(24)});
    part_log().clear();
  }
  void TearDown() override {
    overrides_.clear();
    btn_ = Value();
    PartsTest::TearDown();
  }
  // The owner-draw event with the phase bits at `bits`; answers mp2 afterwards.
  Value draw(int bits = 0) {
    const Value info = A({N(1), N(bits), N(0), A({N(0), N(0), N(79), N(23)})});
    EXPECT_TRUE(send(btn_, "HandleEvent", N(kOwnerDraw), S("ps"), info).identical(btn_));
    return info;
  }
  void mode(int m) { put(btn_, "DrawMode", N(m)); }
  std::vector<std::unique_ptr<FunctionOverride>> overrides_;
  Value btn_;
};

TEST_F(PushButtonTest, ModeTwoDrawsTheClassicDefaultButtonOncePerPhase) {
  mode(2);
  slot(btn_, "Draw") = ev("{|ps, info, o| .T.}");
  slot(btn_, "Default") = L(true);
  slot(btn_, "focus") = L(true);
  const Value info = draw();
  EXPECT_EQ(part_log(), (std::vector<std::string>{
                            "Draw btn 8",
                            "GraBackground ps {0,0} {79,23} .T.",
                            "GraEdge ps {0,1} {78,23} 5",
                            "GraEdge ps NIL NIL 2 32783",
                            "Draw btn 32",
                            "GraFocusRect ps {4,4} {75,19}",
                        }));
  EXPECT_EQ(info.as_array()->items[1].as_int(), 32);  // the phase bits are not restored
}

TEST_F(PushButtonTest, ThemedTheBackgroundIsDrawnWithoutEdges) {
  g_themed = true;
  mode(2);
  slot(btn_, "UseVisualStyle") = L(true);
  slot(btn_, "Draw") = ev("{|ps, info, o| .T.}");
  slot(btn_, "focus") = L(true);
  draw();
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Draw btn 8", "GraBackground ps {0,0} {79,23} .T.", "Draw btn 32",
                                                   "GraFocusRect ps NIL NIL"}));
}

TEST_F(PushButtonTest, ModeOneAsksOnceAndLeavesThePhaseAlone) {
  mode(1);
  slot(btn_, "Draw") = ev("{|ps, info, o| .T.}");
  slot(btn_, "focus") = L(true);
  const Value info = draw(0);
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Draw btn 0", "GraFocusRect ps NIL NIL"}));
  EXPECT_EQ(info.as_array()->items[1].as_int(), 0);
}

TEST_F(PushButtonTest, WithoutCallbacksThatAskNothingDefaultIsDrawn) {
  mode(2);
  draw();
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Draw btn 8", "Draw btn 32"}));
  part_log().clear();
  slot(btn_, "Draw") = ev("{|ps, info, o| 1}");  // only a logical true asks
  slot(btn_, "draw_answer") = S("yes");
  draw();
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Draw btn 8", "Draw btn 32"}));
}

TEST_F(PushButtonTest, TheMethodAndTheBlockBothAskingStillDrawOncePerPhase) {
  mode(2);
  slot(btn_, "draw_answer") = L(true);
  slot(btn_, "Draw") = ev("{|ps, info, o| .T.}");
  slot(btn_, "focus") = L(true);
  draw();
  int backgrounds = 0, focus_rects = 0;
  for (const std::string& line : part_log()) {
    backgrounds += line.rfind("GraBackground", 0) == 0;
    focus_rects += line.rfind("GraFocusRect", 0) == 0;
  }
  EXPECT_EQ(backgrounds, 1);
  EXPECT_EQ(focus_rects, 1);  // an XOR rectangle drawn twice would erase itself
}

TEST_F(PushButtonTest, TheClassicEdgesByDefaultAndPressedState) {
  struct Case {
    bool is_default;
    int state;
    std::vector<std::string> edges;
  };
  const std::vector<Case> cases = {
      {true, 3, {"GraEdge ps {1,1} {78,22} 2 16399", "GraEdge ps NIL NIL 2 32783"}},
      {true, 1, {"GraEdge ps {0,1} {78,23} 5", "GraEdge ps NIL NIL 2 32783"}},
      {false, 3, {"GraEdge ps NIL NIL 10"}},
      {false, 0, {"GraEdge ps NIL NIL 5"}},
  };
  mode(2);
  slot(btn_, "draw_answer") = L(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.is_default) + " " + std::to_string(k.state));
    slot(btn_, "Default") = L(k.is_default);
    slot(btn_, "ControlState") = N(k.state);
    part_log().clear();
    draw();
    std::vector<std::string> edges;
    for (const std::string& line : part_log())
      if (line.rfind("GraEdge", 0) == 0) edges.push_back(line);
    EXPECT_EQ(edges, k.edges);
  }
}

TEST_F(PushButtonTest, OtherEventsGoToTheBase) {
  EXPECT_EQ(send(btn_, "HandleEvent", N(1048700), N(1), N(2)).as_str(), "base");
  EXPECT_EQ(part_log(), std::vector<std::string>{"HandleEvent btn 1048700 1 2"});
}

TEST_F(PushButtonTest, TheModeIsCheckedAndTheBaseGetsOneForTwo) {
  struct Case {
    Value mode;
    int64_t stored, base;
  };
  for (const Case& k : {Case{N(2), 2, 1}, Case{N(1), 1, 1}, Case{N(0), 0, 0}}) {
    put(btn_, "DrawMode", k.mode);
    EXPECT_EQ(get(btn_, "DrawMode").as_int(), k.stored);
    EXPECT_EQ(get(get(btn_, "CvpBasePushButton"), "DrawMode").as_int(), k.base);
  }
  put(btn_, "DrawMode", N(2));
  for (const Value& bad : {S("2"), N(3), N(-1), F(1.5)}) {
    SCOPED_TRACE(text_of(bad));
    errors().clear();
    put(btn_, "DrawMode", bad);
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(get(errors().last(), "genCode").as_int(), bad.is_str() ? 2 : 1);
    EXPECT_EQ(text_of(get(errors().last(), "args")), "{" + text_of(bad) + "}");
    EXPECT_EQ(get(btn_, "DrawMode").as_int(), 2) << "an unusable mode is not stored";
    EXPECT_EQ(get(get(btn_, "CvpBasePushButton"), "DrawMode").as_int(), 1);
  }
}

TEST_F(PushButtonTest, CreateTracksThePointerForOwnerDrawAndThemedButtonsRepaintUnderIt) {
  const Value plain = send(call("CVPPUSHBUTTON"), "New");
  slot(plain, "label") = S("plain");
  EXPECT_EQ(get(plain, "DrawMode").as_int(), 0);
  send(plain, "Create");
  const Value owner = send(call("CVPPUSHBUTTON"), "New");
  slot(owner, "label") = S("owner");
  put(owner, "DrawMode", N(1));
  send(owner, "Create");
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Create plain NIL NIL NIL NIL NIL NIL",
                                                   "Create owner NIL NIL NIL NIL NIL NIL", "SetTrackPointer owner .T."}));
  part_log().clear();
  for (bool themed : {false, true}) {
    g_themed = themed;
    slot(btn_, "UseVisualStyle") = L(true);
    EXPECT_TRUE(send(btn_, "Enter", N(1), N(2)).identical(btn_));
    EXPECT_TRUE(send(btn_, "Leave").identical(btn_));
  }
  slot(btn_, "UseVisualStyle") = L(false);
  send(btn_, "Enter");
  EXPECT_EQ(part_log(), (std::vector<std::string>{"InvalidateRect btn", "InvalidateRect btn"}));
}

}  // namespace
}  // namespace cvn::lib::testing
