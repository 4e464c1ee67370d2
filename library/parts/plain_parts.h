// The part classes that stand on one runtime base part each and add INIT and
// INITCLASS forwarders (through the base class's name) to it: CvpCombobox ...
// CvpIcon. The dialog and the text window are forms.h's.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "library/parts/drops.h"
#include "library/parts/entry_fields.h"
#include "library/parts/icon.h"
#include "library/parts/keyboard_aids.h"
#include "library/parts/pres_space_drawing.h"
#include "library/parts/push_button.h"
#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

inline void no_own_methods(ClassBuilder&) {}

struct PlainPart {
  std::string_view name;                        // the class name as registered
  std::string_view base;                        // the runtime base class (and its class function)
  void (*own)(ClassBuilder&) = no_own_methods;  // its own members and methods, first
  bool init_forwarder = true;                   // false for a class with an Init of its own
};

// In the order of the public-function table.
inline constexpr std::array<PlainPart, 18> kPlainParts{{
    {"CvpCombobox", "CvpBaseCombobox", add_combobox_methods, false},
    {"CvpListBox", "CvpBaseListBox"},
    {"CvpPushButton", "CvpBasePushButton", add_push_button_members, false},
    {"CvpSpinButton", "CvpBaseSpinbutton", add_spin_button_methods},
    {"CvpMenuBar", "CvpBaseMenubar", add_menu_bar_methods},
    {"CvpMenu", "CvpBaseMenu"},
    {"CvpSLE", "CvpBaseSLE", add_sle_members, false},
    {"CvpMLE", "CvpBaseMLE", add_drop_methods_mle},
    {"CvpTreeView", "CvpBaseTreeView"},
    {"CvpTreeViewItem", "CvpBaseTreeViewItem"},
    {"Cvp3State", "CvpBase3State"},
    {"CvpTabPage", "CvpBaseTabPage", add_tab_page_methods},
    {"CvpScrollBar", "CvpBaseScrollBar"},
    {"CvpCheckBox", "CvpBaseCheckBox"},
    {"CvpRadioButton", "CvpBaseRadioButton"},
    {"CvpStatic", "CvpBaseStatic"},
    {"CvpPresSpace", "CvpBasePresSpace", define_pres_space_drawing},
    {"CvpIcon", "CvpBaseImage", add_icon_methods, false},
}};

// The module's statics, reset by plain_parts_module_init: how often each
// class's INITCLASS ran (once per creation; tests read it).
struct PlainPartsState {
  std::array<int, kPlainParts.size()> init_class_runs{};
};

PlainPartsState& plain_parts_state();
int plain_parts_module_init(int ignored);

// The class functions, in kPlainParts order.
Value fn_cvp_combobox(Call& c);
Value fn_cvp_list_box(Call& c);
Value fn_cvp_push_button(Call& c);
Value fn_cvp_spin_button(Call& c);
Value fn_cvp_menu_bar(Call& c);
Value fn_cvp_menu(Call& c);
Value fn_cvp_sle(Call& c);
Value fn_cvp_mle(Call& c);
Value fn_cvp_tree_view(Call& c);
Value fn_cvp_tree_view_item(Call& c);
Value fn_cvp_3state(Call& c);
Value fn_cvp_tab_page(Call& c);
Value fn_cvp_scroll_bar(Call& c);
Value fn_cvp_check_box(Call& c);
Value fn_cvp_radio_button(Call& c);
Value fn_cvp_static(Call& c);
Value fn_cvp_pres_space(Call& c);
Value fn_cvp_icon(Call& c);

}  // namespace cvn::lib::parts
