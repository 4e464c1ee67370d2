// The library's GUI parts over stand-in base parts: every runtime base class the
// parts derive from is replaced by a class of the same name whose methods log
// what they are sent, and SetAppFocus and AppDesktop by recording stand-ins, so
// a test sees the exact sequence the library drives.
#pragma once

#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"
#include "platform/screen/events.h"
#include "tests/support/function_override.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::lib::testing {

using namespace cvn::testing;

// What the stand-ins were sent, one line each ("Show dlg", "focus edit").
inline std::vector<std::string>& part_log();

// The base classes of the part classes, by name.
inline constexpr const char* kBaseClasses[] = {
    "CvpBaseDialog",  "CvpBaseCrt",       "CvpBaseCombobox",    "CvpBaseListBox",   "CvpBasePushButton",
    "CvpBaseSpinbutton", "CvpBaseMenubar", "CvpBaseMenu",       "CvpBaseSLE",       "CvpBaseMLE",
    "CvpBaseTreeView", "CvpBaseTreeViewItem", "CvpBase3State",  "CvpBaseTabPage",   "CvpBaseScrollBar",
    "CvpBaseCheckBox", "CvpBaseRadioButton", "CvpBaseStatic",   "CvpBasePresSpace", "CvpBaseImage",
};

// The part classes of the library, in the order of the public-function table.
inline constexpr const char* kPartClasses[] = {
    "CvpDialog", "CvpCrt",      "CvpCombobox", "CvpListBox",  "CvpPushButton", "CvpSpinButton", "CvpMenuBar",
    "CvpMenu",   "CvpSLE",      "CvpMLE",      "CvpTreeView", "CvpTreeViewItem", "Cvp3State",   "CvpTabPage",
    "CvpScrollBar", "CvpCheckBox", "CvpRadioButton", "CvpStatic", "CvpPresSpace", "CvpIcon",
};

class PartsTest : public RuntimeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stand-in base part of class `base` (not yet made by the library's class).
  Value stand_in(const char* base, const char* label);
  // A created part of a library class ("CvpDialog") on the stand-ins: New with no
  // arguments, then labelled, given a parent (the desktop when NIL) and created.
  Value part(const char* class_fn, const char* label, const Value& parent = Value(), int hwnd = 0);
  Value desktop() const { return desktop_; }
  // The part SetAppFocus() answers now.
  Value focused() const;
  void set_focused(const Value& part);

 private:
  std::unique_ptr<FunctionOverride> focus_, app_desktop_;
  std::vector<std::unique_ptr<FunctionOverride>> base_fns_;
  Value desktop_;
};


