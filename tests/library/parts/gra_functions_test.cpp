// The Gra forwarders (which message, how many arguments, which receiver) and the
// RGB colour helpers.
#include <cmath>

#include "library/parts/gra.h"
#include "platform/screen/app_window.h"
#include "tests/library/parts/gra_fixture.h"

namespace cvn::lib::parts::testing {
namespace {

constexpr int64_t kRgb = 16777216;

// An application window whose presentation space is the recording space "D".
Value window_pres_space(Call& c) { return get(c.self(), "ps"); }
void define_recording_window(ClassBuilder& b) {
  b.var("ps");
  b.method("presSpace", window_pres_space);
}

class GraForwardTest : public GraTest {
 protected:
  void SetUp() override {
    GraTest::SetUp();
    const Value window = send(class_function("RecordingWindow", define_recording_window), "New");
    put(window, "ps", recording_ps("D"));
    old_window_ = screen::set_app_window(window);
  }
  void TearDown() override {
    screen::set_app_window(old_window_);
    old_window_ = Value();
    GraTest::TearDown();
  }
  Value old_window_;
};

struct ForwardCase {
  const char* function;
  std::vector<Value> args;  // "ps" stands for the test's own space "P"
  const char* sent;         // what the receiving space recorded
};

TEST_F(GraForwardTest, TheArgumentCountDecidesWhatIsForwarded) {
  const Value ps = recording_ps();
  const Value PS = S("ps");
  const ForwardCase cases[] = {
      {"GRAERROR", {PS}, "P lastError/0"},
      {"GRAERROR", {}, "D lastError/0"},
      {"GRASETCOLOR", {NIL(), N(3)}, "D setColor/1 3"},
      {"GRASETCOLOR", {PS}, "P setColor/0"},
      {"GRASETCOLOR", {PS, NIL(), N(5)}, "P setColor/2 NIL 5"},
      {"GRASETCOLOR", {PS, N(1), N(2), N(9)}, "P setColor/2 1 2"},
      {"GRASETATTRLINE", {PS}, "P setAttrLine/0"},
      {"GRASETATTRLINE", {PS, NIL()}, "P setAttrLine/1 NIL"},
      {"GRASETATTRMARKER", {PS, A({N(1)})}, "P setAttrMarker/1 {1}"},
      {"GRASETATTRAREA", {NIL(), A({N(2)})}, "D setAttrArea/1 {2}"},
      {"GRASETATTRSTRING", {PS}, "P setAttrString/0"},
      {"GRASETFONT", {PS, S("font")}, "P setFont/1 font"},
      {"GRASETFONT", {PS}, "P setFont/0"},
      {"GRASEGDRAWMODE", {NIL(), N(2)}, "D drawMode/1 2"},
      {"GRASEGDRAWMODE", {PS}, "P drawMode/0"},
      // The drawing forwarders always send every argument after oPS.
      {"GRAFOCUSRECT", {PS}, "P drawFocusRect/2 NIL NIL"},
      {"GRACAPTIONSTR", {PS, A({N(1), N(2)}), NIL(), S("x")}, "P drawCaptionStr/6 {1,2} NIL x NIL NIL NIL"},
      {"GRAGRADIENT", {NIL()}, "D drawGradientFill/4 NIL NIL NIL NIL"},
      {"GRAGRADIENT", {PS, A({}), A({}), A({}), N(1)}, "P drawGradientFill/4 {} {} {} 1"},
  };
  for (const ForwardCase& fc : cases) {
    record().clear();
    std::vector<Value> args;
    for (const Value& a : fc.args) args.push_back(a.is_str() && a.as_str() == "ps" ? ps : a);
    const Value answer = call_function(fc.function, args);
    ASSERT_EQ(record().size(), 1u) << fc.function;
    EXPECT_EQ(record()[0], fc.sent) << fc.function;
    // The message's answer is the function's.
    const std::string name = fc.sent;
    EXPECT_EQ(answer.as_str(), name.substr(2, name.find('/') - 2) + " answer") << fc.function;
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(GraForwardTest, TheQueryFormAnswersTheCurrentAttributes) {
  answers()["setattrline"] = [](Call& c) { return c.count() == 0 ? A({N(7), N(1), N(1), N(1)}) : A({}); };
  EXPECT_EQ(text_of(call("GRASETATTRLINE", recording_ps())), "{7,1,1,1}");
}

// A micro presentation space of the platform that records the two messages.
Value micro_draw_background(Call& c) { return record_message(c, "drawBackground"); }
Value micro_draw_edge(Call& c) { return record_message(c, "drawEdge"); }
void define_recording_micro_ps(ClassBuilder& b) {
  b.inherit(call("CVPMICROPS"));
  b.var("id");
  b.method("drawBackground", micro_draw_background);
  b.method("drawEdge", micro_draw_edge);
}

struct MicroCase {
  const char* function;
  std::vector<Value> args;  // "ps" stands for the space of the case
  const char* space;        // "micro", "other" or "none"
  const char* sent;         // "" for nothing sent
  const char* raised;       // "" for no raise
  const char* answer;
};

TEST_F(GraForwardTest, BackgroundAndEdgeDemandAMicroSpace) {
  const Value micro = new_recording("RecordingMicroPS", define_recording_micro_ps, "M");
  const Value other = recording_ps("P");
  const Value PS = S("ps");
  const Value p1 = A({N(0), N(0)}), p2 = A({N(9), N(9)});
  const MicroCase cases[] = {
      {"GRABACKGROUND", {PS, p1, p2, L(true)}, "micro", "M drawBackground/4 {0,0} {9,9} .T. NIL", "",
       "drawBackground answer"},
      {"GRAEDGE", {PS, NIL(), NIL(), N(5), N(16399)}, "micro", "M drawEdge/5 NIL NIL 5 16399 NIL", "",
       "drawEdge answer"},
      // Anything else raises with every declared argument and the message still goes.
      {"GRABACKGROUND", {PS, NIL(), N(3)}, "other", "P drawBackground/4 NIL 3 NIL NIL", "2 {P,NIL,3,NIL,NIL}",
       "drawBackground answer"},
      {"GRAEDGE", {PS, p1, p2, N(2)}, "other", "P drawEdge/5 {0,0} {9,9} 2 NIL NIL", "2 {P,{0,0},{9,9},2,NIL,NIL}",
       "drawEdge answer"},
      // A NIL space is not the default one; no object, nothing sent: .F.
      {"GRABACKGROUND", {NIL(), NIL(), NIL(), NIL(), N(3)}, "none", "", "2 {NIL,NIL,NIL,NIL,3}", ".F."},
      {"GRAEDGE", {N(7)}, "none", "", "2 {7,NIL,NIL,NIL,NIL,NIL}", ".F."},
  };
  for (const MicroCase& mc : cases) {
    record().clear();
    errors().clear();
    const std::string space = mc.space;
    std::vector<Value> args;
    for (const Value& a : mc.args)
      args.push_back(a.is_str() && a.as_str() == "ps" ? (space == "micro" ? micro : other) : a);
    const Value answer = call_function(mc.function, args);
    EXPECT_EQ(record().empty() ? "" : record()[0], mc.sent) << mc.function << " " << mc.space;
    EXPECT_LE(record().size(), 1u);
    const std::vector<std::string> raised = raises();
    EXPECT_EQ(raised.empty() ? "" : raised[0], mc.raised) << mc.function << " " << mc.space;
    EXPECT_LE(raised.size(), 1u);
    EXPECT_EQ(text_of(answer), mc.answer) << mc.function << " " << mc.space;
  }
}

// ---- colours --------------------------------------------------------------------

struct RgbCase {
  Value given;
  Value answer;  // NIL for none
  const char* after;  // the array afterwards ("" when not an array)
};

TEST_F(GraTest, MakeRgbColorClampsAndMakesWholeInPlace) {
  const RgbCase cases[] = {
      {A({N(1), N(2), N(3)}), N(1 + 2 * 256 + 3 * 65536 + kRgb), "{1,2,3}"},
      {A({N(0), N(0), N(0)}), N(kRgb), "{0,0,0}"},
      {A({N(255), N(255), N(255)}), N(2 * kRgb - 1), "{255,255,255}"},
      // Each part is made whole: a fraction would bleed into the next channel.
      {A({N(300), N(-5), F(12.5, 1)}), N(255 + 12 * 65536 + kRgb), "{255,0,12}"},
      {A({F(1.9, 1), F(-0.5, 1), F(254.99, 2)}), N(1 + 254 * 65536 + kRgb), "{1,0,254}"},
      {A({N(1), N(2), N(3), S("more")}), N(1 + 2 * 256 + 3 * 65536 + kRgb), "{1,2,3,more}"},
      {A({N(1), N(2)}), NIL(), "{1,2}"},
      {A({N(1), N(2), S("3")}), NIL(), "{1,2,3}"},
      {A({N(300), N(2), S("3")}), NIL(), "{300,2,3}"},  // nothing clamped when unusable
      {NIL(), NIL(), ""},
      {S("1,2,3"), NIL(), ""},
  };
  for (const RgbCase& rc : cases) {
    const std::string before = text_of(rc.given);
    const Value answer = call("GRAMAKERGBCOLOR", rc.given);
    EXPECT_EQ(text_of(answer), text_of(rc.answer)) << before;
    if (rc.given.is_array()) { EXPECT_EQ(text_of(rc.given), rc.after) << before; }
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(GraTest, IsRgbColorAndIntensities) {
  EXPECT_FALSE(call("GRAISRGBCOLOR", N(kRgb - 1)).as_log());
  EXPECT_TRUE(call("GRAISRGBCOLOR", N(kRgb)).as_log());
  EXPECT_TRUE(call("GRAISRGBCOLOR", N(5 * kRgb)).as_log());  // no upper bound
  EXPECT_FALSE(call("GRAISRGBCOLOR", S("16777216")).as_log());
  EXPECT_FALSE(call("GRAISRGBCOLOR", NIL()).as_log());

  const struct {
    Value given;
    const char* answer;
  } cases[] = {
      {N(15), "NIL"},
      {N(-3), "NIL"},
      {S("16777216"), "NIL"},
      {NIL(), "NIL"},
      {N(kRgb), "{0,0,0}"},
      {N(1 + 2 * 256 + 3 * 65536 + kRgb), "{1,2,3}"},
      {N(2 * kRgb - 1), "{255,255,255}"},
      // Nothing is masked: past 2 * 2^24 the blue part passes 255, a fraction stays red.
      {N(2 * kRgb), "{0,0,256}"},
      {F(kRgb + 2.5, 1), "{2.5,0,0}"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(call("GRAGETRGBINTENSITY", c.given)), c.answer) << text_of(c.given);
  // The made colour splits into the clamped whole parts.
  EXPECT_EQ(text_of(call("GRAGETRGBINTENSITY", call("GRAMAKERGBCOLOR", A({N(300), N(-5), F(12.5, 1)})))),
            "{255,0,12}");
}

TEST_F(GraTest, TranslateSysColorAsksTheUiLibraryWithTheCConvention) {
  for (const int64_t color : {int64_t{0}, int64_t{4}, int64_t{-1}, int64_t{-16}}) {
    windows::clear_dll_log();
    const Value answer = call("TRANSLATESYSCOLOR", N(color));
    const std::vector<windows::DllLogEntry> calls = windows::dll_calls("__graTranslateColor");
    ASSERT_EQ(calls.size(), 1u) << color;
    EXPECT_EQ(calls[0].dll, "CVNUI1.DLL");
    EXPECT_EQ(calls[0].convention, 8);
    EXPECT_EQ(joined(calls[0].in), std::to_string(color) + " 0 0");
    ASSERT_TRUE(calls[0].result.is_num());
    EXPECT_GE(calls[0].result.as_int(), 0);
    EXPECT_EQ(answer.as_int(), calls[0].result.as_int() + kRgb) << color;
    EXPECT_EQ(windows::dll_load_count("CVNUI1.DLL"), 0);  // loaded and unloaded again
  }
  EXPECT_EQ(call("TRANSLATESYSCOLOR", N(0)).as_int(), kRgb);  // palette 0 is black
}

}  // namespace
}  // namespace cvn::lib::parts::testing
