// The rule every layer that waits for input follows: a wait that no input can end
// (nothing scripted is left, and no terminal, display or source can answer)
// fails at once with an error naming the waiting routine, so nothing can hang.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace cvn {

// Raises genCode 110 (gen::no_input) naming `routine`; answers the error block's
// result. The first routine that failed so is remembered, so the runner can end
// with its own exit status even when an error handler turned the failure into an
// ordinary quit.
Value raise_no_input(std::string_view routine);
std::string first_no_input_routine();  // "" while no wait has failed
void forget_no_input();

// While one lives on a thread, the waits that fail there are not remembered for
// the runner: the error handler's own dialogs, which nothing can answer, are not
// the program's waits, and another thread's must not be taken for one.
class UnrecordedWaits {
 public:
  UnrecordedWaits();
  ~UnrecordedWaits();
  UnrecordedWaits(const UnrecordedWaits&) = delete;
  UnrecordedWaits& operator=(const UnrecordedWaits&) = delete;
};

}  // namespace cvn
