// The application object: GetApplication's one object per process, the class
// variables and events of CvnApplication and CvpApplication, the main form and the
// visual-style flags with the re-theming walk over the desktop's parts.
#include <string>
#include <vector>

#include "library/frame/application.h"
#include "platform/runtime/event_codes.h"
#include "library/library.h"
#include "platform/windows/dll.h"
#include "tests/support/function_override.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/threads.h"

namespace cvn::lib {
namespace {

using testing::FunctionOverride;
using testing::joined_text;
using testing::value_text;

// ---- fakes for the platform pieces the visual styles reach ----------------------

std::vector<std::string> g_log;

// What the replaced APPDESKTOP answers. It is NIL unless a test builds a tree of parts, and with
// NIL an assignment to EnableVisualStyles logs its DLL call and no part.
Value g_desktop;
// The one answer of the replaced DLLCALL, whichever function is named in the call, so the getter
// and the setter of the theme flags both receive it.
Value g_theme_flags;

// Logs the whole argument list as text, so a test can compare library, calling convention,
// function name and flags in one string. Nothing is loaded or called in Windows.
Value fake_dll_call(Call& c) {
  g_log.push_back("dll " + joined_text(c.args()));
  return g_theme_flags;
}
Value fake_app_desktop(Call&) { return g_desktop; }

// A GUI part with what the walk asks of it; its answers sit in its members.
std::string name_of(const Value& part) { return get(part, "name").as_str(); }
// Status, like ChildList, IsVisible, CurrentPos, CurrentSize and SetParent, answers without
// logging. Only GetHWND, SendOSMsg and InvalidateRect write to g_log, so the expected logs depend
// on the order of those three and not on how often the walk reads the others.
Value part_status(Call& c) { return get(c.self(), "status"); }
// The argument is logged as well because the walk's way of asking is part of the expectation:
// "hwnd? top1 -1" means GetHWND was called on top1 with -1.
Value part_get_hwnd(Call& c) {
  g_log.push_back("hwnd? " + name_of(c.self()) + " " + joined_text(c.args()));
  return get(c.self(), "hwnd");
}
Value part_send_os_msg(Call& c) {
  g_log.push_back("msg " + name_of(c.self()) + " " + joined_text(c.args()));
  return Value::integer(0);
}
Value part_child_list(Call& c) { return get(c.self(), "children"); }
Value part_is_visible(Call& c) { return get(c.self(), "visible"); }
Value part_current_pos(Call& c) { return get(c.self(), "pos"); }
Value part_current_size(Call& c) { return get(c.self(), "size"); }
// Only the reading use is imitated: arguments are ignored and the stored parent comes back, so the
// walk cannot change the tree it is run on.
Value part_set_parent(Call& c) { return get(c.self(), "parent"); }
Value part_invalidate_rect(Call& c) {
  g_log.push_back("invalidate " + name_of(c.self()) + " " + joined_text(c.args()));
  return c.self();
}

// The variables hold the answers and the methods hand them out. "status" and "Status" are one name
// to the runtime, which ignores case; get and put reach the variable while a message runs the
// method.
void define_test_part(ClassBuilder& b) {
  for (const char* v : {"name", "status", "hwnd", "children", "visible", "pos", "size", "parent"}) b.var(v);
  b.method("Status", part_status);
  b.method("GetHWND", part_get_hwnd);
  b.method("SendOSMsg", part_send_os_msg);
  b.method("ChildList", part_child_list);
  b.method("IsVisible", part_is_visible);
  b.method("CurrentPos", part_current_pos);
  b.method("CurrentSize", part_current_size);
  b.method("SetParent", part_set_parent);
  b.method("InvalidateRect", part_invalidate_rect);
}
// This and the next class add nothing to TestPart. They exist so that a part can answer and log
// like the others and differ from them only in its class name.
void define_test_menu_bar(ClassBuilder& b) { b.inherit(class_function("TestPart", define_test_part)); }
void define_test_menu(ClassBuilder& b) { b.inherit(class_function("TestPart", define_test_part)); }

// An application class of the program's own: its SystemPowerStatus method logs.
Value own_power_status(Call& c) {
  g_log.push_back("method " + joined_text(c.args()));
  return Value::str("from method");
}
// Calling CVNAPPLICATION here creates that class if it does not exist yet, so building OwnApp has
// the side effect of making CvnApplication. Tests that expect no application class must attach the
// library again afterwards.
void define_own_app(ClassBuilder& b) {
  b.inherit(call("CVNAPPLICATION"));
  b.class_method("SystemPowerStatus", own_power_status);
}

// Runs each test between a process attach and a process detach of the library, with the log,
// desktop and theme flags emptied first. The helpers below wrap the calls under test and build the
// trees of fake parts.
class ApplicationTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record_live_counts();  // the library's module state lasts
    g_log.clear();
    g_desktop = Value();
    g_theme_flags = Value();
  }
  // The tree of parts is let go before its classes are forgotten, and the library is detached
  // before the base fixture ends the runtime. The menu classes are removed only if this test made
  // them, since otherwise they belong to someone else.
  void TearDown() override {
    g_desktop = Value();
    for (const char* c : {"TestPart", "OwnApp"}) forget_class(c);
    if (own_menu_classes_) {
      forget_class("CvpMenuBar");
      forget_class("CvpMenu");
    }
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }

