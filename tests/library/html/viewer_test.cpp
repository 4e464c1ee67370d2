// CvpHTMLViewer over the simulated web-browser control: creation and the
// subscribed events, the routing of control events (posted or answered at
// once), the event methods and their blocks, SetHTML with texts and tag
// objects and its page files, Navigate with post data, its attempts and its
// bounded waits in the stepped and stuck modes, the history commands, the
// erasing of pages, bad arguments, and a form showing a page.
#include "library/html/viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/library.h"
#include "platform/controls/browser/browser.h"
#include "platform/controls/browser/resources.h"
#include "platform/gui/window.h"
#include "platform/runtime/environment.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "tests/platform/automation/automation_fixture.h"
#include "tests/support/function_override.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib::html {
namespace {

namespace browser = controls::browser;
using automation::testing::AutomationTest;
using windows::Variant;

// Runs the viewer class over a simulated browser control that records its calls, requests and
// loads, so tests can compare what the viewer sent with what it keeps in its members. An event of
// the control enters through COMDefaultHandler, which either posts it or gets the answer at once.
// deliver() passes posted events to HandleEvent, which runs the event method and then the block,
// while posted() just collects them. make_viewer() lists its viewers so that TearDown can destroy
// them before the library detaches. SLEEP is replaced by counting_sleep, so bounded waits take no
// time and g_sleeps holds their length.
Value n(int64_t v) { return Value::integer(v); }
Value s(std::string v) { return Value::str(std::move(v)); }
Value t() { return Value::logical(true); }
Value f() { return Value::logical(false); }

// What the overridden Sleep saw, and the browser it steps.
struct Sleeps {
  int calls = 0;
  // Total of the hundredths of a second asked for, compared with kMaxWaitHundredths.
  int64_t asked = 0;
  // Null leaves the control where it is during a Sleep; the assignment g_sleeps = {} also resets
  // this.
  browser::WebBrowser* stepping = nullptr;
};
// Global, because counting_sleep is a plain function and has nowhere else to keep its counts;
// SetUp resets it for each test.
Sleeps g_sleeps;

Value counting_sleep(Call& c) {
  ++g_sleeps.calls;
  g_sleeps.asked += c.arg(1).as_int();
  // Lets the control move on by one step per Sleep, as time would, so a wait for its ready state
  // can end.
  if (g_sleeps.stepping) g_sleeps.stepping->step();
  return Value();
}

// The tag objects of the HTML-building library: ToHTML answers the member Html.
void define_tag(ClassBuilder& b) {
  b.var("Html");
  b.method("ToHTML", [](Call& c) { return slot(c.self(), "Html"); });
}
Value tag(std::string html) {
  Value o = send(class_function("PlxTag", define_tag), "New");
  slot(o, "Html") = s(std::move(html));
  return o;
}

class ViewerTest : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    ASSERT_EQ(attach(), 1);
    ASSERT_FALSE(dir_.path().empty());
    // SetHTML makes its page files here, where tests can read and count them.
    environment().temp_dir = dir_.path();
    browser::clear_web_resources();
    g_sleeps = {};
    // Held by pointer, so that TearDown can end the override before it detaches the library.
    sleep_ = std::make_unique<testing::FunctionOverride>("SLEEP", counting_sleep, 1);
    forget_after({"PlxTag"});
    record_live_counts();
  }
  void TearDown() override {
    // Some tests destroy their viewer themselves or along with its form; one without a window is
    // passed over.
    for (const Value& v : viewers_)
      if (gui::part_state(v) && gui::part_state(v)->hwnd) send(v, "Destroy");
    viewers_.clear();
    sleep_.reset();
    browser::clear_web_resources();
    environment().temp_dir.clear();  // the next test's directory is made before its set-up
    detach();
    AutomationTest::TearDown();
  }

  static Value viewer_class() { return call_function("CVPHTMLVIEWER", {}); }
  Value make_viewer() {
    Value v = send(viewer_class(), "New");
    send(v, "Create", Value(), Value(), Value::array({n(10), n(10)}), Value::array({n(300), n(200)}));
    viewers_.push_back(v);
    return v;
  }
  static browser::WebBrowser* web(const Value& v) {
    // Null if the viewer hosts no control yet or one of another kind.
    return dynamic_cast<browser::WebBrowser*>(automation::hosted_control(v));
  }
  // The events posted so far, taken off the queue and handled; answers their numbers.
  static std::vector<int64_t> deliver() {
    std::vector<int64_t> codes;
    // The count is asked for again on each pass, so events posted by a handler or its block are
    // delivered too.
    while (screen::app_events_pending() > 0) {
      const screen::AppEventRecord e = screen::take_app_event(0, "deliver");
      if (e.code == 0) break;
      codes.push_back(e.code);
      // An event whose source is not an object is still listed in the answer but goes to no
      // handler.
      if (e.source.is_object()) send(e.source, "HandleEvent", n(e.code), e.mp1, e.mp2);
    }
    return codes;
  }
  // Empties the queue without calling HandleEvent, so no event method or block runs and the
  // members keep the values they had.
  static std::vector<screen::AppEventRecord> posted() {
    std::vector<screen::AppEventRecord> out;
    while (screen::app_events_pending() > 0) {
      screen::AppEventRecord e = screen::take_app_event(0, "posted");
      if (e.code == 0) break;
      out.push_back(std::move(e));
    }
    return out;
  }
  std::string page(const std::string& name, const std::string& html) {
    dir_.write(name, html);
    // The division binds tighter than the plus, so dir_ joins its path and the name first and
    // FILE: goes in front.
    return "FILE:" + dir_ / name;
  }
  static std::vector<std::string> tmp_files(const Value& v) {
    std::vector<std::string> out;
    // A TmpFiles that is not an array, such as NIL, gives an empty list.
    if (const ArrayData* a = slot(v, "TmpFiles").as_array())
      for (const Value& x : a->items) out.push_back(x.as_str());
    return out;
  }
  // Failed calls are counted as well, and the control's list keeps growing, so tests compare the
  // counts before and after a step.
  static int control_calls(const Value& v, std::string_view name) {
    int k = 0;
    for (const auto& e : web(v)->calls())
      if (e.name == name) ++k;
    return k;
  }
  // at() throws for an error that was not raised, so the test fails there and reads nothing past
  // the end.
  int64_t gen(size_t i) { return get(errors().errors().at(i), "genCode").as_int(); }

  testing::TempDir dir_;
  std::vector<Value> viewers_;
  std::unique_ptr<testing::FunctionOverride> sleep_;
};

