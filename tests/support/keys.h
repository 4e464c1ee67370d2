// Scripted keys for tests, in the runner's --keys notation ("ab{Enter}{Idle 2}").
#pragma once

#include <string_view>

namespace cvn::testing {

// Makes `notation` the scripted keys the keyboard queue hands out next; a
// notation that does not parse fails the test and scripts nothing.
void script_keys(std::string_view notation);

}  // namespace cvn::testing
