// The simulated web-browser control: pages parsed, loads and their failures,
// the events of a navigation with their Cancel answers, history, timing
// modes, and the page drawn into the window with its links clickable.
#include "platform/controls/browser/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/controls/browser/resources.h"
#include "platform/controls/controls.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::controls::browser {
namespace {

using windows::ComError;
using windows::Variant;
namespace hresult = windows::hresult;

// Turns code points into UTF-8 so that gtest compares and prints ordinary strings. It takes code
// points up to U+FFFF, which covers the texts used in this file.
std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two bytes: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Three bytes: U+20AC gives 0xE2, 0x82 and 0xAC, from its top 4, middle 6 and low 6 bits.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A site that records the events and lets a test answer them.
class Site final : public windows::ControlSite {
 public:
  // The span gives access to the event's own arguments, so a handler answers by writing into it,
  // as the tests do with the Cancel argument. Empty means that events are recorded but not
  // answered.
  std::function<void(int, std::span<Variant>)> on_event;
  void fire_event(int dispid, std::span<Variant> args) override {
    // Recorded before the handler runs, so the events of a navigation started inside a handler
    // follow the event that started it.
    fired.push_back(dispid);
    if (on_event) on_event(dispid, args);
  }
  std::vector<int> fired;
};

// Each test gets a fresh window system, COM state and address table, plus one browser attached to
// a visible window and to site_. The tests then read what happened from the browser's log or from
// site_.
class BrowserTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    windows::install_windows();
    // The resets come before the controls are installed and the window is made, so that they clear
    // what an earlier test left and not what this one needs.
    windows::reset_window_system();
    windows::reset_com();
    clear_web_resources();
    install_controls();
    // The window starts at 0,0. The click test passes link box positions to pointer_input without
    // shifting them, so moving the window would make its clicks miss.
    hwnd_ = windows::create_window({"Shell Embedding", "", windows::kWsVisible, 0, {0, 0, 320, 200}, 0, 0, 0});
    browser_ = std::make_shared<WebBrowser>();
    browser_->attach(hwnd_, &site_);
  }
  void TearDown() override {
    // One test detaches the browser inside a handler already, so detach has to accept a second
    // call here. The browser is let go before the window system and COM are reset.
    browser_->detach();
    browser_.reset();
    windows::reset_window_system();
    windows::reset_com();
    clear_web_resources();
    RuntimeTest::TearDown();
  }

  // A method call the way every caller makes it.
  Variant call(std::string_view name, std::vector<Variant> args = {}) {
    // Goes through com_call, not straight to the object, so injected faults and the call log take
    // part. A method without a result gives a nil Variant, while a ComError passes through to the
    // test.
    return windows::com_call(*browser_, name, args).value_or(Variant());
  }
  Variant prop(std::string_view name) { return windows::com_get(*browser_, name, {}).value_or(Variant()); }
  void navigate(const std::string& url) { call("Navigate", {Value::str(url)}); }

  // The log mixes method calls with events, so calls are filtered out here. Names stay in firing
  // order, repeats included.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const LogEntry& e : browser_->log())
      if (e.kind == LogEntry::Kind::event) out.push_back(e.name);
    return out;
  }
  // Searches the whole log and keeps the last match, which matters for names that come twice in
  // one load, such as ProgressChange. The result points into the log: use it before the next
  // navigation or clear_log. It is null if the event never fired.
  const LogEntry* last_event(const std::string& name) const {
    const LogEntry* found = nullptr;
    for (const LogEntry& e : browser_->log())
      if (e.kind == LogEntry::Kind::event && e.name == name) found = &e;
    return found;
  }
  std::string page(const std::string& name, const std::string& html) {
    dir_.write(name, html);
    // The / binds tighter than the +, so the path is joined first and the prefix is added to the
    // result. Writing the same name again replaces the file.
    return "FILE:" + dir_ / name;
  }

  testing::TempDir dir_;
  uint32_t hwnd_ = 0;
  // Declared before browser_, and therefore destroyed after it, because the browser was given this
  // object's address.
  Site site_;
  std::shared_ptr<WebBrowser> browser_;
};

// The events of one successful load of a page without frames, in order. Many tests compare against
// it whole, so a change to the firing order shows up in all of them.
const std::vector<std::string> kFullLoad = {"BeforeNavigate2",  "DownloadBegin",     "ProgressChange",
                                            "StatusTextChange", "ProgressChange",    "StatusTextChange",
                                            "NavigateComplete2", "TitleChange",      "DownloadComplete",
                                            "DocumentComplete"};

// --- parsing ---