// --- creation and subscriptions ---

TEST_F(ViewerTest, InitAndCreateSetTheStartValuesAndTheControl) {
  const Value v = send(viewer_class(), "New");
  viewers_.push_back(v);
  EXPECT_TRUE(is_derived_from(v, automation::activex_control_class()));
  EXPECT_EQ(viewer_state().init_class_runs, 1);
  EXPECT_EQ(slot(v, "TmpFiles").len(), 0u);
  EXPECT_TRUE(slot(v, "CanNavigate").as_log());
  EXPECT_TRUE(slot(v, "CanNavigateOld").as_log());
  EXPECT_EQ(slot(v, "HTML").as_str(), "");
  EXPECT_EQ(slot(v, "HTMLOld").as_str(), "");
  EXPECT_TRUE(slot(v, "URL").is_nil());
  EXPECT_EQ(get(v, "DocumentTitle").as_str(), "");
  EXPECT_EQ(get(v, "StatusText").as_str(), "");
  EXPECT_FALSE(get(v, "Loading").as_log());
  EXPECT_EQ(get(v, "PercentLoaded").as_int(), 100);
  EXPECT_TRUE(get(v, "ReCreateHandle").as_log());
  for (const char* member : {"BeforeNavigate", "NavigateComplete", "StatustextChange", "ProgressChange",
                             "DownloadBegin", "DownloadComplete", "DocumentComplete", "TitleChange",
                             "FrameBeforeNavigate", "FrameNavigateComplete", "LoadError"})
    EXPECT_TRUE(get(v, member).is_nil()) << member;
  send(v, "Create", Value(), Value(), Value::array({n(10), n(10)}), Value::array({n(300), n(200)}));
  EXPECT_EQ(get(v, "CLSID").as_str(), "Shell.Explorer");
  ASSERT_TRUE(web(v));
  EXPECT_EQ(send(v, "Status").as_int(), 1);
}

TEST_F(ViewerTest, TheSubscribedCompleteEventsEndLoadingAndArePosted) {
  const Value v = make_viewer();
  for (const auto& [dispid, event] : {std::pair{252, viewer_event::kNavigateComplete},
                                      std::pair{259, viewer_event::kDocumentComplete}}) {
    // Set by hand, so that its fall to false can come from nothing but the event.
    slot(v, "Loading") = t();
    std::vector<Variant> args(10);
    args[1] = s("FILE:/x.htm");
    send(v, "COMDefaultHandler", n(dispid), Value(), s("FILE:/x.htm"));
    // Loading ends while the posted event is still in the queue: the handler changes it before
    // HandleEvent has run.
    EXPECT_FALSE(get(v, "Loading").as_log()) << dispid;
    const auto events = posted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, event);
    EXPECT_EQ(events[0].mp1.as_str(), "FILE:/x.htm");
    EXPECT_TRUE(events[0].mp2.is_nil());
    EXPECT_EQ(events[0].source.as_object(), v.as_object());
  }
}

TEST_F(ViewerTest, ANavigationPostsItsEventsAndAnswersBeforeNavigateAtOnce) {
  const Value v = make_viewer();
  const std::string url = page("p.htm", "<title>Menu</title><p>Cod</p>");
  bool asked_at_once = false;
  put(v, "BeforeNavigate", make_block([&](Call& c) {
        // An empty queue shows that the block runs inside the control's request, ahead of the
        // first posted event of the navigation.
        asked_at_once = screen::app_events_pending() == 0 && c.arg(1).as_str() == url;
        return Value();
      }));
  send(v, "Navigate", s(url));
  EXPECT_TRUE(asked_at_once);
  EXPECT_FALSE(get(v, "Loading").as_log());  // the subscribed blocks ran at once
  // The progress events that raise this to 100 are posted and wait for deliver().
  EXPECT_EQ(get(v, "PercentLoaded").as_int(), 0);
  const std::vector<int64_t> want = {viewer_event::kDownloadBegin,     viewer_event::kProgressChange,
                                     viewer_event::kStatusTextChange,  viewer_event::kProgressChange,
                                     viewer_event::kStatusTextChange,  viewer_event::kNavigateComplete,
                                     viewer_event::kTitleChange,       viewer_event::kDownloadComplete,
                                     viewer_event::kDocumentComplete};
  EXPECT_EQ(deliver(), want);
  EXPECT_EQ(get(v, "DocumentTitle").as_str(), "Menu");
  EXPECT_EQ(get(v, "StatusText").as_str(), "");
  EXPECT_EQ(get(v, "PercentLoaded").as_int(), 100);
  EXPECT_FALSE(get(v, "Loading").as_log());
  EXPECT_EQ(send(v, "LocationURL").as_str(), url);  // late, to the control
  EXPECT_EQ(errors().count(), 0u);
}

