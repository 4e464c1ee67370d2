// CvpRtf's properties: the control-backed pairs, the design-time settings the
// part stores and applies while visible, and the popup-menu pair that steers
// the control's own context menu.
#include <array>

#include "library/frame/exception.h"
#include "library/richtext/rtf_methods.h"

namespace cvn::lib::richtext {

namespace {

// What a control-backed read answers while the control does not exist.
enum class Unset : uint8_t { zero, one, three, no, yes, empty };

// The answers keep to the type the property has, except where a table row chooses otherwise, so a
// caller can read a property before the control exists without an error.
Value unset_value(Unset u) {
  switch (u) {
    case Unset::zero: return Value::integer(0);
    case Unset::one: return Value::integer(1);
    case Unset::three: return Value::integer(3);
    case Unset::no: return Value::logical(false);
    case Unset::yes: return Value::logical(true);
    case Unset::empty: return Value::str("");
  }
  return Value();
}

// One row describes a property completely: get_backed and set_backed take everything but the
// special cases from it. The two names are the same in each row but SelReadOnly, which maps to the
// control's SelProtected. The type letter is compared with Value::letter(), so it has to be one of
// the letters that function answers.
struct Backed {
  const char* property;
  const char* control;  // the control's property of the same meaning
  char type;            // what the ASSIGN method takes
  Unset unset;
};

// In declaration order. The four indents and the font size answer .F. while
// not created, a logical where a number is meant; that is the class's rule.
constexpr std::array<Backed, 22> kBacked{{
    {"MaxLength", "MaxLength", 'N', Unset::zero},
    {"RightMargin", "RightMargin", 'N', Unset::zero},
    {"Locked", "Locked", 'L', Unset::no},
    {"BulletIndent", "BulletIndent", 'N', Unset::zero},
    {"SelAlignment", "SelAlignment", 'N', Unset::zero},
    {"SelBold", "SelBold", 'L', Unset::no},
    {"SelItalic", "SelItalic", 'L', Unset::no},
    {"SelUnderline", "SelUnderline", 'L', Unset::no},
    {"SelBullet", "SelBullet", 'L', Unset::no},
    {"SelStrikeThru", "SelStrikeThru", 'L', Unset::no},
    {"SelFontName", "SelFontName", 'C', Unset::empty},
    {"SelFontSize", "SelFontSize", 'N', Unset::no},
    {"SelIndent", "SelIndent", 'N', Unset::no},
    {"SelHangingIndent", "SelHangingIndent", 'N', Unset::no},
    {"SelRightIndent", "SelRightIndent", 'N', Unset::no},
    {"SelStart", "SelStart", 'N', Unset::zero},
    {"SelLength", "SelLength", 'N', Unset::zero},
    {"SelText", "SelText", 'C', Unset::empty},
    {"SelColor", "SelColor", 'N', Unset::one},
    {"SelCharOffset", "SelCharOffset", 'N', Unset::zero},
    {"SelTabCount", "SelTabCount", 'N', Unset::zero},
    {"SelReadOnly", "SelProtected", 'L', Unset::no},
}};

// Zero-based positions in kBacked, which get_backed and set_backed test at compile time.
// Inserting, removing or moving a row above Locked or SelColor means adjusting these too, or the
// menu handling and the colour translation attach to another property.
constexpr size_t kLocked = 2, kSelColor = 18;

Value get_property(const Value& self, const char* name) { return send(self, msg::GetProperty, Value::str(name)); }
void set_property(const Value& self, const char* name, const Value& v) {
  send(self, msg::SetProperty, Value::str(name), v);
}
Value one(const Value& v) { return Value::array({v}); }

// The row number is a template argument because the class builder takes a plain function for each
// property and hands it no row; every instance therefore knows its own row.
template <size_t I>
Value get_backed(Call& c) {
  const Backed& p = kBacked[I];
  const Value& self = c.self();
  if (!is_created(self)) return unset_value(p.unset);
  const Value v = get_property(self, p.control);
  // The control's colour is translated on the way out, with true as the last argument, and on the
  // way in by set_backed, with false. An answer that is not a number is passed on untranslated.
  if constexpr (I == kSelColor) {
    if (v.is_num()) return call("AUTOMATIONTRANSLATECOLOR", v, true);
  }
  return v;
}

// Checks come in the order type, then object state, so a wrong type is reported first even when
// the control does not exist. Nothing is kept in the part: the value goes to the control alone.
template <size_t I>
Value set_backed(Call& c) {
  const Backed& p = kBacked[I];
  const Value& self = c.self();
  // A call without an argument is no assignment and changes nothing.
  if (c.count() == 0) return Value();
  Value v = c.arg(1);
  if (v.letter() != p.type) raise_cvp(msg::raiseParameterType, one(v));
  if (!is_created(self)) raise_cvp(msg::raiseObjectState, one(v));
  if constexpr (I == kLocked) {
    // Every entry the menu counts follows the lock, Copy and Find included.
    if (const Value menu = slot(self, msg::PopupMenu); menu.is_object()) {
      // Only an exact .F. enables the entries. Items are numbered from 1, so a menu with three
      // entries gets the message for 1, 2 and 3.
      const Symbol toggle = exactly(v, false) ? msg::EnableItem : msg::DisableItem;
      const int64_t n = send(menu, msg::NumItems).as_int();
      for (int64_t i = 1; i <= n; ++i) send(menu, toggle, i);
    }
  }
  if constexpr (I == kSelColor) v = call("AUTOMATIONTRANSLATECOLOR", v, false);
  set_property(self, p.control, v);
  return Value();
}

template <size_t... I>
void define_backed(ClassBuilder& b, std::index_sequence<I...>) {
  auto one_pair = [&b](const Backed& p, Native get_fn, Native set_fn) {
    b.access(p.property, std::string("Get") + p.property, get_fn);
    b.assign(p.property, std::string("Set") + p.property, set_fn);
  };
  (one_pair(kBacked[I], get_backed<I>, set_backed<I>), ...);
}

// The design-time settings go to the control in design mode, and the part
// keeps what the control reads back.
Value apply_in_design_mode(const Value& self, const char* set_name, const char* read_name, const Value& v) {
  // The value is read back only after design mode is left again, so the answer is the control's
  // state in normal running and may differ from v. The two names are separate because the caller
  // can need a different spelling for writing and for reading.
  send(self, msg::SetDesignMode, true);
  set_property(self, set_name, v);
  send(self, msg::SetDesignMode, false);
  return get_property(self, read_name);
}

// Only a numeric 0 in SysObject counts as having no control; a value of another type does not.
bool no_control(const Value& self) {
  const Value sys = get(self, msg::SysObject);
  return sys.is_num() && sys.as_num() == 0;
}

// Unlike the Scrollbars and MultiLine setters, this one ignores a value that is not a number
// instead of raising an error.
Value set_appearance(Call& c) {
  const Value& self = c.self();
  const Value v = c.arg(1);
  if (c.count() == 0 || !v.is_num()) return Value();
  // While the part is not visible the value is only remembered in the slot, and the control is not
  // touched.
  if (!exactly(get(self, msg::Visible), true)) {
    slot(self, msg::Appearance) = v;
    return Value();
  }
  // Called without an argument, SetParent serves here to ask for the parent.
  const Value parent = send(self, msg::SetParent);
  auto lock_crt = [&parent](bool on) {
    if (parent.is_object() && send(parent, msg::IsDerivedFrom, "CvpCrt").as_log()) send(parent, msg::LockUpdate, on);
  };
  // The lock encloses the whole switch into design mode and back, so a CvpCrt parent does not
  // update in between. For other parents lock_crt does nothing. The read-back follows once the
  // lock is released.
  lock_crt(true);
  send(self, msg::SetDesignMode, true);
  set_property(self, "Appearance", v);
  send(self, msg::SetDesignMode, false);
  lock_crt(false);
  slot(self, msg::Appearance) = get_property(self, "Appearance");
  return Value();
}

Value get_scrollbars(Call& c) {
  return is_created(c.self()) ? get_property(c.self(), "Scrollbars") : Value::integer(3);
}

Value set_scrollbars(Call& c) {
  const Value& self = c.self();
  const Value v = c.arg(1);
  if (c.count() == 0) return Value();
  if (!v.is_num()) raise_cvp(msg::raiseParameterType, one(v));
  // This check comes before the value is stored, so it also applies to a part that is not visible.
  if (no_control(self)) raise_cvp(msg::raiseObjectState, one(v));
  // Both conditions are needed before the control is addressed; if either fails, the slot takes v
  // unchanged.
  const bool apply = exactly(get(self, msg::Visible), true) && is_created(self);
  slot(self, msg::Scrollbars) = apply ? apply_in_design_mode(self, "Scrollbars", "Scrollbars", v) : v;
  return Value();
}

Value get_multi_line(Call& c) {
  return is_created(c.self()) ? get_property(c.self(), "MultiLine") : Value::logical(true);
}

Value set_multi_line(Call& c) {
  const Value& self = c.self();
  const Value v = c.arg(1);
  if (c.count() == 0) return Value();
  if (!v.is_log()) raise_cvp(msg::raiseParameterType, one(v));
  if (no_control(self)) raise_cvp(msg::raiseObjectState, one(v));
  // Visibility is asked here through the IsVisible method, not through the Visible property as in
  // the two setters above.
  const bool apply = exactly(send(self, msg::IsVisible), true);
  slot(self, msg::MultiLine) = apply ? apply_in_design_mode(self, "Multiline", "MultiLine", v) : v;
  return Value();
}

Value get_use_popup_menu(Call& c) { return slot(c.self(), msg::UsePopupMenu); }

Value set_use_popup_menu(Call& c) {
  const Value& self = c.self();
  if (c.count() == 0) return Value();
  const Value v = c.arg(1);
  if (!v.is_log()) raise_cvp(msg::raiseParameterType, one(v));
  slot(self, msg::UsePopupMenu) = v;
  // The control's own menu follows this setting only while no PopupMenu object is assigned. With
  // one assigned, the value is just stored, and set_popup_menu applies it when that menu is taken
  // away.
  if (!slot(self, msg::PopupMenu).is_object() && is_created(self)) set_property(self, "AutoVerbMenu", v);
  return Value();
}

Value get_popup_menu(Call& c) { return slot(c.self(), msg::PopupMenu); }

// A standard menu that the program replaces is destroyed: it is the part's
// own and nothing else can reach it any more.
Value set_popup_menu(Call& c) {
  const Value& self = c.self();
  if (c.count() == 0) return Value();
  const Value v = c.arg(1);
  // The type is checked before the standard menu is destroyed. Values that are not objects are
  // accepted and mean that there is no menu.
  if (v.is_object() && !send(v, msg::IsDerivedFrom, "CvpMenu").as_log()) raise_cvp(msg::raiseParameterType, one(v));
  // Assigning the standard menu to itself must not destroy it, hence the identity test. The slot
  // is cleared after Destroy so that a later assignment does not destroy the same menu again.
  if (const Value own = slot(self, msg::standard_menu_slot); own.is_object() && !own.identical(v)) {
    send(own, msg::Destroy);
    slot(self, msg::standard_menu_slot) = Value();
  }
  slot(self, msg::PopupMenu) = v;
  // A program's menu switches the control's own menu off, so that the two do not compete. Without
  // a menu object the stored UsePopupMenu decides again.
  if (is_created(self)) set_property(self, "AutoVerbMenu", v.is_object() ? Value::logical(false) : slot(self, msg::UsePopupMenu));
  return Value();
}

}  // namespace

// Appearance gets only an assign method here, while the other properties get both halves.
void define_rtf_properties(ClassBuilder& b) {
  b.assign("Appearance", "SetAppearance", set_appearance)
      .access("Scrollbars", "GetScrollbars", get_scrollbars)
      .assign("Scrollbars", "SetScrollbars", set_scrollbars)
      .access("MultiLine", "GetMultiLine", get_multi_line)
      .assign("MultiLine", "SetMultiLine", set_multi_line);
  // The index sequence takes its length from the table, so a new row in kBacked is registered
  // without a change here.
  define_backed(b, std::make_index_sequence<kBacked.size()>{});
  b.access("UsePopupMenu", "GetUsePopupMenu", get_use_popup_menu)
      .assign("UsePopupMenu", "SetUsePopupMenu", set_use_popup_menu)
      .access("PopupMenu", "GetPopupMenu", get_popup_menu)
      .assign("PopupMenu", "SetPopupMenu", set_popup_menu);
}

}  // namespace cvn::lib::richtext
