// CvpDragData: the formats and data of one drop, kept as C++ state beside the
// instance, so a reader that changes the arrays it is given changes nothing.
#include "platform/gui/drag_data.h"

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"

namespace cvn::gui {

namespace {

// The payload lives in the instance's native slot, so its lifetime is that of the object and no
// member of the class exposes it.
struct DragState final : NativeState {
  DragPayload payload;
};

// Null when the object holds no DragState, for example an instance that did not come from
// make_drag_data. Both methods then act as for a drop that offers nothing.
const DragPayload* payload_of(const Value& self) {
  const auto* s = native_state<DragState>(self);
  return s ? &s->payload : nullptr;
}

// A fresh array is built on each call, text before files, and it is empty when nothing is offered.
Value m_get_formats(Call& c) {
  std::vector<Value> formats;
  if (const DragPayload* p = payload_of(c.self())) {
    if (p->text) formats.push_back(Value::array({Value::integer(kFormatText), Value::str("CF_TEXT")}));
    if (p->files) formats.push_back(Value::array({Value::integer(kFormatFiles), Value::str("CF_HDROP")}));
  }
  return Value::array(std::move(formats));
}

Value m_get_data(Call& c) {
  const Value format = c.arg(1);
  if (!format.is_num()) {
    raise_args_of("CVPDRAGDATA:GETDATA", c);
    return Value();
  }
  const DragPayload* p = payload_of(c.self());
  if (!p) return Value();
  if (format.as_int() == kFormatText && p->text) return Value::str(*p->text);
  // An offered but empty file list answers an empty array, while a list that was not offered falls
  // through to NIL.
  if (format.as_int() == kFormatFiles && p->files) {
    std::vector<Value> names;
    for (const std::string& f : *p->files) names.push_back(Value::str(f));
    return Value::array(std::move(names));
  }
  return Value();
}

void define_drag_data(ClassBuilder& b) {
  b.method("GetFormats", m_get_formats);
  b.method("GetData", m_get_data);
}

Value fn_drag_data(Call&) { return drag_data_class(); }

}  // namespace

Value drag_data_class() { return class_function("CvpDragData", define_drag_data); }

Value make_drag_data(DragPayload payload) {
  Value o = instantiate(drag_data_class());
  auto state = std::make_unique<DragState>();
  state->payload = std::move(payload);
  o.as_object()->native = std::move(state);
  return o;
}

// For the names "a" and "bc" the bytes are a, NUL, b, c, NUL, NUL. A payload with neither list nor
// text travels as empty text, a single NUL.
windows::Message drop_message(uint32_t hwnd, const DragPayload& payload) {
  windows::Message m;
  m.hwnd = hwnd;
  m.msg = kDropMessage;
  std::string bytes;
  if (payload.files) {
    m.wparam = kFormatFiles;
    for (const std::string& name : *payload.files) bytes += name + '\0';
    bytes += '\0';
  } else {
    m.wparam = kFormatText;
    bytes = payload.text.value_or("") + '\0';
  }
  m.lparam_bytes = std::move(bytes);
  return m;
}

std::optional<DragPayload> payload_of_drop(const windows::Message& m) {
  if (m.msg != kDropMessage || !m.lparam_bytes || m.lparam_bytes->empty() || m.lparam_bytes->back() != '\0')
    return std::nullopt;
  std::string_view bytes(*m.lparam_bytes);
  DragPayload p;
  if (m.wparam == kFormatText) {
    // Only the final NUL is cut off, so a NUL inside the text survives the trip.
    p.text = std::string(bytes.substr(0, bytes.size() - 1));
    return p;
  }
  if (m.wparam != kFormatFiles) return std::nullopt;
  p.files.emplace();
  // Each round takes the bytes up to the next NUL and drops them with it. A NUL at position 0 is
  // the list's end mark, so the first empty name stops the reading.
  for (size_t end; (end = bytes.find('\0')) != 0 && end != std::string_view::npos; bytes.remove_prefix(end + 1))
    p.files->emplace_back(bytes.substr(0, end));
  return p;
}

void register_drag_data() { define_builtin("CVPDRAGDATA", fn_drag_data, 0); }

}  // namespace cvn::gui