  // A fresh library: nothing installed, no application class created yet.
  void reattach() { ASSERT_EQ(library_entry(kProcessAttach), 1); }

  // Two overloads, because passing NIL and passing nothing are different calls to the runtime. The
  // tests check that GetApplication treats them alike.
  static Value get_app() { return call("GETAPPLICATION"); }
  static Value get_app(const Value& v) { return call("GETAPPLICATION", v); }
  // Both answer the class object, not an instance, and create the class on the first call. Use
  // find_class instead where a test must see whether the class exists without making it.
  static Value cvn() { return call("CVNAPPLICATION"); }
  static Value cvp() { return call("CVPAPPLICATION"); }

  // The version text Os(5) starts with. The name is set to it too, so the first
  // five characters read the same whether Os(5) answers the version alone or
  // the name followed by the version.
  static void windows_version(const char* v) {
    environment().os = v;
    // For "05.01" this gives "05.01.2600", so a reader taking the first five characters gets
    // "05.01" back.
    environment().os_version = std::string(v) + ".2600";
  }

  // Checks an error of generic code 2 whose args array holds exactly the offending value. The
  // length is asserted before element 0 is read; a failed assertion leaves only this helper, and
  // the calling test goes on.
  void expect_type_error(const Value& e, const Value& offending, const char* operation) {
    EXPECT_EQ(get(e, "subSystem").as_str(), "CVP");
    EXPECT_EQ(get(e, "genCode").as_int(), 2);
    EXPECT_EQ(get(e, "operation").as_str(), operation);
    const Value args = get(e, "args");
    ASSERT_EQ(args.len(), 1u);
    EXPECT_TRUE(args.as_array()->items[0].identical(offending));
  }

  Value part(const char* name, int status, int hwnd, std::vector<Value> children = {}) {
    return make_part(class_function("TestPart", define_test_part), name, status, hwnd, std::move(children));
  }
  // Menus are known by their class names; the test makes its own classes of them.
  bool own_menu_classes() {
    // One existing class is enough to refuse, because the test must supply both. The flag is set
    // before either class is made, so TearDown cleans up even if the test stops halfway.
    if (!find_class("CvpMenuBar").is_nil() || !find_class("CvpMenu").is_nil()) return false;
    own_menu_classes_ = true;
    return true;
  }
  Value menu_part(bool bar, const char* name, int status, int hwnd, std::vector<Value> children = {}) {
    const Value cls = bar ? class_function("CvpMenuBar", define_test_menu_bar)
                          : class_function("CvpMenu", define_test_menu);
    return make_part(cls, name, status, hwnd, std::move(children));
  }
  // A new part is invisible and has no pos, size or parent. A test that makes a top part visible
  // must set all three, because the walk then computes a rectangle and asks for the parent to
  // repaint.
  static Value make_part(const Value& cls, const char* name, int status, int hwnd, std::vector<Value> children) {
    const Value p = instantiate(cls);
    put(p, "name", Value::str(name));
    put(p, "status", Value::integer(status));
    put(p, "hwnd", Value::integer(hwnd));
    put(p, "children", Value::array(std::move(children)));
    put(p, "visible", Value::logical(false));
    return p;
  }

 private:
  bool own_menu_classes_ = false;
};

// ---- GetApplication --------------------------------------------------------------

