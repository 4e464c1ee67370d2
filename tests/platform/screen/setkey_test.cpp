// SetKey: binding, asking and unbinding the block of a key code.
#include <gtest/gtest.h>

#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

// reset_keyboard drops SETKEY bindings, so running it on both sides of a test keeps a block bound
// in one test out of the next.
class SetKeyTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_screen();
    reset_keyboard();
  }
  // The bound blocks are dropped before the base fixture tears down.
  void TearDown() override {
    reset_keyboard();
    RuntimeTest::TearDown();
  }
};

TEST_F(SetKeyTest, BindsAnswersThePreviousBlockAndUnbindsWithNil) {
  Value b1 = make_block([](Call&) { return Value::integer(1); });
  Value b2 = make_block([](Call&) { return Value::integer(2); });
  EXPECT_TRUE(call("SETKEY", 28).is_nil());
  EXPECT_TRUE(call("SETKEY", 28, b1).is_nil());
  EXPECT_TRUE(call("SETKEY", 28).identical(b1));  // asking changes nothing
  EXPECT_TRUE(call("SETKEY", 28, b2).identical(b1));
  EXPECT_TRUE(key_block(28).identical(b2));
  // An explicit nil counts as a second argument and unbinds, where the one-argument call only
  // asks.
  EXPECT_TRUE(call("SETKEY", 28, Value()).identical(b2));
  EXPECT_TRUE(call("SETKEY", 28).is_nil());
  // The reset must drop a binding under a negative code too.
  call("SETKEY", -1, b1);
  reset_keyboard();
  EXPECT_TRUE(key_block(-1).is_nil());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(SetKeyTest, BadArgumentsRaiseAndChangeNothing) {
  Value b = make_block([](Call&) { return Value(); });
  call("SETKEY", 5, b);
  // A text key code and a number in place of the block raise one error each, hence the count of 2.
  EXPECT_TRUE(call("SETKEY", "5", b).is_nil());
  EXPECT_TRUE(call("SETKEY", 5, 7).is_nil());
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_TRUE(key_block(5).identical(b));
}

}  // namespace
}  // namespace cvn::screen
