// The no-input error and the first routine that raised it.
#include "platform/runtime/no_input.h"

#include <mutex>

#include "platform/runtime/errors.h"

namespace cvn {

namespace {

// Remembers the first routine whose wait failed, in one record behind a mutex, and raises the
// error whether or not it was recorded.
struct NoInputRecord {
  std::mutex mutex;
  std::string routine;
};

NoInputRecord& no_input_record() {
  static auto* r = new NoInputRecord;  // never destroyed
  return *r;
}

// A count and not a flag, so with nested guards recording resumes only when the outermost one
// ends.
thread_local int unrecorded_depth = 0;

}  // namespace

UnrecordedWaits::UnrecordedWaits() { ++unrecorded_depth; }
UnrecordedWaits::~UnrecordedWaits() { --unrecorded_depth; }

std::string first_no_input_routine() {
  NoInputRecord& r = no_input_record();
  std::lock_guard lock(r.mutex);
  return r.routine;
}

void forget_no_input() {
  NoInputRecord& r = no_input_record();
  std::lock_guard lock(r.mutex);
  r.routine.clear();
}

Value raise_no_input(std::string_view routine) {
  // The lock ends with this block, before raise, so code run by raise can call
  // first_no_input_routine without locking the mutex twice.
  if (unrecorded_depth == 0) {
    NoInputRecord& r = no_input_record();
    std::lock_guard lock(r.mutex);
    if (r.routine.empty()) r.routine = upper(routine);
  }
  return raise({err::no_input_waits, upper(routine)},
               {.operation = upper(routine), .severity = 3, .can_default = true});
}

}  // namespace cvn
