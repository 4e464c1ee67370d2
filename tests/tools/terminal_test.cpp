// The runner on a real terminal: a detached tmux session of a fixed size runs it,
// keys are sent with send-keys, the screen is read back with capture-pane (with
// its colours), and after every way out the terminal must be as it was.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_runner.h"
#include "tests/support/shell.h"

namespace cvn::testing {
namespace {

namespace fs = std::filesystem;

// One cell's colours as the capture writes them: SGR parameters.
struct Style {
  std::string fg, bg;
  bool bold = false;
};

// A captured line with escapes split into its visible text and each character's style.
struct StyledLine {
  std::u32string text;
  std::vector<Style> styles;
};

std::u32string utf32(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t u = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n && i + k < s.size(); ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += u;
    i += static_cast<size_t>(n);
  }
  return out;
}

// `st` carries over from line to line: the capture writes only what changes.
StyledLine parse_styles(const std::string& line, Style& st) {
  StyledLine out;
  std::string visible;
  std::vector<Style> per_byte;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t j = i + 2;
      while (j < line.size() && !(line[j] >= '@' && line[j] <= '~')) ++j;
      if (j < line.size() && line[j] == 'm') {
        std::vector<std::string> p;
        std::stringstream ss(line.substr(i + 2, j - i - 2));
        for (std::string x; std::getline(ss, x, ';');) p.push_back(x);
        if (p.empty()) p.push_back("0");
        for (size_t k = 0; k < p.size(); ++k) {
          const int v = p[k].empty() ? 0 : std::stoi(p[k]);
          if (v == 0) st = Style{};
          else if (v == 1) st.bold = true;
          else if (v == 22) st.bold = false;
          else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) st.fg = p[k];
          else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) st.bg = p[k];
          else if (v == 39) st.fg.clear();
          else if (v == 49) st.bg.clear();
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == "5") {
            (v == 38 ? st.fg : st.bg) = p[k] + ";5;" + p[k + 2];
            k += 2;
          } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == "2") {
            (v == 38 ? st.fg : st.bg) = p[k] + ";2;" + p[k + 2] + ";" + p[k + 3] + ";" + p[k + 4];
            k += 4;
          }
        }
      }
      i = j;
      continue;
    }
    visible += line[i];
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) per_byte.push_back(st);
  }
  out.text = utf32(visible);
  out.styles = per_byte;
  return out;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    run_shell("command -v tmux >/dev/null 2>&1", &st);
    if (st != 0) GTEST_SKIP() << "tmux is not installed: the terminal tests need it (scripts/install-deps installs it)";
    cvn_ = runner_path();
    ASSERT_FALSE(cvn_.empty()) << "the runner is not built";
    static int counter = 0;
    const std::string id = std::to_string(getpid()) + "_" + std::to_string(++counter);
    socket_ = "cvn_term_" + id;
    dir_ = fs::temp_directory_path() / ("cvn_term_" + id);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (socket_.empty()) return;
    tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string tmux(const std::string& args) {
    int st = 0;
    return run_shell("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null", &st);
  }

  // Runs `cvn ARGS` (already quoted for the shell) in a new session of rows x cols
  // on a terminal of type `term`. The pane's shell notes the terminal's modes
  // before and after, and the runner's exit status.
  void start(const std::string& args, int rows = 30, int cols = 100, const std::string& term = "tmux-256color") {
    std::ofstream script(dir_ / "run.sh");
    script << "cd " << quote(dir_.string()) << "\n"
           << "trap true INT\n"  // Ctrl+C is for the runner, as with an interactive shell
           << "stty -a > stty.before\n"
           << "echo 'the normal screen'\n"
           << "TERM=" << term << " LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' "
           << quote(cvn_) << " " << args << "\n"
           << "echo $? > status.tmp && mv status.tmp status\n"
           << "stty -a > stty.after\n"
           << "exec sleep 600\n";
    script.close();
    tmux("new-session -d -s s -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
         quote("sh " + (dir_ / "run.sh").string()));
  }

  std::string screen(bool colours = false) { return tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t s"); }
  std::vector<std::string> lines(bool colours = false) {
    std::vector<std::string> out;
    std::stringstream ss(screen(colours));
    for (std::string l; std::getline(ss, l);) out.push_back(l);
    return out;
  }
  std::string row(int r) {
    auto l = lines();
    return r < static_cast<int>(l.size()) ? l[static_cast<size_t>(r)] : "";
  }
  // The style of the first character of `needle` on row `r`.
  std::optional<Style> style_of(int r, const std::u32string& needle) {
    auto l = lines(true);
    if (r >= static_cast<int>(l.size())) return std::nullopt;
    Style st;
    StyledLine s;
    for (int i = 0; i <= r; ++i) s = parse_styles(l[static_cast<size_t>(i)], st);
    size_t at = s.text.find(needle);
    if (at == std::u32string::npos || at >= s.styles.size()) return std::nullopt;
    return s.styles[at];
  }

  // Polls until `done` holds (10 s at most): the runner works at its own pace.
  bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  }
  bool wait_text(const std::string& text) {
    return wait_for([&] { return screen().find(text) != std::string::npos; });
  }
  void keys(const std::string& k) { tmux("send-keys -t s " + k); }

  std::string read_file(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  // The runner's exit status once it has ended; -1 when it has not in time.
  int exit_status() {
    if (!wait_for([&] { return fs::exists(dir_ / "status") && fs::exists(dir_ / "stty.after"); })) return -1;
    return std::stoi(read_file("status"));
  }
  std::string pane(const std::string& format) {
    std::string v = tmux("display -p -t s " + quote(format));
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
  // After the end: the normal screen is back with what was on it, and the
  // terminal's modes read as before (but for its size, after a resize).
  void expect_terminal_back(bool resized = false) {
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_NE(screen().find("the normal screen"), std::string::npos) << screen();
    auto modes = [&](const std::string& file) {
      std::string m = read_file(file);
      return resized ? m.substr(std::min(m.find('\n'), m.size())) : m;
    };
    EXPECT_EQ(modes("stty.before"), modes("stty.after"));
    EXPECT_FALSE(read_file("stty.before").empty());
  }

  std::string cvn_, socket_;
  fs::path dir_;
};

TEST_F(TerminalTest, ABrowseShowsItsRowsAndColoursTakesKeysAndLeavesTheTerminalAsItWas) {
  start(quote(fs::path(CVN_EXAMPLES_DIR "/browse.cvn").string()));
  ASSERT_TRUE(wait_text("Record 1 / 4")) << screen();
  EXPECT_EQ(pane("#{alternate_on}"), "1");
  EXPECT_EQ(row(0).substr(0, 12), "  Customers:");
  EXPECT_EQ(utf32(row(1)).substr(0, 3), U"┌──");
  EXPECT_EQ(utf32(row(3)).substr(0, 22), U"│NAME           CITY  ");
  EXPECT_EQ(utf32(row(4)).substr(0, 4), U"├───");
  EXPECT_EQ(utf32(row(5)).substr(0, 22), U"│Anna Keller    Bern  ");
  EXPECT_EQ(utf32(row(8)).substr(0, 22), U"│Dario Frei     Chur  ");
  // W+/B: bright white on blue; the browse cursor in N/BG: black on cyan; the title
  // in GR+/B: yellow on blue (the 256-colour palette's classic colours).
  auto status = style_of(2, U"Record");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->fg, "38;5;231");
  EXPECT_EQ(status->bg, "48;5;19");
  auto current = style_of(5, U"Anna");
  ASSERT_TRUE(current);
  EXPECT_EQ(current->fg, "38;5;16");
  EXPECT_EQ(current->bg, "48;5;37");
  auto title = style_of(0, U"Customers");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->fg, "38;5;227");
  EXPECT_EQ(pane("#{cursor_flag}"), "0");  // the browse hides the cursor

  keys("Down");
  ASSERT_TRUE(wait_text("Record 2 / 4")) << screen();
  // The highlight moves with it (the rest of a redraw may reach the terminal a frame later).
  EXPECT_TRUE(wait_for([&] {
    auto bruno = style_of(6, U"Bruno"), anna = style_of(5, U"Anna");
    return bruno && anna && bruno->bg == "48;5;37" && anna->bg == "48;5;19";
  }));
  keys("Right Enter");  // edits the city of record 2
  ASSERT_TRUE(wait_for([&] { return pane("#{cursor_flag}") == "1"; }));
  EXPECT_EQ(pane("#{cursor_y}"), "6");
  EXPECT_EQ(pane("#{cursor_x}"), "16");
  keys("Zurich Enter");  // over "Basel" in overwrite mode
  ASSERT_TRUE(wait_for([&] { return row(6).find("Zurich") != std::string::npos; })) << screen();
  keys("Escape");
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_back();

  // The edit is in the table.
  RunResult check = run_cvn({"-e", "DbUseArea(.T., , 'customers')", "-e", "DbGoto(2)", "-e", "?? Trim(CITY)"},
                            dir_.string());
  EXPECT_EQ(check.out, "Zurich\n") << check.err;
}

