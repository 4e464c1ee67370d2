// CvpRtf's properties: the control-backed pairs before and after creation, with
// wrong types and without an argument; the colour, the read-only alias and the
// lock over the popup menu; the design-time settings stored or applied in
// design mode; and the popup pair over the control's own context menu.
#include "library/richtext/rtf.h"
#include "tests/library/richtext/rtf_fixture.h"

namespace cvn::lib::richtext::testing {
namespace {

// Text of a value, to compare reads of any type in one table.
std::string text(const Value& v) {
  switch (v.letter()) {
    case 'U': return "NIL";
    case 'L': return v.as_log() ? ".T." : ".F.";
    case 'N': return std::to_string(v.as_int());
    case 'C': return "\"" + v.as_str() + "\"";
    default: return std::string(1, v.letter());
  }
}

using RtfPropertiesTest = RtfTest;

TEST_F(RtfPropertiesTest, ControlBackedPropertiesBeforeAndAfterCreation) {
  const struct {
    const char* property;
    const char* unset;    // the read before creation
    Value written;        // assigned once created, and read back
    const char* read;     // the read after the assignment
    Value wrong;          // a value of another type
  } cases[] = {
      {"MaxLength", "0", N(500), "500", S("x")},
      {"RightMargin", "0", N(7200), "7200", L(true)},
      {"Locked", ".F.", L(true), ".T.", N(1)},
      {"BulletIndent", "0", N(360), "360", S("x")},
      {"SelAlignment", "0", N(2), "2", S("x")},
      {"SelBold", ".F.", L(true), ".T.", N(1)},
      {"SelItalic", ".F.", L(true), ".T.", N(1)},
      {"SelUnderline", ".F.", L(true), ".T.", N(1)},
      {"SelBullet", ".F.", L(true), ".T.", N(1)},
      {"SelStrikeThru", ".F.", L(true), ".T.", N(1)},
      {"SelFontName", "\"\"", S("Courier New"), "\"Courier New\"", N(1)},
      {"SelFontSize", ".F.", N(14), "14", S("14")},
      {"SelIndent", ".F.", N(720), "720", S("x")},
      {"SelHangingIndent", ".F.", N(360), "360", S("x")},
      {"SelRightIndent", ".F.", N(144), "144", S("x")},
      {"SelStart", "0", N(2), "2", S("x")},
      {"SelLength", "0", N(3), "3", S("x")},
      {"SelText", "\"\"", S("new"), "\"\"", N(1)},  // the text replaces the selection
      {"SelColor", "1", N(16777216 + 255), "16777471", S("red")},
      {"SelCharOffset", "0", N(60), "60", S("x")},
      {"SelTabCount", "0", N(2), "2", S("x")},
      {"SelReadOnly", ".F.", L(true), ".T.", N(1)},
  };
  const Value fresh = editor(false);
  const Value p = editor();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.property);
    const std::string getter = std::string("Get") + k.property, setter = std::string("Set") + k.property;
    // Not created: the fixed default; an assignment raises the object state.
    errors().clear();
    EXPECT_EQ(text(get(fresh, k.property)), k.unset);
    put(fresh, k.property, k.written);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised()[0], "CVP 104");  // then the control's wrapper has its say
    // The wrong type: the type error, then the state test passes and the
    // value goes to the control, which refuses it.
    errors().clear();
    send(p, setter, k.wrong);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised()[0], "CVP 2");
    // Created: the assignment reaches the control and the read asks it.
    put(p, "TextRTF", S("some text here"));
    put(p, "SelStart", N(0));
    put(p, "SelLength", N(4));
    errors().clear();
    EXPECT_TRUE(send(p, setter, k.written).is_nil());
    EXPECT_EQ(text(send(p, getter)), k.read);
    EXPECT_EQ(errors().count(), 0u) << raised()[0];
    // No argument: nothing happens.
    control(p)->clear_calls();
    EXPECT_TRUE(send(p, setter).is_nil());
    EXPECT_EQ(errors().count(), 0u);
    EXPECT_TRUE(control(p)->calls().empty());
    put(p, "Locked", L(false));
    put(p, "SelReadOnly", L(false));
  }
}

