// CvpRtf's search and text geometry, the control's events turned into
// application events and handled, and the keys and clicks the part takes.
#include "library/frame/exception.h"
#include "library/parts/part_args.h"
#include "library/richtext/rtf_methods.h"

namespace cvn::lib::richtext {

namespace {

// Handles the editor's search, tab stops and caret position, and routes the control's events, keys
// and clicks. A change reported by the control is first posted as an application event by
// rtf_com_default_handler; when it arrives, rtf_handle_event sends the matching message and
// evaluates the block of the same name. Shift+F10 and the right click both lead to the popup menu,
// and Tab is kept or posted on according to UsesTab.
constexpr std::string_view kBase = "CvpActiveXControl";

// Posting only queues the event, so the control's callback can finish before the program's own
// code runs.
Value post_to_self(const Value& self, int64_t event, Value mp1 = {}) {
  return call("POSTAPPEVENT", event, std::move(mp1), Value(), self);
}

using parts::is_number;

// A 16-bit half of a packed position, signed: a caret scrolled out above or to
// the left is a small negative number, not one near 65536.
int64_t signed_half(uint32_t packed, int shift) { return static_cast<int16_t>((packed >> shift) & 0xFFFFu); }

}  // namespace

// Without a start the search begins after the current selection, so that
// searching again finds the next match; without an end it runs to the end of
// the text.
Value rtf_find(Call& c) {
  const Value& self = c.self();
  Value text = c.arg(1), start = c.arg(2), end = c.arg(3), options = c.arg(4);
  // With SelStart 10 and SelLength 4 the search starts at 14, just past the last match.
  if (start.is_nil())
    start = Value::integer(get(self, msg::SelStart).as_int() + get(self, msg::SelLength).as_int());
  if (end.is_nil()) end = Value::integer(0);
  if (options.is_nil()) options = Value::integer(0);
  // Built after the defaults are filled in, so an error reports the values that would have been
  // used.
  const Value args = Value::array({text, start, end, options});
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, args);
  if (!text.is_str()) raise_cvp(msg::raiseParameterType, args);
  if (!start.is_num()) raise_cvp(msg::raiseParameterType, args);
  if (!end.is_num()) raise_cvp(msg::raiseParameterType, args);
  if (!options.is_num()) raise_cvp(msg::raiseParameterType, args);
  // An empty text answers -1 without asking the control, as does a text of the wrong type once the
  // error block has returned.
  if (!text.is_str() || text.as_str().empty()) return Value::integer(-1);
  // An end of 0, given or defaulted, stands for the whole text: with 120 characters it becomes
  // 120.
  if (is_number(end, 0)) end = Value::integer(text_length(self));
  return call_method(self, "Find", text, start, end, options);
}

// Searches forward and not negated unless told otherwise. The control's answer is dropped and the
// part itself returned.
Value rtf_span(Call& c) {
  const Value& self = c.self();
  Value chars = c.arg(1), forward = c.arg(2), negate = c.arg(3);
  if (forward.is_nil()) forward = Value::logical(true);
  if (negate.is_nil()) negate = Value::logical(false);
  const Value args = Value::array({chars, forward, negate});
  if (!chars.is_str()) raise_cvp(msg::raiseParameterType, args);
  if (!forward.is_log()) raise_cvp(msg::raiseParameterType, args);
  if (!negate.is_log()) raise_cvp(msg::raiseParameterType, args);
  call_method(self, "Span", chars, forward, negate);
  return self;
}

// The number of arguments decides: one reads a tab stop, two set it. A NIL passed as the position
// still counts as an argument and raises.
Value rtf_sel_tabs(Call& c) {
  const Value& self = c.self();
  Value index = c.arg(1);
  const Value pos = c.arg(2);
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, declared_args(c, 2));
  if (!index.is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 2));
  if (c.count() > 1 && !pos.is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 2));
  const Value count = get(self, msg::SelTabCount);
  // An index past the last stop is pulled back to it: with 3 stops, 7 becomes 3.
  if (index.is_num() && count.is_num() && index.as_num() > count.as_num()) index = count;
  if (c.count() > 1) return send(self, msg::Invoke, Value::str("SelTabs"), 2, 4, index, pos);
  return call_method(self, "SelTabs", index);
}

Value rtf_get_line_from_char(Call& c) {
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, declared_args(c, 1));
  if (!c.arg(1).is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  return call_method(c.self(), "GetLineFromChar", c.arg(1));
}

// Lines count from 0. The answer is the index of the line's first character, or -1 for a line past
// the end.
Value rtf_get_line_start(Call& c) {
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, declared_args(c, 1));
  if (!c.arg(1).is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  return send_to_control(c.self(), kEmLineIndex, c.arg(1), 0);
}

