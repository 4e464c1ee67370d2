// CvpPresSpace's captions and formatted text on the runtime's presentation space
// over a real window: the DrawTextA call (text, rectangle, flags) read from the
// DLL log, tab stops, "~" mnemonics, the alignment set back, and the argument
// errors after which nothing is drawn.
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/gui/pres_space.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/settings.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::lib {
namespace {

using namespace cvn::testing;
using windows::DllLogEntry;

void define_window_part(ClassBuilder& b) {
  b.var("hwnd").method("GetHWND", [](Call& c) { return slot(c.self(), "hwnd"); });
}

int32_t int32_at(const std::string& s, size_t at) {
  uint32_t u = 0;
  for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

std::string rect_of(const Value& v) {
  const std::string& s = v.as_str();
  if (s.size() != 16) return "bad size " + std::to_string(s.size());
  return std::to_string(int32_at(s, 0)) + "," + std::to_string(int32_at(s, 4)) + "," + std::to_string(int32_at(s, 8)) +
         "," + std::to_string(int32_at(s, 12));
}

class PsTextTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    windows::reset_window_system();
    forget_after({"PsTextWindowPart"});
    baseline_ = windows::live_handles();
    // A visible 200 x 100 window: PS y 0 is device row 99.
    windows::WindowParams p;
    p.class_name = "Static";
    p.style = windows::kWsVisible;
    p.rect = {0, 0, 200, 100};
    part_ = instantiate(class_function("PsTextWindowPart", define_window_part));
    slot(part_, "hwnd") = N(windows::create_window(p));
    ps_ = send(call("CVPPRESSPACE"), "New");
    send(ps_, "Create", part_);
    record_live_counts();
    windows::clear_dll_log();
    gui::clear_lock_log();
  }
  void TearDown() override {
    ps_ = part_ = Value();
    collect_cycles();
    windows::reset_window_system();
    EXPECT_EQ(windows::live_handles(), baseline_) << "GDI handles leaked";
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }
  // The one DrawTextA call since the last clear: {text, rectangle, flags}.
  struct Drawn {
    std::string text, rect;
    int64_t flags = -1;
  };
  static Drawn drawn() {
    const auto calls = windows::dll_calls("DrawTextA");
    EXPECT_EQ(calls.size(), 1u);
    if (calls.size() != 1) return {};
    const DllLogEntry& d = calls[0];
    EXPECT_EQ(d.in[2].as_int(), static_cast<int64_t>(d.in[1].as_str().size()));
    return {d.in[1].as_str(), rect_of(d.in[3]), d.in[4].as_int()};
  }
  Value formatted(std::vector<Value> args) {
    windows::clear_dll_log();
    return send(ps_, "DrawFormattedStr", args);
  }
  Value caption(std::vector<Value> args) {
    windows::clear_dll_log();
    return send(ps_, "DrawCaptionStr", args);
  }

  Value part_, ps_;
  windows::HandleCounts baseline_{};
};

TEST_F(PsTextTest, TheTextGoesIntoTheRectangleWithTheSmallerDeviceYOnTop) {
  EXPECT_TRUE(formatted({A({N(10), N(20)}), A({N(60), N(40)}), S("Hello"), N(0)}).as_log());
  Drawn d = drawn();
  EXPECT_EQ(d.text, "Hello");
  EXPECT_EQ(d.rect, "10,59,60,79");
  EXPECT_EQ(d.flags, 0);
  // Device rows 10 and 30 in either order; x stays as given.
  for (const auto& [p1, p2] : {std::pair{A({N(60), N(89)}), A({N(10), N(69)})}, std::pair{A({N(60), N(69)}), A({N(10), N(89)})}}) {
    formatted({p1, p2, S("x"), N(1)});
    EXPECT_EQ(drawn().rect, "60,10,10,30");
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(PsTextTest, TheAlignmentIsSetForTheTextAndBackAfterAndTheLockIsPaired) {
  // A window's DC comes with alignment 0: set for the text, nothing to put back.
  formatted({A({N(0), N(0)}), A({N(50), N(20)}), S("a"), N(0)});
  const auto align = windows::dll_calls("SetTextAlign");
  ASSERT_EQ(align.size(), 1u);
  EXPECT_EQ(align[0].in[1].as_int(), 0);
  EXPECT_EQ(align[0].result.as_int(), 0);
  const auto locks = gui::lock_log();
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].mode, 4);
  EXPECT_TRUE(locks[0].ok);
  EXPECT_EQ(locks[1].kind, gui::LockEvent::Kind::Unlock);
  EXPECT_TRUE(locks[1].ok);
  EXPECT_EQ(locks[1].token, locks[0].token);
  EXPECT_EQ(static_cast<int64_t>(locks[0].hdc), align[0].in[0].as_int());
}

// A printer's DC lasts from one lock to the next: an alignment it had comes back.
TEST_F(PsTextTest, ALastingDcGetsItsAlignmentBack) {
  const Value printer = send(send(call("CVPPRINTER"), "New"), "Create");
  const Value ps = send(send(call("CVPPRESSPACE"), "New"), "Create", printer);
  const Value hdc = send(printer, "GetHDC");
  constexpr int64_t kBaselineCentre = 24 | 6;  // TA_BASELINE | TA_CENTER
  call("DLLCALL", S("GDI32.DLL"), N(32), S("SetTextAlign"), hdc, N(kBaselineCentre));
  windows::clear_dll_log();
  EXPECT_TRUE(send(ps, "DrawFormattedStr", A({N(0), N(0)}), A({N(50), N(20)}), S("a"), N(0)).as_log());
  const auto align = windows::dll_calls("SetTextAlign");
  ASSERT_EQ(align.size(), 2u);
  EXPECT_EQ(align[0].in[0].as_int(), hdc.as_int());
  EXPECT_EQ(align[0].in[1].as_int(), 0);
  EXPECT_EQ(align[0].result.as_int(), kBaselineCentre);
  EXPECT_EQ(align[1].in[0].as_int(), hdc.as_int());
  EXPECT_EQ(align[1].in[1].as_int(), kBaselineCentre) << "the old alignment comes back";
  send(ps, "Destroy");
  send(printer, "Destroy");
}

TEST_F(PsTextTest, TabStopsComeWithTabExpansionAndKeepTheirByte) {
  struct Case {
    int64_t flags;
    Value tab_width;
    int64_t drawn;
  };
  const Case cases[] = {
      {0, N(4), 128 + 64 + 4 * 256},
      {128, N(4), 128 + 64 + 4 * 256},     // no carry into DT_NOCLIP
      {1, N(300), 1 + 192 + 255 * 256},    // the width fits its byte
      {0, N(0), 192 + 256},
      {0, N(-3), 192 + 256},
      {0x0301, N(2), 1 + 192 + 2 * 256},  // a width the caller put there is replaced
      {16, NIL(), 16},                     // no tab width: flags as given
      {16, S("4"), 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.flags));
    formatted({A({N(0), N(0)}), A({N(100), N(20)}), S("a\tb"), N(k.flags), k.tab_width});
    EXPECT_EQ(drawn().flags, k.drawn);
  }
}