TEST(BrowserDocument, TitlesTextLinksAndFramesFromTheParser) {
  struct Case {
    const char* what;
    std::string html;
    std::u32string title;
    // Kept apart from title because an empty title string alone can't tell a missing title element
    // from one without text.
    bool has_title;
    std::u32string text;
  };
  const Case cases[] = {
      {"entity in the title", "<title>Tom &amp; Jerry</title><p>x</p>", U"Tom & Jerry", true, U"x"},
      {"commented-out title", "<!-- <title>Old</title> --><p>body</p>", U"", false, U"body"},
      {"whitespace collapsed", "<title>\n  Two \t words </title><p>  a \n b  </p>", U"Two words", true, U"a b"},
      {"script and style hidden", "<script>var x='<p>no</p>';</script><style>p{}</style><p>yes</p>", U"", false,
       U"yes"},
      {"blocks one a line", "<h1>Head</h1><p>one</p><div>two<p>three</p>four</div>", U"", false,
       U"Head\none\ntwo\nthree\nfour"},
      {"line breaks kept", "<p>a<br>b</p>", U"", false, U"a\nb"},
      {"preformatted kept", "<pre>a  b\n c</pre>", U"", false, U"a  b\n c"},
      {"list bullets", "<ul><li>one<li>two</ul>", U"", false, U"\u2022 one\n\u2022 two"},
      {"code page 1252 without a charset", "<title>caf\xE9 \x80</title>", U"caf\u00E9 \u20AC", true, U""},
      {"declared UTF-8", "<meta charset=\"utf-8\"><title>caf\xC3\xA9</title>", U"caf\u00E9", true, U""},
      {"broken markup recovered", "<p>open <b>bold <i>both</p>after", U"", false, U"open bold both\nafter"},
      {"empty bytes", "", U"", false, U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Document d = parse_document(c.html);
    // Both sides go through utf8 so that a failure prints readable text instead of lists of code
    // points.
    EXPECT_EQ(utf8(d.title), utf8(c.title));
    EXPECT_EQ(d.has_title, c.has_title);
    EXPECT_EQ(utf8(d.text()), utf8(c.text));
  }
}

TEST(BrowserDocument, LinksAndFramesAsThePageWroteThem) {
  const Document links = parse_document("<p>See <a href=\"b.htm\">the <b>next</b> page</a> or <a name=x>no</a>.</p>");
  // The second anchor has a name but no href, so it adds no link, though its text stays in the
  // paragraph.
  ASSERT_EQ(links.links.size(), 1u);
  EXPECT_EQ(links.links[0].href, "b.htm");
  EXPECT_EQ(utf8(links.links[0].text), "the next page");
  ASSERT_EQ(links.blocks.size(), 1u);
  int linked = 0;
  // A run's link is an index into links, so 0 means the first link. The count of 1 shows that the
  // <b> inside the anchor does not cut the linked text into several runs.
  for (const browser::Run& r : links.blocks[0].runs) linked += r.link == 0 ? 1 : 0;
  EXPECT_EQ(linked, 1);

  const Document frames = parse_document(
      "<frameset cols=\"50%,50%\"><frame src=\"left.htm\" name=\"l\"><frame src=\"right.htm\" name=\"r\"></frameset>");
  ASSERT_EQ(frames.frames.size(), 2u);
  EXPECT_EQ(frames.frames[0].src, "left.htm");
  EXPECT_EQ(frames.frames[1].name, "r");
  const Document iframe = parse_document("<p>a</p><iframe src=\"in.htm\">fallback</iframe><p>b</p>");
  ASSERT_EQ(iframe.frames.size(), 1u);
  // The iframe's fallback text is left out, and the frame parts the text before it from the text
  // after it.
  EXPECT_EQ(utf8(iframe.text()), "a\nb");
}

TEST(BrowserDocument, HeadingsKeepTheirLevel) {
  const Document d = parse_document("<h2>Sub</h2><p>text</p>");
  ASSERT_EQ(d.blocks.size(), 2u);
  EXPECT_EQ(d.blocks[0].kind, BlockKind::heading);
  EXPECT_EQ(d.blocks[0].level, 2);
  // Checks the order of the two sizes and not their values, so the fonts can change as long as a
  // level 2 heading stays larger than body text.
  EXPECT_GT(block_font_pixels(d.blocks[0]), block_font_pixels(d.blocks[1]));
}

TEST(BrowserDocument, DeepNestingEndsInAPageNotACrash) {
  std::string html = "<p>top</p>";
  // Leaves 200,000 elements open, deep enough to exhaust the stack of a parser or tree walk that
  // recurses once per level without a limit.
  for (int i = 0; i < 100000; ++i) html += "<div><span>";
  html += "deep";
  const Document d = parse_document(html);
  // Compares the first three characters and leaves open what becomes of "deep" at the bottom of
  // the nesting.
  EXPECT_EQ(utf8(d.text()).substr(0, 3), "top");
}

TEST(BrowserUrls, LinksResolveAgainstThePage) {
  struct Case {
    const char* base;
    const char* href;
    const char* want;
  };
  const Case cases[] = {
      {"FILE:/tmp/a/page.htm", "next.htm", "FILE:/tmp/a/next.htm"},
      {"FILE:/tmp/a/page.htm", "/etc/x.htm", "FILE:/etc/x.htm"},
      {"FILE:C:\\pages\\page.htm", "next.htm", "FILE:C:\\pages\\next.htm"},
      {"FILE:/tmp/a/page.htm", "#part", "FILE:/tmp/a/page.htm"},
      {"http://example.test/dir/p.htm", "q.htm", "http://example.test/dir/q.htm"},
      {"http://example.test/dir/p.htm", "/root.htm", "http://example.test/root.htm"},
      {"http://example.test", "q.htm", "http://example.test/q.htm"},
      {"http://example.test/p", "//other.test/x", "http://other.test/x"},
      {"FILE:/tmp/a/page.htm", "about:blank", "about:blank"},
      {"about:blank", "x.htm", "x.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_url(c.base, c.href), c.want) << c.base << " + " << c.href;
}

// --- navigation ---

TEST_F(BrowserTest, ANavigationFiresTheDocumentedSequenceWithTheParsedTitle) {
  const std::string url = page("p.htm", "<title>Fish &amp; Chips</title><h1>Menu</h1><p>Cod</p>");
  EXPECT_EQ(prop("ReadyState").value.as_int(), kReadyUninitialized);
  navigate(url);
  EXPECT_EQ(events(), kFullLoad);
  // An event's arguments are read by position. TitleChange has the text at 0, while the two
  // completion events have the control at 0 and the address at 1.
  EXPECT_EQ(last_event("TitleChange")->args[0].value.as_str(), "Fish & Chips");
  EXPECT_EQ(last_event("NavigateComplete2")->args[1].value.as_str(), url);
  EXPECT_TRUE(last_event("NavigateComplete2")->args[0].is_nil());  // the control, not kept by its log
  EXPECT_EQ(last_event("DocumentComplete")->args[1].value.as_str(), url);
  EXPECT_EQ(prop("LocationURL").value.as_str(), url);
  EXPECT_EQ(prop("LocationName").value.as_str(), "Fish & Chips");
  EXPECT_EQ(prop("ReadyState").value.as_int(), kReadyComplete);
  EXPECT_FALSE(prop("Busy").value.as_log());
  EXPECT_EQ(browser_->text(), "Menu\nCod");
  // The site saw the same events in the same order, and none of the older interface's.
  std::vector<int> want = {250, 106, 108, 102, 108, 102, 252, 113, 104, 259};
  // The same ten events as kFullLoad, by number: 250 is BeforeNavigate2, 252 NavigateComplete2 and
  // 259 DocumentComplete.
  EXPECT_EQ(site_.fired, want);
  Variant self;
  site_.on_event = [&](int id, std::span<Variant> args) {
    // The log holds nil in place of the control, so a live handler is needed to see that the site
    // really receives it. Refresh is enough to fire DocumentComplete again.
    if (id == dispid::kDocumentComplete) self = args[0];
  };
  call("Refresh");
  EXPECT_EQ(self.object, browser_);
}

TEST_F(BrowserTest, TheTitleIsTheAddressWhenThePageHasNone) {
  navigate("about:blank");
  EXPECT_EQ(last_event("TitleChange")->args[0].value.as_str(), "about:blank");
  EXPECT_EQ(browser_->text(), "");
  // The title element is present here but holds a single space, which collapses to nothing, so the
  // address takes its place as it does for about:blank.
  const std::string url = page("untitled.htm", "<title> </title><p>x</p>");
  navigate(url);
  EXPECT_EQ(last_event("TitleChange")->args[0].value.as_str(), url);
}

TEST_F(BrowserTest, ProgressCountsTheBytesRead) {
  const std::string html = "<p>twelve b</p>";
  navigate(page("p.htm", html));
  // The page is 15 bytes long, so the two reports must be 0 of 15 and 15 of 15.
  const auto n = static_cast<int64_t>(html.size());
  std::vector<std::pair<int64_t, int64_t>> progress;
  for (const LogEntry& e : browser_->log())
    if (e.name == "ProgressChange") progress.emplace_back(e.args[0].value.as_int(), e.args[1].value.as_int());
  EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{0, n}, {n, n}}));
}