TEST_F(TerminalTest, EveryWayOutPutsTheTerminalBack) {
  struct Case {
    const char* what;
    const char* action;  // tmux keys, or "kill -SIG" for a signal to the runner
    int status;
    const char* after;   // a line on the normal screen afterwards, "" for none
  };
  const Case cases[] = {
      {"normal end", "x", 0, ""},
      {"Quit", "q", 7, ""},
      {"an unhandled Break", "b", 1, "cvn: Break with a value of type C"},
      {"an error whose alert is cancelled", "e Enter", 1, "cvn: BASE/2 +: Parameter has a wrong data type"},
      {"Ctrl+C", "C-c", 130, ""},
      {"SIGTERM", "kill -TERM", 128 + 15, ""},
      {"SIGHUP", "kill -HUP", 128 + 1, ""},
      {"a crash signal", "kill -SEGV", 128 + 11, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    start("-e " + quote("DispBox(2, 2, 6, 30, 2)") + " -e " + quote("DispOutAt(4, 4, 'waiting', 'W+/R')") +
          " -e " + quote("k := Inkey(0)") + " -e " + quote("IIf(k == 113, (ErrorLevel(7), Quit()), NIL)") +
          " -e " + quote("IIf(k == 98, Break('out'), NIL)") + " -e " + quote("IIf(k == 101, 1 + 'a', NIL)"));
    ASSERT_TRUE(wait_text("waiting")) << screen();
    EXPECT_EQ(pane("#{alternate_on}"), "1");
    const std::string action = c.action;
    if (action.starts_with("kill")) {
      int st = 0;
      run_shell(action + " $(cat " + quote((dir_ / "pid").string()) + ")", &st);
      EXPECT_EQ(st, 0);
    } else {
      keys(action);
    }
    EXPECT_EQ(exit_status(), c.status);
    expect_terminal_back();
    if (*c.after) {
      const std::string s = screen();
      EXPECT_NE(s.find(c.after), std::string::npos) << s;
      EXPECT_LT(s.find("the normal screen"), s.find(c.after));
    }
    EXPECT_EQ(screen().find("waiting"), std::string::npos);
  }
}

TEST_F(TerminalTest, KeysArriveAsTheRuntimesKeyCodes) {
  struct Case {
    const char* keys;  // tmux send-keys words
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"Up Down Left Right", {5, 24, 19, 4}},
      {"Home End PPage NPage IC DC", {1, 6, 18, 3, 22, 7}},
      {"BSpace Tab BTab Enter", {8, 9, 271, 13}},
      {"F1 F2 F10 F11 F12", {28, -1, -9, -40, -41}},
      {"S-F1 C-F2 M-F3", {-10, -21, -32}},
      {"C-a C-s C-q C-z C-\\\\ M-x M-5", {1, 19, 17, 26, 28, 301, 380}},  // no flow control, no suspending
      {"C-Left C-Right C-Home C-End", {26, 2, 29, 23}},
      {"C-PPage C-NPage C-Up C-Down", {31, 30, 397, 401}},
      {"-l a\\ é", {'a', ' ', 0x82}},
  };
  // Shows the codes of the keys it reads, the last ones on row 1, and ends on Esc.
  const std::string program =
      "-e " + quote("DispOutAt(0, 0, 'ready')") + " -e " + quote("s := ''") + " -e " +
      quote("AEval(Array(999), {|| k := Inkey(0), IIf(k == 27, Quit(), " +
            std::string("(s += ' ' + LTrim(Str(k)), DispOutAt(1, 0, PadR(Right(s, 70), 70))))})"));
  start(program);
  ASSERT_TRUE(wait_text("ready")) << screen();
  std::string want;
  auto shown = [&] {
    std::string r = row(1);
    r.erase(r.find_last_not_of(' ') + 1);
    std::string w = want.size() > 70 ? want.substr(want.size() - 70) : want;
    w.erase(w.find_last_not_of(' ') + 1);
    return r == w;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    for (int k : c.codes) want += " " + std::to_string(k);
    ASSERT_TRUE(wait_for(shown)) << row(1) << "\nwanted the end of " << want;
  }
  // A lone Esc, told from a sequence by its pause, ends the loop.
  keys("Escape");
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_back();
}

