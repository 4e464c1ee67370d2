// What the output-channel tests share: the channel and screen functions from a
// fresh start, a temporary default directory, and the console's two streams
// caught.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/screen/channels.h"
#include "platform/screen/console.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::screen {

class ChannelsTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    register_channel_functions();
    register_screen_functions();
    reset_channels();
    reset_screen();
    ASSERT_FALSE(dir_.path().empty());
    set_setting(set_id::default_dir, Value::str(dir_.path()));
    previous_ = set_console_sink(ConsoleSink{[this](std::string_view b) { out_ += b; },
                                             [this](std::string_view b) { err_ += b; }});
  }
  void TearDown() override {
    reset_channels();
    set_console_sink(previous_);
    reset_screen();
    RuntimeTest::TearDown();
  }
  std::string file(const std::string& name) const { return dir_.read(name); }
  Value err_member(const char* m) { return get(errors().last(), m); }

  cvn::testing::TempDir dir_;
  std::string out_, err_;
  ConsoleSink previous_;
};

}  // namespace cvn::screen