// --- routing and the event methods ---

TEST_F(ViewerTest, COMDefaultHandlerPostsSevenEventsAndPassesTheRestToTheBase) {
  const Value v = make_viewer();
  struct Case {
    int dispid;
    std::vector<Value> params;
    int64_t event;
    Value mp1, mp2;
  };
  const Case cases[] = {
      {102, {s("Opening")}, viewer_event::kStatusTextChange, s("Opening"), Value()},
      {104, {}, viewer_event::kDownloadComplete, Value(), Value()},
      {106, {}, viewer_event::kDownloadBegin, Value(), Value()},
      {108, {n(5), n(10)}, viewer_event::kProgressChange, n(5), n(10)},
      {113, {s("Title")}, viewer_event::kTitleChange, s("Title"), Value()},
      {201, {s("FILE:/f.htm")}, viewer_event::kFrameNavigateComplete, s("FILE:/f.htm"), Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dispid);
    std::vector<Value> args{n(c.dispid)};
    args.insert(args.end(), c.params.begin(), c.params.end());
    EXPECT_TRUE(send(v, "COMDefaultHandler", args).is_nil());
    const auto events = posted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, c.event);
    EXPECT_EQ(events[0].mp1.letter(), c.mp1.letter());
    EXPECT_EQ(events[0].mp2.letter(), c.mp2.letter());
  }
  // 250 and 271 reach the methods through the base, Cancel by reference.
  put(v, "BeforeNavigate", make_block([](Call&) { return t(); }));
  auto cancel = make<Cell>(f());
  // The cell is passed by reference as the last parameter; the block's true is written into it,
  // which is how the control learns to cancel.
  send(v, "COMDefaultHandler", n(250), Value(), s("u"), n(0), s(""), Value(), s(""), ref_to(cancel));
  EXPECT_TRUE(cancel->value.as_log());
  put(v, "LoadError", make_block([](Call&) { return t(); }));
  cancel->value = f();
  slot(v, "Loading") = t();
  send(v, "COMDefaultHandler", n(271), Value(), s("u"), s(""), n(404), ref_to(cancel));
  EXPECT_TRUE(cancel->value.as_log());
  EXPECT_FALSE(get(v, "Loading").as_log());
  // Neither of the two was posted: the control needs their answer before it can go on.
  EXPECT_EQ(posted().size(), 0u);
}

TEST_F(ViewerTest, FrameNavigationIsCancelledOnlyByALogicalTrue) {
  const Value v = make_viewer();
  auto cancel = make<Cell>(f());
  auto frame = [&] {
    // Cleared first, so that the answer comes from this call and not from the one before.
    cancel->value = f();
    send(v, "COMDefaultHandler", n(200), s("FILE:/f.htm"), n(0), s("f"), Value(), s(""), ref_to(cancel));
    return cancel->value;
  };
  // Without a block a CanNavigate of false cancels the frame. The call then copies CanNavigateOld
  // back, so the cases below start from a CanNavigate of true.
  slot(v, "CanNavigate") = f();
  slot(v, "CanNavigateOld") = t();
  EXPECT_TRUE(frame().as_log());
  EXPECT_TRUE(slot(v, "CanNavigate").as_log());  // CanNavigateOld put back
  // The number 1 and the text T are not taken as true, and the cell has to stay logical: the
  // block's value is not copied into it as it is.
  for (const Value& answer : {Value(), n(1), s("T"), f()}) {
    put(v, "FrameBeforeNavigate", make_block([answer](Call&) { return answer; }));
    const Value got = frame();
    ASSERT_TRUE(got.is_log());
    EXPECT_FALSE(got.as_log());
  }
  put(v, "FrameBeforeNavigate", make_block([](Call&) { return t(); }));
  EXPECT_TRUE(frame().as_log());
}

