// Scripted keys for tests.
#include "tests/support/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/keyboard.h"

namespace cvn::testing {

void script_keys(std::string_view notation) {
  std::string error;
  auto keys = screen::parse_key_notation(notation, error);
  if (!keys) {
    ADD_FAILURE() << "bad key notation " << notation << ": " << error;
    // The script is emptied as well, so keys left from an earlier call are not handed out in place
    // of the ones that failed to parse.
    screen::set_scripted_keys({});
    return;
  }
  screen::set_scripted_keys(std::move(*keys));
}

}  // namespace cvn::testing
