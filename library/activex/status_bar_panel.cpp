// CvpStatusBarPanel: fourteen read/write properties over the control's panel,
// each read and written through AutomationObject (an ancestor-qualified read
// or write that reaches the object even though this class defines the name),
// and the read-only Statusbar.
#include "library/activex/status_bar_panel.h"

#include <array>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/object.h"

namespace cvn::lib::activex {

namespace {

StatusBarPanelState g_state;

constexpr uint32_t kCvpOption = 0x200;

// What an ASSIGN method takes: a value of one type letter, or anything.
enum class Takes : char { number = 'N', logical = 'L', text = 'C', any = 0 };

struct Property {
  const Name* property;  // the panel's
  const Name* control;   // the control panel's
  Takes takes;
  Value (*not_live)();
  const char* getter;
  const char* setter;
};

Value zero() { return Value::integer(0); }
Value one() { return Value::integer(1); }
Value minus_one() { return Value::integer(-1); }
Value yes() { return Value::logical(true); }
Value nil() { return Value(); }
Value empty_text() { return Value::str(""); }

// In definition order; Image, with methods of its own, comes after Caption.
const std::array<Property, 13> kProperties = {{
    {&msg::Alignment, &msg::Alignment, Takes::number, zero, "GetAlignment", "SetAlignment"},
    {&msg::AutoSize, &msg::AutoSize, Takes::number, zero, "GetAutoSize", "SetAutoSize"},
    {&msg::Bevel, &msg::Bevel, Takes::number, one, "GetBevel", "SetBevel"},
    {&msg::Enabled, &msg::Enabled, Takes::logical, yes, "GetEnabled", "SetEnabled"},
    {&msg::Index, &msg::Index, Takes::number, minus_one, "GetIndex", "SetIndex"},
    {&msg::Key, &msg::Key, Takes::any, nil, "GetKey", "SetKey"},
    {&msg::Style, &msg::Style, Takes::number, zero, "GetStyle", "SetStyle"},
    {&msg::Caption, &msg::Text, Takes::text, empty_text, "GetCaption", "SetCaption"},
    {&msg::ToolTipText, &msg::ToolTipText, Takes::text, empty_text, "GetToolTipText", "SetToolTipText"},
    {&msg::Left, &msg::Left, Takes::number, zero, "GetLeft", "SetLeft"},
    {&msg::MinWidth, &msg::MinWidth, Takes::number, zero, "GetMinWidth", "SetMinWidth"},
    {&msg::Width, &msg::Width, Takes::number, zero, "GetWidth", "SetWidth"},
    // Not live, Visible is the number 0, not false.
    {&msg::Visible, &msg::Visible, Takes::logical, zero, "GetVisible", "SetVisible"},
}};
constexpr size_t kImageAt = 8;  // Image's pair comes after Caption's

// The bar a panel belongs to: Owner (the Panels wrapper) and its Owner; NIL
// when either is missing.
Value status_bar_of(const Value& self) {
  const Value owner = get(self, msg::Owner);
  if (!owner.is_object()) return Value();
  const Value bar = get(owner, msg::Owner);
  return bar.is_object() ? bar : Value();
}

// Live: the bar is there and created. Asked afresh on every call.
bool live(const Value& self) {
  const Value bar = status_bar_of(self);
  if (bar.is_nil()) return false;
  const Value status = send(bar, msg::Status);
  return status.is_num() && status.as_int() == 1;
}

// The panel seen as an AutomationObject: its reads and writes go to the object.
Value base(const Value& self) { return get(self, msg::AutomationObject); }

template <size_t I>
Value getter(Call& c) {
  const Property& p = kProperties[I];
  if (!live(c.self())) return p.not_live();
  return get(base(c.self()), *p.control);
}

// Count, type, state, write: each raise goes on with the next step when the
// error block returns.
template <size_t I>
Value setter(Call& c) {
  const Property& p = kProperties[I];
  if (c.count() == 0) return Value();
  const Value x = c.arg(1);
  const Value args = Value::array({x});
  if (p.takes != Takes::any && x.letter() != static_cast<char>(p.takes)) raise_cvp(msg::raiseParameterType, args);
  if (!live(c.self())) raise_cvp(msg::raiseObjectState, args);
  put(base(c.self()), *p.control, x);
  return Value();
}

// Image: a new CvpBitmap of the control's picture on every read.
Value get_image(Call& c) {
  if (!live(c.self())) return Value();
  const Value picture = get(base(c.self()), msg::Picture);
  if (!picture.is_object()) return Value();
  const Value bitmap = send(send(call("CVPBITMAP"), msg::New), msg::Create);
  send(bitmap, msg::SetIPicture, picture);
  send(picture, msg::Destroy);
  return bitmap;
}

// Image := oImage: the image's picture is written; the image stays the caller's.
Value set_image(Call& c) {
  if (c.count() == 0) return Value();
  const Value image = c.arg(1);
  const Value args = Value::array({image});
  if (!image.is_object() || !send(image, msg::IsDerivedFrom, Value::str("CvpBaseImage")).as_log())
    raise_cvp(msg::raiseParameterType, args);
  if (!live(c.self())) raise_cvp(msg::raiseObjectState, args);
  if (!image.is_object()) return Value();  // nothing to ask for a picture
  const Value picture = send(image, msg::GetIPicture);
  if (!picture.is_object()) {
    raise_cvp(msg::raiseParameterType, args);
    return Value();  // nothing to write or destroy
  }
  put(base(c.self()), msg::Picture, picture);
  send(picture, msg::Destroy);
  return Value();
}

Value get_statusbar(Call& c) { return status_bar_of(c.self()); }

// Destroy leaves the object alone: the bar's mirror sends it to every panel it
// drops, and the panel's reference is not the mirror's to give back.
Value destroy(Call& c) { return c.self(); }

Value init(Call& c) {
  send_as(c.self(), "AutomationObject", msg::init, c.args());
  return c.self();
}

Value init_class(Call& c) {
  send_as(c.self(), "AutomationObject", msg::initClass, c.args());
  ++g_state.init_class_runs;
  return c.self();
}

template <size_t... I>
void properties(ClassBuilder& b, std::index_sequence<I...>) {
  auto pair = [&](const Property& p, Native get_fn, Native set_fn, size_t at) {
    if (at == kImageAt) {
      b.access("Image", "GetImage", get_image);
      b.assign("Image", "SetImage", set_image);
    }
    b.access(symbol_name(*p.property), p.getter, get_fn);
    b.assign(symbol_name(*p.property), p.setter, set_fn);
  };
  (pair(kProperties[I], getter<I>, setter<I>, I), ...);
}

void define(ClassBuilder& b) {
  b.inherit("AutomationObject");
  b.option(kCvpOption);
  b.method("Destroy", destroy);
  properties(b, std::make_index_sequence<kProperties.size()>());
  b.access("Statusbar", "GetStatusbar", get_statusbar);
  b.method("INIT", init);
  b.class_method("INITCLASS", init_class);
}

}  // namespace

StatusBarPanelState& status_bar_panel_state() { return g_state; }

int status_bar_panel_module_init(int) {
  g_state = StatusBarPanelState{};
  return kModuleInitialised;
}

Value fn_cvp_status_bar_panel(Call&) { return class_function("CvpStatusBarPanel", define); }

}  // namespace cvn::lib::activex
