// CvpRtf's class, creation, popup menu, commands, files and data link; its
// search, events, keys and clicks; and bad arguments of every method reaching
// the error block.
#include <filesystem>
#include <fstream>

#include "library/richtext/rtf.h"
#include "platform/gui/controls.h"
#include "tests/library/richtext/rtf_fixture.h"
#include "tests/support/function_override.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib::richtext::testing {
namespace {

// What the overridden hooks and stand-ins of a test saw.
std::vector<std::string> g_seen;

Value g_find_answer;  // what GetFindString answers in RecordingRtf

// A CvpRtf whose menu commands and hooks only record that they ran.
Value recording_class() {
  return class_function("RecordingRtf", [](ClassBuilder& b) {
    b.inherit(call("CVPRTF"))
        .method("Print", [](Call& c) { g_seen.push_back("Print " + std::to_string(c.count())); return c.self(); })
        .method("Find", [](Call& c) { g_seen.push_back("Find " + c.arg(1).as_str()); return N(-1); })
        .method("GetFindString", [](Call&) { return g_find_answer; })
        .method("Change", [](Call& c) { g_seen.push_back("Change"); return c.self(); })
        .method("SelChange", [](Call& c) { g_seen.push_back("SelChange"); return c.self(); });
  });
}

class RtfClassTest : public RtfTest {
 protected:
  void SetUp() override {
    RtfTest::SetUp();
    g_seen.clear();
    forget_after({"RecordingRtf"});
  }
};

TEST_F(RtfClassTest, TheClassItsBasesMembersAndStartValues) {
  const Value cls = call("CVPRTF");
  EXPECT_TRUE(cls.identical(call("CVPRTF")));
  EXPECT_EQ(rtf_state().init_class_runs, 1);
  const Value p = editor(false);
  EXPECT_EQ(send(p, "ClassName").as_str(), "CvpRtf");
  EXPECT_TRUE(send(p, "IsDerivedFrom", S("CvpActiveXControl")).as_log());
  EXPECT_TRUE(send(p, "IsDerivedFrom", S("DataRef")).as_log());
  EXPECT_FALSE(get(p, "Changed").as_log());
  EXPECT_TRUE(get(p, "UsesTab").as_log());
  EXPECT_TRUE(get(p, "UsePopupMenu").as_log());
  for (const char* unset : {"LeftPrintMargin", "TopPrintMargin", "RightPrintMargin", "BottomPrintMargin", "Printer",
                            "MultiLine", "Change", "SelChange", "PopupMenu"})
    EXPECT_TRUE(slot(p, unset).is_nil()) << unset;
  EXPECT_EQ(send(p, "EditBuffer").as_str(), "");
  EXPECT_EQ(send(p, "Status").as_int(), 0);
}

TEST_F(RtfClassTest, CreateStoresItsSettingsAndBuildsTheStandardMenu) {
  const Value p = editor();
  EXPECT_EQ(get(p, "CLSID").as_str(), "RICHTEXT.RichtextCtrl");
  EXPECT_EQ(slot(p, "Appearance").as_int(), 1);
  EXPECT_EQ(slot(p, "Scrollbars").as_int(), 3);
  const auto hide = calls_of(p, "HideSelection");
  ASSERT_EQ(hide.size(), 1u);
  EXPECT_EQ(hide[0].op, windows::ComOp::put);
  EXPECT_TRUE(hide[0].args.back().value.is_log() && !hide[0].args.back().value.as_log());
  EXPECT_FALSE(control(p)->design_mode());
  const Value menu = slot(p, "PopupMenu");
  ASSERT_TRUE(send(menu, "IsDerivedFrom", S("CvpMenu")).as_log());
  const char* captions[] = {"~Cut", "C~opy", "~Paste", "~Undo", "C~lear", nullptr, "~Print", nullptr, "~Find"};
  ASSERT_EQ(send(menu, "NumItems").as_int(), 9);
  for (int i = 1; i <= 9; ++i) {
    const Value item = send(menu, "GetItem", N(i));
    SCOPED_TRACE(i);
    ASSERT_TRUE(item.is_array());
    const auto& f = item.as_array()->items;
    if (captions[i - 1]) {
      EXPECT_EQ(f[0].as_str(), captions[i - 1]);
      EXPECT_TRUE(f[1].is_block());
    } else {
      EXPECT_TRUE(f[0].is_nil());
      EXPECT_TRUE(f[1].is_nil());
      EXPECT_EQ(f[2].as_int(), 4);
      EXPECT_EQ(f[3].as_int(), 0);
    }
  }
  EXPECT_EQ(errors().count(), 0u) << raised()[0];
}

TEST_F(RtfClassTest, MenuEntriesRunTheirCommandsAndFindOnlyAnEnteredText) {
  const Value p = editor(true, recording_class());
  const Value menu = slot(p, "PopupMenu");
  const struct {
    int item;
    const char* entered;  // what the find dialog answers
    std::vector<std::string> seen;
  } cases[] = {
      {7, "", {"Print 0"}},
      {9, "needle", {"Find needle"}},
      {9, "", {}},  // a cancelled dialog searches nothing
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.item);
    g_seen.clear();
    g_find_answer = S(k.entered);
    EXPECT_TRUE(gui::choose_menu_item(menu, k.item));
    EXPECT_EQ(g_seen, k.seen);
  }
  g_find_answer = NIL();
  // The edit entries send their messages.
  windows::clear_dll_log();
  for (int i = 1; i <= 5; ++i) gui::choose_menu_item(menu, i);
  std::vector<int64_t> sent;
  for (const auto& m : messages()) sent.push_back(m[0].as_int());
  EXPECT_EQ(sent, (std::vector<int64_t>{768, 769, 770, 772, 771}));
}