TEST_F(BrowserTest, OnlyALogicalTrueCancelsBeforeNavigate2) {
  const std::string first = page("first.htm", "<title>First</title>");
  // Gives the browser a page to stay on when a navigation is cancelled, and to go back to when it
  // is not.
  navigate(first);
  struct Case {
    const char* what;
    Value cancel;
    bool cancels;
  };
  // The integer 1 and the text "T" might pass for true in a loose conversion. They are here to
  // show that the answer must be of logical type.
  const Case cases[] = {{"true", Value::logical(true), true},
                        {"false", Value::logical(false), false},
                        {"one", Value::integer(1), false},
                        {"text", Value::str("T"), false},
                        {"nil", Value(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    browser_->clear_log();
    const std::string url = page("second.htm", "<title>Second</title>");
    site_.on_event = [&](int id, std::span<Variant> args) {
      // Argument 6 is Cancel, and the browser reads it after the handler returns.
      if (id == dispid::kBeforeNavigate2) args[6] = c.cancel;
    };
    navigate(url);
    site_.on_event = nullptr;
    if (c.cancels) {
      EXPECT_EQ(events(), std::vector<std::string>{"BeforeNavigate2"});
      EXPECT_TRUE(last_event("BeforeNavigate2")->args[6].value.as_log());  // what the site handed back
      EXPECT_EQ(browser_->location_url(), first);
    } else {
      EXPECT_EQ(events(), kFullLoad);
      EXPECT_EQ(browser_->location_url(), url);
      // Returns to the first page so that the next row starts from the same place. The handler has
      // been removed by then and can't answer for this navigation.
      call("GoBack");
    }
  }
}

TEST_F(BrowserTest, FileAddressesReadTheRealFileWhenTheyLoad) {
  const std::string bytes = std::string("<title>T</title><p>a\0b\xFF</p>", 26);
  dir_.write("real.htm", bytes);
  struct Case {
    std::string url;
  };
  const std::string path = dir_ / "real.htm";
  // Three spellings of one file: the scheme is matched without regard to case, and localhost
  // counts as this machine. Each must end in the same path and the same bytes.
  for (const std::string& url : {"FILE:" + path, "file://" + path, "File://localhost" + path}) {
    SCOPED_TRACE(url);
    navigate(url);
    ASSERT_FALSE(browser_->loads().empty());
    const Loaded& l = browser_->loads().back();
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.bytes, bytes);
    EXPECT_EQ(l.path, path);
  }
  // Read at the moment of loading: a changed file shows on Refresh.
  dir_.write("real.htm", "<title>Changed</title>");
  call("Refresh");
  EXPECT_EQ(browser_->loads().back().bytes, "<title>Changed</title>");
  EXPECT_EQ(browser_->title(), "Changed");
}

TEST_F(BrowserTest, BadFileAddressesFailWithNavigateErrorAndReadNothing) {
  dir_.mkdir("sub");
  dir_.write("ok.htm", "<p>x</p>");
  // Opening a pipe for reading normally blocks until a writer comes, so a browser that simply
  // opened it would hang the test. /dev/zero in the table is a similar trap, since reading it
  // never reaches an end.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string url;
    int32_t status;
  };
  // The dot dot rows lead to ok.htm, which exists, so the refusal must come from the address
  // itself and not from a missing file. In the zero byte row, the part before the zero also names
  // that file, so cutting the string there would wrongly load it.
  const Case cases[] = {
      {"dot dot", "FILE:" + dir_ / "sub/../ok.htm", load_status::kAccessDenied},
      {"dot dot with backslashes", "FILE:" + dir_.path() + "\\sub\\..\\ok.htm", load_status::kAccessDenied},
      {"zero byte", "FILE:" + dir_ / "ok.htm" + std::string(1, '\0') + ".x", load_status::kInvalidUrl},
      {"very long", "FILE:" + dir_.path() + "/" + std::string(300, 'a') + ".htm", load_status::kInvalidUrl},
      {"directory", "FILE:" + dir_ / "sub", load_status::kResourceNotFound},
      {"pipe", "FILE:" + dir_ / "pipe", load_status::kResourceNotFound},
      {"device", "FILE:/dev/zero", load_status::kResourceNotFound},
      {"missing", "FILE:" + dir_ / "missing.htm", load_status::kResourceNotFound},
      {"relative", "FILE:ok.htm", load_status::kInvalidUrl},
      {"empty", "FILE:", load_status::kInvalidUrl},
      {"other host", "file://server/share/ok.htm", load_status::kInvalidUrl},
      {"unknown address", "http://nowhere.test/", load_status::kResourceNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    browser_->clear_log();
    call("Navigate", {Value::str(c.url)});
    const LogEntry* error = last_event("NavigateError");
    // ASSERT is used because the lines below follow the pointer, which is null when no
    // NavigateError fired.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->args[1].value.as_str(), c.url);
    EXPECT_EQ(error->args[3].value.as_int(), c.status);
    EXPECT_LT(error->args[3].value.as_int(), 0);  // signed, as HRESULTs are compared
    // A failed load still adds an entry to loads(). Its empty path and bytes show that nothing was
    // read.
    EXPECT_TRUE(browser_->loads().back().path.empty());
    EXPECT_TRUE(browser_->loads().back().bytes.empty());
  }
}

TEST_F(BrowserTest, NavigateErrorCancelStopsAndOtherwiseTheErrorPageShows) {
  const std::string first = page("first.htm", "<title>First</title>");
  navigate(first);
  browser_->clear_log();
  site_.on_event = [](int id, std::span<Variant> args) {
    // In NavigateError, Cancel is argument 4, after the status at 3.
    if (id == dispid::kNavigateError) args[4] = Value::logical(true);
  };
  navigate("http://down.test/");
  EXPECT_EQ(events(), (std::vector<std::string>{"BeforeNavigate2", "DownloadBegin", "NavigateError"}));
  EXPECT_EQ(browser_->location_url(), first);
  EXPECT_FALSE(browser_->busy());
  // The first page is still the one shown, so the browser goes back to complete and doesn't stay
  // in the loading state.
  EXPECT_EQ(browser_->ready_state(), kReadyComplete);

  site_.on_event = nullptr;
  browser_->clear_log();
  // A table entry with an error status brings its own body, which is shown as the page after
  // NavigateError. An address without an entry, like down.test below, gets the built-in error
  // page, which names the address.
  set_web_resource("http://missing.test/", {404, "<title>Not here</title><p>gone</p>"});
  navigate("http://missing.test/");
  EXPECT_EQ(last_event("NavigateError")->args[3].value.as_int(), 404);
  EXPECT_EQ(last_event("TitleChange")->args[0].value.as_str(), "Not here");
  EXPECT_EQ(browser_->location_url(), "http://missing.test/");
  navigate("http://down.test/");
  EXPECT_EQ(browser_->title(), "The page cannot be displayed");
  EXPECT_NE(browser_->text().find("http://down.test/"), std::string::npos);
}

TEST_F(BrowserTest, TheAddressTableServesOtherAddresses) {
  // Stored and requested with different capitals in scheme, host and path, so the lookup has to
  // ignore case throughout.
  set_web_resource("http://Example.test/Index.htm", {200, "<title>Index</title><p>hello</p>"});
  navigate("HTTP://example.test/index.htm");
  EXPECT_EQ(browser_->title(), "Index");
  EXPECT_EQ(browser_->loads().back().bytes, "<title>Index</title><p>hello</p>");
}

TEST_F(BrowserTest, PostDataAndHeadersAreRecordedAndAnnounced) {
  const std::string url = page("form.htm", "<p>posted</p>");
  const std::string header = "Content-Type: application/x-www-form-urlencoded\r\n";
  // The post data and headers are the fourth and fifth arguments; the two zeros fill the places
  // before them.
  call("Navigate", {Value::str(url), Value::integer(0), Value::integer(0), Value::str("a=1&b=2"), Value::str(header)});
  // Refers to an entry in the request list, so it is read before the next Navigate call adds
  // another.
  const NavigateRequest& r = browser_->requests().back();
  EXPECT_TRUE(r.has_post);
  EXPECT_EQ(r.post, "a=1&b=2");
  EXPECT_EQ(r.headers, header);
  const LogEntry* before = last_event("BeforeNavigate2");
  EXPECT_EQ(before->args[4].value.as_str(), "a=1&b=2");
  EXPECT_EQ(before->args[5].value.as_str(), header);

  // Bytes as an array, and no post data at all.
  call("Navigate", {Value::str(url), Value(), Value(),
                    Value::array({Value::integer(0x61), Value::integer(0), Value::integer(0x62)}), Value()});
  // The integers 0x61, 0 and 0x62 become three bytes. The length is given because the zero would
  // otherwise end the expected string after "a".
  EXPECT_EQ(browser_->requests().back().post, std::string("a\0b", 3));
  navigate(url);
  // No post data is a state of its own, different from empty post data: the flag is false and the
  // event carries nil.
  EXPECT_FALSE(browser_->requests().back().has_post);
  EXPECT_TRUE(last_event("BeforeNavigate2")->args[4].is_nil());
}

TEST_F(BrowserTest, HistoryGoesBackAndForward) {
  const std::string a = page("a.htm", "<title>A</title>"), b = page("b.htm", "<title>B</title>"),
                    c = page("c.htm", "<title>C</title>"), d = page("d.htm", "<title>D</title>");
  // Nothing has been loaded yet, so both directions fail instead of quietly doing nothing.
  EXPECT_THROW(call("GoBack"), ComError);
  EXPECT_THROW(call("GoForward"), ComError);
  navigate(a);
  navigate(b);
  navigate(c);
  call("GoBack");
  EXPECT_EQ(browser_->location_url(), b);
  call("GoBack");
  EXPECT_EQ(browser_->location_url(), a);
  EXPECT_THROW(call("GoBack"), ComError);
  call("GoForward");
  EXPECT_EQ(browser_->location_url(), b);
  EXPECT_EQ(browser_->forward_history(), std::vector<std::string>{c});
  // At this point b is shown, with a behind it and c ahead. Going to d pushes b onto the back
  // list, giving a, b, and drops c.
  navigate(d);
  EXPECT_TRUE(browser_->forward_history().empty());
  EXPECT_EQ(browser_->back_history(), (std::vector<std::string>{a, b}));
  // A failed GoBack is in the call log with its code.
  try {
    call("GoForward");
  } catch (const ComError& e) {
    EXPECT_EQ(e.os_code, hresult::kFail);
  }
  // This comparison is what catches a GoForward that returns normally, because the catch block
  // above would then be skipped.
  EXPECT_EQ(browser_->calls().back().failed, hresult::kFail);
}

TEST_F(BrowserTest, HomeSearchStopAndRefreshAreLoggedAndDoTheirWork) {
  set_web_resource("http://home.test/", {200, "<title>Home</title>"});
  set_web_resource("http://search.test/", {200, "<title>Search</title>"});
  browser_->set_home_url("http://home.test/");
  browser_->set_search_url("http://search.test/");
  call("GoHome");
  EXPECT_EQ(browser_->title(), "Home");
  call("GoSearch");
  EXPECT_EQ(browser_->title(), "Search");
  // Removes the two navigations from the log, so the calls and events counted below belong to
  // Refresh, Stop and Quit.
  browser_->clear_log();
  call("Refresh");
  call("Stop");
  call("Quit");
  std::vector<std::string> calls;
  for (const LogEntry& e : browser_->log())
    if (e.kind == LogEntry::Kind::call) calls.push_back(e.name);
  EXPECT_EQ(calls, (std::vector<std::string>{"Refresh", "Stop", "Quit"}));
  // A refresh loads again without asking BeforeNavigate2 and without a new history entry.
  EXPECT_EQ(browser_->requests().back().how, "Refresh");
  // GoHome started from no page and so left nothing behind; GoSearch then put the home page in the
  // list. Refresh must not add the search page.
  EXPECT_EQ(browser_->back_history(), std::vector<std::string>{"http://home.test/"});
  const std::vector<std::string> fired = events();
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "BeforeNavigate2"), 0);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "DocumentComplete"), 1);
}

