// Start-up of the GUI layer.
#include "platform/gui/gui.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/crt.h"
#include "platform/gui/data_ref.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drag_data.h"
#include "platform/gui/gra.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/message_box.h"
#include "platform/gui/pres_space.h"
#include "platform/gui/printer.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"

namespace cvn::gui {

namespace {

// These wrappers give the class getters the signature a built-in needs. They ignore the call's
// arguments and ask for the class object only when a program calls them.
Value fn_cvp_window(Call&) { return window_class(); }
Value fn_cvp_base_dialog(Call&) { return dialog_class(); }
Value fn_cvp_base_crt(Call&) { return crt_class(); }
Value fn_data_ref(Call&) { return data_ref_class(); }

}  // namespace

// The modules that keep their functions to themselves register through their own calls. The four
// class functions wrapped above are defined here, under upper-case names like the other built-ins.
void install_gui() {
  register_message_box_functions();
  register_pres_space_functions();
  register_gra_functions();
  register_bitmap_functions();
  register_printer_functions();
  register_drag_data();
  register_gui_event_functions();
  define_builtin("CVPWINDOW", fn_cvp_window, 0);
  define_builtin("CVPBASEDIALOG", fn_cvp_base_dialog, 0);
  define_builtin("CVPBASECRT", fn_cvp_base_crt, 0);
  define_builtin("DATAREF", fn_data_ref, 0);
  register_control_classes();
}

}  // namespace cvn::gui