TEST_F(RtfClassTest, EditCommandsSendTheirMessageAndAnswerThePart) {
  const Value p = editor();
  put(p, "TextRTF", S("one two"));
  const struct {
    const char* method;
    int64_t msg;
  } cases[] = {{"Cut", 768}, {"Copy", 769}, {"Paste", 770}, {"Clear", 771}, {"Undo", 772}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.method);
    windows::clear_dll_log();
    EXPECT_TRUE(send(p, k.method).identical(p));
    const auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0].as_int(), k.msg);
    EXPECT_EQ(m[0][1].as_int(), 0);
    EXPECT_EQ(m[0][2].as_int(), 0);
    EXPECT_EQ(windows::dll_calls("SendMessageA")[0].in[0].as_int(), send(p, "GetHWND").as_int());
  }
  // Select "one", cut it, paste it back after undoing: the control did each.
  put(p, "SelStart", N(0));
  put(p, "SelLength", N(3));
  send(p, "Cut");
  EXPECT_EQ(get(p, "Text").as_str(), " two");
  send(p, "Undo");
  EXPECT_EQ(get(p, "Text").as_str(), "one two");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfClassTest, FilesClearChangedOnlyWhenTheControlSucceeded) {
  TempDir dir;
  const std::string file = dir.path() + "/saved.rtf";
  const Value p = editor();
  put(p, "TextRTF", S("saved text"));
  const struct {
    const char* what;
    const char* method;
    std::vector<Value> args;
    std::vector<std::string> raised;  // besides the control's own failure
    bool control_fails;
  } cases[] = {
      {"save", "SaveFile", {S(file)}, {}, false},
      {"load", "LoadFile", {S(file)}, {}, false},
      {"load a missing file", "LoadFile", {S(dir.path() + "/none.rtf")}, {}, true},
      {"no argument", "LoadFile", {}, {"CVP 3", "CVP 2"}, true},
      {"not a name", "SaveFile", {N(5)}, {"CVP 2"}, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    errors().answer(S("answered"));
    put(p, "Changed", L(true));
    control(p)->clear_calls();
    const Value answer = send(p, k.method, std::span<const Value>(k.args));
    EXPECT_EQ(calls_of(p, k.method).size(), 1u) << "the control is called all the same";
    std::vector<std::string> r = raised();
    if (k.control_fails) {
      ASSERT_FALSE(r.empty());
      EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "MVCOM");
      r.pop_back();
      EXPECT_TRUE(get(p, "Changed").as_log()) << "a failed call leaves the buffer changed";
      EXPECT_EQ(answer.as_str(), "answered");
    } else {
      EXPECT_FALSE(get(p, "Changed").as_log());
      EXPECT_TRUE(answer.identical(p));
    }
    EXPECT_EQ(r, k.raised);
  }
  errors().answer(NIL());
  EXPECT_EQ(get(p, "Text").as_str(), "saved text");
}