TEST_F(BrowserTest, InjectedFaultsFailTheNextCalls) {
  // Aimed at this browser's Navigate and good for two calls: the loop uses them up, and the third
  // Navigate must work again.
  windows::com_inject_fault({browser_.get(), "", "Navigate", 0, 2, false, hresult::kBusy});
  for (int i = 0; i < 2; ++i) {
    try {
      navigate("about:blank");
      ADD_FAILURE() << "no failure";
    } catch (const ComError& e) {
      EXPECT_EQ(e.os_code, hresult::kBusy);
      // The same code as a signed number: 0x800700AA read as a 32-bit integer is -2147024726.
      EXPECT_EQ(e.os_code, -2147024726);
    }
  }
  navigate("about:blank");
  EXPECT_EQ(browser_->location_url(), "about:blank");
  windows::com_inject_fault({browser_.get(), "", "Refresh", 0, 1, false, hresult::kCancelled});
  EXPECT_THROW(call("Refresh"), ComError);
}

TEST_F(BrowserTest, SteppedModeFiresOneEventPerStep) {
  browser_->set_timing(Timing::stepped);
  const std::string url = page("p.htm", "<title>Slow</title>");
  navigate(url);
  // In stepped mode Navigate returns after these two events and leaves the rest for step() or
  // pump().
  EXPECT_EQ(events(), (std::vector<std::string>{"BeforeNavigate2", "DownloadBegin"}));
  EXPECT_TRUE(prop("Busy").value.as_log());
  EXPECT_EQ(prop("ReadyState").value.as_int(), kReadyLoading);
  EXPECT_TRUE(browser_->loads().empty());  // read when the load step comes
  while (last_event("NavigateComplete2") == nullptr) ASSERT_TRUE(browser_->step());
  // NavigateComplete2 marks the change to interactive. By then the page's address is already the
  // current one, though DocumentComplete is still to come.
  EXPECT_EQ(prop("ReadyState").value.as_int(), kReadyInteractive);
  EXPECT_EQ(browser_->location_url(), url);
  // Runs all the remaining steps at once and returns how many there were; afterwards step() has
  // nothing left and answers false.
  EXPECT_GT(browser_->pump(), 0);
  EXPECT_EQ(events(), kFullLoad);
  EXPECT_EQ(prop("ReadyState").value.as_int(), kReadyComplete);
  EXPECT_FALSE(browser_->step());
}