TEST_F(PsTextTest, CaptionFlagsAddSingleLineAndTabExpansionAsBits) {
  struct Case {
    Value flags;
    int64_t drawn;
  };
  for (const Case& k : {Case{NIL(), 100}, Case{S("x"), 100}, Case{N(0), 96}, Case{N(16), 80}, Case{N(1), 97},
                        Case{N(64), 96}}) {
    SCOPED_TRACE(k.drawn);
    caption({A({N(5), N(5)}), A({N(80), N(25)}), S("Caption"), k.flags});
    EXPECT_EQ(drawn().flags, k.drawn);
  }
}

TEST_F(PsTextTest, ACaptionWithoutAnEndPointIsSizedByItsTextBox) {
  const Value box = call("GRAQUERYTEXTBOX", ps_, S("Caption"));
  const auto& pts = box.as_array()->items;
  const int64_t w = static_cast<int64_t>(pts[2].as_array()->items[0].as_num() - pts[1].as_array()->items[0].as_num());
  const int64_t h = static_cast<int64_t>(pts[2].as_array()->items[1].as_num() - pts[1].as_array()->items[1].as_num());
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  EXPECT_TRUE(caption({A({N(10), N(20)}), NIL(), S("Caption")}).as_log());
  // From {10, 20} to {10 + w, 20 + h}: device rows 79 and 79 - h.
  EXPECT_EQ(drawn().rect, "10," + std::to_string(79 - h) + "," + std::to_string(10 + w) + ",79");
}