TEST_F(TerminalTest, CtrlCIsAKeyForAProgramThatTurnedCancelOff) {
  start("-e " + quote("Set(12, .F.)") + " -e " + quote("DispOutAt(0, 0, 'ready')") + " -e " +
        quote("DispOutAt(1, 0, Str(Inkey(0)))") + " -e " + quote("Inkey(0)"));
  ASSERT_TRUE(wait_text("ready")) << screen();
  keys("C-c");
  ASSERT_TRUE(wait_for([&] { return row(1) == "         3"; })) << screen();
  keys("x");
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_back();
}

TEST_F(TerminalTest, MouseReportsBecomeApplicationEventsAtTheirCell) {
  // Shows each event's code and the row and column it carries, on a wide screen.
  start("--size 30x140 -e " + quote("SetMouse(.T.)") + " -e " + quote("p1 := p2 := o := NIL") + " -e " +
            quote("DispOutAt(0, 0, 'ready')") + " -e " +
            quote("DispOutAt(1, 0, 'events') , AEval(Array(99), {|| n := AppEvent(@p1, @p2, @o, 0), " +
                  std::string("IIf(n == 27, Quit(), DispOut(' ' + LTrim(Str(n)) + IIf(ValType(p1) == 'A', ") +
                  "'@' + LTrim(Str(p1[1])) + ',' + LTrim(Str(p1[2])), '')))})"),
        30, 140);
  ASSERT_TRUE(wait_text("ready")) << screen();
  // The terminal's reports (SGR form) as the terminal would send them: a left
  // press and release at column 5, row 3 (1-based), a second press soon after,
  // a right press, the wheel.
  keys("-H 1b 5b 3c 30 3b 35 3b 33 4d");  // ESC [ < 0 ; 5 ; 3 M
  keys("-H 1b 5b 3c 30 3b 35 3b 33 6d");  // ... m
  keys("-H 1b 5b 3c 30 3b 35 3b 33 4d");
  keys("-H 1b 5b 3c 32 3b 31 3b 31 4d");  // ESC [ < 2 ; 1 ; 1 M
  keys("-H 1b 5b 3c 36 34 3b 31 3b 31 4d");  // ESC [ < 64 ; 1 ; 1 M
  const std::string want = "events 1048583@2,4 1048586@2,4 1048589@2,4 1048583@2,4 1048592@2,4 1048585@0,0 1048599@0,0";
  ASSERT_TRUE(wait_for([&] { return row(1) == want; })) << row(1);
  keys("Escape");
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_back();
}