TEST_F(RtfPropertiesTest, AMixedSelectionReadsAsTheControlAnswersAndAliasesReachTheirNames) {
  const Value p = editor();
  put(p, "TextRTF", S("{\\rtf1 {\\b bold}plain}"));
  put(p, "SelStart", N(0));
  put(p, "SelLength", N(9));
  EXPECT_TRUE(get(p, "SelBold").is_nil());  // mixed: no logical at all
  // SelReadOnly is the control's SelProtected, both ways.
  control(p)->clear_calls();
  put(p, "SelReadOnly", L(true));
  EXPECT_TRUE(get(p, "SelReadOnly").as_log());
  ASSERT_EQ(calls_of(p, "SelProtected").size(), 2u);
  // The colour crosses in the control's form: a runtime RGB colour is an
  // OLE_COLOR there, and a palette colour comes back as it went.
  control(p)->clear_calls();
  put(p, "SelColor", N(16777216 + 0x0000FF));
  const auto color = calls_of(p, "SelColor");
  ASSERT_EQ(color.size(), 1u);
  EXPECT_EQ(color[0].args.back().value.as_int(), 0x0000FF);
  EXPECT_EQ(get(p, "SelColor").as_int(), 16777216 + 0x0000FF);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfPropertiesTest, LockedTogglesEveryPopupItemFirst) {
  const Value p = editor();
  const Value menu = slot(p, "PopupMenu");
  auto enabled = [&] {
    std::vector<bool> v;
    for (int i = 1; i <= 9; ++i) v.push_back(send(menu, "IsItemEnabled", N(i)).as_log());
    return v;
  };
  put(p, "Locked", L(true));
  EXPECT_EQ(enabled(), std::vector<bool>(9, false));
  EXPECT_TRUE(get(p, "Locked").as_log());
  put(p, "Locked", L(false));
  EXPECT_EQ(enabled(), std::vector<bool>(9, true));
  // Without a menu object only the control's Locked changes.
  put(p, "PopupMenu", NIL());
  put(p, "Locked", L(true));
  EXPECT_TRUE(get(p, "Locked").as_log());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfPropertiesTest, DesignTimeSettingsAreStoredOrAppliedAndKeepTheControlsAnswer) {
  // Before creation and not to be shown: stored, with the reads of the
  // control's defaults.
  const Value fresh = editor(false);
  put(fresh, "Visible", L(false));
  put(fresh, "Scrollbars", N(2));
  EXPECT_EQ(slot(fresh, "Scrollbars").as_int(), 2);
  EXPECT_EQ(get(fresh, "Scrollbars").as_int(), 3);
  put(fresh, "MultiLine", L(false));
  EXPECT_FALSE(slot(fresh, "MultiLine").as_log());
  EXPECT_TRUE(get(fresh, "MultiLine").as_log());
  put(fresh, "Appearance", S("flat"));  // no number: nothing at all
  EXPECT_TRUE(slot(fresh, "Appearance").is_nil());
  put(fresh, "Appearance", N(0));
  EXPECT_EQ(get(fresh, "Appearance").as_int(), 0);
  EXPECT_EQ(errors().count(), 0u) << raised()[0];
  send(fresh, "Create");
  EXPECT_EQ(slot(fresh, "Scrollbars").as_int(), 3);
  // Created and visible: applied in design mode, the read-back stored. The
  // control keeps its codes in range, so the stored value is its own.
  const Value p = editor();
  ASSERT_TRUE(send(p, "IsVisible").as_log());
  const struct {
    const char* property;
    Value assigned;
    int64_t stored;
    const char* control_name;
  } cases[] = {
      {"Scrollbars", N(9), 3, "Scrollbars"},
      {"Scrollbars", N(1), 1, "Scrollbars"},
      {"Appearance", N(7), 1, "Appearance"},
      {"Appearance", N(0), 0, "Appearance"},
      {"MultiLine", L(false), 0, "Multiline"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.property);
    control(p)->clear_calls();
    const size_t switches = automation::design_mode_log(p).size();
    put(p, k.property, k.assigned);
    const Value stored = slot(p, k.property);
    EXPECT_EQ(stored.is_log() ? (stored.as_log() ? 1 : 0) : stored.as_int(), k.stored);
    EXPECT_EQ(automation::design_mode_log(p).size() - switches, 2u);
    const auto set = calls_of(p, k.control_name);
    ASSERT_GE(set.size(), 2u);
    EXPECT_EQ(set[0].op, windows::ComOp::put);
    EXPECT_EQ(set[0].name, k.control_name);
    EXPECT_EQ(set[1].op, windows::ComOp::get);
  }
  EXPECT_FALSE(get(p, "MultiLine").as_log());
  // Outside design mode the control refuses them.
  errors().clear();
  send(p, "SetProperty", S("Scrollbars"), N(0));
  EXPECT_EQ(errors().count(), 1u);
}

