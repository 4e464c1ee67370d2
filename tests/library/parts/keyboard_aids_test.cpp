// The menu bar's mnemonics and the tab pages' activation and keyboard switching
// within their group.
#include <string>
#include <vector>

#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

constexpr int64_t kItem = 131072;
constexpr int64_t kCtrlTab = 589833, kCtrlShiftTab = 720905, kLeft = 65573, kRight = 65575;

class MenuKeyTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    bar_ = part("CVPMENUBAR", "bar");
  }
  void TearDown() override {
    bar_ = Value();
    PartsTest::TearDown();
  }
  // OnMenuKey's answer and nKey afterwards.
  std::pair<int64_t, int64_t> press(int64_t key) {
    auto k = make<Cell>(N(key));
    const Value answer = send(bar_, "OnMenuKey", ref_to(k), NIL());
    return {answer.as_int(), k->value.as_int()};
  }
  Value bar_;
};

TEST_F(MenuKeyTest, TheCharacterAfterTheMarkerChoosesTheItem) {
  const Value file_menu = stand_in("CvpBaseMenu", "file");
  slot(file_menu, "title") = S("&Options");
  slot(bar_, "items") = A({
      A({S("~File"), NIL(), NIL(), N(kItem)}),
      A({S("&Edit"), NIL(), NIL(), N(kItem + 1)}),
      A({S("View"), NIL(), NIL(), N(kItem)}),
      A({S("&Help"), NIL(), NIL(), N(4)}),          // not taking part
      A({S("&Window"), NIL(), NIL(), NIL()}),       // nor this one
      A({S("&Tools ~Go"), NIL(), NIL(), N(kItem)}),  // the tilde wins
      A({file_menu, NIL(), NIL(), N(kItem)}),        // a submenu by its title
      A({S("R&&D"), NIL(), NIL(), N(kItem)}),        // a doubled marker is no mnemonic
      A({S("~~Z &Quit"), NIL(), NIL(), N(kItem)}),
      A({S("End&"), NIL(), NIL(), N(kItem)}),        // a marker at the end marks nothing
      A({N(5), NIL(), NIL(), N(kItem)}),
      A({S("&Yes")}),                                // no attribute word
  });
  struct Case {
    int64_t key;
    int64_t answer, key_after;
  };
  const Case cases[] = {
      {'f', 2, 1}, {'F', 2, 1}, {'e', 2, 2}, {'E', 2, 2}, {'x', 0, 'x'}, {'v', 0, 'v'}, {'h', 0, 'h'},
      {'w', 0, 'w'}, {'g', 2, 6}, {'t', 0, 't'}, {'o', 2, 7},   {'&', 0, '&'}, {'d', 0, 'd'}, {'~', 0, '~'},
      {'q', 2, 9}, {'z', 0, 'z'}, {'y', 0, 'y'},
      {65536 + 'F', 0, 65536 + 'F'},  // no character: never aliases one
      {-1, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    const auto [answer, key_after] = press(k.key);
    EXPECT_EQ(answer, k.answer);
    EXPECT_EQ(key_after, k.key_after);
  }
  EXPECT_EQ(errors().count(), 0u);
}

class TabPageTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    parent_ = part("CVPDIALOG", "parent");
    // A, B and C stacked at one place (C 10 pixels off, still in the group), D 200 to the right.
    a_ = page("A", 20, 20);
    b_ = page("B", 20, 20);
    const Value other = part("CVPSTATIC", "other", parent_);
    c_ = page("C", 30, 10);
    d_ = page("D", 220, 20);
    slot(parent_, "children") = A({a_, b_, other, c_, d_});
    shift_ = std::make_unique<FunctionOverride>("APPKEYSTATE", key_state, 1);
    part_log().clear();
  }
  void TearDown() override {
    shift_.reset();
    g_shift = false;
    parent_ = a_ = b_ = c_ = d_ = Value();
    PartsTest::TearDown();
  }
  Value page(const char* name, int x, int y) {
    const Value p = part("CVPTABPAGE", name, parent_);
    slot(p, "pos") = A({N(x), N(y)});
    slot(p, "Minimized") = L(false);
    return p;
  }
  static Value key_state(Call& c) { return N(g_shift && c.arg(1).as_int() == 65552 ? 1 : 0); }
  std::string focus_after(const Value& p, int64_t key) {
    set_focused(NIL());
    part_log().clear();
    EXPECT_TRUE(send(p, "Keyboard", N(key)).identical(p));
    return text_of(focused());
  }
  static inline bool g_shift = false;
  std::unique_ptr<FunctionOverride> shift_;
  Value parent_, a_, b_, c_, d_;
};

TEST_F(TabPageTest, ActivatingAPageMinimizesTheOthersOfItsGroupOnly) {
  slot(c_, "Minimized") = L(true);  // already behind: left alone
  EXPECT_TRUE(send(b_, "TabActivate").identical(b_));
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Maximize B", "Minimize A"}));
  slot(c_, "Minimized") = L(false);
  part_log().clear();
  send(a_, "TabActivate");
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Maximize A", "Minimize B", "Minimize C"}));
}

TEST_F(TabPageTest, TheKeysMoveTheFocusWithinTheGroupAndWrapAsStated) {
  struct Case {
    const char* from;
    int64_t key;
    bool shift;
    const char* focus;
  };
  const Case cases[] = {
      {"A", kCtrlTab, false, "B"},      {"A", kRight, false, "B"},      {"B", kCtrlTab, false, "C"},
      {"C", kCtrlTab, false, "NIL"},    // nothing after C within 10 pixels
      {"D", kCtrlTab, false, "A"},      // the last page wraps to the first, across groups
      {"D", kRight, false, "NIL"},      // the arrow does not wrap
      {"C", kCtrlShiftTab, false, "B"}, {"B", kLeft, false, "A"},
      {"A", kCtrlShiftTab, true, "D"},  // Shift held on the first page: the last page
      {"A", kLeft, false, "NIL"},       // the arrow alone does not wrap
      {"D", kLeft, false, "NIL"},       // nothing before D within 10 pixels
  };
  const Value by_name[] = {a_, b_, c_, d_};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " " + std::to_string(k.key));
    g_shift = k.shift;
    EXPECT_EQ(focus_after(by_name[k.from[0] - 'A'], k.key), k.focus);
  }
}

TEST_F(TabPageTest, ALonePageAndOtherKeys) {
  const Value lone_parent = part("CVPDIALOG", "lone_parent");
  const Value lone = part("CVPTABPAGE", "lone", lone_parent);
  slot(lone, "pos") = A({N(0), N(0)});
  slot(lone_parent, "children") = A({lone});
  g_shift = true;
  EXPECT_EQ(focus_after(lone, kCtrlShiftTab), "lone");
  g_shift = false;
  EXPECT_EQ(focus_after(lone, kCtrlTab), "NIL");
  // Shift with an arrow carries the Shift bit: no direction, CvpWindow's Keyboard.
  for (int64_t key : {kRight + 131072, int64_t{'a'}, int64_t{65536 + 13}}) {
    part_log().clear();
    EXPECT_EQ(send(a_, "Keyboard", N(key)).as_str(), "window keyboard");
    EXPECT_EQ(part_log(), std::vector<std::string>{"Keyboard A " + std::to_string(key)});
  }
}

}  // namespace
}  // namespace cvn::lib::testing