TEST_F(ViewerTest, HandleEventRunsTheMethodThenTheBlockForAllElevenEvents) {
  const Value v = make_viewer();
  struct Case {
    int64_t event;
    const char* member;
    Value mp1, mp2;
    // True where the block's answer becomes the answer of HandleEvent; for the others HandleEvent
    // answers the viewer whatever the block says.
    bool decides;
    Value method_answer;  // without a block (NIL: the viewer)
  };
  const Case cases[] = {
      {viewer_event::kBeforeNavigate, "BeforeNavigate", s("u"), s("post"), true, f()},
      {viewer_event::kNavigateComplete, "NavigateComplete", s("u"), Value(), false, Value()},
      {viewer_event::kDocumentComplete, "DocumentComplete", s("u"), Value(), false, Value()},
      {viewer_event::kLoadError, "LoadError", s("u"), n(404), true, f()},
      {viewer_event::kStatusTextChange, "StatustextChange", s("Done"), Value(), false, Value()},
      {viewer_event::kProgressChange, "ProgressChange", n(1), n(2), false, Value()},
      {viewer_event::kDownloadBegin, "DownloadBegin", Value(), Value(), false, Value()},
      {viewer_event::kDownloadComplete, "DownloadComplete", Value(), Value(), false, Value()},
      {viewer_event::kTitleChange, "TitleChange", s("T"), Value(), false, Value()},
      {viewer_event::kFrameBeforeNavigate, "FrameBeforeNavigate", s("u"), n(0), true, f()},
      {viewer_event::kFrameNavigateComplete, "FrameNavigateComplete", s("u"), Value(), false, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const Value without = send(v, "HandleEvent", n(c.event), c.mp1, c.mp2);
    if (c.method_answer.is_nil()) {
      EXPECT_EQ(without.as_object(), v.as_object());
    } else {
      EXPECT_EQ(without.letter(), c.method_answer.letter());
      EXPECT_EQ(without.as_log(), c.method_answer.as_log());
    }
    std::vector<Value> seen;
    put(v, c.member, make_block([&seen](Call& call) {
          // Copied out, as the arguments are checked after the call: the two parameters and the
          // viewer as the third.
          seen.assign(call.args().begin(), call.args().end());
          return s("answer");
        }));
    const Value with = send(v, "HandleEvent", n(c.event), c.mp1, c.mp2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].letter(), c.mp1.letter());
    EXPECT_EQ(seen[1].letter(), c.mp2.letter());
    EXPECT_EQ(seen[2].as_object(), v.as_object());
    if (c.decides) {
      EXPECT_EQ(with.as_str(), "answer");
    } else {
      EXPECT_EQ(with.as_object(), v.as_object());
    }
    // The block refers to seen, which ends with this pass, so it must not stay in the member.
    put(v, c.member, Value());
  }
  // What the methods kept.
  EXPECT_EQ(get(v, "StatusText").as_str(), "Done");
  EXPECT_EQ(get(v, "DocumentTitle").as_str(), "T");
  // Any other event goes to the base.
  const std::vector<Value> other{n(1049325), Value(), Value()};
  // send_as runs the base class's method on the same viewer, so both answers come from the same
  // code if the event is passed on.
  EXPECT_EQ(send(v, "HandleEvent", other).letter(), send_as(v, "CvpActiveXControl", intern("HandleEvent"), other).letter());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ViewerTest, StatusTitleAndProgressTakeTheirValues) {
  const Value v = make_viewer();
  struct Progress {
    Value progress, max;
    int64_t percent;
  };
  // The share is cut to a whole number and held between 0 and 100: 1 of 3 gives 33, 5 of 3 gives
  // 100, and -1 of 100 gives 0. A maximum of 0 also gives 0.
  const Progress cases[] = {{n(50), n(200), 25}, {n(1), n(3), 33}, {n(5), n(3), 100},
                            {n(7), n(0), 0},     {n(-1), n(100), 0}, {Value::number(2.5), n(10), 25}};
  for (const Progress& p : cases) {
    send(v, "ProgressChange", p.progress, p.max);
    EXPECT_EQ(get(v, "PercentLoaded").as_int(), p.percent) << p.progress.as_num() << "/" << p.max.as_num();
  }
  send(v, "StatustextChange", s("Busy"));
  EXPECT_EQ(get(v, "StatusText").as_str(), "Busy");
  send(v, "StatustextChange", Value());
  // NIL becomes an empty text, so StatusText keeps its type.
  EXPECT_EQ(get(v, "StatusText").as_str(), "");
  send(v, "TitleChange", s("Page"));
  EXPECT_EQ(get(v, "DocumentTitle").as_str(), "Page");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ViewerTest, LoadErrorStopsOnBusyGivesUpOnCancelledAndGoesOnOtherwise) {
  const Value v = make_viewer();
  struct Case {
    int64_t code;
    // True gives up on the page; false lets a caller such as Navigate try again.
    bool answer;
    bool stops;
    bool loading_after;
  };
  // The codes are compared as signed 32-bit values. 2147942570 - 4294967296 is -2147024726, so the
  // third row has the bits of the first and is still treated like the plain 404.
  const Case cases[] = {{-2147024726, false, true, true},
                        {-2147023673, true, false, false},
                        {2147942570, false, false, true},  // the busy code read unsigned matches nothing
                        {404, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    slot(v, "Loading") = t();
    const int stops = control_calls(v, "Stop");
    const Value answer = send(v, "LoadError", s("u"), n(c.code));
    EXPECT_EQ(answer.as_log(), c.answer);
    EXPECT_EQ(control_calls(v, "Stop") - stops, c.stops ? 1 : 0);
    EXPECT_EQ(get(v, "Loading").as_log(), c.loading_after);
  }
}

// --- SetHTML and its pages ---

TEST_F(ViewerTest, SetHTMLWithNothingChangesNothing) {
  const Value v = make_viewer();
  for (const Value& nothing : {Value(), s(""), Value::array()}) {
    // SetHTML answers the previous HTML, which is still empty here.
    EXPECT_EQ(send(v, "SetHTML", nothing).as_str(), "");
  }
  EXPECT_TRUE(tmp_files(v).empty());
  EXPECT_TRUE(web(v)->requests().empty());
  // A tag whose HTML is empty empties HTML and answers the viewer, without a file.
  slot(v, "HTML") = s("<p>old</p>");
  EXPECT_EQ(send(v, "SetHTML", tag("")).as_object(), v.as_object());
  EXPECT_EQ(slot(v, "HTML").as_str(), "");
  EXPECT_TRUE(tmp_files(v).empty());
  EXPECT_TRUE(web(v)->requests().empty());
  // Counts the directory's entries: not even the unique file was made.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 0);
}

TEST_F(ViewerTest, SetHTMLWritesThePageNextToItsUniqueFileAndNavigatesThere) {
  const Value v = make_viewer();
  // \xE9 on its own is not valid UTF-8, so a conversion on the way into the file or the control
  // would change the 31 bytes compared below.
  const std::string html("<title>First</title><p>caf\xE9</p>", 31);
  EXPECT_EQ(send(v, "SetHTML", s(html)).as_str(), "");
  const auto names = tmp_files(v);
  // Two files per page: the .tmp one that holds the unique name and the .htm one with the text
  // that the control reads.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].ends_with(".tmp")) << names[0];
  EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + ".htm");
  EXPECT_TRUE(std::filesystem::exists(names[0]));
  const browser::WebBrowser* b = web(v);
  EXPECT_EQ(b->requests().back().url, "FILE:" + names[1]);
  EXPECT_EQ(b->loads().back().bytes, html);  // what the control read is what was given
  EXPECT_EQ(b->title(), "First");
  EXPECT_FALSE(get(v, "Loading").as_log());
  // A tag object's HTML, and the previous HTML answered.
  EXPECT_EQ(send(v, "SetHTML", tag("<title>Second</title>")).as_str(), html);
  EXPECT_EQ(b->title(), "Second");
  EXPECT_EQ(send(v, "SetHTML", s("<p>3</p>"), t()).as_str(), "<title>Second</title>");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ViewerTest, TheTemporaryNamesExtensionIsReplacedInAnyCaseOrNotAtAll) {
  struct Case {
    const char* unique;
    const char* page;
  };
  // plain has no such ending to replace, so the page goes into the unique file itself and that
  // name is recorded twice.
  const Case cases[] = {{"CVN1A.TMP", "CVN1A.htm"}, {"cvn2b.tmp", "cvn2b.htm"}, {"plain", "plain"}};
  const Value v = make_viewer();
  // Static, because the lambda handed to the override captures nothing.
  static std::string g_name;
  testing::FunctionOverride unique("GETUNIQUEFILENAME", [](Call&) {
    // Makes the file as well as the name, as the function it replaces does.
    std::ofstream(g_name).put('\0');
    return Value::str(g_name);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unique);
    g_name = dir_ / c.unique;
    send(v, "SetHTML", s("<p>x</p>"), t());
    const auto names = tmp_files(v);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], dir_ / c.unique);
    EXPECT_EQ(names.back(), dir_ / c.page);
    EXPECT_EQ(dir_.read(c.page), "<p>x</p>");
  }
  // The file recorded twice is erased once and both entries go.
  send(v, "Destroy");
  EXPECT_TRUE(tmp_files(v).empty() || slot(v, "TmpFiles").is_nil());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "plain"));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ViewerTest, APageFileLeftBehindIsNeverOverwritten) {
  const Value v = make_viewer();
  static int g_calls = 0;
  static std::string g_dir;
  // Statics outlive the test, so a repeated run has to start from 0 again.
  g_calls = 0;
  g_dir = dir_.path();
  // The name cvn1.tmp is free while its page name is taken, a clash that shows only after the
  // unique file has been made.
  dir_.write("cvn1.htm", "another viewer's page");
  testing::FunctionOverride unique("GETUNIQUEFILENAME", [](Call&) {
    const std::string name = g_dir + "/cvn" + std::to_string(++g_calls) + ".tmp";
    std::ofstream(name).flush();
    return Value::str(name);
  });
  send(v, "SetHTML", s("<p>mine</p>"), t());
  EXPECT_EQ(dir_.read("cvn1.htm"), "another viewer's page");
  EXPECT_EQ(dir_.read("cvn2.htm"), "<p>mine</p>");
  // cvn1.tmp stays recorded so that it is erased later; cvn1.htm is missing from the list, since
  // erasing it would destroy another viewer's page.
  EXPECT_EQ(tmp_files(v), (std::vector<std::string>{dir_ / "cvn1.tmp", dir_ / "cvn2.tmp", dir_ / "cvn2.htm"}));
}