TEST_F(TerminalTest, ASmallerTerminalShowsTheTopLeftAndSaysSoUntilItGrows) {
  start("-e " + quote("DispOutAt(0, 0, 'top-left')") + " -e " + quote("DispOutAt(24, 68, 'bottom-right')") +
            " -e " + quote("Inkey(0)"),
        20, 60);
  ASSERT_TRUE(wait_text("top-left")) << screen();
  EXPECT_EQ(row(0).substr(0, 8), "top-left");
  EXPECT_NE(row(19).find("smaller than the screen (25x80)"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("bottom-right"), std::string::npos);
  tmux("resize-window -t s -x 100 -y 30");
  ASSERT_TRUE(wait_for([&] { return row(24).find("bottom-right") != std::string::npos; })) << screen();
  EXPECT_EQ(row(24).substr(68), "bottom-right");
  EXPECT_EQ(screen().find("smaller"), std::string::npos);
  keys("x");
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_back(true);
}

TEST_F(TerminalTest, SizeTerminalTakesTheTerminalsSizeAndFollowsIt) {
  start("--size terminal -e " + quote(std::string("AEval(Array(9), {|| DispOutAt(0, 0, 'size ' + ") +
                                      "LTrim(Str(MaxRow() + 1)) + 'x' + LTrim(Str(MaxCol() + 1)) + ' '), " +
                                      "IIf(Inkey(0) == 27, Quit(), NIL)})"),
        30, 100);
  ASSERT_TRUE(wait_text("size 30x100")) << screen();
  tmux("resize-window -t s -x 120 -y 40");
  keys("x");  // the screen takes the new size at the next wait for a key
  ASSERT_TRUE(wait_text("size 40x120")) << screen();
  keys("Escape");
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_back(true);
}

TEST_F(TerminalTest, ColoursFollowWhatTheTerminalOffers) {
  struct Case {
    const char* term;
    const char* fg;
    const char* bg;
    bool bold;
  };
  // W+/B then N/BG*, a bright background where blinking is off.
  const Case cases[] = {
      {"tmux-256color", "38;5;231", "48;5;19", false},
      {"screen", "37", "44", true},  // 8 colours: bright is bold
      {"xterm-16color", "97", "44", false},
      {"xterm-direct", "38;2;255;255;255", "48;2;0;0;170", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TearDown();
    SetUp();
    start("-e " + quote("SetBlink(.F.)") + " -e " + quote("DispOutAt(1, 1, 'white', 'W+/B')") + " -e " +
              quote("DispOutAt(2, 1, 'bright', 'N/BG*')") + " -e " + quote("Inkey(0)"),
          30, 100, c.term);
    ASSERT_TRUE(wait_text("bright")) << screen();
    auto s = style_of(1, U"white");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fg, c.fg);
    EXPECT_EQ(s->bg, c.bg);
    EXPECT_EQ(s->bold, c.bold);
    auto b = style_of(2, U"bright");
    ASSERT_TRUE(b);
    if (std::string(c.term) == "screen") EXPECT_EQ(b->bg, "46");  // no bright background in 8 colours
    else EXPECT_NE(b->bg, "46");
    keys("x");
    EXPECT_EQ(exit_status(), 0);
  }
}

TEST_F(TerminalTest, ToneRingsTheTerminalsBell) {
  struct Case {
    const char* sound;
    const char* flag;  // tmux's mark of a window that rang
  };
  const Case cases[] = {{"Tone(440, 2)", "1"}, {"QQOut(Chr(7))", "1"}, {"NIL", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    TearDown();
    SetUp();
    start("-e " + quote("DispOutAt(0, 0, 'ready')") + " -e " + quote(c.sound) + " -e " + quote("DispOutAt(1, 0, 'rung')") +
          " -e " + quote("Inkey(0)"));
    ASSERT_TRUE(wait_text("rung")) << screen();
    EXPECT_TRUE(wait_for([&] { return pane("#{window_bell_flag}") == c.flag; })) << pane("#{window_bell_flag}");
    EXPECT_EQ(screen().find('\a'), std::string::npos);
    keys("x");
    EXPECT_EQ(exit_status(), 0);
  }
}

TEST_F(TerminalTest, AProgramThatOnlyPrintsStaysOnTheNormalScreen) {
  start("-e " + quote("? 'first', 1 + 1") + " -e " + quote("? 'second'"));
  EXPECT_EQ(exit_status(), 0);
  const std::string s = screen();
  EXPECT_NE(s.find("first          2\nsecond"), std::string::npos) << s;
  expect_terminal_back();
}

}  // namespace
}  // namespace cvn::testing
