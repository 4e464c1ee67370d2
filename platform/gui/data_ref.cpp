// DataRef's members and methods.
#include "platform/gui/data_ref.h"

#include "platform/gui/names.h"
#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"

namespace cvn::gui {

namespace {

// Keeps a part's value in two buffers and passes it through the DataLink block: SetData loads the
// buffers, and GetData compares the part's current edit buffer with them and stores it through the
// link.
Value init(Call& c) {
  slot(c.self(), msg::Changed) = Value::logical(false);
  return c.self();
}

Value init_class(Call& c) { return c.self(); }

Value set_data(Call& c) {
  const Value& self = c.self();
  // Counts the arguments instead of testing for NIL, so SetData(NIL) really stores NIL in both
  // buffers.
  if (c.count() == 0) {
    const Value link = slot(self, msg::DataLink);
    return link.is_block() ? eval_with(link) : Value();
  }
  const Value v = c.arg(1);
  slot(self, msg::ChangedBuffer) = v;
  slot(self, msg::UndoBuffer) = v;
  slot(self, msg::Changed) = Value::logical(false);
  return v;
}

Value get_data(Call& c) {
  const Value& self = c.self();
  const Value buffer = send(self, msg::EditBuffer);
  // Changed is only ever raised here. It stays true, even if the old value is typed back, until
  // SetData gets a value or Init runs.
  if (!values_equal(buffer, slot(self, msg::ChangedBuffer), true)) slot(self, msg::Changed) = Value::logical(true);
  const Value link = slot(self, msg::DataLink);
  if (link.is_block()) eval_with(link, buffer);
  return buffer;
}

Value edit_buffer(Call& c) { return slot(c.self(), msg::ChangedBuffer); }

void define_data_ref(ClassBuilder& b) {
  b.var("Changed")
      .var("ChangedBuffer")
      .var("UndoBuffer")
      .var("DataLink")
      .method("Init", init)
      .method("SetData", set_data)
      .method("GetData", get_data)
      .method("EditBuffer", edit_buffer)
      .class_method("initClass", init_class);
}

}  // namespace

Value data_ref_class() { return class_function("DataRef", define_data_ref); }

}  // namespace cvn::gui
