// DisplayModalDlg and ShowModal over queued events: what ends a run and with
// which result, the focus saved and restored, the owner's modal state, nested
// runs, and the windows that are not created or are destroyed during a run.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

constexpr int64_t kUser = 1048700;  // an event of the program's own
constexpr int64_t kOther = 1048701;
constexpr int64_t kClose = 1048632;

struct Posted {
  int64_t code;
  std::string target;  // "dlg", "inner" or "prev"
};

struct Handler {
  int64_t code;
  const char* block;  // {|mp1, mp2, oPart| ...}
};

struct ModalCase {
  const char* what;
  std::vector<Posted> events;
  std::vector<Handler> handlers;
  Value result;
  std::vector<std::string> log;  // the whole log of the run
};

class ModalLoopTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    prev_ = part("CVPSTATIC", "prev");
    dlg_ = part("CVPDIALOG", "dlg");
    inner_ = part("CVPDIALOG", "inner");
    set_focused(prev_);
    part_log().clear();
  }
  void TearDown() override {
    prev_ = dlg_ = inner_ = Value();
    PartsTest::TearDown();
  }
  const Value& named(const std::string& n) const { return n == "dlg" ? dlg_ : n == "inner" ? inner_ : prev_; }
  void post(const std::vector<Posted>& events) {
    for (const Posted& e : events) screen::post_app_event(e.code, inner_, Value(), named(e.target));
  }
  void bind(const std::vector<Handler>& handlers) {
    for (const Handler& h : handlers) call("SETAPPEVENT", N(h.code), ev(h.block));
  }
  Value run(const Value& dlg, const Value& focus = Value()) { return call("DISPLAYMODALDLG", dlg, focus); }

  Value prev_, dlg_, inner_;
};

