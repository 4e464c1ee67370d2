// The desktop part.
#include "platform/gui/desktop.h"

#include <mutex>

#include "platform/gui/names.h"

namespace cvn::gui {

namespace {

// Provides the one desktop part, built under the mutex when first asked for and then shared, and
// answers questions about it. Its state has no window handle set here, and it is recognised by its
// kind.
struct Desktop {
  std::mutex mutex;
  Value part;
};

Desktop& desktop() {
  static auto* d = new Desktop;  // never destroyed: parts may outlive static teardown
  return *d;
}

}  // namespace

const PartKind& desktop_kind() {
  static const PartKind kind{.part_class = "", .window_class = "#32769", .width = 0, .height = 0};
  return kind;
}

Value desktop_part() {
  Desktop& d = desktop();
  std::lock_guard lock(d.mutex);
  if (d.part.is_nil()) {
    Value part = instantiate(window_class());
    auto state = std::make_unique<PartState>();
    // The address of the static kind marks the desktop; is_desktop compares pointers, so no other
    // part may be given this kind.
    state->kind = &desktop_kind();
    state->object = part.as_object();
    state->pres_params = Value::array();
    const raster::Rect r = windows::desktop_rect();
    state->size = {r.width(), r.height()};
    part.as_object()->native = std::move(state);
    d.part = part;
  }
  return d.part;
}

bool is_desktop(const PartState& s) { return s.kind == &desktop_kind(); }

bool is_desktop(const Value& part) {
  const PartState* s = part_state(part);
  return s && is_desktop(*s);
}

bool desktop_y_from_top() {
  Value part;
  {
    Desktop& d = desktop();
    std::lock_guard lock(d.mutex);
    // Copied out so the lock is not held during the search, and without creating the desktop.
    part = d.part;  // a desktop not asked for yet has no parameters
  }
  PartState* s = part_state(part);
  if (!s) return false;
  const ArrayData* pairs = s->pres_params.as_array();
  if (!pairs) return false;
  for (const Value& pair : pairs->items) {
    const ArrayData* p = pair.as_array();
    // The first matching pair decides: a value other than 1 answers false, whatever later pairs
    // say.
    if (p && p->items.size() >= 2 && p->items[0].is_num() && p->items[0].as_int() == pp::y_from_top)
      return p->items[1].is_num() && p->items[1].as_int() == 1;
  }
  return false;
}

}  // namespace cvn::gui