TEST_F(RtfClassTest, SetDataKeepsTheControlsReadingAndTheDataLinkFeedsIt) {
  const Value p = editor();
  const Value answer = send(p, "SetData", S("{\\rtf1 {\\b bold} plain}"));
  ASSERT_TRUE(answer.is_str());
  EXPECT_TRUE(answer.as_str().starts_with("{\\rtf1"));
  EXPECT_EQ(answer.as_str(), get(p, "TextRTF").as_str()) << "the control's own reading, not the text passed";
  EXPECT_EQ(get(p, "ChangedBuffer").as_str(), answer.as_str());
  EXPECT_EQ(get(p, "UndoBuffer").as_str(), answer.as_str());
  EXPECT_EQ(get(p, "Text").as_str(), "bold plain");
  // SetData() takes the data link's value and leaves both buffers alone.
  put(p, "DataLink", ev("{|x| IIf(PCount() == 0, 'linked text', x)}"));
  EXPECT_EQ(send(p, "SetData").as_str(), "linked text");
  EXPECT_EQ(get(p, "Text").as_str(), "linked text");
  EXPECT_EQ(get(p, "ChangedBuffer").as_str(), answer.as_str());
  // Without a link the editor is emptied.
  put(p, "DataLink", NIL());
  EXPECT_TRUE(send(p, "SetData", NIL()).is_nil());
  EXPECT_EQ(get(p, "Text").as_str(), "");
  // An edit is seen by the data link: Changed is marked.
  send(p, "SetData", S("start"));
  put(p, "SelStart", N(5));
  put(p, "SelText", S(" more"));
  EXPECT_FALSE(get(p, "Changed").as_log());
  send(p, "GetData");
  EXPECT_TRUE(get(p, "Changed").as_log());
  EXPECT_EQ(send(p, "EditBuffer").as_str(), get(p, "TextRTF").as_str());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfClassTest, DestroyDestroysOnlyTheMenuThePartMade) {
  // The standard menu goes with the part, and the member lets it go.
  Value p = editor();
  Value standard = slot(p, "PopupMenu");
  send(p, "Destroy");
  EXPECT_EQ(send(standard, "Status").as_int(), 0);
  EXPECT_TRUE(slot(p, "PopupMenu").is_nil());
  send(p, "Destroy");  // a second Destroy sends to no menu
  // Replaced by the program's menu: the standard one goes at once, the
  // program's stays with the program.
  p = editor();
  standard = slot(p, "PopupMenu");
  const Value mine = send(send(call("CVPMENU"), "New", p), "Create");
  put(p, "PopupMenu", mine);
  EXPECT_EQ(send(standard, "Status").as_int(), 0);
  send(p, "Destroy");
  EXPECT_EQ(send(mine, "Status").as_int(), 1);
  send(mine, "Destroy");
  // NIL in its place: nothing more to destroy.
  p = editor();
  put(p, "PopupMenu", NIL());
  send(p, "Destroy");
  EXPECT_EQ(errors().count(), 0u) << raised()[0];
}

