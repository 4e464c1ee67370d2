// Scripted keys: the key-name notation, the queue, and the no-input error.
#include "platform/screen/keyboard.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

TEST(KeyNotation, ParsesCharactersAndNamedKeys) {
  struct Case {
    const char* text;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"", {}},
      {"aZ 1", {'a', 'Z', ' ', '1'}},
      {"\xE9", {0xE9}},  // bytes above 127 keep their code
      {"{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}", {5, 24, 19, 4, 1, 6, 18, 3}},
      {"{Enter}{Esc}{Tab}{ShTab}{Ins}{Del}{Bs}", {13, 27, 9, 271, 22, 7, 8}},
      {"{up}{ENTER}{pgdn}", {5, 13, 3}},
      {"{Ctrl-A}{ctrl-z}{CTRL-M}", {1, 26, 13}},
      {"{28}{-1}{0}", {28, -1, 0}},
      {"{{}x}", {'{', 'x', '}'}},
      {"ab{Enter}c", {'a', 'b', 13, 'c'}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto keys = parse_key_notation(c.text, error);
    ASSERT_TRUE(keys) << c.text << ": " << error;
    EXPECT_EQ(*keys, c.keys) << c.text;
  }
}

TEST(KeyNotation, RefusesWhatItDoesNotKnow) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{Nope}", "unknown key name {Nope}"},
      {"{}", "unknown key name {}"},
      {"{Ctrl-1}", "unknown key name {Ctrl-1}"},
      {"{Ctrl-AB}", "unknown key name {Ctrl-AB}"},
      {"{12x}", "unknown key name {12x}"},
      {"ab{Up", "unclosed '{' at offset 2 (write {{} for a brace)"},
      {"{", "unclosed '{' at offset 0 (write {{} for a brace)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_key_notation(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ScriptedKeys, AreTakenInOrderUntilNoneIsLeft) {
  set_scripted_keys({'a', 13, 271});
  EXPECT_TRUE(keys_scripted());
  EXPECT_EQ(scripted_keys_left(), 3u);
  EXPECT_EQ(next_scripted_key(), 'a');
  EXPECT_EQ(next_scripted_key(), 13);
  EXPECT_EQ(next_scripted_key(), 271);
  EXPECT_EQ(next_scripted_key(), std::nullopt);
  EXPECT_EQ(scripted_keys_left(), 0u);
  set_scripted_keys({7});  // a new script replaces what was left
  EXPECT_EQ(next_scripted_key(), 7);
}

class NoInputTest : public cvn::testing::RuntimeTest {};

TEST_F(NoInputTest, RaisesGenCode110NamingTheWaitingRoutine) {
  errors().answer(Value::integer(0));
  Value r = raise_no_input("Inkey");
  EXPECT_EQ(r.as_int(), 0);  // the error block's answer
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "INKEY");
  EXPECT_NE(get(errors().last(), "description").as_str().find("INKEY"), std::string::npos);
  EXPECT_EQ(describe_error(errors().last()).substr(0, 16), "BASE/110 INKEY: ");
}

}  // namespace
}  // namespace cvn::screen
