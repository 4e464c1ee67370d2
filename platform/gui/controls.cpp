// The control classes' shared helpers, their registration, and the drop
// protocol's C++ entry.
#include "platform/gui/controls.h"

#include "platform/gui/controls_common.h"
#include "platform/gui/controls_classes.h"
#include "platform/runtime/lifetime.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/profile.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace controls {

// Supplies what the control classes share: text conversion, theme tests, member reading, state
// lookup and repainting, plus the functions that hand the class objects to programs. The helpers
// take a part as a plain value and find its native state through part_state, which may be null for
// a value without one. register_control_classes has to run before programs can reach the classes
// by name. drop_on_part lets C++ code deliver a drop through the part's own methods.
std::u32string text_of(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.push_back(windows::to_utf16(windows::CodePage::Ansi1252, b));
  return out;
}

const raster::SysColors& colors() { return windows::sys_colors(); }

// Every condition must hold: the theme library loaded, a theme active, the application themed, and
// controls allowed in its theme properties.
bool theme_on() {
  const windows::Profile p = windows::profile();
  return p.uxtheme == windows::ModuleState::Loaded && p.theme_active && p.app_themed &&
         (p.theme_app_properties & windows::kStapAllowControls);
}

bool themed(const Value& part) { return theme_on() && member_true(part, msg::UseVisualStyle); }

// Has its origin at 0, 0 and only takes the size from the window. Without a client window, or when
// its parameters can't be had, the rectangle is empty.
raster::Rect client_bounds(const PartState& s) {
  if (s.client)
    if (auto params = windows::window_params(s.client)) return {0, 0, params->rect.width(), params->rect.height()};
  return {};
}

// Each half is cast to a signed 16-bit number, since points left of or above the window are
// negative: 0xFFF60014 is x = 20, y = -10.
raster::Point lparam_point(uint32_t lparam) {
  return {static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>(lparam >> 16)};
}

Value point_value(int x, int y) { return Value::array({Value::integer(x), Value::integer(y)}); }

Value member(const Value& part, Symbol name) {
  const ObjectData* o = part.as_object();
  // The class is asked first, so slot is used only for a name it has; otherwise the answer is NIL.
  return o && o->cls->find_member(name, false) ? slot(part, name) : Value();
}

bool member_true(const Value& part, Symbol name) { return member(part, name).as_log(); }

std::string caption_of(const Value& part, Symbol name) {
  const Value v = member(part, name);
  return v.is_str() ? v.as_str() : std::string();
}

PartState* state_of(const Call& c, std::string_view operation) {
  PartState* s = part_state(c.self());
  // The error names the operation and carries the object. Should raise return, the answer is null,
  // so callers must test it before use.
  if (!s) raise(err::part_not_initialised, {.operation = std::string(operation), .args = Value::array({c.self()})});
  return s;
}

void repaint(const Value& part) {
  // A part without native state is passed over silently.
  if (const PartState* s = part_state(part)) invalidate_part(*s);
}

}  // namespace controls

namespace {

using namespace controls;

Value fn_base_sle(Call&) { return sle_class(); }
Value fn_base_mle(Call&) { return mle_class(); }
Value fn_base_spin(Call&) { return spinbutton_class(); }
Value fn_base_combo(Call&) { return combobox_class(); }
Value fn_base_push(Call&) { return push_button_class(); }
Value fn_base_check(Call&) { return check_box_class(); }
Value fn_base_radio(Call&) { return radio_button_class(); }
Value fn_base_3state(Call&) { return three_state_class(); }
Value fn_base_list(Call&) { return list_box_class(); }
Value fn_base_scroll(Call&) { return scroll_bar_class(); }
Value fn_base_tree(Call&) { return tree_view_class(); }
Value fn_base_tree_item(Call&) { return tree_view_item_class(); }
Value fn_base_menubar(Call&) { return menubar_class(); }
Value fn_base_menu(Call&) { return menu_class(); }
Value fn_base_tab(Call&) { return tab_page_class(); }
Value fn_base_static(Call&) { return static_class(); }
Value fn_base_image(Call&) { return image_class(); }

}  // namespace

// A further control class needs both a function above and a line here.
void register_control_classes() {
  define_builtin("CVPBASESLE", fn_base_sle, 0);
  define_builtin("CVPBASEMLE", fn_base_mle, 0);
  define_builtin("CVPBASESPINBUTTON", fn_base_spin, 0);
  define_builtin("CVPBASECOMBOBOX", fn_base_combo, 0);
  define_builtin("CVPBASEPUSHBUTTON", fn_base_push, 0);
  define_builtin("CVPBASECHECKBOX", fn_base_check, 0);
  define_builtin("CVPBASERADIOBUTTON", fn_base_radio, 0);
  define_builtin("CVPBASE3STATE", fn_base_3state, 0);
  define_builtin("CVPBASELISTBOX", fn_base_list, 0);
  define_builtin("CVPBASESCROLLBAR", fn_base_scroll, 0);
  define_builtin("CVPBASETREEVIEW", fn_base_tree, 0);
  define_builtin("CVPBASETREEVIEWITEM", fn_base_tree_item, 0);
  define_builtin("CVPBASEMENUBAR", fn_base_menubar, 0);
  define_builtin("CVPBASEMENU", fn_base_menu, 0);
  define_builtin("CVPBASETABPAGE", fn_base_tab, 0);
  define_builtin("CVPBASESTATIC", fn_base_static, 0);
  define_builtin("CVPBASEIMAGE", fn_base_image, 0);
}

int drop_on_part(const Value& part, const Value& data) {
  // Both methods are looked for before either is called, so a part with only one of them gets no
  // half-finished drop.
  if (!part_state(part) || !is_method(part, msg::DragEnter) || !is_method(part, msg::DragDrop)) return 0;
  // DragEnter asks for consent, and only an answer of exactly 1 lets DragDrop follow. Its number
  // is the result, while a refusal gives 0.
  if (send(part, msg::DragEnter, Value(), data).as_int() != 1) return 0;
  return static_cast<int>(send(part, msg::DragDrop, Value(), data).as_int());
}

}  // namespace cvn::gui