TEST_F(PsTextTest, TildesBecomeMnemonicsOnlyWithSetting46) {
  struct Case {
    const char* text;
    const char* with;
  };
  const Case cases[] = {{"~File", "&File"}, {"Fi~le", "Fi&le"}, {"File~", "File&"}, {"~a~b", "&a&b"},
                        {"a~~b", "a~~b"},   {"plain", "plain"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const Value text = S(k.text);
    set_setting(set_id::tilde_mnemonic, L(true));
    formatted({A({N(0), N(0)}), A({N(100), N(20)}), text, N(0)});
    EXPECT_EQ(drawn().text, k.with);
    EXPECT_EQ(text.as_str(), k.text) << "the caller's text is not changed";
    set_setting(set_id::tilde_mnemonic, L(false));
    formatted({A({N(0), N(0)}), A({N(100), N(20)}), text, N(0)});
    EXPECT_EQ(drawn().text, k.text);
  }
}

TEST_F(PsTextTest, WithoutADeviceContextNothingIsDrawnOrUnlocked) {
  const Value bare = send(call("CVPPRESSPACE"), "New");
  send(bare, "Create");
  windows::clear_dll_log();
  gui::clear_lock_log();
  EXPECT_FALSE(send(bare, "DrawFormattedStr", A({N(0), N(0)}), A({N(10), N(10)}), S("x"), N(0)).as_log());
  EXPECT_TRUE(windows::dll_calls("SetTextAlign").empty());
  EXPECT_TRUE(windows::dll_calls("DrawTextA").empty());
  for (const auto& e : gui::lock_log()) EXPECT_NE(e.kind, gui::LockEvent::Kind::Unlock);
}

TEST_F(PsTextTest, ArgumentErrorsRaiseWithTheFiveParametersAndDrawNothing) {
  struct Case {
    const char* what;
    const char* method;
    std::vector<Value> args;
    std::vector<int> gen_codes;
  };
  const Value p = A({N(0), N(0)});
  const std::vector<Case> cases = {
      {"three arguments", "DrawFormattedStr", {p, p, S("x")}, {3, 2}},
      {"a short point", "DrawFormattedStr", {A({N(1)}), p, S("x"), N(0)}, {2}},
      {"no end point", "DrawFormattedStr", {p, NIL(), S("x"), N(0)}, {2}},
      {"no text", "DrawFormattedStr", {p, p, N(5), N(0)}, {2}},
      {"flags as text", "DrawFormattedStr", {p, p, S("x"), S("0")}, {2}},
      {"a caption with a number for its end point", "DrawCaptionStr", {p, N(5), S("x")}, {2}},  // raised by DrawFormattedStr
      {"a caption without a start point", "DrawCaptionStr", {N(5), NIL(), S("x")}, {2}},
      {"a caption without a text", "DrawCaptionStr", {p, NIL(), N(7)}, {2}},
      {"a caption with two arguments", "DrawCaptionStr", {p, p}, {3, 2, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    windows::clear_dll_log();
    EXPECT_FALSE(send(ps_, k.method, k.args).as_log());
    ASSERT_EQ(errors().count(), k.gen_codes.size());
    for (size_t i = 0; i < k.gen_codes.size(); ++i) {
      const Value e = errors().errors()[i];
      EXPECT_EQ(get(e, "genCode").as_int(), k.gen_codes[i]);
      EXPECT_EQ(get(e, "subSystem").as_str(), "CVP");
      EXPECT_EQ(get(e, "args").len(), 5u);
    }
    EXPECT_TRUE(windows::dll_calls("DrawTextA").empty());
  }
}

TEST_F(PsTextTest, OemTextsAreConvertedAfterTheMnemonics) {
  if (!is_function("CONVTOANSICP")) GTEST_SKIP() << "the runtime has no ConvToAnsiCP yet";
  set_setting(set_id::oem_codepage, N(1));
  set_setting(set_id::tilde_mnemonic, L(true));
  const std::string oem = "~\x81" "ber";  // u-umlaut in code page 850
  formatted({A({N(0), N(0)}), A({N(100), N(20)}), S(oem), N(0)});
  EXPECT_EQ(drawn().text, call("CONVTOANSICP", S("&\x81" "ber")).as_str());
  EXPECT_EQ(drawn().text, "&\xfc" "ber");
}

}  // namespace
}  // namespace cvn::lib