TEST_F(RtfClassTest, ShowAppliesTheStoredSettingsThatHaveTheirType) {
  const Value p = editor(true);
  // Not shown: nothing is applied and the answer passes on.
  const Value hidden = editor(false);
  EXPECT_FALSE(send(hidden, "Show").as_log());
  EXPECT_TRUE(automation::design_mode_log(hidden).empty());
  EXPECT_EQ(raised(), std::vector<std::string>{"BASE 104"}) << "the window protocol's own complaint";
  errors().clear();
  // Shown: Appearance and Scrollbars go in design mode; MultiLine, still NIL,
  // is left unapplied and raises nothing.
  const size_t before = automation::design_mode_log(p).size();
  EXPECT_TRUE(send(p, "Show").as_log());
  EXPECT_EQ(automation::design_mode_log(p).size() - before, 4u);
  EXPECT_EQ(get(p, "Scrollbars").as_int(), 3);
  EXPECT_EQ(errors().count(), 0u) << raised()[0];
  // Once MultiLine is assigned, Show applies it too.
  put(p, "MultiLine", L(false));
  EXPECT_FALSE(get(p, "MultiLine").as_log());
  const size_t now = automation::design_mode_log(p).size();
  send(p, "Show");
  EXPECT_EQ(automation::design_mode_log(p).size() - now, 6u);
}

// --- search, events, keys --------------------------------------------------

class RtfEventsTest : public RtfClassTest {};

TEST_F(RtfEventsTest, FindSearchesOnFromTheSelectionToTheEnd) {
  const Value p = editor();
  put(p, "TextRTF", S("abc xyz abc xyz abc"));
  control(p)->clear_calls();
  EXPECT_EQ(send(p, "Find", S("")).as_int(), -1);
  EXPECT_EQ(send(p, "Find", S(""), N(3), N(9), N(4)).as_int(), -1);
  EXPECT_TRUE(calls_of(p, "Find").empty()) << "an empty text never reaches the control";
  // From the caret; each match is selected, so the next search goes on after it.
  const struct {
    std::vector<Value> args;
    int64_t found;
    std::vector<int64_t> passed;  // start, end, options as the control got them
  } cases[] = {
      {{S("abc")}, 0, {0, 19, 0}},
      {{S("abc")}, 8, {3, 19, 0}},
      {{S("abc")}, 16, {11, 19, 0}},
      {{S("abc")}, -1, {19, 19, 0}},
      {{S("xyz"), N(5), N(0)}, 12, {5, 19, 0}},
      {{S("XYZ"), N(0), N(0), N(4)}, -1, {0, 19, 4}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args[0].as_str() + " " + std::to_string(k.found));
    control(p)->clear_calls();
    EXPECT_EQ(send(p, "Find", std::span<const Value>(k.args)).as_int(), k.found);
    const auto find = calls_of(p, "Find");
    ASSERT_EQ(find.size(), 1u);
    std::vector<int64_t> passed;
    for (size_t i = 1; i < find[0].args.size(); ++i) passed.push_back(find[0].args[i].value.as_int());
    EXPECT_EQ(passed, k.passed);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfEventsTest, SpanSelTabsAndTheLineQueries) {
  const Value p = editor();
  put(p, "TextRTF", S("{\\rtf1\\pard\\tx720\\tx1440\\tx2160 a\\tab b\\par second line\\par third}"));
  // Span passes its default flags and answers the part.
  put(p, "SelStart", N(0));
  EXPECT_TRUE(send(p, "Span", S("a")).identical(p));
  const auto span = calls_of(p, "Span");
  ASSERT_EQ(span.size(), 1u);
  EXPECT_TRUE(span[0].args[1].value.as_log());
  EXPECT_FALSE(span[0].args[2].value.as_log());
  // Tab stops: the index is held to SelTabCount, for reading and writing.
  put(p, "SelStart", N(0));
  put(p, "SelLength", N(0));
  ASSERT_EQ(get(p, "SelTabCount").as_int(), 3);
  EXPECT_EQ(send(p, "SelTabs", N(99)).as_int(), 2160);
  EXPECT_EQ(send(p, "SelTabs", N(1)).as_int(), 720);
  control(p)->clear_calls();
  send(p, "SelTabs", N(99), N(2880));
  const auto tabs = calls_of(p, "SelTabs");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].op, windows::ComOp::put);
  EXPECT_EQ(tabs[0].args[0].value.as_int(), 3);
  EXPECT_EQ(send(p, "SelTabs", N(3)).as_int(), 2880);
  // Lines: the control's line of a position, the start of a line through 187.
  const int64_t second = send(p, "GetLineFromChar", N(6)).as_int();
  EXPECT_EQ(second, 1);
  windows::clear_dll_log();
  EXPECT_EQ(send(p, "GetLineStart", N(1)).as_int(), 5);
  const auto m = messages(187);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][1].as_int(), 1);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfEventsTest, TheCursorPositionFromItsPackedAnswer) {
  const Value p = editor();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  put(p, "TextRTF", S(text));
  put(p, "SelStart", N(14));  // in the third line
  const int64_t packed = windows::send_message({.hwnd = static_cast<uint32_t>(send(p, "GetHWND").as_int()), .msg = 1062, .wparam = 14});
  const int64_t x = packed & 0xFFFF, y = (packed >> 16) & 0xFFFF;
  ASSERT_GT(y, 0);
  // y from the bottom (SystemOrigin .F.) and from the top.
  const int64_t height = send(p, "CurrentSize").as_array()->items[1].as_int();
  ASSERT_EQ(height, 200);
  put(p, "SystemOrigin", L(false));
  EXPECT_EQ(ints(send(p, "GetCursorPos")), (std::vector<int64_t>{x, 200 - y}));
  put(p, "SystemOrigin", L(true));
  EXPECT_EQ(ints(send(p, "GetCursorPos")), (std::vector<int64_t>{x, y}));
  // Scrolled below the caret: the caret is above the view, a negative y.
  windows::send_message({.hwnd = static_cast<uint32_t>(send(p, "GetHWND").as_int()), .msg = 0xB6, .wparam = 0, .lparam = 20});
  const std::vector<int64_t> above = ints(send(p, "GetCursorPos"));
  EXPECT_LT(above[1], 0);
  EXPECT_GT(above[1], -1000);
}