TEST_F(RtfPropertiesTest, TheCrtParentStopsRedrawingWhileTheAppearanceChanges) {
  forget_after({"LoggingCrt"});
  static std::vector<bool> locks;
  locks.clear();
  const Value cls = class_function("LoggingCrt", [](ClassBuilder& b) {
    b.inherit(call("CVPCRT")).method("LockUpdate", [](Call& c) {
      locks.push_back(c.arg(1).as_log());
      return send_super(c.self(), "CvpCrt", "LockUpdate", c.arg(1));
    });
  });
  const Value crt = send(cls, "New", NIL(), NIL(), A({N(0), N(0)}), N(25), N(80));
  send(crt, "Create");
  const Value p = send(call("CVPRTF"), "New", crt, NIL(), A({N(10), N(10)}), A({N(200), N(100)}));
  send(p, "Create");
  parts_.push_back(p);
  parts_.push_back(crt);
  locks.clear();
  put(p, "Appearance", N(0));
  EXPECT_EQ(locks, (std::vector<bool>{true, false}));
  EXPECT_EQ(slot(p, "Appearance").as_int(), 0);
  send(p, "Destroy");
  send(crt, "Destroy");
}

TEST_F(RtfPropertiesTest, ThePopupPairSteersTheControlsContextMenu) {
  auto verb = [](const Value& p) {
    const auto c = calls_of(p, "AutoVerbMenu");
    return c.empty() ? std::string("untouched") : text(c.back().args.back().value);
  };
  const Value p = editor();
  const Value mine = send(send(call("CVPMENU"), "New", p), "Create");
  const struct {
    const char* what;
    const char* property;
    Value value;
    std::string verb;
  } cases[] = {
      {"with a menu object, UsePopupMenu is only stored", "UsePopupMenu", L(false), "untouched"},
      {"a menu object turns the control's menu off", "PopupMenu", mine, ".F."},
      {"no menu object: the control's menu follows UsePopupMenu", "PopupMenu", NIL(), ".F."},
      {"and then UsePopupMenu itself", "UsePopupMenu", L(true), ".T."},
      {"a value that is no object is accepted", "PopupMenu", S("none"), ".T."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    control(p)->clear_calls();
    put(p, k.property, k.value);
    EXPECT_EQ(verb(p), k.verb);
    EXPECT_TRUE(get(p, k.property).identical(k.value) || text(get(p, k.property)) == text(k.value));
  }
  EXPECT_EQ(errors().count(), 0u) << raised()[0];
  // Before creation both are only stored.
  const Value fresh = editor(false);
  put(fresh, "UsePopupMenu", L(false));
  put(fresh, "PopupMenu", mine);
  EXPECT_FALSE(get(fresh, "UsePopupMenu").as_log());
  EXPECT_TRUE(get(fresh, "PopupMenu").identical(mine));
  EXPECT_EQ(errors().count(), 0u);
  send(mine, "Destroy");
}

}  // namespace
}  // namespace cvn::lib::richtext::testing
