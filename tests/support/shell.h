// Runs a shell command from a test (the independent readers of our files).
#pragma once

#include <string>

namespace cvn::testing {

// Answers the command's standard output; its exit status goes to `status`
// (-1 when it could not be started).
std::string run_shell(const std::string& command, int* status);

}  // namespace cvn::testing
