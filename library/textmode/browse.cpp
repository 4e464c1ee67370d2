// Browse and its status line. The browse's cargo {lAppend, lAppendLook, lEdit,
// nRefresh} is shared by the loop and the append-aware skip block.
#include "library/textmode/browse.h"

#include <vector>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "library/textmode/browse_helpers.h"
#include "library/textmode/read_modal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/key_codes.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/settings.h"
#include "platform/screen/text_screen.h"

namespace cvn::lib {

namespace {

// Shared by all callers of browse_state(), which hands out a reference; browse_module_init puts it
// back to its default values.
BrowseState g_state;

// Zero-based positions in the cargo array. The text of the skip block counts from 1, so its
// cargo[1] is kAppend.
enum Cargo : size_t { kAppend = 0, kAppendLook = 1, kEdit = 2, kRefresh = 3 };

// The event form of a text-mode key, for the keys the loop tells apart.
int64_t event_of_key(int key) {
  switch (key) {
    case key::down: return event_key::down;
    case key::pg_dn: return event_key::pg_dn;
    case key::ctrl_pg_dn: return event_key::ctrl_pg_dn;
    case key::up: return event_key::up;
    case key::pg_up: return event_key::pg_up;
    case key::ctrl_pg_up: return event_key::ctrl_pg_up;
    case key::ins: return event_key::ins;
    case key::del: return event_key::del;
    // Characters have the same number in both forms, so 65 stays 65, and Enter and Esc can be
    // compared directly. Other keys answer 0, which matches none of the events the loop tests for.
    default: return key >= 0 && key < 256 ? key : 0;
  }
}

// The cargo element i; nullptr when a program replaced the cargo by something else.
Value* cargo(const Value& tb, size_t i) {
  // The pointer leads into the browse's own array, so set_cargo changes the cargo by writing
  // through it. Use it at once, since replacing or resizing the array would leave it dangling.
  ArrayData* a = get(tb, msg::cargo).as_array();
  return a && i < a->items.size() ? &a->items[i] : nullptr;
}
// A missing cargo element reads as false, so a browse whose cargo was replaced behaves as if it
// were not appending or editing.
bool flag(const Value& tb, size_t i) {
  const Value* v = cargo(tb, i);
  return v && v->as_log();
}
void set_cargo(const Value& tb, size_t i, Value v) {
  if (Value* at = cargo(tb, i)) *at = std::move(v);
}
void set_flag(const Value& tb, size_t i, bool v) { set_cargo(tb, i, Value::logical(v)); }

int member(const Value& o, Symbol name) { return static_cast<int>(get(o, name).as_int()); }

void set_cursor_for_insert() { call("SETCURSOR", get_setting(set_id::insert).as_log() ? 2 : 1); }

Value toggle_insert_block() {
  return make_block(
      [](Call&) {
        // SET answers the previous setting while it stores the new one. If insert was on, it is
        // now off and the cursor becomes 1; otherwise it becomes 2, matching
        // set_cursor_for_insert.
        const bool was = call("SET", set_id::insert, !get_setting(set_id::insert).as_log()).as_log();
        return call("SETCURSOR", was ? 1 : 2);
      },
      "{|| SetCursor( IIF( Set(29,!Set(29)), 1 , 2  ) ) }");
}

// The line sits one row above the browse's own area, so nTop must leave a row free for it. The
// batch holds the output together until the function returns.
void browse_status(const Value& tb) {
  const int row = member(tb, msg::nTop) - 1;
  const int col = member(tb, msg::nLeft);
  const bool append = flag(tb, kAppend);
  screen::DispBatch batch;
  call("DEVPOS", row, col);
  // Blanks the full width first, so that a shorter text leaves nothing of the previous one. With
  // nLeft 1 and nRight 78 that is 78 spaces.
  call("DEVOUT", call("SPACE", member(tb, msg::nRight) - col + 1));
  call("SETPOS", row, col + 1);
  call("QQOUT", nation_msg(15));
  call("QQOUT", call("LTRIM", call("STR", call("RECNO"))), "/", call("LTRIM", call("STR", call("LASTREC"))));
  // The order sets the priority: an empty file, then append mode, then the beginning of the file,
  // then a deleted record. At most one of these texts is shown.
  if (call("LASTREC").as_int() == 0 && !append) call("QQOUT", "", nation_msg(16));
  else if (append) call("QQOUT", "", nation_msg(17));
  else if (call("BOF").as_log()) call("QQOUT", "", nation_msg(19));
  else if (call("DELETED").as_log()) call("QQOUT", nation_msg(18));
  send(tb, msg::hilite);
}

// Edits the cell under the cursor with a one-Get read; answers the direction the
// key that ended the read moved the cursor, or `result` unchanged.
int edit_cell(const Value& tb, int result, Value& key_before) {
  const bool append = flag(tb, kAppend);
  // The new record is created only when an edit starts, so entering append mode and leaving it
  // with Up adds nothing to the file.
  if (append) call("DBAPPEND");
  const std::string key_expr = call("INDEXKEY", call("INDEXORD")).as_str();
  // The index key as it is before the edit, for the loop to compare with afterwards. It stays nil
  // when no index is active.
  key_before = key_expr.empty() ? Value() : macro_eval(key_expr);

  // The functions are looked up at run time. Without them no Get is read, but the settings are
  // still saved and restored and the last key is still examined.
  const bool can_read = find_function("READMODAL") && find_function("GET");
  const bool have_events = find_function("SETAPPEVENT") != nullptr;
  const Value old_ins = have_events ? call("SETAPPEVENT", event_key::ins, toggle_insert_block()) : Value();
  // With this setting on, Up and Down can end a read of a single Get, which the tests of the last
  // key below depend on. The calls here answer the old settings, which are put back after the
  // read.
  const Value old_exit = call("SET", set_id::exit, true);
  const Value old_cursor = call("SETCURSOR", get_setting(set_id::insert).as_log() ? 2 : 1);
  const Value old_score = call("SET", set_id::scoreboard, false);

  const std::string name = call("FIELDNAME", get(tb, msg::colPos)).as_str();
  bool updated = false;
  if (can_read && !name.empty()) {
    // The alias makes the name mean the field even when a memory variable has the same name. A
    // field CITY is compiled as anchorCB(@FIELD->CITY).
    const std::string ref = call("ISFIELDVAR", name).as_log() ? "FIELD->" + name : name;
    const Value block = eval_with(compile_block("{|| anchorCB(@" + ref + ") }"));
    // The Get is placed at the present screen position, so the cursor must already stand in the
    // cell.
    const Value get_obj = send(call("GET"), msg::New, call("ROW"), call("COL"), block, name, Value(), Value(), Value(),
                               Value());
    send(get_obj, msg::display);
    Value list = Value::array({get_obj});
    call("READMODAL", list);
    updated = call("UPDATED").as_log();
  }

  if (have_events) call("SETAPPEVENT", event_key::ins, old_ins);
  call("SET", set_id::exit, old_exit);
  call("SETCURSOR", old_cursor);
  call("SET", set_id::scoreboard, old_score);
  // From here on the flag no longer means that an edit was asked for but that it changed
  // something; the loop chooses its refresh by it.
  set_flag(tb, kEdit, updated);

  const int last = static_cast<int>(call("LASTKEY").as_int());
  // In append mode vertical keys do not move the browse here; the caller's result is handed back
  // and the loop decides what follows.
  if (!append && (last == key::up || last == key::pg_up)) {
    send(tb, msg::up);
    return 8;
  }
  if (!append && (last == key::down || last == key::pg_dn)) {
    send(tb, msg::down);
    return 2;
  }
  // A printable last key means that typing filled the field and so ended the read, which moves on
  // to the right just as Enter does.
  if (last == key::enter || (last > 31 && last < 256)) {
    send(tb, msg::right);
    return 6;
  }
  return result;
}

}  // namespace

BrowseState& browse_state() { return g_state; }

int browse_module_init(int) {
  g_state = BrowseState{};
  return kModuleInitialised;
}

// Runs a full-screen browse of the current work area until Esc, or until a wait for input fails,
// and then restores the screen region and the cursor. Answers false at once if no file is in use.
Value fn_browse(Call& c) {
  if (!call("USED").as_log()) return Value::logical(false);
  screen::TextScreen& scr = screen::text_screen();
  const int top = c.arg(1).is_num() ? static_cast<int>(c.arg(1).as_int()) : 1;
  const int left = c.arg(2).is_num() ? static_cast<int>(c.arg(2).as_int()) : 0;
  const int bottom = c.arg(3).is_num() ? static_cast<int>(c.arg(3).as_int()) : scr.max_row();
  const int right = c.arg(4).is_num() ? static_cast<int>(c.arg(4).as_int()) : scr.max_col();

  const Value old_cursor = call("SETCURSOR", 0);
  const Value saved = call("SAVESCREEN", top, left, bottom, right);

  // The browse lies inside the box and leaves row top + 1 to the status line. With top 1 and
  // bottom 24 the headings start on row 3 and the data ends on row 23.
  const Value tb = tbrowse_db(Value::integer(top + 2), Value::integer(left + 1), Value::integer(bottom - 1),
                              Value::integer(right - 1));
  const Value structure = call("DBSTRUCT");
  if (ArrayData* st = structure.as_array())
    for (const Value& row : st->items)
      if (ArrayData* r = row.as_array(); r && !r->items.empty())
        send(tb, msg::addColumn, call("TBCOLUMNNEW", r->items[0], call("FIELDBLOCK", r->items[0])));
  // The block reads the append flag each time it runs, so setting the flag is enough to let the
  // browse move onto the row past the last record.
  put(tb, msg::skipBlock, make_block(
                           [](Call& k) {
                             const Value& self = k.arg(2);
                             return Value::integer(db_skipper(k.arg(1).as_int(), flag(self, kAppend)));
                           },
                           "{|n,oTB| DbSkipper(n, oTB:cargo[1] ) }"));
  put(tb, msg::headSep, Value::str(" " + nation_msg(209)));
  put(tb, msg::cargo, Value::array({Value::logical(false), Value::logical(false), Value::logical(false),
                                 Value::integer(0)}));

  // At the end of the file there is no record to show, so the browse starts at the top; otherwise
  // it starts at the current record.
  if (call("EOF").as_log()) call("DBGOTOP");
  else call("DBSKIP", 0);

  {
    screen::DispBatch batch;
    call("DISPBOX", top, left, bottom, right, nation_msg(203));
    // The junctions where the heading separator meets the box.
    const uint8_t attr = screen::color_attr();
    scr.write(top + 3, left, nation_msg(206).substr(0, 1), attr);
    scr.write(top + 3, right, nation_msg(207).substr(0, 1), attr);
    call("DISPBOX", top + 1, left + 1, bottom - 1, right - 1, "         ");
  }

  int key = 0;
  int64_t event = 0;
  int result = -2;  // no dispatch yet: neither 0 nor 8
  Value key_before;
  send(tb, msg::forceStable);
  // For an empty file this makes the first pass of the loop go straight into append mode.
  put(tb, msg::hitBottom, Value::logical(call("LASTREC").as_int() == 0));

  // Events are used only if the functions exist and the mouse is switched on; otherwise input
  // comes from INKEY.
  const bool events = find_function("SETMOUSE") && find_function("APPEVENT") && find_function("NEXTAPPEVENT") &&
                      call("SETMOUSE").as_log();
  const auto mp1 = make<Cell>(), mp2 = make<Cell>(), source = make<Cell>();
  // Through the public functions, so SET KEY blocks see this routine's caller.
  auto handle = [&] {
    return static_cast<int>(call("TBHANDLEEVENT", tb, event, mp1->value, mp2->value, source->value).as_int());
  };

  // Each pass draws until the browse is stable or input arrives, waits if there was none, turns
  // the input into an event, dispatches it, and then refreshes what an edit or the end of append
  // mode has changed.
  for (;;) {
    bool have_input = false;
    while (!send(tb, msg::stabilize).as_log()) {
      if (events) {
        // The event is looked at first and taken from the queue only if it is to interrupt the
        // drawing.
        const int64_t next = call("NEXTAPPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source)).as_int();
        if (next > 0 && next != cvn::event::passed_by) {
          event = call("APPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source)).as_int();
          have_input = true;
          break;
        }
      } else {
        key = static_cast<int>(call("INKEY").as_int());
        if (key != 0) {
          have_input = true;
          break;
        }
      }
    }
    // Append mode, its colours and the status line are dealt with only on a stable browse, because
    // they depend on the final row and record. Waiting input skips all of this.
    if (get(tb, msg::stable).as_log() && !have_input) {
      // The flag is set before the move down because the skip block needs it to allow the extra
      // row.
      if (get(tb, msg::hitBottom).as_log() && !flag(tb, kAppend)) {
        set_flag(tb, kAppend, true);
        send(tb, msg::down);
        send(tb, msg::forceStable);
      }
      if (flag(tb, kAppend) && !flag(tb, kAppendLook)) {
        set_cursor_for_insert();
        const int row = member(tb, msg::rowPos);
        // Gives the whole append row the second colour for both normal and highlighted cells.
        // kAppendLook records this so that it is not repeated on every pass.
        send(tb, msg::colorRect, Value::array({Value::integer(row), Value::integer(1), Value::integer(row),
                                            get(tb, msg::colCount)}),
             Value::array({Value::integer(2), Value::integer(2)}));
        send(tb, msg::forceStable);
        set_flag(tb, kAppendLook, true);
      } else if (!flag(tb, kAppend) && flag(tb, kAppendLook)) {
        // On leaving append mode all rows go back to the usual colour pair, 1 for normal and 2 for
        // highlighted.
        send(tb, msg::colorRect,
             Value::array({Value::integer(1), Value::integer(1), get(tb, msg::rowCount), get(tb, msg::colCount)}),
             Value::array({Value::integer(1), Value::integer(2)}));
        set_flag(tb, kAppendLook, false);
        send(tb, msg::forceStable);
        call("SETCURSOR", 0);
      }
      browse_status(tb);
      // A wait that answers 0 failed: no input can ever come.
      if (events) {
        event = call("APPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source), 0).as_int();
        if (event == 0) break;
      } else {
        key = static_cast<int>(call("INKEY", 0).as_int());
        if (key == 0) break;
      }
    }
    // Key input also needs an event for the tests below. LASTAPPEVENT supplies it together with
    // its parameters, and the key's own number is the fallback.
    if (!events) {
      event = find_function("LASTAPPEVENT")
                  ? call("LASTAPPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source)).as_int()
                  : 0;
      if (event == 0) event = event_of_key(key);
    }

    const bool append = flag(tb, kAppend);
    if (event == cvn::event::mouse_button) {
      // The result stays what the previous dispatch left.
      if (!append) handle();
      else call("TONE", 1000);
    } else if (append && (event == event_key::down || event == event_key::pg_dn || event == event_key::ctrl_pg_dn)) {
      // There is nothing below the append row, so the browse stays where it is and stays at the
      // bottom.
      put(tb, msg::hitBottom, Value::logical(true));
      result = 2;
    } else if (append && (event == event_key::up || event == event_key::pg_up || event == event_key::ctrl_pg_up)) {
      // The 8 is what ends append mode in the refresh step below.
      result = 8;
    } else {
      result = events ? handle() : static_cast<int>(call("TBAPPLYKEY", tb, key).as_int());
    }

    // A 0 means that the browse had no use for the key, so it is handled here.
    if (result == 0) {
      if (event == event_key::ins && append) {
        eval_with(toggle_insert_block());
      } else if (event == event_key::del && !append) {
        // Del works as a toggle on the deletion mark. It is left out in append mode, where the row
        // has no record yet.
        if (call("DELETED").as_log()) call("DBRECALL");
        else call("DBDELETE");
      } else if (event == key::esc) {
        break;
      } else if (event == key::enter) {
        set_flag(tb, kEdit, true);
      } else if (event > 31 && event < 256) {
        // The character is put back into the keyboard buffer so that the Get receives it as its
        // first input: typing A on a cell starts the edit with that A.
        call("__KEYBOARD", call("CHR", event));
        set_flag(tb, kEdit, true);
      }
      if (flag(tb, kEdit)) result = edit_cell(tb, result, key_before);
    }

    // 0 redraws nothing, 1 the current row and 2 all rows.
    int refresh = 0;
    if (flag(tb, kAppend)) {
      // Append mode ends by moving up or by an edit that changed something. Either way the rows
      // have to be read again.
      if (result == 8 || flag(tb, kEdit)) {
        set_flag(tb, kAppend, false);
        refresh = 2;
      }
    } else if (flag(tb, kEdit)) {
      const std::string key_expr = call("INDEXKEY", call("INDEXORD")).as_str();
      // A changed index key moves the record to another place in the order, so every row may be
      // affected. ADAMS edited to BAKER gives 2; an edit that leaves the key alone, or a file
      // without an index, gives 1.
      const bool changed = !key_before.is_nil() && !key_expr.empty() &&
                           condition(binary_op(Op::Ne, key_before, macro_eval(key_expr)), "BROWSE");
      refresh = changed ? 2 : 1;
    }
    set_cargo(tb, kRefresh, Value::integer(refresh));
    if (refresh == 2) {
      const int64_t rec = call("RECNO").as_int();
      const bool was_eof = call("EOF").as_log();
      send(tb, msg::refreshAll);
      send(tb, msg::forceStable);
      // After a full refresh the browse may have settled on another record. It then moves up row
      // by row until the edited record is current again, stopping at the top or the beginning of
      // the file.
      if (!key_before.is_nil() && call("RECNO").as_int() != rec && !was_eof) {
        while (call("RECNO").as_int() != rec && !call("BOF").as_log()) {
          send(tb, msg::up);
          send(tb, msg::forceStable);
          if (get(tb, msg::hitTop).as_log()) break;
        }
      }
      // Cleared so that the next pass does not compare with the key of an earlier edit.
      key_before = Value();
    } else if (refresh == 1) {
      send(tb, msg::refreshCurrent);
    }
    // Must be reset on every pass, or the next key the browse does not handle would open an edit.
    set_flag(tb, kEdit, false);
  }

  call("SETCURSOR", old_cursor);
  call("RESTSCREEN", top, left, bottom, right, saved);
  return Value::logical(true);
}

}  // namespace cvn::lib