TEST_F(RtfEventsTest, TheFindDialogGivesTheFocusBack) {
  const Value p = editor();
  std::vector<std::string> asked;
  static std::vector<std::string>* log;
  log = &asked;
  static Value answer;
  FunctionOverride pick("CVPPICKSTRING", [](Call& c) {
    log->push_back(c.arg(3).as_str() + "/" + c.arg(4).as_str() + (c.arg(1).identical(call("APPDESKTOP")) ? " desktop" : ""));
    return answer;
  }, 4);
  FunctionOverride focus("SETAPPFOCUS", [](Call& c) {
    log->push_back(std::string("focus ") + send(c.arg(1), "ClassName").as_str());
    return Value();
  }, 1);
  for (const Value& a : {S("typed"), S("")}) {
    asked.clear();
    answer = a;
    EXPECT_EQ(send(p, "GetFindString").as_str(), a.as_str());
    EXPECT_EQ(asked, (std::vector<std::string>{"Find/Find desktop", "focus CvpRtf"}));
  }
  answer = Value();
}

TEST_F(RtfEventsTest, ControlEventsArePostedAndHandledByHookAndBlock) {
  const Value p = editor(true, recording_class());
  // A block subscribed to the event shows whether the base saw it.
  ev("M->baseSaw := 0");
  send(p, "SubscribeEvent", N(1), ev("{|| M->baseSaw++}"));
  screen::reset_app_events();
  for (int id : {1, 2}) EXPECT_TRUE(send(p, "COMDefaultHandler", N(id)).is_nil());
  EXPECT_EQ(ev("M->baseSaw").as_int(), 0);
  ASSERT_EQ(screen::app_events_pending(), 2u);
  const screen::AppEventRecord first = screen::take_app_event(0, "test");
  EXPECT_EQ(first.code, 1049176);
  EXPECT_TRUE(first.mp1.is_nil() && first.mp2.is_nil());
  EXPECT_TRUE(first.source.identical(p));
  EXPECT_EQ(screen::take_app_event(0, "test").code, 1049177);
  // HandleEvent: the hook, then the block (.T.), or the base's answer.
  const Value base_answer = send_super(p, "CvpActiveXControl", "HandleEvent", N(1049176), NIL(), NIL());
  ev("M->got := NIL");
  const struct {
    int64_t event;
    bool block;
    const char* hook;
  } cases[] = {{1049176, true, "Change"}, {1049176, false, "Change"}, {1049177, true, "SelChange"},
               {1049177, false, "SelChange"}, {1048999, false, nullptr}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.event);
    g_seen.clear();
    const char* member = k.event == 1049177 ? "SelChange" : "Change";
    put(p, member, k.block ? ev("{|a, b, o| M->got := {a, b, o}}") : NIL());
    const Value answer = send(p, "HandleEvent", N(k.event), N(7), S("x"));
    if (k.block) {
      EXPECT_TRUE(answer.as_log());
      const Value got = ev("M->got");
      EXPECT_EQ(got.as_array()->items[0].as_int(), 7);
      EXPECT_TRUE(got.as_array()->items[2].identical(p));
    } else {
      EXPECT_TRUE(answer.identical(base_answer) || (answer.is_nil() && base_answer.is_nil()));
    }
    EXPECT_EQ(g_seen, k.hook ? std::vector<std::string>{k.hook} : std::vector<std::string>{});
    put(p, member, NIL());
  }
  // A real change of the text comes the same road.
  screen::reset_app_events();
  put(p, "Change", ev("{|| M->got := 'changed'}"));
  put(p, "SelText", S("typed"));
  pump_events();
  EXPECT_EQ(ev("M->got").as_str(), "changed");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(RtfEventsTest, TheRightButtonAndTheKeys) {
  const Value p = editor();
  const Value menu = slot(p, "PopupMenu");
  const uint32_t control_window = automation::control_hwnd(p);
  auto shown = [&] { return gui::popup_calls(menu).len(); };
  auto keys_to_control = [&] {
    size_t n = 0;
    for (const windows::Message& m : windows::message_log())
      if (m.hwnd == control_window && m.msg == 256) ++n;
    return n;
  };
  // RbUp: shown at the point with 2 and 710, unless the menu is off or not an object.
  EXPECT_TRUE(send(p, "RbUp", A({N(5), N(6)})).identical(p));
  ASSERT_EQ(shown(), 1u);
  const Value call1 = gui::popup_calls(menu).as_array()->items[0];
  EXPECT_EQ(ints(call1.as_array()->items[1]), (std::vector<int64_t>{5, 6}));
  EXPECT_EQ(call1.as_array()->items[2].as_int(), 2);
  EXPECT_EQ(call1.as_array()->items[3].as_int(), 710);
  put(p, "UsePopupMenu", L(false));
  send(p, "RbUp", A({N(5), N(6)}));
  EXPECT_EQ(shown(), 1u);
  // Keys typed while the editor has the focus: a table of key, setting, the
  // menus shown and the key-downs the control got (all but a Tab the site
  // takes back for the window protocol).
  const struct {
    const char* what;
    int64_t key;
    bool use_popup, uses_tab;
    size_t popups, to_control;
  } cases[] = {
      {"Shift+F10 with the menu off", 196729, false, true, 0, 1},
      {"Shift+F10 at the caret", 196729, true, true, 1, 1},
      {"Tab kept by the control", 9, true, true, 0, 1},
      {"Tab taken back by the site", 9, true, false, 0, 0},
      {"Up", 65574, true, true, 0, 1},
      {"Left", 65573, true, true, 0, 1},
      {"Esc", 27, true, true, 0, 1},
      {"another key", 65572, true, true, 0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    put(p, "UsePopupMenu", L(k.use_popup));
    put(p, "UsesTab", L(k.uses_tab));
    const size_t popups = shown();
    windows::clear_message_log();
    type_keys(p, {k.key});
    EXPECT_EQ(shown() - popups, k.popups);
    EXPECT_EQ(keys_to_control(), k.to_control);
  }
  // Shift+F10 without a menu object goes to the base, which shows nothing.
  put(p, "UsePopupMenu", L(true));
  put(p, "PopupMenu", L(true));  // not an object: nothing is sent PopUp
  const size_t before = shown();
  EXPECT_TRUE(send(p, "Keyboard", N(196729)).identical(p));
  EXPECT_EQ(shown(), before);
  send(p, "RbUp", A({N(1), N(1)}));
  // The site hook: a Tab key-down is posted back as the part's key when the
  // part does not let the control keep it.
  screen::reset_app_events();
  put(p, "UsesTab", L(true));
  EXPECT_EQ(send(p, "ControlSiteKeyboard", N(256), N(9), N(0), N(0)).as_int(), 1);
  EXPECT_EQ(screen::app_events_pending(), 0u);
  put(p, "UsesTab", L(false));
  EXPECT_EQ(send(p, "ControlSiteKeyboard", N(256), N(9), N(0), N(0)).as_int(), 0);
  ASSERT_EQ(screen::app_events_pending(), 1u);
  const screen::AppEventRecord tab = screen::take_app_event(0, "test");
  EXPECT_EQ(tab.code, 1048580);
  EXPECT_EQ(tab.mp1.as_int(), 9);
  EXPECT_EQ(send(p, "ControlSiteKeyboard", N(257), N(9), N(0), N(0)).as_int(), 1);
  EXPECT_EQ(errors().count(), 0u) << raised()[0];
}

// A cursor key typed while the editor has the focus reaches the control, with
// Shift held when it is, so Shift extends the selection from where it was
// anchored, a plain arrow moves the caret, and Ctrl reaches the control too.
TEST_F(RtfEventsTest, ShiftWithTheCursorKeysExtendsTheSelection) {
  const Value p = editor();
  put(p, "Text", S("abc\r\ndef\r\nghi"));  // d is at 5, g at 10; a break counts two
  constexpr int64_t kShift = 131072, kCtrl = 524288, kUp = 65574, kDown = 65576, kLeft = 65573, kRight = 65575,
                    kHome = 65572, kEnd = 65571;
  const struct {
    const char* what;
    std::vector<int64_t> keys;
    int64_t sel_start, sel_length;
  } cases[] = {
      {"Shift+Left", {kShift + kLeft}, 5, 1},
      {"Shift+Left twice", {kShift + kLeft, kShift + kLeft}, 3, 3},
      {"Shift+Right", {kShift + kRight}, 6, 1},
      {"Shift+Right and back", {kShift + kRight, kShift + kLeft}, 6, 0},
      {"Shift+Up", {kShift + kUp}, 1, 5},
      {"Shift+Down", {kShift + kDown}, 6, 5},
      {"Shift+Home", {kShift + kHome}, 5, 1},
      {"Shift+End", {kShift + kEnd}, 6, 2},
      {"Ctrl+Shift+Home", {kCtrl + kShift + kHome}, 0, 6},
      {"Ctrl+Shift+End", {kCtrl + kShift + kEnd}, 6, 7},
      {"Ctrl+Home", {kCtrl + kHome}, 0, 0},
      {"Home after a selection ends it", {kShift + kRight, kShift + kRight, kHome}, 5, 0},
      {"Left ends a selection at its start", {kShift + kRight, kLeft}, 6, 0},
      {"Left moves the caret", {kLeft}, 5, 0},
      {"Right moves the caret", {kRight}, 7, 0},
      {"Up goes to the line above", {kUp}, 1, 0},
      {"Down goes to the line below", {kDown}, 11, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    put(p, "SelStart", N(6));
    for (int64_t key : k.keys) type_keys(p, {key});
    EXPECT_EQ(get(p, "SelStart").as_int(), k.sel_start);
    EXPECT_EQ(get(p, "SelLength").as_int(), k.sel_length);
    EXPECT_FALSE(windows::key_down(windows::kVkShift));
  }
  EXPECT_EQ(errors().count(), 0u);
}

// Every method with a wrong count or wrong types: the error block hears of it
// (through CVPException or Exception) and nothing breaks.
TEST_F(RtfEventsTest, BadArgumentsOfEveryMethodReachTheErrorBlock) {
  const Value p = editor();
  const Value fresh = editor(false);
  const struct {
    const char* method;
    std::vector<Value> args;
    const char* first;  // the first error raised
    bool on_fresh = false;
  } cases[] = {
      {"Find", {}, "CVP 3"},
      {"Find", {N(1)}, "CVP 2"},
      {"Find", {S("a"), S("b")}, "CVP 2"},
      {"Find", {S("a"), N(0), L(true)}, "CVP 2"},
      {"Find", {S("a"), N(0), N(0), S("o")}, "CVP 2"},
      {"Span", {N(1)}, "CVP 2"},
      {"Span", {S("a"), N(1)}, "CVP 2"},
      {"Span", {S("a"), L(true), S("x")}, "CVP 2"},
      {"SelTabs", {}, "CVP 3"},
      {"SelTabs", {S("1")}, "CVP 2"},
      {"SelTabs", {N(1), S("x")}, "CVP 2"},
      {"GetLineFromChar", {}, "CVP 3"},
      {"GetLineFromChar", {S("x")}, "CVP 2"},
      {"GetLineStart", {}, "CVP 3"},
      {"GetLineStart", {A({})}, "CVP 2"},
      {"RbUp", {A({N(1)})}, "CVP 2"},
      {"RbUp", {N(3)}, "CVP 2"},
      {"Keyboard", {S("k")}, "CVP 2"},
      {"HandleEvent", {N(1)}, "CVP 3"},
      {"HandleEvent", {S("e"), NIL(), NIL()}, "CVP 2"},
      {"LoadFile", {}, "CVP 3"},
      {"SaveFile", {A({})}, "CVP 2"},
      {"Print", {S("printer")}, "CVP 2"},
      {"Print", {NIL(), N(3)}, "CVP 2"},
      {"PrintRect", {N(1), A({})}, "BASE 2"},
      {"PrintWYSIWYG", {}, "CVP 104"},
      {"SetPrinter", {S("not a printer")}, "BASE 2"},
      {"SetPrinter", {S("not a printer")}, "BASE 2", true},
      {"SetSelBold", {N(1)}, "CVP 2"},
      {"SetSelBold", {L(true)}, "CVP 104", true},
      {"SetScrollbars", {S("3")}, "CVP 2"},
      {"SetMultiLine", {N(1)}, "CVP 2"},
      {"SetUsePopupMenu", {N(1)}, "CVP 2"},
      {"SetPopupMenu", {p}, "CVP 2"},
      {"COMDefaultHandler", {S("id")}, ""},
      {"ControlSiteKeyboard", {}, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.method) + (k.on_fresh ? " (not created)" : ""));
    errors().clear();
    send(k.on_fresh ? fresh : p, k.method, std::span<const Value>(k.args));
    const std::vector<std::string> r = raised();
    ASSERT_FALSE(r.empty());
    if (*k.first) {
      EXPECT_EQ(r[0], k.first);
    }
  }
}

}  // namespace
}  // namespace cvn::lib::richtext::testing
