// GetEventReader and GetHandleEvent: a Get edited with application events; event
// blocks through GetDoSetEvent; GetKillActive, GetToMousePos and the accessors of
// the read state.
#include "library/textmode/event_reader.h"

#include "library/names.h"
#include "library/textmode/read_modal.h"

#include <algorithm>
#include <string>

#include "library/frame/module_state.h"
#include "library/textmode/read_status.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/screen/keyboard.h"

namespace cvn::lib {

namespace {

// Edits one Get with application events until its exitState is no longer 0. The reader takes an
// event and handle_event offers it to an event block, then to a SET KEY block, then to the
// built-in actions, which either send the Get a message or set an exit state. Blocks run through
// run_read_handler, which settles a pending edit first. What the whole read shares, such as the
// active Get, killRead and updated, lives in the read state and is reached through rs; g_state is
// empty.
EventReaderState g_state;

namespace ev = cvn::event;

// Answers a reference, so assigning to rs(...) changes the read state itself.
Value& rs(Symbol member) { return read_state(member); }

Value num(int64_t n) { return Value::integer(n); }
int64_t as_n(const Value& v) { return v.is_num() ? v.as_int() : 0; }
// 0 means the edit goes on; any other value ends the reader's loop once validation agrees.
int64_t exit_state(const Value& g) { return as_n(get(g, msg::exitState)); }
void set_exit(const Value& g, int64_t e) { put(g, msg::exitState, num(e)); }
bool flag(const Value& g, Symbol member) { return get(g, member).as_log(); }

void bell() {
  if (setting_on(set_id::bell)) call("QQOUT", "\x07");
}

bool post_validate(const Value& g) { return call("GETPOSTVALIDATE", g).as_log(); }

// The element i (1-based) of an array mp1; NIL when it has none.
Value element(const Value& a, size_t i) {
  // Out of range gives NIL and no error, so an event without coordinates can still be passed on.
  const ArrayData* d = a.as_array();
  return d && i >= 1 && i <= d->items.size() ? d->items[i - 1] : Value();
}

Value do_set_event(const Value& block, const Value& mp1, const Value& mp2, const Value& source, const Value& g) {
  const Value args[] = {mp1, mp2, source, g};
  return run_read_handler(block, args, g);
}

// Clicks on the text screen come from the application window (NIL while there is none).
bool from_app_window(const Value& source) {
  Value w = screen::app_window();
  // With no window, only a NIL source counts as the text screen.
  return w.is_nil() ? source.is_nil() : source.identical(w);
}

void pass_to_source(const Value& source, int64_t code, const Value& mp1, const Value& mp2) {
  // With the setting off, or a source that is no object, the event is dropped.
  if (setting_on(set_id::events_to_source) && source.is_object()) send(source, msg::handleEvent, num(code), mp1, mp2);
}

void type_char(const Value& g, int64_t code) {
  std::string ch(1, static_cast<char>(code));
  // In a numeric Get, point and comma both jump to the decimals instead of being typed.
  if (get(g, msg::type).as_str() == "N" && (ch == "." || ch == ",")) {
    send(g, msg::condClear);
    send(g, msg::toDecPos);
    return;
  }
  // Unlike the key reader, an insert may make the buffer longer.
  send(g, setting_on(set_id::insert) ? msg::insert : msg::overstrike, ch);
  // The Get is full: ring, and without SET CONFIRM leave it as Enter would, with exit state 5.
  if (flag(g, msg::typeOut)) {
    bell();
    if (!setting_on(set_id::confirm)) set_exit(g, 5);
  }
}

// The order of the tests matters: blocks come before built-in actions, and a click on the text
// screen before the general branch for other objects, which would otherwise send it to the window.
void handle_event(const Value& g, int64_t code, const Value& mp1, const Value& mp2, const Value& source) {
  Value block = screen::app_event_block(code);
  if (!block.is_nil()) {
    Value answer = do_set_event(block, mp1, mp2, source, g);
    if (!answer.is_num()) return;  // the block has handled the event
    code = answer.as_int();
    // The keyboard code means that the real key is in mp1.
    if (code == ev::keyboard) code = as_n(mp1);
  }
  if (code < ev::base) {
    // Looked up by the last key code and not by the event code, since the two sets differ for some
    // keys.
    Value key_block = screen::key_block(screen::last_key());
    if (!key_block.is_nil()) {
      call("GETDOSETKEY", key_block, g);
      return;
    }
  }
  namespace k = event_key;
  if (code == ev::close) {
    send(g, msg::undo);
    set_exit(g, 7);
  } else if (code == 0) {
  } else if (code == ev::passed_by) {
    pass_to_source(source, code, mp1, mp2);
  } else if (code == ev::left_click && from_app_window(source)) {
    // The read itself decides what a click at this row and column means, as it may lie on another
    // Get.
    send(read_status_class(), msg::LbClick, element(mp1, 1), element(mp1, 2));
  } else if (code > ev::base && !source.is_nil()) {
    pass_to_source(source, code, mp1, mp2);
    // The source's handler may have ended the read or taken the focus away; both are settled
    // before the next event.
    if (rs(msg::killRead).as_log()) set_exit(g, 7);
    else if (!flag(g, msg::hasFocus)) send(g, msg::setFocus);
  } else if (code == k::up || code == k::sh_tab) {
    set_exit(g, 1);
  } else if (code == k::down || code == key::tab) {
    set_exit(g, 2);
  } else if (code == k::pg_up || code == k::pg_dn) {
    set_exit(g, 6);
  } else if (code == key::enter) {
    set_exit(g, 5);
  } else if (code == k::ctrl_home) {
    set_exit(g, 3);
  } else if (code == key::esc) {
    // With SET ESCAPE off, Esc does nothing. Otherwise the edit is undone before the exit, so no
    // changed value is left behind.
    if (setting_on(set_id::escape)) {
      send(g, msg::undo);
      set_exit(g, 7);
    }
  } else if (code == k::ctrl_end) {
    // Event codes tell Ctrl+End from Ctrl+W, so they have separate exits, 4 and 6; the key reader
    // has one code for both.
    set_exit(g, 4);
  } else if (code == key::ctrl_end) {  // Ctrl+W
    set_exit(g, 6);
  } else if (code == k::right) {
    send(g, msg::right);
  } else if (code == k::ctrl_right) {
    send(g, msg::wordRight);
  } else if (code == k::left) {
    send(g, msg::left);
  } else if (code == k::ctrl_left) {
    send(g, msg::wordLeft);
  } else if (code == k::home) {
    send(g, msg::home);
  } else if (code == k::end) {
    send(g, msg::_end);
  } else if (code == k::ins) {
    set_setting(set_id::insert, Value::logical(!setting_on(set_id::insert)));
    call("DISPSCOREBOARD");
  } else if (code == key::bs) {
    send(g, msg::backSpace);
  } else if (code == k::del) {
    send(g, msg::delete_);
  } else if (code == key::ctrl_t) {
    send(g, msg::delWordRight);
  } else if (code == key::ctrl_y) {
    send(g, msg::delEnd);
  } else if (code == k::ctrl_bs) {
    send(g, msg::delWordLeft);
  } else if (code == key::ctrl_u) {
    send(g, msg::undo);
  } else if (code >= 32 && code <= 255) {
    // Codes outside 32 to 255 that matched nothing above are ignored.
    type_char(g, code);
  }
}

bool is_get(const Value& g, const Call& c, std::string_view routine) {
  if (g.is_object()) return true;
  raise_args_of(routine, c);
  return false;
}

// Whether a wait for the next event could still end.
bool input_left() { return screen::app_events_pending() > 0 || screen::input_possible(); }

}  // namespace

EventReaderState& event_reader_state() { return g_state; }

int event_reader_module_init(int) {
  g_state = EventReaderState{};
  return kModuleInitialised;
}

Value fn_get_event_reader(Call& c) {
  Value g = c.arg(1);
  if (!is_get(g, c, "GETEVENTREADER")) return Value();
  // A refused Get never gets the focus; GetPreValidate has already set its exit state.
  if (!call("GETPREVALIDATE", g).as_log()) return Value();
  send(g, msg::setFocus);
  screen::AppEventRecord last = screen::last_app_event();
  // When a click led to this Get, editing starts at the clicked character. A position of 0 is
  // raised to 1, the first one.
  if (last.code == ev::left_click) {
    Value p = send(g, msg::posInBuffer, element(last.mp1, 1), element(last.mp1, 2));
    put(g, msg::pos, num(std::max<int64_t>(1, as_n(p))));
    send(g, msg::display);
  }
  while (exit_state(g) == 0) {
    // If the buffer is already full on entry, the reader leaves without waiting for input.
    if (flag(g, msg::typeOut)) set_exit(g, 5);
    while (exit_state(g) == 0) {
      screen::AppEventRecord e = screen::take_app_event(screen::kWaitForever, "APPEVENT");
      if (e.code == 0 && !input_left()) {  // no event can come: the read cannot go on
        // Exit state 7 also passes validation, so the outer loop ends here instead of waiting
        // again.
        set_exit(g, 7);
        break;
      }
      handle_event(g, e.code, e.mp1, e.mp2, e.source);
    }
    // A failed validation clears the exit state, which puts the user back into the same Get.
    if (!post_validate(g)) set_exit(g, 0);
  }
  send(g, msg::killFocus);
  return Value();
}

Value fn_get_handle_event(Call& c) {
  Value g = c.arg(1), n = c.arg(2);
  if (!is_get(g, c, "GETHANDLEEVENT")) return Value();
  if (!n.is_num()) {
    raise_args_of("GETHANDLEEVENT", c);
    return Value();
  }
  handle_event(g, n.as_int(), c.arg(3), c.arg(4), c.arg(5));
  return Value();
}

Value fn_get_do_set_event(Call& c) {
  Value b = c.arg(1), g = c.arg(5);
  if (!b.is_block() || !g.is_object()) {
    raise_args_of("GETDOSETEVENT", c);
    return Value();
  }
  return do_set_event(b, c.arg(2), c.arg(3), c.arg(4), g);
}

Value fn_get_last_active(Call&) { return rs(msg::lastActiveGet); }

// Finishes the active Get from outside its reader and answers true in every case. A value that
// fails validation is undone and written back, and the exit state becomes 8.
Value fn_get_kill_active(Call&) {
  Value g = rs(msg::activeGet);
  if (!g.is_object()) return Value::logical(true);
  Value noted = rs(msg::updated);
  if (flag(g, msg::changed)) {
    send(g, msg::_assign);
    // Noted now and stored after the validation, whose block might change the flag.
    noted = Value::logical(true);
  }
  if (!post_validate(g)) {
    send(g, msg::undo);
    send(g, msg::_assign);
    set_exit(g, 8);
    noted = rs(msg::updated);
  }
  rs(msg::updated) = noted;
  send(g, msg::killFocus);
  return Value::logical(true);
}

Value fn_get_list(Call&) { return rs(msg::getList); }
Value fn_get_list_pos(Call&) { return rs(msg::thisPos); }

Value fn_get_enable_events(Call& c) {
  Value old = rs(msg::useAppEvent);
  // Only a logical changes the setting; the old value is answered either way.
  if (c.arg(1).is_log()) rs(msg::useAppEvent) = c.arg(1);
  return old;
}

Value fn_get_to_mouse_pos(Call& c) {
  Value g = c.arg(1), col = c.arg(2);
  if (!is_get(g, c, "GETTOMOUSEPOS")) return Value();
  if (!col.is_num()) {
    raise_args_of("GETTOMOUSEPOS", c);
    return Value();
  }
  if (!flag(g, msg::hasFocus)) return Value();
  // Counts the characters scrolled out on the left. With pos 25 and width 20 it is 5; a click at
  // column 13 on a Get at column 10 then gives 5 + 13 - 10 + 1 = 9.
  int64_t offset = std::max<int64_t>(0, as_n(get(g, msg::pos)) - as_n(send(g, msg::width)));
  put(g, msg::pos, num(offset + col.as_int() - as_n(get(g, msg::col)) + 1));
  send(g, msg::display);
  return Value();
}

}  // namespace cvn::lib