// The control packs x into the low half and y into the high half: 0xFFF00014 gives x 20 and y -16.
Value rtf_get_cursor_pos(Call& c) {
  const Value& self = c.self();
  const Value answer = send_to_control(self, kEmPosFromChar, get(self, msg::SelStart), 0);
  const auto packed = static_cast<uint32_t>(answer.as_int());
  const int64_t x = signed_half(packed, 0);
  int64_t y = signed_half(packed, 16);
  // The control measures y from the top; with SystemOrigin .F. it is turned to count from the
  // bottom, so y 30 in a height of 200 becomes 170. Without a usable size y stays as it was.
  if (exactly(get(self, msg::SystemOrigin), false)) {
    const Value size = send(self, msg::CurrentSize);
    if (size.is_array() && size.len() >= 2) y = size.as_array()->items[1].as_int() - y;
  }
  return Value::array({Value::integer(x), Value::integer(y)});
}

Value rtf_get_find_string(Call& c) {
  const Value& self = c.self();
  const Value text = call("CVPPICKSTRING", call("APPDESKTOP"), send(self, msg::SetOwner), "Find", "Find");
  // The dialog took the focus, so it is given back to the editor before the text is returned.
  call("SETAPPFOCUS", self);
  return text;
}

// Ids 1 and 2 are the control's change and selection change, and they do not reach the base; other
// ids go on to it.
Value rtf_com_default_handler(Call& c) {
  const Value id = c.arg(1);
  if (is_number(id, 1)) {
    post_to_self(c.self(), kChangeEvent);
    return Value();
  }
  if (is_number(id, 2)) {
    post_to_self(c.self(), kSelChangeEvent);
    return Value();
  }
  return send_as(c.self(), kBase, msg::COMDefaultHandler, parts::declared_params(c, 11));
}

Value rtf_handle_event(Call& c) {
  const Value& self = c.self();
  const Value event = c.arg(1), mp1 = c.arg(2), mp2 = c.arg(3);
  if (c.count() < 3) raise_cvp(msg::raiseParameterCount, declared_args(c, 3));
  if (!event.is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 3));
  Value block;
  if (is_number(event, kChangeEvent)) {
    // The method runs before the block, and whether or not a block is set.
    send(self, msg::Change);
    block = slot(self, msg::Change);
  } else if (is_number(event, kSelChangeEvent)) {
    send(self, msg::SelChange);
    block = slot(self, msg::SelChange);
  }
  // A block settles the event with .T. and the base does not see it. Without one the base still
  // gets the event, even after the method ran.
  if (block.is_block()) {
    eval_with(block, mp1, mp2, self);
    return Value::logical(true);
  }
  return send_as(self, kBase, msg::HandleEvent, std::vector<Value>{event, mp1, mp2});
}

// Does nothing by default; it gives rtf_handle_event's Change and SelChange messages a method to
// reach, which a subclass can replace.
Value rtf_hook(Call& c) { return c.self(); }

Value rtf_rb_up(Call& c) {
  const Value& self = c.self();
  const Value pos = c.arg(1);
  if (!pos.is_array() || pos.len() < 2) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  if (!popup_offered(self)) return self;
  send(slot(self, msg::PopupMenu), msg::PopUp, self, pos, kPopUpAlign, kPopUpFlags);
  return self;
}

Value rtf_keyboard(Call& c) {
  const Value& self = c.self();
  const Value key = c.arg(1);
  if (!key.is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  // Esc passes over the direct base class and goes straight to the container's key handling.
  if (is_number(key, kKeyEsc)) return send_as(self, "CvpControlContainer", msg::Keyboard, std::vector<Value>{key});
  if (is_number(key, kKeyTab) && exactly(slot(self, msg::UsesTab), true)) return self;
  if (is_number(key, kKeyShiftF10)) {
    // UsePopupMenu .F. swallows the key. If it is not .F. but there is no menu object, the key
    // falls through to the base.
    if (exactly(slot(self, msg::UsePopupMenu), false)) return self;
    if (popup_offered(self)) {
      // A key press has no pointer position, so the menu opens at the caret.
      send(slot(self, msg::PopupMenu), msg::PopUp, self, send(self, msg::GetCursorPos), kPopUpAlign, kPopUpFlags);
      return self;
    }
  }
  // Arrow keys end here, so the base class does not act on them as well.
  for (int64_t arrow : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight})
    if (is_number(key, arrow)) return self;
  return send_as(self, kBase, msg::Keyboard, std::vector<Value>{key});
}

Value rtf_control_site_keyboard(Call& c) {
  const Value& self = c.self();
  // Only an exact .F. in UsesTab diverts Tab: it is posted to the part as a keyboard event and 0
  // is answered without asking the base. Other keys and messages go to the base.
  if (is_number(c.arg(1), kWmKeyDown) && is_number(c.arg(2), kVkTab) && exactly(slot(self, msg::UsesTab), false)) {
    post_to_self(self, kKeyboardEvent, Value::integer(kKeyTab));
    return Value::integer(0);
  }
  return send_as(self, kBase, msg::ControlSiteKeyboard, parts::declared_params(c, 4));
}

}  // namespace cvn::lib::richtext