TEST_F(ViewerTest, ACompletedDocumentErasesOnlyOlderPagesAndDestroyErasesTheRest) {
  const Value v = make_viewer();
  browser::WebBrowser* b = web(v);
  // In this mode the test moves the loading on through pump(), so B can be set while the events of
  // A are still waiting.
  b->set_timing(browser::Timing::stepped);
  send(v, "SetHTML", s("<p>A</p>"), t());
  const auto first = tmp_files(v);
  b->pump();  // A's events are posted, not yet handled
  send(v, "SetHTML", s("<p>B</p>"), t());
  const auto second = tmp_files(v);
  ASSERT_EQ(second.size(), 4u);
  deliver();  // A's DocumentComplete comes while B loads
  for (const std::string& name : first) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  // second[3] is the page of B: the late event of A must not erase what the control has yet to
  // read.
  EXPECT_TRUE(std::filesystem::exists(second[3]));
  b->pump();
  EXPECT_EQ(b->loads().back().bytes, "<p>B</p>");
  deliver();
  // B's own completion leaves its pair in place; Destroy erases it.
  EXPECT_EQ(tmp_files(v), (std::vector<std::string>{second[2], second[3]}));
  send(v, "Destroy");
  EXPECT_FALSE(std::filesystem::exists(second[2]));
  EXPECT_FALSE(std::filesystem::exists(second[3]));
}

