// Shared test fixtures.
#include "tests/support/runtime_fixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/runtime/threads.h"

namespace cvn::testing {

// Records runtime errors for tests and finds values a test leaves alive. A recorder shares its
// error list and its answer with the error block it installs through shared pointers, so a new
// answer or a cleared list takes effect in the block at once. SetUp takes the baseline of live
// counts before it makes the recorder; TearDown drops the recorder and what the test named, and
// the destructor compares the counts with the baseline. The helpers below evaluate macro text,
// compare results and turn values into plain text.
ErrorRecorder::ErrorRecorder(Value answer) : answer_(std::make_shared<Value>(std::move(answer))) {
  auto errors = errors_;
  auto reply = answer_;
  previous_ = set_error_block(make_block(
      [errors, reply](Call& c) {
        errors->push_back(c.arg(1));
        return *reply;
      },
      "{|e| record(e)}"));
}

ErrorRecorder::~ErrorRecorder() { set_error_block(previous_); }

const Value& ErrorRecorder::last() const {
  // Static because a reference is returned. A reference into the list itself holds only until the
  // next error is recorded or clear() is called.
  static const Value nil;
  return errors_->empty() ? nil : errors_->back();
}

int ErrorRecorder::last_gen() const {
  if (errors_->empty()) return -1;
  return static_cast<int>(get(errors_->back(), "genCode").as_int());
}

void RuntimeTest::SetUp() {
  install_runtime();
  reset_quit_state();
  reset_settings();
  reset_environment();
  clear_compile_log();
  // The runtime's lasting blocks, made on first use, exist before the count.
  default_error_block();
  break_block();
  thread_object();
  record_live_counts();
  recorder_ = std::make_unique<ErrorRecorder>();
}

void RuntimeTest::forget_after(std::initializer_list<std::string_view> classes) {
  for (std::string_view c : classes) classes_.emplace_back(c);
}

void RuntimeTest::record_live_counts() {
  // Garbage still waiting in cycles would raise the baseline and hide a leak of the same size.
  collect_cycles();
  live_at_setup_ = live_counts();
}

void RuntimeTest::TearDown() {
  for (const std::string& c : classes_) forget_class(c);
  classes_.clear();
  release_publics();
  release_outer_privates();
  // The recorder's destructor puts back the block that was there before it, so the default block
  // is set after this; in the other order the earlier block would stay installed.
  recorder_.reset();
  set_error_block(default_error_block());
  reset_quit_state();
  set_error_level(0);
}

// The comparison runs here rather than in TearDown because members of a derived fixture, which may
// hold values, are destroyed before this destructor runs.
RuntimeTest::~RuntimeTest() {
  if (live_at_setup_.empty()) return;  // set-up did not get that far
  // A thread whose work has ended lets go of its values as its OS thread exits,
  // which may be a moment after the test saw the work end.
  std::vector<std::string> grown;
  // At most 200 rounds of 10 ms, about two seconds of sleep, before growth counts as a leak.
  for (int tries = 0; tries < 200; ++tries) {
    collect_cycles();
    grown = live_growth(live_at_setup_, live_counts());
    if (grown.empty()) return;
    // Gives the runtime lock up for the sleep, so that an ending thread can release its values;
    // the scope's end takes it back before the next count.
    Unlocked let_it_finish;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const std::string& line : grown) ADD_FAILURE() << "live after the test: " << line;
}

std::vector<std::string> live_growth(const std::map<std::string, int64_t>& before,
                                     const std::map<std::string, int64_t>& after) {
  std::vector<std::string> out;
  for (const auto& [what, n] : after) {
    auto it = before.find(what);
    // A name missing from the baseline counts as 0: two live objects of a new class give "CLASS 0
    // -> 2". Counts that fell are not reported.
    const int64_t was = it == before.end() ? 0 : it->second;
    if (n > was) out.push_back(what + " " + std::to_string(was) + " -> " + std::to_string(n));
  }
  return out;
}

Value ev(std::string_view text) { return macro_eval(text); }

void expect_texts(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    EXPECT_TRUE(c.got.is_str()) << c.what << " gave type " << c.got.letter();
    EXPECT_EQ(c.got.as_str(), c.want) << c.what;
  }
}

void expect_argument_errors(ErrorRecorder& errors, const std::vector<BadCall>& calls, const Value& answer) {
  errors.answer(answer);
  for (const BadCall& c : calls) {
    SCOPED_TRACE(c.op);
    // Cleared for each call, so the count of 1 belongs to this call alone. A wrong count leaves
    // the function, and the remaining calls are not tried.
    errors.clear();
    const Value r = c.run();
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.last_gen(), gen::arg_type);
    EXPECT_EQ(get(errors.last(), "operation").as_str(), c.op);
    EXPECT_TRUE(get(errors.last(), "args").is_array());
    EXPECT_EQ(value_text(r), value_text(answer)) << "the error block's answer is the result";
  }
}

std::string value_text(const Value& value, ObjectText object_text) {
  const Value v = value.deref();
  if (v.is_str()) return v.as_str();
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_num()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v.as_num());
    return buf;
  }
  if (v.is_nil()) return "NIL";
  if (v.is_log()) return v.as_log() ? ".T." : ".F.";
  if (v.is_array()) {
    std::string s = "{";
    for (const Value& e : v.as_array()->items) s += (s.size() > 1 ? "," : "") + value_text(e, object_text);
    return s + "}";
  }
  if (v.is_object() && object_text) {
    std::string name = object_text(v);
    if (!name.empty()) return name;
  }
  return std::string(1, v.letter());
}

std::string joined_text(std::span<const Value> values, ObjectText object_text) {
  std::string s;
  for (const Value& v : values) s += (s.empty() ? "" : " ") + value_text(v, object_text);
  return s;
}

}  // namespace cvn::testing
