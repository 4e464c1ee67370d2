// CvpBaseDialog.
#include "platform/gui/dialog.h"

#include "platform/gui/form.h"
#include "platform/gui/look.h"
#include "platform/gui/names.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/windows/raster/paint.h"

namespace cvn::gui {

namespace {

// Border: the frame's kind; 2 and 5 are the sizeable ones (a size grip in the
// form makes sense only then). Kept, not drawn differently.
constexpr int64_t kSizeableBorder = 2;

const PartKind& dialog_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseDialog",
      .window_class = "#32770",
      .width = 300,
      .height = 200,
      .form = true,
      .paint = [](PartState& s, raster::Surface& surface) {
        raster::fill_rect(surface, surface.bounds(), face_pixel(s));
      },
      .message = sizing_message,
  });
  return kind;
}

Value m_init(Call& c) {
  slot(c.self(), msg::TaskList) = Value::logical(false);
  slot(c.self(), msg::title) = Value::str("");
  slot(c.self(), msg::Border) = Value::integer(kSizeableBorder);
  init_part(c, dialog_kind());
  return c.self();
}

// SetTitle(cTitle): the title bar shows it; answers the old title.
Value m_set_title(Call& c) {
  Value old = slot(c.self(), msg::title);
  const Value t = c.arg(1);
  if (!t.is_str()) {
    raise_arg("CvpBaseDialog:SetTitle", c.args());
    return old;
  }
  slot(c.self(), msg::title) = t;
  if (PartState* s = part_state(c.self())) invalidate_part(*s);
  return old;
}

Value m_system_property_changed(Call& c) { return c.self(); }

void define_dialog(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("TaskList");
  b.var("title");
  b.var("Border");
  b.method("Init", m_init);
  b.method("SetTitle", m_set_title);
  b.method("SystemPropertyChanged", m_system_property_changed);
  define_frame_methods(b);
}

}  // namespace

Value dialog_class() {
  dialog_kind();
  return class_function("CvpBaseDialog", define_dialog);
}

}  // namespace cvn::gui
