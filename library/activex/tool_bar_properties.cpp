// CvpToolBar's twelve plain properties: each reads or writes one property of
// the control by name, answering a fixed value while the bar is not created.
#include <array>

#include "library/activex/tool_bar.h"
#include "library/activex/tool_bar_common.h"
#include "library/frame/exception.h"

namespace cvn::lib::activex {

namespace {

// Turns one constant table of rows into a getter and setter pair per property. access and assign
// are instantiated once for each row and find it by their template index, so the resulting
// functions need no extra data to know their property. Both reach the control through read and
// write, which take the route the row names; rows marked special get extra handling first. Nothing
// is cached here, so a value read comes from the control or is a fixed answer.
enum class Road : uint8_t { by_name, base };
enum class Special : uint8_t { none, show_tips, style, text_align };
struct Row {
  const char* name;      // the property
  const char* control;   // the control's property (GetProperty/SetProperty)
  // Held by address, which is a compile-time constant, and dereferenced only when base_get or
  // base_put runs.
  const Name* symbol;    // the same for the ancestor's road
  Road road;
  // Compared with the argument's letter() in assign.
  char type;
  // A function rather than a Value, so the row can stay constexpr; the Value is built on each
  // call.
  Value (*not_created)();
  Special special;
};

Value v_one() { return Value::integer(1); }
Value v_zero() { return Value::integer(0); }
Value v_true() { return Value::logical(true); }
Value v_eight() { return Value::integer(8); }
Value v_text() { return Value::str(""); }

// A row's position is the template index of its access and assign. The first two names may differ:
// ShowToolTips goes to ShowTips, TextAlign to TextAlignment.
constexpr std::array<Row, 12> kRows{{
    {"Appearance", "Appearance", &msg::Appearance, Road::by_name, 'N', v_one, Special::none},
    {"AllowCustomize", "AllowCustomize", &msg::AllowCustomize, Road::base, 'L', v_true, Special::none},
    {"Enabled", "Enabled", &msg::Enabled, Road::base, 'L', v_true, Special::none},
    {"ShowToolTips", "ShowTips", &msg::ShowTips, Road::base, 'L', v_true, Special::show_tips},
    {"BorderStyle", "BorderStyle", &msg::BorderStyle, Road::by_name, 'N', v_zero, Special::none},
    {"Wrappable", "Wrappable", &msg::Wrappable, Road::base, 'L', v_true, Special::none},
    {"ButtonWidth", "ButtonWidth", &msg::ButtonWidth, Road::base, 'N', v_zero, Special::none},
    {"ButtonHeight", "ButtonHeight", &msg::ButtonHeight, Road::base, 'N', v_zero, Special::none},
    {"Style", "Style", &msg::Style, Road::base, 'N', v_zero, Special::style},
    {"TextAlign", "TextAlignment", &msg::TextAlignment, Road::by_name, 'N', v_eight, Special::text_align},
    {"HelpContextId", "HelpContextId", &msg::HelpContextId, Road::base, 'N', v_zero, Special::none},
    {"HelpFile", "HelpFile", &msg::HelpFile, Road::base, 'C', v_text, Special::none},
}};

Value read(const Value& self, const Row& r) {
  return r.road == Road::by_name ? property(self, r.control) : base_get(self, *r.symbol);
}

void write(const Value& self, const Row& r, Value x) {
  if (r.road == Road::by_name)
    set_property(self, r.control, std::move(x));
  else
    base_put(self, *r.symbol, std::move(x));
}

// ButtonHeight is a size: the control's value under either SystemOrigin.
template <size_t I>
Value access(Call& c) {
  const Row& r = kRows[I];
  const Value self = c.self();
  if (r.special == Special::text_align) {
    // The inverse of assign's mapping: the control's 1 reads as 2, and anything else, an older bar
    // or a bar not created reads as 8.
    if (created(self) && !older_bar(self) && is_number(read(self, r), 1)) return Value::integer(2);
    return Value::integer(8);
  }
  if (!created(self)) return r.not_created();
  if (r.special == Special::style && older_bar(self)) return Value::integer(0);
  return read(self, r);
}

// Count, type, state, then the write; the older control takes no Style and
// no TextAlign; ShowToolTips is written in design mode and leaves a hidden
// part hidden.
template <size_t I>
Value assign(Call& c) {
  const Row& r = kRows[I];
  const Value self = c.self();
  if (c.count() == 0) return Value();
  const Value x = c.arg(1);
  const Value args = array_of({x});
  if (x.letter() != r.type) raise_cvp(msg::raiseParameterType, args);
  if (!created(self)) raise_cvp(msg::raiseObjectState, args);
  switch (r.special) {
    case Special::style:
      if (!older_bar(self)) write(self, r, x);
      break;
    case Special::text_align:
      // 8 is stored as 0 and any other number as 1, so writing 2 stores 1 and reads back as 2.
      if (!older_bar(self)) write(self, r, Value::integer(is_number(x, 8) ? 0 : 1));
      break;
    case Special::show_tips:
      if (is_false(get(self, msg::DesignMode))) {
        // Taken before the design mode switch, since the Hide below must depend on the state the
        // bar had beforehand.
        const Value visible = get(self, msg::Visible);
        send(self, msg::SetDesignMode, Value::logical(true));
        write(self, r, x);
        send(self, msg::SetDesignMode, Value::logical(false));
        if (is_false(visible)) send(self, msg::Hide);
      } else {
        write(self, r, x);
      }
      break;
    case Special::none: write(self, r, x); break;
  }
  return Value();
}

template <size_t... I>
constexpr std::array<PlainProperty, sizeof...(I)> table(std::index_sequence<I...>) {
  return {{{kRows[I].name, access<I>, assign<I>}...}};
}
// Built at compile time, so the span plain_properties returns refers to static storage and stays
// valid for the whole run.
constexpr auto kTable = table(std::make_index_sequence<kRows.size()>{});

}  // namespace

std::span<const PlainProperty> plain_properties() { return kTable; }

}  // namespace cvn::lib::activex