TEST_F(BrowserTest, ANewNavigationReplacesTheOneUnderWay) {
  browser_->set_timing(Timing::stepped);
  const std::string first = page("1.htm", "<title>One</title>"), second = page("2.htm", "<title>Two</title>");
  navigate(first);
  browser_->step();  // the first one's load
  navigate(second);
  browser_->pump();
  EXPECT_EQ(browser_->location_url(), second);
  // Pumping finishes the second navigation alone. No completion event may name the first page,
  // even though its load step has already run.
  for (const LogEntry& e : browser_->log()) {
    if (e.name == "DocumentComplete" || e.name == "NavigateComplete2") {
      EXPECT_EQ(e.args[1].value.as_str(), second);
    }
  }
  // The first page never became the current one, so it must not enter the history.
  EXPECT_TRUE(browser_->back_history().empty());
}

TEST_F(BrowserTest, StuckModeNeverGetsInteractive) {
  browser_->set_timing(Timing::stuck);
  navigate(page("p.htm", "<title>Never</title>"));
  // Nothing is queued in stuck mode, so pumping can't move the load forward. Stop ends the busy
  // state but does not raise the ready state.
  EXPECT_EQ(browser_->pump(), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"BeforeNavigate2", "DownloadBegin"}));
  EXPECT_TRUE(browser_->busy());
  call("Stop");
  EXPECT_FALSE(browser_->busy());
  EXPECT_LT(browser_->ready_state(), kReadyInteractive);
}

