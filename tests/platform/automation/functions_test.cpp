// The layer's functions and the keyboard hooks: colour translation both ways,
// byte strings as call arguments, the modal pick-string dialog answered by
// scripted input, keyboard hooks by block identity with only logical answers
// counting, lock keys toggling their states, and every public name of the
// layer refusing wrong arguments through the error block.
#include "tests/platform/automation/automation_fixture.h"

#include "platform/gui/desktop.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/environment.h"
#include "platform/screen/keyboard.h"
#include "platform/windows/colors.h"
#include "platform/windows/window_system.h"

namespace cvn::automation::testing {
namespace {

class FunctionsTest : public AutomationTest {
 protected:
  static Value translate(int64_t n, bool to_runtime) {
    return call_function("AUTOMATIONTRANSLATECOLOR", std::vector<Value>{Value::integer(n), Value::logical(to_runtime)});
  }
  static void script(std::string_view keys) {
    std::string why;
    auto parsed = screen::parse_key_notation(keys, why);
    ASSERT_TRUE(parsed) << why;
    screen::set_scripted_keys(*parsed);
  }
  static Value pick(std::vector<Value> args) { return call_function("CVPPICKSTRING", args); }
};

TEST_F(FunctionsTest, ColoursTranslateBothWays) {
  const int64_t rgb = 0x10 + 0x20 * 256 + 0x30 * 65536;
  const int64_t sys0 = static_cast<int32_t>(0x80000000u), face = static_cast<int32_t>(0x8000000Fu);
  struct Case {
    int64_t from;
    int64_t to;
  };
  // The runtime's colour numbers to a control's.
  for (const Case k : {Case{rgb + 16777216, rgb}, {16777216, 0}, {16777216 + 0xFFFFFF, 0xFFFFFF}, {-6, -1},
                       {-255, -1}, {-1, sys0}, {-16, face}, {-53, face}, {-31, sys0 + 30}})
    EXPECT_EQ(translate(k.from, false).as_int(), k.to) << k.from;
  // A control's colours (signed or unsigned) to the runtime's.
  for (const Case k : {Case{rgb, rgb + 16777216}, {0, 16777216}, {-1, -6}, {0xFFFFFFFF, -6}, {sys0, -1},
                       {face, -16}, {0x8000000F, -16}, {sys0 + 30, -31}})
    EXPECT_EQ(translate(k.from, true).as_int(), k.to) << k.from;
  // Palette colours go as the one colour table's RGB; they come back as RGB.
  const auto ref = windows::colorref_of_color_number(4);
  ASSERT_TRUE(ref);
  EXPECT_EQ(translate(4, false).as_int(), static_cast<int64_t>(*ref));
  EXPECT_EQ(translate(static_cast<int64_t>(*ref), true).as_int(), static_cast<int64_t>(*ref) + 16777216);
  EXPECT_EQ(errors().count(), 0u);
  // A colour neither side knows: the parameter-value error, -6.
  for (const auto& [n, dir] : {std::pair<int64_t, bool>{-40, false}, {40, false}, {0x01000000, true}, {0x80000040, true}}) {
    errors().clear();
    EXPECT_EQ(translate(n, dir).as_int(), -6) << n;
    EXPECT_EQ(errors().last_gen(), 1) << n;
  }
}

TEST_F(FunctionsTest, ABinaryStringCrossesAsItsBytes) {
  const std::string bytes("a=1&b=\0\xff", 8);
  const Value b = call_function("AUTOMATIONBINARYSTRING", std::vector<Value>{Value::str(bytes)});
  ASSERT_TRUE(b.is_object());
  windows::Variant v;
  ASSERT_TRUE(to_variant(b, v));
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v.object->type_name(), "ByteArray");
  EXPECT_EQ(v.object->get("Bytes", {})->value.as_str(), bytes);
  EXPECT_EQ(send(b, "Length").as_int(), 8);
  // As an argument of a control's method it arrives as that object.
  const Value o = send(automation_object_class(), "Create", kTestProgId);
  send(o, "SetProperty", "Caption", b);
  EXPECT_EQ(object_of(o)->calls().back().args[0].object(), v.object);
  send(o, "Destroy");
  send(b, "Destroy");
}

TEST_F(FunctionsTest, PickStringAnswersTheTextTypedOrNothingWhenCancelled) {
  environment().app_type = 3;
  struct Case {
    const char* keys;
    const char* answer;
  };
  for (const Case k : {Case{"Find me{Enter}", "Find me"}, {"abc{Esc}", ""}, {"ab{Bs}x{Enter}", "ax"}, {"{Enter}", ""}}) {
    script(k.keys);
    EXPECT_EQ(pick({gui::desktop_part(), Value(), Value::str("Find"), Value::str("Find")}).as_str(), k.answer) << k.keys;
    EXPECT_EQ(gui::part_state(gui::desktop_part())->children.size(), 0u) << "the dialog went: " << k.keys;
  }
  EXPECT_EQ(errors().count(), 0u);
  // No input can come: the no-input error, and "".
  EXPECT_EQ(pick({Value(), Value(), Value::str("t"), Value::str("p")}).as_str(), "");
  EXPECT_EQ(errors().last_gen(), 110);
  environment().app_type = 2;
}

TEST_F(FunctionsTest, PickStringTakesClicksOnItsButtons) {
  environment().app_type = 3;
  // Where the buttons will be: the same dialog and buttons laid out once, their
  // centres read from the window table (desktop pixels, y from the top).
  const auto centre = [](int x) {
    const Value d = send(call("CVPBASEDIALOG"), "New", gui::desktop_part(), Value(), Value(), Value());
    const windows::raster::Rect desk = windows::desktop_rect();
    send(d, "Create", Value(), Value(),
         Value::array({Value::integer(std::max(0, (desk.width() - 320) / 2)), Value::integer(std::max(0, (desk.height() - 130) / 2))}),
         Value::array({Value::integer(320), Value::integer(130)}));
    const Value b = send(call("CVPBASEPUSHBUTTON"), "New", d, d, Value::array({Value::integer(x), Value::integer(6)}),
                         Value::array({Value::integer(80), Value::integer(24)}));
    send(b, "Create");
    const auto r = windows::window_rect(gui::part_hwnd(b));
    send(d, "Destroy");
    return r ? std::pair{(r->left + r->right) / 2, (r->top + r->bottom) / 2} : std::pair{-1, -1};
  };
  struct Case {
    int x;
    const char* answer;
  };
  for (const Case k : {Case{130, "typed"}, {220, ""}}) {
    const auto [cx, cy] = centre(k.x);
    ASSERT_GE(cx, 0);
    script("typed{Click " + std::to_string(cx) + "," + std::to_string(cy) + "}");
    EXPECT_EQ(pick({Value(), Value(), Value::str("Pick"), Value::str("Name")}).as_str(), k.answer) << k.x;
  }
  EXPECT_EQ(errors().count(), 0u);
  environment().app_type = 2;
}

TEST_F(FunctionsTest, KeyboardHooksRunByIdentityAndOnlyALogicalTrueTakesTheKey) {
  auto seen = make<Cell>(Value::array());
  const auto recorder = [&](Value answer) {
    return make_block(
        [](Call& c) {
          c.captured()[0].as_ref()->get().as_array()->items.push_back(Value::array({c.arg(1), c.arg(2)}));
          return c.captured()[1];
        },
        "{|e, k| ...}", {ref_to(seen), answer});
  };
  const Value object_answer = recorder(automation_object_class());  // answers an object: ignored
  const Value takes = recorder(Value::logical(true));
  EXPECT_TRUE(call_function("EVMREGISTERHOOK", std::vector<Value>{Value::integer(0), object_answer}).as_log());
  EXPECT_FALSE(call_function("EVMREGISTERHOOK", std::vector<Value>{Value::integer(0), object_answer}).as_log());
  EXPECT_FALSE(screen::run_key_hooks(screen::Key(65556, 65556)));
  ASSERT_EQ(seen->value.as_array()->items.size(), 1u);
  const auto& first = seen->value.as_array()->items[0].as_array()->items;
  EXPECT_EQ(first[0].as_int(), 1048580);
  EXPECT_EQ(first[1].as_int(), 65556);
  // A key the event queue takes runs them; a hook answering .T. takes it.
  call_function("EVMREGISTERHOOK", std::vector<Value>{Value::integer(0), takes});
  script("ab");
  const screen::AppEventRecord e = screen::take_app_event(0, "test");
  EXPECT_EQ(e.code, 0);  // both keys were taken by the hook
  EXPECT_EQ(seen->value.as_array()->items.size(), 5u);
  // Deregistration is by the very block: a copy of its text is another block.
  EXPECT_FALSE(call_function("EVMDEREGISTERHOOK", std::vector<Value>{Value::integer(0), recorder(Value())}).as_log());
  EXPECT_TRUE(call_function("EVMDEREGISTERHOOK", std::vector<Value>{Value::integer(0), takes}).as_log());
  script("c");
  EXPECT_EQ(screen::take_app_event(0, "test").mp1.as_int(), 'c');
  EXPECT_TRUE(call_function("EVMDEREGISTERHOOK", std::vector<Value>{Value::integer(0), object_answer}).as_log());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FunctionsTest, LockKeysToggleTheirStatesAsTheyAreTaken) {
  struct Case {
    const char* key;
    int vk;
  };
  for (const Case k : {Case{"{CapsLock}", windows::kVkCapital}, {"{NumLock}", windows::kVkNumLock},
                       {"{ScrollLock}", windows::kVkScroll}, {"{Ins}", windows::kVkInsert}}) {
    EXPECT_FALSE(windows::key_toggled(k.vk)) << k.key;
    script(std::string(k.key) + k.key + k.key);
    screen::take_app_event(0, "test");
    EXPECT_TRUE(windows::key_toggled(k.vk)) << k.key;
    screen::take_app_event(0, "test");
    EXPECT_FALSE(windows::key_toggled(k.vk)) << k.key;
    screen::take_app_event(0, "test");
    EXPECT_TRUE(windows::key_toggled(k.vk)) << k.key;
  }
}

}  // namespace
}  // namespace cvn::automation::testing
