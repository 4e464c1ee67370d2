// Start-up of the GUI layer.
#include "platform/gui/gui.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/drag_data.h"
#include "platform/gui/gra.h"
#include "platform/gui/message_box.h"
#include "platform/gui/pres_space.h"
#include "platform/gui/printer.h"

namespace cvn::gui {

void install_gui() {
  register_message_box_functions();
  register_pres_space_functions();
  register_gra_functions();
  register_bitmap_functions();
  register_printer_functions();
  register_drag_data();
}

}  // namespace cvn::gui
