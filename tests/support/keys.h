// Scripted keys for tests, in the runner's --keys notation ("ab{Enter}{Idle 2}").
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/screen/keyboard.h"

namespace cvn::testing {

// Makes `notation` the scripted keys the keyboard queue hands out next; a
// notation that does not parse fails the test and scripts nothing.
void script_keys(std::string_view notation);

// Hands out keys and lets the test look at the screen before each one; closed
// once the keys run out.
struct WatchingSource : screen::KeySource {
  std::deque<int> keys;
  std::function<void()> before_each;
  std::optional<screen::Key> read_key(int, bool& closed) override {
    if (before_each) before_each();
    if (keys.empty()) {
      closed = true;
      return std::nullopt;
    }
    int k = keys.front();
    keys.pop_front();
    return k;
  }
};

}  // namespace cvn::testing