TEST_F(BrowserTest, FramesGetTheirOwnEventsAndAreNotRead) {
  // right.htm is never written. Since frames are announced but not read, its absence must cause no
  // error.
  dir_.write("left.htm", "<title>Left</title>");
  const std::string url =
      page("set.htm", "<frameset><frame src=\"left.htm\" name=\"l\"><frame src=\"right.htm\" name=\"r\"></frameset>");
  site_.on_event = [](int id, std::span<Variant> args) {
    // In the frame event the name is argument 2 and Cancel is argument 5. Cancelling "r"
    // suppresses its FrameNavigateComplete, while "l" gets both events.
    if (id == dispid::kFrameBeforeNavigate && args[2].value.as_str() == "r") args[5] = Value::logical(true);
  };
  navigate(url);
  std::vector<std::string> frames;
  for (const LogEntry& e : browser_->log())
    if (e.dispid == dispid::kFrameBeforeNavigate || e.dispid == dispid::kFrameNavigateComplete)
      frames.push_back(e.name + " " + e.args[0].value.as_str());
  EXPECT_EQ(frames, (std::vector<std::string>{"FrameBeforeNavigate FILE:" + dir_ / "left.htm",
                                              "FrameNavigateComplete FILE:" + dir_ / "left.htm",
                                              "FrameBeforeNavigate FILE:" + dir_ / "right.htm"}));
  // Only the page named was read.
  ASSERT_EQ(browser_->loads().size(), 1u);
  EXPECT_EQ(browser_->loads()[0].path, dir_ / "set.htm");
  // With frame events off, the same page must give the plain sequence, although the handler is
  // still in place.
  browser_->set_frame_events(false);
  browser_->clear_log();
  navigate(url);
  EXPECT_EQ(events(), kFullLoad);
}