namespace stand_in_detail {

inline std::vector<std::string> g_log;
inline Value g_focused;
inline Value g_desktop;

inline std::string label(const Value& part) {
  const Value v = slot(part, "label");
  return v.is_str() ? v.as_str() : "?";
}

// A part by its label; a class is left to its type letter.
inline std::string object_label(const Value& v) { return v.as_object()->is_class ? "" : label(v); }

// Text of a value for the log: numbers, strings, NIL, logicals, arrays, a part's label.
inline std::string text_of(const Value& v) { return value_text(v, object_label); }

// The arguments' texts, each after a space.
inline std::string joined(std::span<const Value> args) {
  return args.empty() ? "" : " " + joined_text(args, object_label);
}

inline void note(const Call& c, const char* what) { g_log.push_back(std::string(what) + " " + label(c.self()) + joined(c.args())); }

inline Value member(Call& c, const char* name) { return slot(c.self(), name); }

inline Value s_init(Call& c) {
  slot(c.self(), "init_args") = Value::array(std::vector<Value>(c.args().begin(), c.args().end()));
  return c.self();
}
inline Value s_create(Call& c) {
  note(c, "Create");
  slot(c.self(), "create_args") = Value::array(std::vector<Value>(c.args().begin(), c.args().end()));
  slot(c.self(), "status") = Value::integer(1);
  return c.self();
}
inline Value s_configure(Call& c) {
  note(c, "Configure");
  return c.self();
}
inline Value s_status(Call& c) { return member(c, "status"); }
inline Value s_show(Call& c) {
  note(c, "Show");
  slot(c.self(), "visible") = Value::logical(true);
  return c.self();
}
inline Value s_hide(Call& c) {
  note(c, "Hide");
  slot(c.self(), "visible") = Value::logical(false);
  return c.self();
}
inline Value s_is_visible(Call& c) { return member(c, "visible"); }
inline Value s_set_parent(Call& c) { return member(c, "parent"); }
inline Value s_set_owner(Call& c) {
  const Value owner = member(c, "owner");
  return owner.is_nil() ? member(c, "parent") : owner;
}
// GetHWND(1) names the edit child: the part's handle + 1.
inline Value s_get_hwnd(Call& c) {
  const Value h = member(c, "hwnd");
  return c.arg(1).is_num() && c.arg(1).as_int() == 1 ? binary_op(Op::Add, h, Value::integer(1)) : h;
}
inline Value s_send_os_msg(Call& c) {
  note(c, "SendOSMsg");
  return member(c, "mdi_active");
}
inline Value s_current_size(Call& c) { return member(c, "size"); }
inline Value s_set_pos(Call& c) {
  note(c, "SetPos");
  return c.self();
}
inline Value s_map_point(Call& c) {
  note(c, "MapPoint");
  const Value p = c.arg(2);
  return Value::array({binary_op(Op::Add, p.as_array()->items[0], Value::integer(1000)),
                       binary_op(Op::Add, p.as_array()->items[1], Value::integer(1000))});
}
inline Value s_handle_event(Call& c) {
  note(c, "HandleEvent");
  slot(c.self(), "seen") = c.arg(2);
  return Value::str("base");
}
inline Value s_set_modal_state(Call& c) {
  note(c, "SetModalState");
  return c.self();
}
inline Value s_property_changed(Call& c) {
  note(c, "SystemPropertyChanged");
  return Value::str("base property");
}
inline Value s_set_pres_param(Call& c) { return member(c, "pres_params"); }
inline Value s_current_pos(Call& c) { return member(c, "pos"); }
inline Value s_child_list(Call& c) { return member(c, "children"); }
inline Value s_keyboard(Call& c) {
  note(c, "Keyboard");
  return Value::str("window keyboard");
}
inline Value s_maximize(Call& c) {
  note(c, "Maximize");
  slot(c.self(), "Minimized") = Value::logical(false);
  return c.self();
}
inline Value s_minimize(Call& c) {
  note(c, "Minimize");
  slot(c.self(), "Minimized") = Value::logical(true);
  return c.self();
}
inline Value s_num_items(Call& c) { return Value::integer(static_cast<int64_t>(member(c, "items").len())); }
inline Value s_get_item(Call& c) {
  const Value items = member(c, "items");
  const int64_t i = c.arg(1).as_int();
  return i >= 1 && static_cast<size_t>(i) <= items.len() ? items.as_array()->items[static_cast<size_t>(i - 1)] : Value();
}
inline Value s_edit_buffer(Call& c) { return member(c, "raw"); }
inline Value s_formatted_buffer(Call& c) { return member(c, "formatted"); }
inline Value s_set_data(Call& c) {
  note(c, "SetData");
  slot(c.self(), "Changed") = Value::logical(true);
  return c.self();
}
inline Value s_kill_input_focus(Call& c) {
  note(c, "KillInputFocus");
  return Value::str("base kill");
}
inline Value s_query_marked(Call& c) { return member(c, "marked"); }
inline Value s_insert(Call& c) {
  note(c, "Insert");
  return c.self();
}
// Draw(mp1, mp2): logs the phase it was asked in and answers the member draw_answer.
inline Value s_draw(Call& c) {
  const Value info = c.arg(2);
  g_log.push_back("Draw " + label(c.self()) + " " +
                  (info.is_array() && info.len() >= 2 ? text_of(info.as_array()->items[1]) : std::string("?")));
  return member(c, "draw_answer");
}
inline Value s_has_input_focus(Call& c) { return member(c, "focus"); }
inline Value s_invalidate_rect(Call& c) {
  note(c, "InvalidateRect");
  return c.self();
}
inline Value s_set_track_pointer(Call& c) {
  note(c, "SetTrackPointer");
  return Value::logical(false);
}
inline Value s_destroy(Call& c) {
  note(c, "Destroy");
  slot(c.self(), "status") = Value::integer(0);
  slot(c.self(), "visible") = Value::logical(false);
  return c.self();
}

inline void define_stand_in(ClassBuilder& b) {
  for (const char* v : {"label", "status", "visible", "parent", "owner", "hwnd", "size", "mdi_active", "seen",
                        "init_args", "create_args", "pres_params", "TaskList", "MouseMode", "FontWidth", "FontHeight",
                        "MaxRow", "pos", "children", "Minimized", "items", "title", "CueBanner", "PadWithZeros",
                        "Changed", "raw", "formatted", "marked", "BufferLength", "DrawMode", "Draw", "Default", "UseVisualStyle", "ControlState",
                        "focus", "draw_answer"})
    b.var(v);
  b.method("Init", s_init);
  b.method("Create", s_create);
  b.method("Configure", s_configure);
  b.method("Status", s_status);
  b.method("Show", s_show);
  b.method("Hide", s_hide);
  b.method("IsVisible", s_is_visible);
  b.method("SetParent", s_set_parent);
  b.method("SetOwner", s_set_owner);
  b.method("GetHWND", s_get_hwnd);
  b.method("SendOSMsg", s_send_os_msg);
  b.method("CurrentSize", s_current_size);
  b.method("SetPos", s_set_pos);
  b.method("MapPoint", s_map_point);
  b.method("HandleEvent", s_handle_event);
  b.method("SetModalState", s_set_modal_state);
  b.method("SystemPropertyChanged", s_property_changed);
  b.method("SetPresParam", s_set_pres_param);
  b.method("Destroy", s_destroy);
  b.method("CurrentPos", s_current_pos);
  b.method("ChildList", s_child_list);
  b.method("Keyboard", s_keyboard);
  b.method("Maximize", s_maximize);
  b.method("Minimize", s_minimize);
  b.method("NumItems", s_num_items);
  b.method("GetItem", s_get_item);
  b.method("EditBuffer", s_edit_buffer);
  b.method("SetData", s_set_data);
  b.method("KillInputFocus", s_kill_input_focus);
  b.method("QueryMarked", s_query_marked);
  b.method("Insert", s_insert);
  b.method("Draw", s_draw);
  b.method("HasInputFocus", s_has_input_focus);
  b.method("InvalidateRect", s_invalidate_rect);
  b.method("SetTrackPointer", s_set_track_pointer);
}

// Every base class stands on the stand-in window class, as the real ones stand on CvpWindow.
inline void define_stand_in_base(ClassBuilder& b) { b.inherit(find_class("CvpWindow")); }
// The spin button stands on the entry field and formats its own buffer.
inline void define_stand_in_spin(ClassBuilder& b) {
  b.inherit(find_class("CvpBaseSLE"));
  b.method("EditBuffer", s_formatted_buffer);
}

inline Value fake_set_app_focus(Call& c) {
  const Value previous = g_focused;
  if (c.count() > 0) {
    g_log.push_back("focus " + text_of(c.arg(1)));
    g_focused = c.arg(1);
  }
  return previous;
}
inline Value fake_app_desktop(Call&) { return g_desktop; }

// The base class functions answer the stand-ins.
inline Value window_class_fn(Call&) { return find_class("CvpWindow"); }
template <size_t I>
Value base_class_fn(Call&) {
  return find_class(kBaseClasses[I]);
}
template <size_t... I>
void override_base_classes(std::vector<std::unique_ptr<FunctionOverride>>& out, std::index_sequence<I...>) {
  (out.push_back(std::make_unique<FunctionOverride>(upper(kBaseClasses[I]), base_class_fn<I>)), ...);
}

}  // namespace stand_in_detail