TEST_F(ModalLoopTest, WhatEndsARunAndWithWhichResult) {
  const std::vector<ModalCase> cases = {
      {"a text result ends the run",
       {{kUser, "dlg"}},
       {{kUser, "{|a, b, o| o:ModalResult := 'OK'}"}},
       S("OK"),
       {"Show dlg", "focus dlg", "HandleEvent dlg 1048700 inner NIL", "focus prev", "Hide dlg"}},
      {"ModalResult 0 does not end it",
       {{kUser, "dlg"}, {kOther, "dlg"}},
       {{kUser, "{|a, b, o| o:ModalResult := 0}"}, {kOther, "{|a, b, o| o:ModalResult := 7}"}},
       N(7),
       {"Show dlg", "focus dlg", "HandleEvent dlg 1048700 inner NIL", "HandleEvent dlg 1048701 inner NIL",
        "focus prev", "Hide dlg"}},
      {"an event for another part goes to that part",
       {{kUser, "prev"}, {kOther, "dlg"}},
       {{kOther, "{|a, b, o| o:ModalResult := .F.}"}},
       L(false),
       {"Show dlg", "focus dlg", "HandleEvent prev 1048700 inner NIL", "HandleEvent dlg 1048701 inner NIL",
        "focus prev", "Hide dlg"}},
      {"hiding gives 2",
       {{kUser, "dlg"}},
       {{kUser, "{|a, b, o| o:Hide()}"}},
       N(2),
       {"Show dlg", "focus dlg", "Hide dlg", "HandleEvent dlg 1048700 inner NIL", "focus prev", "Hide dlg"}},
      {"the close event gives 2 after the handler and HandleEvent",
       {{kClose, "dlg"}},
       {{kClose, "{|a, b, o| o:SetPos({1, 2})}"}},
       N(2),
       {"Show dlg", "focus dlg", "SetPos dlg {1,2}", "HandleEvent dlg 1048632 inner NIL", "focus prev",
        "Hide dlg"}},
      {"a result set on the pass that hides wins",
       {{kUser, "dlg"}},
       {{kUser, "{|a, b, o| o:Hide(), o:ModalResult := 9}"}},
       N(9),
       {"Show dlg", "focus dlg", "Hide dlg", "HandleEvent dlg 1048700 inner NIL", "focus prev", "Hide dlg"}},
      {"a result set on the close event wins",
       {{kClose, "dlg"}},
       {{kClose, "{|a, b, o| o:ModalResult := 5}"}},
       N(5),
       {"Show dlg", "focus dlg", "HandleEvent dlg 1048632 inner NIL", "focus prev", "Hide dlg"}},
  };
  for (const ModalCase& k : cases) {
    SCOPED_TRACE(k.what);
    part_log().clear();
    set_focused(prev_);
    slot(dlg_, "visible") = L(false);
    post(k.events);
    bind(k.handlers);
    const Value result = run(dlg_);
    EXPECT_TRUE(result.identical(k.result)) << text_of(result);
    EXPECT_TRUE(get(dlg_, "ModalResult").identical(k.result)) << "the result stays in ModalResult";
    EXPECT_FALSE(get(dlg_, "IsModal").as_log());
    EXPECT_FALSE(send(dlg_, "IsVisible").as_log());
    EXPECT_TRUE(focused().identical(prev_));
    EXPECT_EQ(part_log(), k.log);
    EXPECT_EQ(screen::app_events_pending(), 0u);
    for (const Handler& h : k.handlers) call("SETAPPEVENT", N(h.code), NIL());
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ModalLoopTest, IsModalHoldsDuringTheRunAndShowModalAnswersTheResult) {
  post({{kUser, "dlg"}});
  bind({{kUser, "{|a, b, o| o:ModalResult := IIf(o:IsModal, 'modal', 'not modal')}"}});
  EXPECT_EQ(send(dlg_, "ShowModal").as_str(), "modal");
  EXPECT_FALSE(get(dlg_, "IsModal").as_log());
}

TEST_F(ModalLoopTest, ANonFormAnswersMinusOneAndTouchesNothing) {
  for (const Value& not_a_form : {prev_, N(5), NIL(), S("CvpDialog")}) {
    SCOPED_TRACE(text_of(not_a_form));
    post({{kUser, "dlg"}});
    EXPECT_EQ(run(not_a_form).as_int(), -1);
    EXPECT_TRUE(part_log().empty());
    EXPECT_EQ(screen::app_events_pending(), 1u);  // nothing waited for
    screen::reset_app_events();
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ModalLoopTest, AWindowThatIsNotCreatedRaisesAndAnswersMinusOneWithoutShowingOrWaiting) {
  const Value fresh = send(call("CVPDIALOG"), "New");
  slot(fresh, "label") = S("fresh");
  slot(fresh, "status") = N(0);
  post({{kUser, "dlg"}});
  EXPECT_EQ(run(fresh, prev_).as_int(), -1);
  ASSERT_EQ(errors().count(), 1u);
  const Value e = errors().last();
  EXPECT_EQ(get(e, "subSystem").as_str(), "CVP");
  EXPECT_EQ(get(e, "genCode").as_int(), 104);
  EXPECT_EQ(get(e, "operation").as_str(), "DISPLAYMODALDLG");
  EXPECT_EQ(text_of(get(e, "args")), "{fresh,prev}");
  EXPECT_TRUE(part_log().empty());
  EXPECT_EQ(screen::app_events_pending(), 1u);
}

TEST_F(ModalLoopTest, TheFocusGoesToTheWindowThenToTheGivenPartAndComesBack) {
  const Value edit = part("CVPSLE", "edit", dlg_);
  part_log().clear();
  post({{kUser, "dlg"}});
  bind({{kUser, "{|a, b, o| o:ModalResult := 1}"}});
  EXPECT_EQ(run(dlg_, edit).as_int(), 1);
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Show dlg", "focus dlg", "focus edit",
                                                   "HandleEvent dlg 1048700 inner NIL", "focus prev", "Hide dlg"}));
}

