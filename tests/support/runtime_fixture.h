// Shared test fixtures: a started runtime and an error block that records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"

namespace cvn::testing {

// Installs an error block that records every Error object and answers `answer`
// (NIL by default); the previous block comes back when the recorder goes.
class ErrorRecorder {
 public:
  explicit ErrorRecorder(Value answer = Value());
  ~ErrorRecorder();
  const std::vector<Value>& errors() const { return *errors_; }
  size_t count() const { return errors_->size(); }
  const Value& last() const;
  int last_gen() const;  // genCode of the last error, -1 when none
  void answer(Value v) { *answer_ = std::move(v); }
  void clear() { errors_->clear(); }
 private:
  std::shared_ptr<std::vector<Value>> errors_ = std::make_shared<std::vector<Value>>();
  std::shared_ptr<Value> answer_;
  Value previous_;
};

// A fresh runtime state for each test: built-ins installed, settings and the
// environment reset, and a recording error block. What a test installs beyond
// that it names with forget_after(), so that a repeated run (--gtest_repeat)
// starts from the same state. When the test and its fixture are gone, no class
// has more live instances than at set-up, and there are no more live arrays or
// blocks (cycles are collected first): a test fails on a leak.
class RuntimeTest : public ::testing::Test {
 protected:
  ~RuntimeTest() override;
  void SetUp() override;
  void TearDown() override;
  ErrorRecorder& errors() { return *recorder_; }
  // Classes the test creates: forgotten at teardown, class variables and all.
  void forget_after(std::initializer_list<std::string_view> classes);
  // Takes the live counts the test must come back to; a fixture whose set-up
  // makes lasting state (a library attach) calls it again afterwards.
  void record_live_counts();
  std::unique_ptr<ErrorRecorder> recorder_;

 private:
  std::vector<std::string> classes_;
  std::map<std::string, int64_t> live_at_setup_;
};

// Live counts that grew from `before` to `after`, one line each ("CLASS 3 -> 5").
std::vector<std::string> live_growth(const std::map<std::string, int64_t>& before,
                                     const std::map<std::string, int64_t>& after);

// Evaluates macro text under the current error block.
Value ev(std::string_view text);

// A text a call answered and the text it should be (`what` names the call).
struct TextCase {
  const char* what;
  Value got;
  std::string want;
};
void expect_texts(const std::vector<TextCase>& cases);

// A call that must fail on its arguments, and the operation its error names.
struct BadCall {
  const char* op;
  std::function<Value()> run;
};
// With the error block answering `answer`, each call raises one argument-type
// error that names its operation and holds its arguments, and answers what the
// block answered.
void expect_argument_errors(ErrorRecorder& errors, const std::vector<BadCall>& calls, const Value& answer);

// How a log names an object; "" leaves it to its type letter.
using ObjectText = std::string (*)(const Value& object);

// Text of a value for the logs and answers tests compare: a string as it is, a
// number in up to ten significant digits, NIL, .T. or .F., an array as
// {a,b,...}, an object as `object_text` names it, anything else by its type
// letter. References are read through.
std::string value_text(const Value& v, ObjectText object_text = nullptr);
// The texts of `values`, one space between each two.
std::string joined_text(std::span<const Value> values, ObjectText object_text = nullptr);

}  // namespace cvn::testing