TEST_F(ApplicationTest, TheFirstCallMakesTheClassObjectOfTheProgramsType) {
  struct Case {
    int app_type;
    const char* cls;
  };
  // Types 1 and 2 both lead to CvnApplication and only 3 to CvpApplication. The library is
  // attached again for each case because the object, once made, is kept and would hide the next
  // type.
  for (const Case& k : {Case{1, "CvnApplication"}, Case{2, "CvnApplication"}, Case{3, "CvpApplication"}}) {
    SCOPED_TRACE(k.app_type);
    reattach();
    environment().app_type = k.app_type;
    const Value app = get_app();
    ASSERT_TRUE(app.is_object());
    EXPECT_TRUE(app.identical(find_class(k.cls)));
    EXPECT_EQ(class_name_of(app), k.cls);
    EXPECT_TRUE(get_app().identical(app)) << "a second call answers the same object";
    // The type is read on the first call only.
    environment().app_type = k.app_type == 3 ? 2 : 3;
    EXPECT_TRUE(get_app().identical(app));
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, EmptyArgumentsBehaveLikeNone) {
  // Zero, blank text, .F. and an array without elements count as empty here, not only NIL. None of
  // them raises the type error that other non-objects do.
  const Value empties[] = {Value(), Value::integer(0), Value::str(""), Value::str("  "), Value::logical(false),
                           Value::array()};
  for (const Value& empty : empties) {
    SCOPED_TRACE(value_text(empty));
    reattach();
    const Value app = get_app(empty);
    EXPECT_TRUE(app.identical(cvn())) << "the first call creates and answers the object";
    EXPECT_TRUE(get_app(empty).identical(app)) << "and does not replace it later";
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, InstallingAnObjectAnswersThePreviousOne) {
  // Made before the library is attached again, because defining OwnApp also creates
  // CvnApplication. The new attach drops the application classes but leaves OwnApp, so the checks
  // below for a missing CvnApplication hold while a second instance can still be made.
  const Value own = instantiate(class_function("OwnApp", define_own_app));
  // First of all: nothing was installed, nothing is created.
  reattach();
  const Value other = instantiate(find_class("OwnApp"));
  EXPECT_TRUE(get_app(own).is_nil());
  EXPECT_TRUE(find_class("CvnApplication").is_nil());
  EXPECT_TRUE(find_class("CvpApplication").is_nil());
  EXPECT_TRUE(get_app().identical(own));
  EXPECT_TRUE(get_app(other).identical(own));
  EXPECT_TRUE(get_app().identical(other));
  // A class object installs like any other object.
  EXPECT_TRUE(get_app(cvp()).identical(other));
  EXPECT_TRUE(get_app().identical(cvp()));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, ANonObjectRaisesAndIsInstalledWhenTheBlockReturns) {
  // Each value is non-empty, since an empty one would be taken as no argument. A code block is in
  // the list because it is not an object for this check either.
  const Value bad[] = {Value::integer(5), Value::str("x"), Value::logical(true), Value::array({Value::integer(1)}),
                       make_block([](Call&) { return Value(); })};
  for (const Value& v : bad) {
    SCOPED_TRACE(value_text(v));
    reattach();
    errors().clear();
    // Creates the object first so that the next call has a previous one to answer. The wrong value
    // is then installed, and the call still returns this earlier object.
    const Value app = get_app();
    EXPECT_TRUE(get_app(v).identical(app));
    ASSERT_EQ(errors().count(), 1u);
    expect_type_error(errors().last(), v, "GETAPPLICATION");
    if (v.is_array()) {
      EXPECT_FALSE(get(errors().last(), "args").identical(v)) << "wrapped, not passed as args";
    }
    EXPECT_TRUE(get_app().identical(v)) << "installed all the same";
  }
}

TEST_F(ApplicationTest, ANonObjectIsNotInstalledWhenTheBlockBreaks) {
  const Value app = get_app();
  // The Break leaves GetApplication from inside the error block, before the new value is stored.
  // Raising must therefore come before installing: the other order would lose the old object here.
  const Outcome out = guarded(break_block(), [&] { return get_app(Value::integer(7)); });
  EXPECT_TRUE(out.broke);
  EXPECT_EQ(get(out.value, "genCode").as_int(), 2);
  EXPECT_TRUE(get_app().identical(app));
}

TEST_F(ApplicationTest, ConcurrentFirstCallsAnswerOneObject) {
  // Set before the threads start, so whichever thread comes first reads type 3. Each thread writes
  // only its own element of seen, and the last check shows that the shared object is also the
  // registered class.
  environment().app_type = 3;
  Value seen[4];
  testing::run_in_threads(4, [&](int i) { seen[i] = call("GETAPPLICATION"); });
  ASSERT_TRUE(seen[0].is_object());
  for (const Value& s : seen) EXPECT_TRUE(s.identical(seen[0]));
  EXPECT_TRUE(seen[0].identical(find_class("CvpApplication")));
}

// ---- the classes -----------------------------------------------------------------

TEST_F(ApplicationTest, ClassesAndTheirVariables) {
  // cvp() must come first: the next line looks CvnApplication up without creating it, which proves
  // that making the subclass made it.
  const Value p = cvp();
  const Value n = find_class("CvnApplication");
  ASSERT_TRUE(n.is_object()) << "CvpApplication makes its superclass first";
  EXPECT_TRUE(cvn().identical(n));
  EXPECT_TRUE(is_derived_from(p, n));
  EXPECT_FALSE(is_derived_from(n, p));
  for (const char* v : {"Cargo", "SystemPowerStatus"}) {
    EXPECT_TRUE(is_member_var(n, v)) << v;
    EXPECT_TRUE(is_member_var(p, v)) << v;
  }
  for (const char* v : {"MainForm", "EnableVisualStyles", "SystemPropertyChanged"}) {
    EXPECT_TRUE(is_member_var(p, v)) << v;
    EXPECT_FALSE(is_member_var(n, v)) << v;
  }
  // Each class keeps its own slot of an inherited class variable.
  put(n, "Cargo", Value::str("text mode"));
  put(p, "cargo", Value::str("gui"));
  EXPECT_EQ(get(n, "CARGO").as_str(), "text mode");
  EXPECT_EQ(get(p, "Cargo").as_str(), "gui");
  // An instance reaches the class variables and the class methods.
  const Value inst = send(p, "New");
  EXPECT_EQ(class_name_of(inst), "CvpApplication");
  EXPECT_EQ(get(inst, "Cargo").as_str(), "gui");
  // The answer is the class object p although the message went to an instance, because HandleEvent
  // is a class method and its self is the class. The instance method init answers the instance.
  EXPECT_TRUE(send(inst, "HandleEvent", 1).identical(p));
  EXPECT_TRUE(send(inst, "init").identical(inst));
  EXPECT_TRUE(send(p, "initClass").identical(p));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, AMemberAndAMethodShareTheirNames) {
  const Value block = make_block([](Call&) { return Value::str("block"); });
  for (const Value& cls : {cvn(), cvp()}) {
    SCOPED_TRACE(class_name_of(cls));
    EXPECT_TRUE(get(cls, "SystemPowerStatus").is_nil());
    // The default method answers 1 whatever arguments it gets. Storing a block in the variable of
    // the same name changes what get reads, but not what the message runs; the block comes into
    // play only through HandleEvent.
    EXPECT_EQ(send(cls, "SystemPowerStatus", 1, 2).as_int(), 1);
    put(cls, "SystemPowerStatus", block);
    EXPECT_TRUE(get(cls, "SystemPowerStatus").identical(block));
    EXPECT_EQ(send(cls, "systempowerstatus").as_int(), 1) << "the message still calls the method";
  }
  const Value p = cvp();
  EXPECT_TRUE(get(p, "SystemPropertyChanged").is_nil());
  EXPECT_TRUE(send(p, "SystemPropertyChanged", 1, 2).identical(p));
  EXPECT_EQ(errors().count(), 0u);
}

// ---- events ----------------------------------------------------------------------

TEST_F(ApplicationTest, PowerStatusRunsTheMethodThenTheBlock) {
  const Value own = class_function("OwnApp", define_own_app);
  EXPECT_EQ(send(own, "HandleEvent", cvn::event::power_status, 1, 2).as_str(), "from method");
  Value block_self;
  put(own, "SystemPowerStatus", make_block([&](Call& c) {
        // Only the first two arguments go into the log. The third is the object itself and is kept
        // in block_self to be compared by identity.
        g_log.push_back("block " + joined_text(c.args().subspan(0, 2)));
        block_self = c.arg(3);
        return Value::str("from block");
      }));
  // The call above has already logged "method 1 2"; without clearing, the order check below would
  // see the method twice.
  g_log.clear();
  EXPECT_EQ(send(own, "HandleEvent", cvn::event::power_status, 1, 2).as_str(), "from block");
  EXPECT_EQ(g_log, (std::vector<std::string>{"method 1 2", "block 1 2"}));
  EXPECT_TRUE(block_self.identical(own));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, HandleEventAnswersByEvent) {
  const Value n = cvn();
  const Value p = cvp();
  Value got[3];
  const Value tag = make_block([&](Call& c) {
    for (int i = 0; i < 3; ++i) got[i] = c.arg(i + 1);
    return Value::str("tag");
  });
  struct Case {
    bool gui;
    int event;
    const char* block_in;  // the class variable holding the block, or ""
    const char* answer;    // "self", "1" or "tag"
  };
  const Case cases[] = {
      {false, cvn::event::power_status, "", "1"},
      {false, cvn::event::power_status, "SystemPowerStatus", "tag"},
      {false, cvn::event::system_property, "", "self"},
      {false, 1048576, "SystemPowerStatus", "self"},
      {true, cvn::event::system_property, "", "self"},
      {true, cvn::event::system_property, "SystemPropertyChanged", "tag"},
      {true, cvn::event::system_property, "SystemPowerStatus", "self"},
      {true, cvn::event::power_status, "", "1"},
      {true, cvn::event::power_status, "SystemPowerStatus", "tag"},
      {true, cvn::event::power_status, "SystemPropertyChanged", "1"},
      {true, 0, "SystemPropertyChanged", "self"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.event) + " " + k.block_in + (k.gui ? " gui" : ""));
    const Value cls = k.gui ? p : n;
    // The classes live through the whole loop, so every slot is emptied before one block is
    // installed. Otherwise a block from an earlier case could answer this one.
    put(n, "SystemPowerStatus", Value());
    put(p, "SystemPowerStatus", Value());
    put(p, "SystemPropertyChanged", Value());
    if (*k.block_in) put(cls, k.block_in, tag);
    // Emptied so that arguments recorded by an earlier case cannot satisfy the checks in the "tag"
    // branch. Example: a power event with the block in SystemPropertyChanged must answer 1 from
    // the method, as that block belongs to the other event.
    for (Value& g : got) g = Value();
    const Value answer = send(cls, "HandleEvent", k.event, 7, 8);
    const std::string want = k.answer;
    if (want == "self") {
      EXPECT_TRUE(answer.identical(cls));
    } else if (want == "1") {
      EXPECT_TRUE(answer.is_num() && answer.as_int() == 1);
    } else {
      EXPECT_EQ(answer.as_str(), "tag");
      EXPECT_EQ(got[0].as_int(), 7);
      EXPECT_EQ(got[1].as_int(), 8);
      EXPECT_TRUE(got[2].identical(cls));
    }
  }
  // The text-mode class's block is its own: the GUI class does not see it.
  put(n, "SystemPowerStatus", tag);
  put(p, "SystemPowerStatus", Value());
  EXPECT_EQ(send(p, "HandleEvent", cvn::event::power_status, 1, 2).as_int(), 1);
  // Events that are not numbers are other events.
  EXPECT_TRUE(send(p, "HandleEvent", Value::str("1048663")).identical(p));
  EXPECT_TRUE(send(n, "HandleEvent").identical(n));
  EXPECT_EQ(errors().count(), 0u);
}

// ---- MainForm ----------------------------------------------------------------------

TEST_F(ApplicationTest, MainFormStoresTheForm) {
  const Value p = cvp();
  EXPECT_TRUE(get(p, "MainForm").is_nil());
  const Value form = instantiate(class_function("TestPart", define_test_part));
  put(p, "MainForm", form);
  EXPECT_TRUE(get(p, "MainForm").identical(form));
  // Sent as a message it answers NIL and stores too, without running itself again.
  const Value form2 = instantiate(class_function("TestPart", define_test_part));
  EXPECT_TRUE(send(p, "SetMainForm", form2).is_nil());
  EXPECT_TRUE(get(p, "MainForm").identical(form2));
  // Without an argument it does nothing.
  EXPECT_TRUE(send(p, "SetMainForm").is_nil());
  EXPECT_TRUE(get(p, "MainForm").identical(form2));
  // A program assigns it through the property.
  put(p, "Cargo", form);
  EXPECT_TRUE(testing::ev("CvpApplication():MainForm := CvpApplication():Cargo").identical(form));
  EXPECT_TRUE(get(p, "MainForm").identical(form));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, ANonObjectMainFormRaisesAndIsStoredWhenTheBlockReturns) {
  const Value p = cvp();
  // NIL is in the list on purpose: assigning it passes an argument and raises, while sending
  // SetMainForm with no argument at all does nothing. The method must tell the two apart by the
  // argument count.
  for (const Value& v : {Value::integer(3), Value::str("form"), Value()}) {
    SCOPED_TRACE(value_text(v));
    errors().clear();
    put(p, "MainForm", v);
    ASSERT_EQ(errors().count(), 1u);
    expect_type_error(errors().last(), v, "CVPAPPLICATION:SETMAINFORM");
    EXPECT_TRUE(get(p, "MainForm").identical(v));
  }
  const Value form = instantiate(class_function("TestPart", define_test_part));
  put(p, "MainForm", form);
  const Outcome out = guarded(break_block(), [&] {
    put(p, "MainForm", Value::integer(9));
    return Value();
  });
  EXPECT_TRUE(out.broke);
  EXPECT_TRUE(get(p, "MainForm").identical(form)) << "a Break leaves the old form";
}

// ---- EnableVisualStyles ------------------------------------------------------------

TEST_F(ApplicationTest, VisualStylesNeedWindows501) {
  FunctionOverride dll("DLLCALL", fake_dll_call);
  FunctionOverride desk("APPDESKTOP", fake_app_desktop);
  g_theme_flags = Value::integer(7);
  struct Case {
    const char* version;
    bool styles;
  };
  // The boundary lies between "05.00" and "05.01". "10.00" guards against a comparison that would
  // rank it below "05.01" by looking at the wrong digits.
  for (const Case& k : {Case{"04.00", false}, Case{"05.00", false}, Case{"05.01", true}, Case{"06.01", true},
                        Case{"10.00", true}}) {
    SCOPED_TRACE(k.version);
    windows_version(k.version);
    for (bool fixed : {true, false}) {
      // Run with the setting both on and off, because code that simply switched it to a fixed
      // state on the way out would pass with one of the two values.
      set_setting(2, Value::logical(fixed));
      g_log.clear();
      const Value flags = get(cvp(), "EnableVisualStyles");
      put(cvp(), "EnableVisualStyles", Value::integer(3));
      EXPECT_EQ(setting_on(2), fixed) << "setting 2 comes back";
      if (k.styles) {
        EXPECT_EQ(flags.as_int(), 7);
        EXPECT_EQ(g_log, (std::vector<std::string>{"dll UXTHEME.DLL 32 GetThemeAppProperties",
                                                   "dll UXTHEME.DLL 32 SetThemeAppProperties 3"}));
      } else {
        // Below the required version the getter answers a numeric 0, not NIL, so a program can use
        // the flags in arithmetic without checking the version.
        EXPECT_TRUE(flags.is_num() && flags.as_int() == 0);
        EXPECT_TRUE(g_log.empty()) << "nothing reaches Windows";
      }
    }
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, ANonNumberRaisesAndGoesOnToWindows) {
  FunctionOverride dll("DLLCALL", fake_dll_call);
  FunctionOverride desk("APPDESKTOP", fake_app_desktop);
  // The type error comes on both versions, so the check does not depend on whether Windows will be
  // called. After the error block returns, the text "on" goes on unconverted, and only 05.01
  // passes it to the DLL.
  for (const char* version : {"05.00", "05.01"}) {
    SCOPED_TRACE(version);
    windows_version(version);
    errors().clear();
    g_log.clear();
    put(cvp(), "EnableVisualStyles", Value::str("on"));
    ASSERT_EQ(errors().count(), 1u);
    expect_type_error(errors().last(), Value::str("on"), "CVPAPPLICATION:SETENABLEVISUALSTYLES");
    if (std::string(version) == "05.01")
      EXPECT_EQ(g_log, (std::vector<std::string>{"dll UXTHEME.DLL 32 SetThemeAppProperties on"}));
    else
      EXPECT_TRUE(g_log.empty());
  }
  // Sent without an argument the ASSIGN method does nothing at all.
  g_log.clear();
  errors().clear();
  EXPECT_TRUE(send(cvp(), "SetEnableVisualStyles").is_nil());
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, AssigningTheStylesReThemesTheDesktopsParts) {
  FunctionOverride dll("DLLCALL", fake_dll_call);
  FunctionOverride desk("APPDESKTOP", fake_app_desktop);
  windows_version("06.01");
  if (!own_menu_classes()) GTEST_SKIP() << "menu classes exist already";
  // The item sits two menu levels down. Neither bar nor menu is asked for its window or sent a
  // message, yet the walk goes through both and reaches the item.
  const Value item = part("item", 1, 14);
  const Value menu = menu_part(false, "menu", 1, 13, {item});
  const Value bar = menu_part(true, "bar", 1, 12, {menu});
  // This child has an active status and a window of its own, so it would be themed if reached. Its
  // absence from the log shows that a part with status 0 ends the walk for everything below it.
  const Value hidden_child = part("hiddenchild", 1, 16);
  const Value closed = part("closed", 0, 15, {hidden_child});
  const Value no_window = part("nowindow", 1, 0);
  const Value visible_child = part("visiblechild", 1, 17);
  // Visible, but not a direct child of the desktop. It gets the message and no repaint; if it were
  // treated as a top part, an extra rectangle would be computed for it.
  put(visible_child, "visible", Value::logical(true));
  const Value parent1 = part("parent1", 1, 0);
  const Value top1 = part("top1", 1, 11, {bar, closed, no_window, visible_child});
  put(top1, "visible", Value::logical(true));
  // Position and size become a rectangle of corners: {10,20} plus {100,50} gives {10,20,110,70},
  // which is sent to the parent and not to the part itself.
  put(top1, "pos", Value::array({Value::integer(10), Value::integer(20)}));
  put(top1, "size", Value::array({Value::integer(100), Value::integer(50)}));
  put(top1, "parent", parent1);
  put(visible_child, "parent", top1);
  const Value top2 = part("top2", 1, 21);  // not visible
  const Value top3 = part("top3", 0, 31, {part("under3", 1, 32)});
  // A menu bar on the desktop: no message, but its children are themed, and it is
  // repainted as a top part.
  const Value top_menu = menu_part(true, "topbar", 1, 41, {part("underbar", 1, 42)});
  put(top_menu, "visible", Value::logical(true));
  put(top_menu, "pos", Value::array({Value::integer(0), Value::integer(0)}));
  put(top_menu, "size", Value::array({Value::integer(5), Value::integer(6)}));
  put(top_menu, "parent", parent1);
  g_desktop = part("desktop", 1, 1, {top1, top2, top3, top_menu});

  put(cvp(), "EnableVisualStyles", Value::integer(3));
  // The order matters: flags are set before the walk, a part is messaged before its children, and
  // a top part is repainted only after its whole subtree. nowindow is asked for its window but
  // gets no message, since the answer is 0; top2 gets the message but no repaint, being invisible.
  const std::vector<std::string> want = {
      "dll UXTHEME.DLL 32 SetThemeAppProperties 3",
      "hwnd? top1 -1",
      "msg top1 11 794 0 0",
      "hwnd? item -1",
      "msg item 14 794 0 0",
      "hwnd? nowindow -1",
      "hwnd? visiblechild -1",
      "msg visiblechild 17 794 0 0",
      "invalidate parent1 {10,20,110,70}",
      "hwnd? top2 -1",
      "msg top2 21 794 0 0",
      "hwnd? underbar -1",
      "msg underbar 42 794 0 0",
      "invalidate parent1 {0,0,5,6}",
  };
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ApplicationTest, AMalformedRectangleIsABoundError) {
  FunctionOverride dll("DLLCALL", fake_dll_call);
  FunctionOverride desk("APPDESKTOP", fake_app_desktop);
  windows_version("06.01");
  // The window is 0, so no message is sent and the walk goes straight to the rectangle. There the
  // position has one element where two are needed, and the error comes before the parent is asked
  // to repaint.
  const Value top = part("top", 1, 0);
  put(top, "visible", Value::logical(true));
  put(top, "pos", Value::array({Value::integer(1)}));
  put(top, "size", Value::array({Value::integer(2), Value::integer(3)}));
  put(top, "parent", part("parent", 1, 0));
  g_desktop = part("desktop", 1, 1, {top});
  put(cvp(), "EnableVisualStyles", Value::integer(1));
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), 4);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "UPDATEVISUALSTYLE");
  for (const std::string& line : g_log) EXPECT_EQ(line.find("invalidate"), std::string::npos) << line;
}

}  // namespace
}  // namespace cvn::lib