TEST_F(BrowserTest, AHandlerMayNavigateOrLetTheControlGoMidway) {
  const std::string a = page("a.htm", "<title>A</title>"), b = page("b.htm", "<title>B</title>");
  bool redirected = false;
  site_.on_event = [&](int id, std::span<Variant>) {
    if (id == dispid::kNavigateComplete2 && !redirected) {
      // Set before the inner call, because navigate(b) fires NavigateComplete2 again before it
      // returns and would otherwise start another navigation without end.
      redirected = true;
      navigate(b);
    }
  };
  navigate(a);
  EXPECT_EQ(browser_->location_url(), b);
  const std::vector<std::string> fired = events();
  // The outer load of a must stop once the handler has gone elsewhere, so a single
  // DocumentComplete remains, the one for b.
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "DocumentComplete"), 1);
  EXPECT_EQ(last_event("DocumentComplete")->args[1].value.as_str(), b);

  // The host going away inside an event (its part destroyed by a handler):
  // the rest of the load fires to no one.
  site_.fired.clear();
  site_.on_event = [&](int id, std::span<Variant>) {
    if (id == dispid::kTitleChange) browser_->detach();
  };
  navigate(a);
  EXPECT_EQ(site_.fired.back(), dispid::kTitleChange);
  // Losing its site does not abort the load: the browser still reaches complete and logs
  // DocumentComplete, though nobody received it.
  EXPECT_EQ(browser_->ready_state(), kReadyComplete);
  EXPECT_EQ(last_event("DocumentComplete")->args[1].value.as_str(), a);
}

// --- drawing and clicks ---

TEST_F(BrowserTest, ThePageIsDrawnWithItsTitleHeadingAndUnderlinedLink) {
  const std::string url = page("p.htm", "<title>Drawn</title><h1>Big</h1><p>go <a href=\"next.htm\">next</a></p>"
                                        "<ul><li>one item<li>two</ul><pre>pre  formatted</pre>");
  navigate(url);
  auto s = windows::raster::Surface::create(320, 200);
  browser_->paint(*s);
  const int band = title_band_height();
  const uint32_t face = windows::raster::pixel_of(windows::sys_colors()[windows::raster::sys::btn_face]);
  // This point is far to the right of the short title, so it shows the band's background and not
  // text.
  EXPECT_EQ(s->at(300, 2), face);
  bool title_ink = false, heading_ink = false;
  // Leaves out the last row of the band, so a dividing line there would not count as title text.
  // Any colour other than the background counts as ink here, while the heading must show the exact
  // text colour.
  for (int y = 0; y < band - 1; ++y)
    for (int x = kPageMargin; x < 60; ++x) title_ink |= s->at(x, y) != face;
  for (int y = band; y < band + 40; ++y)
    for (int x = kPageMargin; x < 60; ++x) heading_ink |= s->at(x, y) == kTextPixel;
  EXPECT_TRUE(title_ink);
  EXPECT_TRUE(heading_ink);
  ASSERT_EQ(browser_->link_boxes().size(), 1u);
  const windows::raster::Rect box = browser_->link_boxes()[0].rect;
  // The width is exactly four advances of the font, one for each letter of "next", so the box
  // covers the linked word and not the text before it.
  EXPECT_EQ(box.width(), 4 * windows::raster::Font::at(kTextPixels)->advance());
  int underline = 0, link_ink = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    int row = 0;
    for (int x = box.left; x < box.right; ++x) row += s->at(x, y) == kLinkPixel ? 1 : 0;
    link_ink += row;
    // A row filled from edge to edge with the link colour is the underline, as letters leave gaps.
    if (row == box.width()) ++underline;
  }
  EXPECT_EQ(underline, 1);
  // The underline alone would give exactly box.width() pixels, so a larger count shows that the
  // letters are in the link colour too.
  EXPECT_GT(link_ink, box.width());
  EXPECT_EQ(s->at(s->width() - 2, s->height() - 2), kPagePixel);
  // Writes the picture only after a failure, so that it can be looked at.
  if (HasFailure()) windows::raster::write_png(*s, ::testing::TempDir() + "browser_page.png");
}