TEST_F(ViewerTest, AFileThatCannotBeErasedStaysRecordedAndAVanishedOneGoes) {
  const Value v = make_viewer();
  send(v, "SetHTML", s("<p>1</p>"), t());
  send(v, "SetHTML", s("<p>2</p>"), t());
  const auto names = tmp_files(v);
  ASSERT_EQ(names.size(), 4u);
  static std::string g_stuck;
  g_stuck = names[1];
  // Gone before FERASE is asked, which then answers -1 just as it does for the stuck file.
  std::filesystem::remove(names[0]);
  testing::FunctionOverride erase("FERASE", [](Call& c) {
    if (c.arg(1).as_str() == g_stuck) return Value::integer(-1);
    return Value::integer(std::filesystem::remove(c.arg(1).as_str()) ? 0 : -1);
  });
  deliver();
  // Both erasures failed, but names[0] no longer exists and its entry goes, while names[1] is
  // still there and stays listed for a later try. The last two belong to the page shown.
  EXPECT_EQ(tmp_files(v), (std::vector<std::string>{names[1], names[2], names[3]}));
  EXPECT_TRUE(std::filesystem::exists(names[1]));
}

// --- Navigate ---

TEST_F(ViewerTest, NavigatePassesPostDataAsAFormPost) {
  if (!find_function("AUTOMATIONBINARYSTRING")) GTEST_SKIP() << "the automation layer has no AutomationBinaryString yet";
  const Value v = make_viewer();
  const std::string url = page("form.htm", "<p>ok</p>");
  send(v, "Navigate", s(url), s("a=1&b=2"));
  ASSERT_EQ(web(v)->requests().size(), 1u);
  const auto& r = web(v)->requests().back();
  EXPECT_TRUE(r.has_post);
  EXPECT_EQ(r.post, "a=1&b=2");
  EXPECT_EQ(r.headers, "Content-Type: application/x-www-form-urlencoded\r\n");
  const auto& call = web(v)->calls().back();
  EXPECT_EQ(call.name, "Navigate");
  ASSERT_EQ(call.args.size(), 5u);
  // Zeros fill the places of flags and target frame, so that the post data and headers land in the
  // fourth and fifth.
  EXPECT_EQ(call.args[1].value.as_int(), 0);
  EXPECT_EQ(call.args[2].value.as_int(), 0);
  EXPECT_TRUE(call.args[3].is_object());  // the wrapped bytes
  send(v, "Navigate", s(url), s(""));
  // Empty post data counts as none: the URL goes alone, and the request is no form post.
  EXPECT_EQ(web(v)->calls().back().args.size(), 1u);
  EXPECT_FALSE(web(v)->requests().back().has_post);
  // Navigate(URL) alone waits for nothing, and sets Loading and CanNavigate
  // (seen while the control asks; CanNavigate is put back when it has asked).
  slot(v, "CanNavigate") = f();
  Value can, loading;
  put(v, "BeforeNavigate", make_block([&](Call& c) {
        can = slot(c.arg(3), "CanNavigate");
        loading = get(c.arg(3), "Loading");
        return f();
      }));
  // A stuck control completes nothing, so a wait would show in g_sleeps.calls and Loading keeps
  // the value set by Navigate.
  web(v)->set_timing(browser::Timing::stuck);
  EXPECT_EQ(send(v, "Navigate", s(url)).as_object(), v.as_object());
  EXPECT_EQ(g_sleeps.calls, 0);
  EXPECT_TRUE(can.as_log());
  EXPECT_TRUE(loading.as_log());
  EXPECT_TRUE(get(v, "Loading").as_log());  // nothing completed
  EXPECT_FALSE(slot(v, "CanNavigate").as_log());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ViewerTest, FailedAttemptsAreBounded) {
  const Value v = make_viewer();
  struct Case {
    const char* what;
    int32_t code;
    int times;         // failing calls (0: all)
    Value block;       // of LoadError
    int attempts;
  };
  // A plain failure is repeated up to the limit. Giving up after one attempt takes the cancelled
  // code or a true from the LoadError block; one busy answer leads to a Stop and a second attempt
  // that succeeds.
  const Case cases[] = {
      {"persistent failure", windows::hresult::kFail, 0, Value(), kMaxNavigateAttempts},
      {"cancelled", windows::hresult::kCancelled, 0, Value(), 1},
      {"busy once", windows::hresult::kBusy, 1, Value(), 2},
      {"block answering true", windows::hresult::kFail, 0, make_block([](Call&) { return t(); }), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fault with times 0 goes on failing, so the one of the previous row has to go before the
    // next is set.
    windows::com_clear_faults();
    windows::com_inject_fault({web(v), "", "Navigate", 0, c.times, false, c.code});
    put(v, "LoadError", c.block);
    std::vector<int64_t> codes;
    const int before = control_calls(v, "Navigate");
    const int stops = control_calls(v, "Stop");
    send(v, "Navigate", s("about:blank"));
    EXPECT_EQ(control_calls(v, "Navigate") - before, c.attempts);
    EXPECT_EQ(control_calls(v, "Stop") - stops, c.code == windows::hresult::kBusy ? 1 : 0);
  }
  EXPECT_EQ(errors().count(), 0u);  // the failures never reach the program's block
  windows::com_clear_faults();
  // A number as post data: the type error first, then the failing wrap is tried at most three times.
  send(v, "Navigate", s("about:blank"), n(5));
  ASSERT_GE(errors().count(), 1u);
  EXPECT_EQ(gen(0), 2);
  EXPECT_EQ(get(errors().errors()[0], "subSystem").as_str(), "CVP");
}

TEST_F(ViewerTest, TheReadyStateWaitsEndWhenReadyOrAtTheirLimit) {
  const Value v = make_viewer();
  browser::WebBrowser* b = web(v);
  const std::string url = page("p.htm", "<title>T</title>");
  // Stepped: each Sleep steps the control, the wait ends once it is interactive.
  b->set_timing(browser::Timing::stepped);
  g_sleeps.stepping = b;
  // A false in the fourth place asks for the wait; without it Navigate does not wait, as the test
  // of the post data shows.
  send(v, "Navigate", s(url), Value(), Value(), f());
  EXPECT_GE(b->ready_state(), browser::kReadyInteractive);
  EXPECT_GT(g_sleeps.calls, 0);
  EXPECT_LT(g_sleeps.calls, 20);
  // Finishes the page and empties the queue, so the stuck part starts with a control that is not
  // busy.
  b->pump();
  deliver();
  // Stuck: the wait after the call ends at its limit; a busy control is
  // waited for before the call too.
  b->set_timing(browser::Timing::stuck);
  // Also drops the stepping control, so a Sleep no longer moves it.
  g_sleeps = {};
  send(v, "Navigate", s(url), Value(), Value(), f());
  EXPECT_EQ(g_sleeps.asked, kMaxWaitHundredths);
  // A Sleep asks for 10 hundredths, so the limit is reached after a tenth as many calls.
  EXPECT_EQ(g_sleeps.calls, kMaxWaitHundredths / 10);
  g_sleeps = {};
  send(v, "Navigate", s(url), Value(), Value(), f());
  // The control is still busy with the call before: one full wait precedes this call and another
  // follows it.
  EXPECT_EQ(g_sleeps.asked, 2 * kMaxWaitHundredths);
  // SetHTML waits by default, and its first call on a fresh control that is
  // not busy does not wait before navigating.
  const Value fresh = make_viewer();
  web(fresh)->set_timing(browser::Timing::stuck);
  g_sleeps = {};
  send(fresh, "SetHTML", s("<p>x</p>"));
  EXPECT_EQ(g_sleeps.asked, kMaxWaitHundredths);
  EXPECT_FALSE(get(fresh, "Loading").as_log());
  EXPECT_EQ(errors().count(), 0u);
}

// --- the history commands ---

TEST_F(ViewerTest, BackForwardHomeStopRefreshAndSearch) {
  const Value v = make_viewer();
  browser::WebBrowser* b = web(v);
  const std::string a = page("a.htm", "<title>A</title>"), bb = page("b.htm", "<title>B</title>");
  // Nothing to go back or forward to: the control's error is dropped.
  send(v, "Back");
  send(v, "Forward");
  EXPECT_EQ(errors().count(), 0u);
  // The control did refuse the call; the viewer kept that from the error block.
  EXPECT_EQ(b->calls().back().failed, windows::hresult::kFail);
  send(v, "Navigate", s(a));
  send(v, "Navigate", s(bb));
  // Back has to grant the navigation itself here, as CanNavigate starts out false.
  slot(v, "CanNavigate") = f();
  send(v, "Back");
  EXPECT_EQ(b->location_url(), a);
  // Granted for the call, then put back when the control announced the navigation.
  EXPECT_FALSE(slot(v, "CanNavigate").as_log());
  EXPECT_FALSE(slot(v, "CanNavigateOld").as_log());
  send(v, "Forward");
  EXPECT_EQ(b->location_url(), bb);
  browser::set_web_resource("http://home.test/", {200, "<title>Home</title>"});
  browser::set_web_resource("http://search.test/", {200, "<title>Search</title>"});
  b->set_home_url("http://home.test/");
  b->set_search_url("http://search.test/");
  send(v, "Home");
  EXPECT_EQ(b->title(), "Home");
  EXPECT_EQ(send(v, "Search").as_object(), v.as_object());
  EXPECT_EQ(b->title(), "Search");
  send(v, "Refresh");
  send(v, "Stop");
  EXPECT_EQ(b->calls().back().name, "Stop");
  EXPECT_EQ(b->calls().back().route, "CallMethod");
  EXPECT_EQ(b->requests().back().how, "Refresh");
  EXPECT_FALSE(send(v, "IsBusy").as_log());
  EXPECT_EQ(send(v, "Quit").as_object(), v.as_object());
  EXPECT_EQ(errors().count(), 0u);
  // Home and the others are not guarded: their errors reach the program.
  windows::com_inject_fault({b, "", "GoHome", 0, 1, false, windows::hresult::kFail});
  windows::com_inject_fault({b, "", "Refresh", 0, 1, false, windows::hresult::kFail});
  send(v, "Home");
  send(v, "Refresh");
  // One error per command, unlike Back and Forward, which drop theirs.
  ASSERT_EQ(errors().count(), 2u);
  EXPECT_EQ(get(errors().errors()[0], "osCode").as_int(), windows::hresult::kFail);
}

// --- bad arguments ---

TEST_F(ViewerTest, BadArgumentsReachTheErrorBlockAndNothingBreaks) {
  const Value v = make_viewer();
  struct Case {
    const char* method;
    std::vector<Value> args;
    std::vector<int64_t> gen_codes;  // the first errors raised, in order
  };
  // A missing argument raises the count error 3 first and then a type error 2 for each value
  // tested, hence 3, 2, 2 for the two of ProgressChange. 29 answers a call of a protected method
  // from outside.
  const Case cases[] = {
      {"Navigate", {}, {3, 2}},
      {"Navigate", {n(5)}, {2}},
      {"Navigate", {s("about:blank"), Value::array({n(1)})}, {2}},
      {"TitleChange", {}, {3, 2}},
      {"TitleChange", {n(5)}, {2}},
      {"StatustextChange", {n(5)}, {2}},
      {"ProgressChange", {}, {3, 2, 2}},
      {"ProgressChange", {s("a"), n(1)}, {2}},
      {"ProgressChange", {n(1), s("b")}, {2}},
      {"SetHTML", {n(5)}, {2}},           // FileWrite refuses a text that is not one
      {"SetURL", {s("x")}, {29}},         // protected
      {"EraseAllTmpFiles", {}, {29}},     // protected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    errors().clear();
    send(v, c.method, c.args);
    // A method goes on after an error and may raise more, so just the first ones are compared.
    ASSERT_GE(errors().count(), c.gen_codes.size());
    for (size_t i = 0; i < c.gen_codes.size(); ++i) EXPECT_EQ(gen(i), c.gen_codes[i]) << i;
  }
  // Methods that test nothing take anything without failing.
  errors().clear();
  for (const char* method : {"Back", "Forward", "Home", "Stop", "Refresh", "Search", "Quit", "IsBusy",
                             "BeforeNavigate", "NavigateComplete", "DownloadBegin", "DownloadComplete",
                             "DocumentComplete", "FrameBeforeNavigate", "FrameNavigateComplete", "LoadError"}) {
    send(v, method, std::vector<Value>{n(1), s("x"), Value::array(), t()});
  }
  send(v, "HandleEvent", s("x"), n(1), n(2));
  EXPECT_EQ(errors().count(), 0u);
}

// --- a form showing a page ---

TEST_F(ViewerTest, AFormShowsThePageWithItsHeadingAndLink) {
  const Value form = send(call_function("CVPDIALOG", {}), "New", Value(), Value(),
                          Value::array({n(40), n(40)}), Value::array({n(360), n(260)}));
  send(form, "Create");
  const Value v = send(viewer_class(), "New", form, Value(), Value::array({n(10), n(10)}),
                       Value::array({n(320), n(200)}));
  send(v, "Create");
  viewers_.push_back(v);
  // Written where SetHTML puts its own page, so the relative link finds it next to that page.
  page("next.htm", "<title>Next</title>");
  send(v, "SetHTML",
       s("<title>Welcome</title><h1>Heading</h1><p>Go to the <a href=\"next.htm\">next page</a>.</p>"));
  paint();
  const uint32_t hwnd = automation::control_hwnd(v);
  auto shot = windows::compose(gui::part_state(form)->hwnd);
  ASSERT_TRUE(shot);
  auto control = windows::window_rect(hwnd);
  auto origin = windows::window_rect(gui::part_state(form)->hwnd);
  ASSERT_TRUE(control && origin);
  // Both rectangles are in screen coordinates and the picture starts at the form's corner, so the
  // difference places the control in the picture.
  const int ox = control->left - origin->left, oy = control->top - origin->top;
  const int band = browser::title_band_height();
  auto font = windows::raster::Font::at(browser::kTextPixels);
  // The heading: black ink in its first letters; the link: blue ink and a
  // full blue underline row under "next page".
  int heading_ink = 0;
  for (int y = oy + band; y < oy + band + 40; ++y)
    for (int x = ox + browser::kPageMargin; x < ox + 60; ++x)
      heading_ink += shot->at(x, y) == browser::kTextPixel ? 1 : 0;
  // A lower bound instead of an exact count, so the test does not depend on the exact shapes of
  // the letters.
  EXPECT_GT(heading_ink, 30);
  ASSERT_EQ(web(v)->link_boxes().size(), 1u);
  const windows::raster::Rect box = web(v)->link_boxes()[0].rect;
  // The link text has 9 characters of equal width.
  EXPECT_EQ(box.width(), 9 * font->advance());
  int underline_rows = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    int blue = 0;
    for (int x = box.left; x < box.right; ++x) blue += shot->at(ox + x, oy + y) == browser::kLinkPixel ? 1 : 0;
    // Letters leave gaps in a row, so a row that is blue across the whole box is the underline.
    if (blue == box.width()) ++underline_rows;
  }
  EXPECT_EQ(underline_rows, 1);
  // A point near the lower right corner of the 320 by 200 control, where the short page leaves the
  // background.
  EXPECT_EQ(shot->at(ox + 300, oy + 190), browser::kPagePixel);
  if (pictures_wanted()) write_picture(*shot, "viewer_form");
  // A click on the link navigates there.
  const windows::raster::Point p{control->left + box.left + 3, control->top + box.top + 3};
  pointer({screen::PointerInput::Kind::Click, p.x, p.y});
  EXPECT_EQ(web(v)->title(), "Next") << web(v)->requests().back().url;
  send(form, "Destroy");
}

}  // namespace
}  // namespace cvn::lib::html
