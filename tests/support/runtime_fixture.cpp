// Shared test fixtures.
#include "tests/support/runtime_fixture.h"

namespace cvn::testing {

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
  recorder_ = std::make_unique<ErrorRecorder>();
}

void RuntimeTest::forget_after(std::initializer_list<std::string_view> classes) {
  for (std::string_view c : classes) classes_.emplace_back(c);
}

void RuntimeTest::TearDown() {
  for (const std::string& c : classes_) forget_class(c);
  classes_.clear();
  recorder_.reset();
  set_error_block(default_error_block());
  reset_quit_state();
  set_error_level(0);
}

Value ev(std::string_view text) { return macro_eval(text); }

}  // namespace cvn::testing
