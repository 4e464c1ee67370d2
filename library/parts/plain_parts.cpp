// Plain part classes: each derives from its runtime base part and forwards INIT
// and INITCLASS to it by the base class's name.
#include "library/parts/plain_parts.h"

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/object.h"

namespace cvn::lib::parts {

namespace {

PlainPartsState g_state;

constexpr uint32_t kPartOption = 0x200;

// The row number is a template argument, so each class gets a plain function of its own that finds
// its base without any stored context.
template <size_t I>
Value init(Call& c) {
  // The base's INIT receives the call's arguments unchanged; its result is dropped, since the new
  // object is the answer.
  send_as(c.self(), kPlainParts[I].base, msg::init, c.args());
  return c.self();
}

// Runs under the class lock when the class is made.
template <size_t I>
Value init_class(Call& c) {
  send_as(c.self(), kPlainParts[I].base, msg::initClass, c.args());
  ++g_state.init_class_runs[I];
  return c.self();
}

template <size_t I>
void define(ClassBuilder& b) {
  b.inherit(kPlainParts[I].base);
  b.option(kPartOption);
  kPlainParts[I].own(b);
  // A row with init_forwarder false gets no INIT here, so the forwarder does not compete with the
  // one its own hook supplies.
  if (kPlainParts[I].init_forwarder) b.method("INIT", init<I>);
  b.class_method("INITCLASS", init_class<I>);
}

template <size_t I>
Value class_of(Call&) {
  return class_function(kPlainParts[I].name, define<I>);
}

}  // namespace

PlainPartsState& plain_parts_state() { return g_state; }

int plain_parts_module_init(int) {
  g_state = PlainPartsState{};
  return kModuleInitialised;
}

// Each index is a row position in kPlainParts: class_of<5> registers "CvpMenu" on "CvpBaseMenu". A
// row inserted or moved there shifts the ones behind it, so these numbers must change with it.
Value fn_cvp_combobox(Call& c) { return class_of<0>(c); }
Value fn_cvp_list_box(Call& c) { return class_of<1>(c); }
Value fn_cvp_push_button(Call& c) { return class_of<2>(c); }
Value fn_cvp_spin_button(Call& c) { return class_of<3>(c); }
Value fn_cvp_menu_bar(Call& c) { return class_of<4>(c); }
Value fn_cvp_menu(Call& c) { return class_of<5>(c); }
Value fn_cvp_sle(Call& c) { return class_of<6>(c); }
Value fn_cvp_mle(Call& c) { return class_of<7>(c); }
Value fn_cvp_tree_view(Call& c) { return class_of<8>(c); }
Value fn_cvp_tree_view_item(Call& c) { return class_of<9>(c); }
Value fn_cvp_3state(Call& c) { return class_of<10>(c); }
Value fn_cvp_tab_page(Call& c) { return class_of<11>(c); }
Value fn_cvp_scroll_bar(Call& c) { return class_of<12>(c); }
Value fn_cvp_check_box(Call& c) { return class_of<13>(c); }
Value fn_cvp_radio_button(Call& c) { return class_of<14>(c); }
Value fn_cvp_static(Call& c) { return class_of<15>(c); }
Value fn_cvp_pres_space(Call& c) { return class_of<16>(c); }
Value fn_cvp_icon(Call& c) { return class_of<17>(c); }

}  // namespace cvn::lib::parts