TEST_F(BrowserTest, LongTextWrapsInsideTheWidth) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  // The text has both kinds of wrapping: forty short words that break at spaces, and an 80-letter
  // link without a space that has to be cut inside the word.
  navigate(page("p.htm", "<p>" + words + "<a href=\"x.htm\">" + std::string(80, 'z') + "</a></p>"));
  auto s = windows::raster::Surface::create(200, 400);
  browser_->paint(*s);
  for (int y = title_band_height(); y < s->height(); ++y)
    for (int x = s->width() - kPageMargin + 1; x < s->width(); ++x) ASSERT_EQ(s->at(x, y), kPagePixel) << x << "," << y;
  // Each line that holds a piece of the link gets its own box, so one link can have several.
  EXPECT_GE(browser_->link_boxes().size(), 3u);  // the long link cut over lines
}

// Pre-formatted text does not wrap: a link past the right edge can be
// clicked only where it shows.
TEST_F(BrowserTest, ALinkPastTheEdgeIsClickableOnlyWhereItShows) {
  // The first link starts after two characters and runs past the 200 pixel edge. The second starts
  // 122 characters in, wholly out of view, and must get no box.
  navigate(page("p.htm", "<pre>xx<a href=\"a.htm\">" + std::string(60, 's') + "</a>" + std::string(60, 'y') +
                             "<a href=\"b.htm\">hidden</a></pre>"));
  auto s = windows::raster::Surface::create(200, 200);
  browser_->paint(*s);
  ASSERT_EQ(browser_->link_boxes().size(), 1u);
  const auto& box = browser_->link_boxes()[0];
  EXPECT_EQ(box.link, 0);
  EXPECT_LT(box.rect.left, 200);
  // The box is cut at the edge of the surface and not at the end of the text.
  EXPECT_EQ(box.rect.right, 200);
}

TEST_F(BrowserTest, AClickOnALinkNavigatesThroughTheWindow) {
  page("next.htm", "<title>Next</title>");
  navigate(page("p.htm", "<title>Start</title><p><a href=\"next.htm\">next</a></p>"));
  // Painting is what fills link_boxes, so it has to come before the boxes are read and before the
  // click. The result 1 means that one window was painted.
  EXPECT_EQ(windows::paint_pending(), 1);
  ASSERT_EQ(browser_->link_boxes().size(), 1u);
  const windows::raster::Rect box = browser_->link_boxes()[0].rect;
  // Two pixels inside the box, so the click does not depend on how its edges are counted.
  windows::pointer_input(windows::PointerKind::LeftDown, box.left + 2, box.top + 2);
  windows::pointer_input(windows::PointerKind::LeftUp, box.left + 2, box.top + 2);
  EXPECT_EQ(browser_->title(), "Next");
  EXPECT_EQ(browser_->requests().back().how, "Click");
  // A click beside the link does nothing.
  const size_t before = browser_->requests().size();
  // Paints the new page first, so the click is tested against its boxes and not those of the page
  // just left.
  windows::paint_pending();
  windows::pointer_input(windows::PointerKind::LeftUp, 300, 190);
  EXPECT_EQ(browser_->requests().size(), before);
}

TEST_F(BrowserTest, TheProgIdMakesTheControl) {
  // The two names differ in capitals and in the version ending, and must make the same control.
  // Member names ignore case too, as "navigate" shows below.
  for (const char* progid : {"Shell.Explorer", "shell.explorer.2"}) {
    auto made = windows::create_object(progid);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type_name(), "WebBrowser");
    EXPECT_EQ(made->member_kind("ReadyState"), windows::MemberKind::property);
    EXPECT_EQ(made->member_kind("navigate"), windows::MemberKind::method);
  }
}

TEST_F(BrowserTest, NavigateWithoutAnAddressFails) {
  EXPECT_THROW(call("Navigate"), ComError);
  EXPECT_THROW(call("Navigate", {Value::integer(3)}), ComError);
  // Both calls are refused before a request is recorded, so a bad argument leaves no trace in the
  // list.
  EXPECT_TRUE(browser_->requests().empty());
}

}  // namespace
}  // namespace cvn::controls::browser