TEST_F(ModalLoopTest, WhenTheWindowHadTheFocusItIsNotGivenAgain) {
  set_focused(dlg_);
  slot(dlg_, "visible") = L(true);  // already shown: not shown again
  post({{kUser, "dlg"}});
  bind({{kUser, "{|a, b, o| o:ModalResult := 1}"}});
  run(dlg_);
  EXPECT_EQ(part_log(), (std::vector<std::string>{"focus dlg", "HandleEvent dlg 1048700 inner NIL", "Hide dlg"}));
}

TEST_F(ModalLoopTest, AnOwnerOtherThanTheParentIsDisabledForTheRunAndGetsTheFocusAfter) {
  const Value owner = part("CVPDIALOG", "owner");
  slot(dlg_, "owner") = owner;
  part_log().clear();
  post({{kUser, "dlg"}});
  bind({{kUser, "{|a, b, o| o:ModalResult := 1}"}});
  run(dlg_);
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Show dlg", "focus dlg", "SetModalState dlg 2",
                                                   "HandleEvent dlg 1048700 inner NIL", "SetModalState dlg 1",
                                                   "focus owner", "focus prev", "Hide dlg"}));
}

TEST_F(ModalLoopTest, ANestedRunKeepsItsOwnResultAndFocus) {
  // The first event's handler runs `inner` (its mp1) modally; the inner run takes
  // the second event, the outer run the third.
  post({{kUser, "dlg"}, {kOther, "inner"}, {kClose, "dlg"}});
  bind({{kUser, "{|a, b, o| DisplayModalDlg(a)}"}, {kOther, "{|a, b, o| o:ModalResult := 'inner'}"}});
  EXPECT_EQ(run(dlg_).as_int(), 2);
  EXPECT_EQ(get(inner_, "ModalResult").as_str(), "inner");
  EXPECT_EQ(get(dlg_, "ModalResult").as_int(), 2);
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Show dlg", "focus dlg", "Show inner", "focus inner",
                                                   "HandleEvent inner 1048701 inner NIL", "focus dlg", "Hide inner",
                                                   "HandleEvent dlg 1048700 inner NIL",
                                                   "HandleEvent dlg 1048632 inner NIL", "focus prev", "Hide dlg"}));
  EXPECT_TRUE(focused().identical(prev_));
}

TEST_F(ModalLoopTest, AWindowDestroyedDuringTheRunEndsItWithTheResultItHadAndIsNotSentMore) {
  const Value owner = part("CVPDIALOG", "owner");
  slot(dlg_, "owner") = owner;  // so that the end would talk to the window
  struct Case {
    const char* block;
    Value result;
  };
  for (const Case& k : {Case{"{|a, b, o| o:ModalResult := 4, o:Destroy()}", N(4)},
                        Case{"{|a, b, o| o:Destroy()}", N(0)}}) {
    SCOPED_TRACE(k.block);
    slot(dlg_, "status") = N(1);
    slot(dlg_, "visible") = L(false);
    set_focused(prev_);
    part_log().clear();
    post({{kUser, "dlg"}, {kOther, "dlg"}});
    bind({{kUser, k.block}});
    EXPECT_TRUE(run(dlg_).identical(k.result));
    EXPECT_EQ(part_log(), (std::vector<std::string>{"Show dlg", "focus dlg", "SetModalState dlg 2", "Destroy dlg",
                                                     "HandleEvent dlg 1048700 inner NIL", "focus owner", "focus prev"}));
    EXPECT_EQ(screen::app_events_pending(), 1u);  // the run took no more
    screen::reset_app_events();
  }
}

TEST_F(ModalLoopTest, ARunThatCanGetNoMoreInputEndsInsteadOfWaitingForEver) {
  bind({{kUser, "{|a, b, o| o:ModalResult := 0}"}});
  post({{kUser, "dlg"}});
  EXPECT_EQ(run(dlg_).as_int(), 0);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), 110);  // the wait that no input can end
  EXPECT_EQ(part_log().back(), "Hide dlg");
  EXPECT_FALSE(get(dlg_, "IsModal").as_log());
}

}  // namespace
}  // namespace cvn::lib::testing
