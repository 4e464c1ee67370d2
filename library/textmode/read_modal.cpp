// ReadModal and the key reader: Gets edited one after the other with keys from
// Inkey, their WHEN and VALID blocks, SET KEY blocks, the read-state accessors
// and the scoreboard messages.
#include "library/textmode/read_modal.h"

#include <string>
#include <vector>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "library/textmode/read_status.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/settings.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"

namespace cvn::lib {

namespace {

// Runs a read: ReadModal steps from Get to Get as the read state's settle message directs, and
// starts for each one its own reader block, the event reader or the key reader. A reader brackets
// the edit with GetPreValidate and GetPostValidate and applies keys until exitState is no longer
// 0; settle then uses the result. Blocks run during the edit may change the updated flag, so it is
// saved and put back around them, while killRead set by a block becomes exit state 7. The event
// reader shares this path through run_read_handler.
ReadModalState g_state;

Value& rs(Symbol member) { return read_state(member); }
Value rs_class() { return read_status_class(); }

Value num(int64_t n) { return Value::integer(n); }
int64_t exit_state(const Value& g) {
  Value e = get(g, msg::exitState);
  return e.is_num() ? e.as_int() : 0;
}
void set_exit(const Value& g, int64_t e) { put(g, msg::exitState, num(e)); }
bool flag(const Value& g, Symbol member) { return get(g, member).as_log(); }

// Writes at row 0, column 50 and returns the cursor to where it was. A number is looked up as a
// message; anything else is shown as it is.
Value make_scoreboard() {
  return make_block(
      [](Call& c) {
        Value row = c.arg(1), col = c.arg(2), msg = c.arg(3);
        call("SETPOS", 0, 50);
        call("DISPOUT", msg.is_num() ? Value::str(nation_msg(static_cast<int>(msg.as_int()))) : msg);
        call("SETPOS", row, col);
        return Value();
      },
      "{|nRow, nCol, xMsg| SetPos(0, 50), DispOut(xMsg), SetPos(nRow, nCol)}");
}

void scoreboard(const Value& msg) {
  // Read before the block moves the cursor, so the block can restore it.
  Value row = call("ROW"), col = call("COL");
  const Value args[] = {row, col, msg};
  eval(g_state.scoreboard, args);
}

// A key from Inkey(0); 0 only when no key can ever come (the wait has raised).
int wait_key(std::string_view routine) { return screen::read_key(screen::kWaitForever, routine); }

void bell() {
  if (setting_on(set_id::bell)) call("QQOUT", "\x07");
}

// Shows `text` in the scoreboard until a key is pressed, then blanks it.
void show_until_key(const std::string& text, std::string_view routine) {
  scoreboard(Value::str(text));
  wait_key(routine);
  // As many blanks as the text had, so nothing else on the row is erased.
  scoreboard(Value::str(std::string(text.size(), ' ')));
}

void invalid_date() {
  // With the scoreboard off there is neither a message nor a wait for a key.
  if (!setting_on(set_id::scoreboard)) return;
  show_until_key(nation_msg(9), "GETPOSTVALIDATE");
}

bool pre_validate(const Value& g) {
  bool ok = true;
  Value pre = get(g, msg::preBlock);
  if (pre.is_block()) {
    Value was = rs(msg::updated);
    // The WHEN block may change variables, so the Get is drawn again afterwards; the updated flag
    // does not keep what the block did to it.
    ok = eval_with(pre, g).as_log();
    send(g, msg::display);
    call("DISPSCOREBOARD");
    rs(msg::updated) = was;
  }
  // Ending the read outranks the WHEN answer.
  if (rs(msg::killRead).as_log()) {
    ok = false;
    set_exit(g, 7);
  } else {
    // 0 lets the reader's loop start; 8 marks a Get that was refused.
    set_exit(g, ok ? 0 : 8);
  }
  return ok;
}

bool post_validate(const Value& g) {
  // An abandoned edit, or a Get without focus, passes unchecked. The readers rely on this to end
  // after setting exit state 7.
  if (exit_state(g) == 7 || !flag(g, msg::hasFocus)) return true;
  // Checked before the assignment, so an invalid date never reaches the variable.
  if (send(g, msg::badDate).as_log()) {
    send(g, msg::home);
    invalid_date();
    call("DISPSCOREBOARD");
    return false;
  }
  bool ok = true;
  if (flag(g, msg::changed)) {
    send(g, msg::_assign);
    rs(msg::updated) = Value::logical(true);
  }
  send(g, msg::Reset);
  Value post = get(g, msg::postBlock);
  if (post.is_block()) {
    // Saved after the assignment above, so a real edit stays marked while changes made by the
    // VALID block are dropped.
    Value was = rs(msg::updated);
    Value row = get(g, msg::row), col = get(g, msg::col);
    int64_t len = static_cast<int64_t>(get(g, msg::buffer).len());
    // During VALID the cursor stands just behind the Get: column 10 with a buffer of 8 gives 18.
    call("SETPOS", row, Value::integer(col.as_int() + len));
    ok = eval_with(post, g).as_log();
    call("SETPOS", row, col);
    call("DISPSCOREBOARD");
    // The VALID block may have changed the variable, so the buffer is read from it again.
    send(g, msg::updateBuffer);
    rs(msg::updated) = was;
    if (rs(msg::killRead).as_log()) {
      set_exit(g, 7);
      // Even a VALID that answered false must not hold the user in a read that is being ended.
      ok = true;
    }
  }
  return ok;
}

}  // namespace

// A SET KEY or event block while a Get is active: a pending edit is assigned (and
// validated) first; the read's updated flag and the Get's buffer are settled after.
Value run_read_handler(const Value& block, std::span<const Value> args, const Value& g) {
  if (flag(g, msg::changed)) {
    // The validation resets the Get, so the cursor position is kept here and put back below.
    Value pos = get(g, msg::pos);
    send(g, msg::_assign);
    Value was = rs(msg::updated);
    if (!post_validate(g)) {
      // A rejected edit is taken back by undoing it and assigning the old value; the block then
      // sees the variable as it was before the edit.
      send(g, msg::undo);
      send(g, msg::_assign);
      bell();
    } else {
      // The edit was accepted, so the read counts as updated whatever the VALID block did to the
      // flag.
      was = Value::logical(true);
    }
    put(g, msg::pos, pos);
    rs(msg::updated) = was;
  }
  // A second save, now around the handler block itself, whose changes to the flag are not kept.
  Value was = rs(msg::updated);
  Value answer = eval(block, args);
  call("DISPSCOREBOARD");
  // The block may have changed the variable being edited.
  send(g, msg::updateBuffer);
  rs(msg::updated) = was;
  if (rs(msg::killRead).as_log()) set_exit(g, 7);
  return answer;
}

namespace {

Value do_set_key(const Value& block, const Value& g) {
  // Name and line are those of ReadModal's caller, stored when the read began, not those of the
  // code running now.
  const Value args[] = {rs(msg::procName), rs(msg::procLine), rs(msg::readVar), g};
  return run_read_handler(block, args, g);
}

void apply_key(const Value& g, int key) {
  // A SET KEY block replaces the built-in action, even for Enter and Esc.
  Value block = call("SETKEY", key);
  if (!block.is_nil()) {
    do_set_key(block, g);
    return;
  }
  switch (key) {
    case key::up: case key::sh_tab: set_exit(g, 1); return;
    case key::down: case key::tab: set_exit(g, 2); return;
    case key::pg_up: case key::pg_dn: set_exit(g, 6); return;
    case key::enter: set_exit(g, 5); return;
    case key::ctrl_home: set_exit(g, 3); return;
    case key::esc:
      if (setting_on(set_id::escape)) {
        send(g, msg::undo);
        set_exit(g, 7);
      }
      return;
    case key::ctrl_end: set_exit(g, 6); return;  // Ctrl+W
    case key::right: send(g, msg::right); return;
    case key::ctrl_right: send(g, msg::wordRight); return;
    case key::left: send(g, msg::left); return;
    case key::ctrl_left: send(g, msg::wordLeft); return;
    case key::home: send(g, msg::home); return;
    case key::end: send(g, msg::_end); return;
    case key::ins:
      set_setting(set_id::insert, Value::logical(!setting_on(set_id::insert)));
      call("DISPSCOREBOARD");
      return;
    case key::bs: send(g, msg::backSpace); return;
    case key::del: send(g, msg::delete_); return;
    case key::ctrl_t: send(g, msg::delWordRight); return;
    case key::ctrl_y: send(g, msg::delEnd); return;
    case key::ctrl_bs: send(g, msg::delWordLeft); return;
    case key::ctrl_u: send(g, msg::undo); return;
    default: break;
  }
  // Only codes from 32 to 255 are typed; unknown control keys end here.
  if (key < 32 || key > 255) return;
  std::string ch(1, static_cast<char>(key));
  if (get(g, msg::type).as_str() == "N" && (ch == "." || ch == ",")) {
    send(g, msg::condClear);
    send(g, msg::toDecPos);
    return;
  }
  if (setting_on(set_id::insert)) {
    size_t before = get(g, msg::buffer).len();
    send(g, msg::insert, ch);
    Value buf = get(g, msg::buffer);
    // Inserting must not lengthen the buffer: if 10 characters became 11, the last one is cut off.
    if (buf.is_str() && buf.len() > before) put(g, msg::buffer, Value::str(buf.as_str().substr(0, before)));
  } else {
    send(g, msg::overstrike, ch);
  }
  if (flag(g, msg::typeOut)) {
    bell();
    if (!setting_on(set_id::confirm)) set_exit(g, 5);
  }
}

bool is_get(const Value& g, const Call& c, std::string_view routine) {
  if (g.is_object()) return true;
  raise_args_of(routine, c);
  return false;
}

}  // namespace

std::string nation_msg(int n) { return call("NATIONMSG", n).as_str(); }

ReadModalState& read_modal_state() { return g_state; }

int read_modal_module_init(int) {
  g_state = ReadModalState{};
  // Must follow the reset above, which would otherwise discard the block.
  g_state.scoreboard = make_scoreboard();
  return kModuleInitialised;
}

Value fn_read_modal(Call& c) {
  Value list = c.arg(1);
  screen::TextScreen& ts = screen::text_screen();
  // NIL and an empty array are a read with nothing to do and answer false quietly; any other type
  // that is not an array raises an argument error.
  if (!list.is_array() || list.len() == 0) {
    if (!list.is_nil() && !list.is_array()) raise_args_of("READMODAL", c);
    call("SETPOS", ts.max_row() - 1, 0);
    return Value::logical(false);
  }
  Value cls = rs_class();
  // Sets aside the state of an outer read, since a VALID or key block may start another one;
  // restore brings it back.
  send(cls, msg::save);
  rs(msg::getList) = list;
  rs(msg::procName) = Value::str(proc_name(1));
  rs(msg::procLine) = num(proc_line(1));
  // The first settle gets the caller's second argument to choose the starting Get; the later ones
  // go by how the last Get was left. A thisPos of 0 ends the loop.
  send(cls, msg::settle, c.arg(2));
  while (rs(msg::thisPos).is_num() && rs(msg::thisPos).as_int() != 0) {
    send(cls, msg::postActiveGet);
    Value g = rs(msg::activeGet);
    if (!g.is_object()) break;  // not a Get: nothing can read it
    Value reader = get(g, msg::reader);
    // The Get's own reader comes first, and the event reader needs both the setting and the
    // function to be there.
    if (reader.is_block()) {
      eval_with(reader, g);
    } else if (rs(msg::useAppEvent).as_log() && is_function("GETEVENTREADER")) {
      call("GETEVENTREADER", g);
    } else {
      call("GETREADER", g);
    }
    send(cls, msg::settle);
  }
  send(cls, msg::restore);
  call("SETPOS", ts.max_row() - 1, 0);
  return Value::logical(rs(msg::updated).as_log());
}

Value fn_get_reader(Call& c) {
  Value g = c.arg(1);
  if (!is_get(g, c, "GETREADER")) return Value();
  if (!call("GETPREVALIDATE", g).as_log()) return Value();
  send(g, msg::setFocus);
  while (exit_state(g) == 0) {
    // A buffer that is full on entry leaves at once, without waiting for a key.
    if (flag(g, msg::typeOut)) set_exit(g, 5);
    while (exit_state(g) == 0) {
      int key = wait_key("GETREADER");
      if (key == 0) {  // no key can come: the read cannot go on
        // 7 also passes GetPostValidate, so the outer loop ends too.
        set_exit(g, 7);
        break;
      }
      call("GETAPPLYKEY", g, key);
    }
    // Refused: clearing the exit state keeps the user in this Get.
    if (!call("GETPOSTVALIDATE", g).as_log()) set_exit(g, 0);
  }
  send(g, msg::killFocus);
  return Value();
}

Value fn_get_apply_key(Call& c) {
  Value g = c.arg(1), k = c.arg(2);
  if (!is_get(g, c, "GETAPPLYKEY")) return Value();
  if (!k.is_num()) {
    raise_args_of("GETAPPLYKEY", c);
    return Value();
  }
  apply_key(g, static_cast<int>(k.as_int()));
  return Value();
}

Value fn_get_pre_validate(Call& c) {
  Value g = c.arg(1);
  // After a wrong argument, false keeps a reader from starting; GetPostValidate answers true
  // instead, so that a reader's loop can end.
  if (!is_get(g, c, "GETPREVALIDATE")) return Value::logical(false);
  return Value::logical(pre_validate(g));
}

Value fn_get_post_validate(Call& c) {
  Value g = c.arg(1);
  if (!is_get(g, c, "GETPOSTVALIDATE")) return Value::logical(true);
  return Value::logical(post_validate(g));
}

Value fn_get_do_set_key(Call& c) {
  Value b = c.arg(1), g = c.arg(2);
  if (!b.is_block() || !g.is_object()) {
    raise_args_of("GETDOSETKEY", c);
    return Value();
  }
  return do_set_key(b, g);
}

Value fn_get_active(Call& c) {
  Value answer = rs(msg::activeGet);
  // Counting the arguments tells GetActive(), which only asks, from GetActive(NIL), which clears
  // the active Get.
  if (c.count() > 0) {
    Value g = c.arg(1);
    if (g.is_nil()) {
      rs(msg::activeGet) = Value();
    } else if (g.is_object() && flag(g, msg::hasFocus)) {
      rs(msg::activeGet) = g;
    } else if (!answer.is_nil()) {
      set_exit(answer, 10);
      rs(msg::lastActiveGet) = g;
    }
  }
  return answer;
}

Value fn_updated(Call&) { return Value::logical(rs(msg::updated).as_log()); }

namespace {
Value logical_setting(Call& c, int n) {
  Value v = c.arg(1);
  if (v.is_log()) return set_setting(n, v);
  return Value::logical(setting_on(n));
}
// Answers a read-state variable as it was; replaces it when `fresh` is of its type.
Value swap_state(Symbol member, const Value& fresh, bool (Value::*is)() const) {
  Value old = rs(member);
  if ((fresh.*is)()) rs(member) = fresh;
  return old;
}
}  // namespace

Value fn_read_exit(Call& c) { return logical_setting(c, set_id::exit); }
Value fn_read_insert(Call& c) { return logical_setting(c, set_id::insert); }
Value fn_read_kill(Call& c) { return swap_state(msg::killRead, c.arg(1), &Value::is_log); }
Value fn_read_updated(Call& c) { return swap_state(msg::updated, c.arg(1), &Value::is_log); }
Value fn_read_var(Call& c) { return swap_state(msg::readVar, c.arg(1), &Value::is_str); }

Value fn_disp_scoreboard(Call&) {
  // Message 7 stands for insert mode on, 8 for off.
  if (setting_on(set_id::scoreboard)) scoreboard(num(setting_on(set_id::insert) ? 7 : 8));
  return Value();
}

Value fn_range_check(Call& c) {
  Value g = c.arg(1), low = c.arg(2), high = c.arg(3);
  if (!is_get(g, c, "RANGECHECK")) return Value::logical(true);
  // An unchanged Get passes without a comparison, even if its old value lies outside the range.
  if (!flag(g, msg::changed)) return Value::logical(true);
  Value v = send(g, msg::varGet);
  // Both limits belong to the range: with 1 and 10, a value of 10 passes and 11 fails.
  bool below = binary_op(Op::Lt, v, low).as_log();
  bool above = !below && binary_op(Op::Gt, v, high).as_log();
  if (!below && !above) return Value::logical(true);
  if (setting_on(set_id::scoreboard)) {
    auto text = [](const Value& x) {
      std::string t = transform_text(x, "");
      // Leading blanks from the number format are cut, so the limits stand right after their
      // labels.
      size_t b = t.find_first_not_of(' ');
      return b == std::string::npos ? std::string() : t.substr(b);
    };
    show_until_key(nation_msg(10) + text(low) + nation_msg(11) + text(high), "RANGECHECK");
  }
  return Value::logical(false);
}

}  // namespace cvn::lib
