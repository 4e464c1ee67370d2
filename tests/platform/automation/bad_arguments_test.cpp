// Every public name of the automation layer, called with wrong argument types
// and counts, reaches the error block (and goes on), never a crash.
#include "tests/platform/automation/automation_fixture.h"

#include "platform/gui/window.h"
#include "platform/runtime/call.h"

namespace cvn::automation::testing {
namespace {

// An empty fixture of its own keeps this test's name apart from other suites while it takes its
// set-up from AutomationTest.
class BadArgumentsTest : public AutomationTest {};

Value n(int64_t v) { return Value::integer(v); }
Value s(const char* v) { return Value::str(v); }
// Stands in for "some array" wherever a single string, number or object is wanted; its contents 1
// and 2 have no meaning of their own.
Value a() { return Value::array({n(1), n(2)}); }
Value l(bool v) { return Value::logical(v); }

TEST_F(BadArgumentsTest, EveryPublicNameRefusesWrongArguments) {
  // Registered before the table runs so that the CvpActiveXControl:Create row can name an ID that
  // exists, beside "No.Such", which this test never registers.
  windows::register_progid("CvnTest.Plain", [] { return std::make_shared<TestItem>("plain"); });
  // A wrong type in most rows, but a fitting one for the hook functions. There {n(1), block} tests
  // the first argument and {n(0), n(1)} the second.
  const Value block = make_block([](Call&) { return Value(); });
  const Value o = send(automation_object_class(), "Create", kTestProgId);
  const Value part = make_part();
  // Gets New but never Create, which the late-bound row needs. The rows on part need the opposite
  // state, so the two must not be swapped.
  const Value fresh_part = send(activex_control_class(), "New");
  using Args = std::vector<Value>;
  // One row pairs a call with several argument lists, and each list must raise at least one error
  // by itself. An empty inner list means a call without arguments.
  struct Case {
    const char* name;
    std::function<void(const Args&)> call;
    std::vector<Args> bad;
  };
  const auto method_of = [](Value target, const char* m) {
    // The target is captured by value, so the lambda holds its own Value. The name is captured as
    // a bare pointer, so pass string literals, which outlive the table.
    return [target, m](const Args& args) { send(target, intern(m), std::span<const Value>(args)); };
  };
  const auto function = [](const char* f) { return [f](const Args& args) { call_function(f, args); }; };
  const Case cases[] = {
      {"AutomationObject():Create", method_of(automation_object_class(), "Create"),
       {{}, {n(1)}, {Value()}, {l(true)}, {a()}, {block}, {s("a"), s("b")}, {s("No.Such.Thing")}}},
      {"AutomationObject:Create", [](const Args& args) {
         // A new object for each list keeps one Create from changing the state that the next one
         // meets.
         send(send(automation_object_class(), "New"), intern("Create"), std::span<const Value>(args));
       }, {{}, {s("x")}, {n(-1)}, {n(0x7FFFFFF0)}, {a()}, {n(1), n(2)}}},
      {"QueryInterface", method_of(o, "QueryInterface"), {{}, {n(1)}, {Value()}, {a()}, {s("a"), s("b")}, {s("{00000000-0000-0000-0000-000000000000}")}}},
      {"DynamicCast", method_of(o, "DynamicCast"),
       {{}, {s("AutomationObject")}, {n(1)}, {o}, {gui::window_class()}, {automation_object_class(), n(1)}}},
      {"GetProperty", method_of(o, "GetProperty"), {{}, {n(1)}, {Value()}, {a()}, {block}, {s("Nothing")}}},
      {"SetProperty", method_of(o, "SetProperty"), {{}, {s("Caption")}, {n(1), n(2)}, {Value(), n(1)}, {s("Caption"), block}}},
      {"CallMethod", method_of(o, "CallMethod"), {{}, {n(1)}, {Value()}, {a()}, {s("Nothing")}}},
      {"Invoke", method_of(o, "Invoke"),
       {{}, {s("Caption")}, {s("Caption"), n(1)}, {n(1), n(1), n(4), s("x")}, {s("Caption"), n(5), n(4), s("x")},
        {s("Caption"), n(1), n(9), s("x")}, {s("Caption"), s("1"), n(4), s("x")}, {s("Caption"), n(0), n(4)}}},
      {"MVCOMError():RaiseParameterType", method_of(com_error_class(), "RaiseParameterType"), {{}, {n(1)}, {a()}}},
      {"CvpActiveXControl:Create", [&](const Args& args) {
         const Value p = send(activex_control_class(), "New");
         // With an empty list CLSID is never set, so that case tests Create on an unset property.
         // Otherwise an error from any step in this lambda satisfies the row.
         if (!args.empty()) put(p, "CLSID", args[0]);
         send(p, "Create");
         send(p, "Destroy");
       }, {{}, {n(1)}, {s("")}, {s("No.Such")}, {s("CvnTest.Plain")}}},
      {"CvpActiveXControl:Create (created)", [&](const Args&) { send(part, "Create"); }, {{}}},
      {"SetDesignMode", method_of(part, "SetDesignMode"), {{}, {n(1)}, {s("x")}, {l(true), l(false)}}},
      {"SetDesignMode (not initialised)", [](const Args& args) {
         // The argument .T. has the right type here, so the error has to come from the object's
         // state: it was instantiated without being sent New.
         send(instantiate(activex_control_class()), intern("SetDesignMode"), std::span<const Value>(args));
       }, {{l(true)}}},
      {"LoadFromStream", method_of(part, "LoadFromStream"), {{}, {n(1)}, {Value()}, {s("a"), s("b"), s("c")}}},
      {"SubscribeEvent", method_of(part, "SubscribeEvent"), {{}, {n(1)}, {s("x"), block}, {n(1), n(2)}}},
      {"SubscribeOSEvent", method_of(part, "SubscribeOSEvent"), {{}, {s("x")}, {n(-1)}, {n(70000)}, {n(1), n(2)}}},
      {"DefaultOSEventHandler", method_of(part, "DefaultOSEventHandler"), {{}, {s("x")}, {n(1), s("w")}, {n(1), n(2), n(3), n(4)}}},
      {"InPlaceSitePosRectChange", method_of(part, "InPlaceSitePosRectChange"), {{}, {n(1), n(2)}}},
      {"Keyboard", method_of(part, "Keyboard"), {{}, {s("a")}}},
      {"ControlSiteKeyboard", method_of(part, "ControlSiteKeyboard"), {{}, {s("a"), n(1)}}},
      {"COMDefaultHandler", method_of(part, "COMDefaultHandler"), {{}, {s("x")}}},
      {"late-bound before Create", method_of(fresh_part, "Caption"), {{}}},
      {"CvpPickString", function("CVPPICKSTRING"),
       {{n(1)}, {Value(), n(1)}, {Value(), Value(), n(1)}, {Value(), Value(), s("t"), n(1)}, {Value(), Value(), s("t"), s("p"), n(1)}}},
      {"AutomationBinaryString", function("AUTOMATIONBINARYSTRING"), {{}, {n(1)}, {Value()}, {s("a"), s("b")}}},
      {"AutomationTranslateColor", function("AUTOMATIONTRANSLATECOLOR"),
       {{}, {n(1)}, {n(1), n(1)}, {s("x"), l(true)}, {Value::number(1.5), l(true)}, {n(-999), l(false)}}},
      {"EvmRegisterHook", function("EVMREGISTERHOOK"), {{}, {n(0)}, {n(0), n(1)}, {s("0"), block}, {n(1), block}}},
      {"EvmDeregisterHook", function("EVMDEREGISTERHOOK"), {{}, {n(0)}, {n(0), n(1)}, {n(1), block}}},
  };
  for (const Case& k : cases) {
    for (const Args& args : k.bad) {
      // Clearing before each call makes the count belong to that call alone; an error left by the
      // previous list would otherwise let this one pass. EXPECT_GE then lets the loop go on after
      // a failure.
      errors().clear();
      k.call(args);
      EXPECT_GE(errors().count(), 1u) << k.name << " with " << args.size() << " arguments";
    }
  }
  // These three objects are shared by many rows, so they are destroyed after the whole table has
  // run.
  send(fresh_part, "Destroy");
  send(part, "Destroy");
  send(o, "Destroy");
}

}  // namespace
}  // namespace cvn::automation::testing