using namespace stand_in_detail;

inline std::vector<std::string>& part_log() { return g_log; }

inline void PartsTest::SetUp() {
  RuntimeTest::SetUp();
  ASSERT_EQ(library_entry(kProcessAttach), 1);
  // The stand-ins take the base classes' names before anything asks for the real ones.
  class_function("CvpWindow", define_stand_in);
  class_function("CvpBaseSLE", define_stand_in_base);
  class_function("CvpBaseSpinbutton", define_stand_in_spin);
  for (const char* base : kBaseClasses) class_function(base, define_stand_in_base);
  override_base_classes(base_fns_, std::make_index_sequence<std::size(kBaseClasses)>());
  base_fns_.push_back(std::make_unique<FunctionOverride>("CVPWINDOW", window_class_fn));
  focus_ = std::make_unique<FunctionOverride>("SETAPPFOCUS", fake_set_app_focus, 1);
  app_desktop_ = std::make_unique<FunctionOverride>("APPDESKTOP", fake_app_desktop);
  g_desktop = stand_in("CvpBaseStatic", "desktop");
  slot(g_desktop, "size") = A({N(1024), N(768)});
  slot(g_desktop, "pres_params") = A({});
  desktop_ = g_desktop;
  record_live_counts();
  g_log.clear();
}

inline void PartsTest::TearDown() {
  g_log.clear();
  g_focused = Value();
  g_desktop = Value();
  desktop_ = Value();
  focus_.reset();
  app_desktop_.reset();
  base_fns_.clear();
  screen::reset_app_events();
  collect_cycles();
  for (const char* c : kPartClasses) forget_class(c);
  for (const char* c : kBaseClasses) forget_class(c);
  forget_class("CvpWindow");
  library_entry(kProcessDetach);
  RuntimeTest::TearDown();
}

inline Value PartsTest::stand_in(const char* base, const char* name) {
  const Value p = instantiate(find_class(base));
  slot(p, "label") = S(name);
  slot(p, "status") = N(0);
  slot(p, "visible") = L(false);
  slot(p, "hwnd") = N(0);
  return p;
}

inline Value PartsTest::part(const char* class_fn, const char* name, const Value& parent, int hwnd) {
  const Value p = send(call(class_fn), "New");
  slot(p, "label") = S(name);
  slot(p, "status") = N(0);
  slot(p, "visible") = L(false);
  slot(p, "parent") = parent.is_nil() ? desktop_ : parent;
  slot(p, "hwnd") = N(hwnd);
  send(p, "Create");
  return p;
}

inline Value PartsTest::focused() const { return g_focused; }
inline void PartsTest::set_focused(const Value& p) { g_focused = p; }

}  // namespace cvn::lib::testing
