// DbEdit: builds a browse of column expressions over the current work area and
// runs it, calling the user function with a mode whenever the browse is stable.
#include "library/textmode/db_edit.h"

#include <vector>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "library/textmode/browse_helpers.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/key_codes.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"

namespace cvn::lib {

namespace {

// Runs a browse over the current work area in a loop of redrawing, asking the user function,
// waiting for input and applying it. The setup turns the arguments into columns whose blocks are
// compiled from text. In the loop, md carries what happened last to the next user call, and the
// reply decides whether to redraw, go on or end. Input comes either from application events or
// from Inkey, chosen once before the loop, and movement is left to TBHandleEvent and TBApplyKey.
// g_state supplies the memo text and the default separators.
DbEditState g_state;

namespace mode {
inline constexpr int idle = 0;
inline constexpr int hit_top = 1;
inline constexpr int hit_bottom = 2;
inline constexpr int empty = 3;
// Kept until the user function has been told; the tests for an empty table and for the ends do not
// overwrite it.
inline constexpr int not_handled = 4;
}  // namespace mode

// Element i (1-based) of an option; a value that is not an array of that size
// raises the runtime's bound error, as indexing it would.
Value element(const Value& option, size_t i) {
  ArrayData* a = option.as_array();
  if (a && i >= 1 && i <= a->items.size()) return a->items[i - 1];
  raise(err::bound, {.operation = "DBEDIT", .args = Value::array({option, Value::integer(static_cast<int64_t>(i))})});

  return Value();
}

Value filled(const Value& text, size_t n) { return Value::array(std::vector<Value>(n, text)); }

}  // namespace

DbEditState& db_edit_state() { return g_state; }

int db_edit_module_init(int) {
  g_state = DbEditState{};
  return kModuleInitialised;
}

Value fn_db_edit(Call& c) {
  // Hides the cursor and keeps its old shape; every way out of the loop below reaches the call
  // that puts it back.
  const Value old_cursor = call("SETCURSOR", 0);

  Value columns = c.arg(5);
  // Without a column list, the field names are used: the first element of each DBSTRUCT row.
  if (columns.is_nil()) {
    std::vector<Value> names;
    const Value st = call("DBSTRUCT");
    if (ArrayData* a = st.as_array())
      for (const Value& row : a->items)
        if (ArrayData* r = row.as_array(); r && !r->items.empty()) names.push_back(r->items[0]);
    columns = Value::array(std::move(names));
  }
  // Anything but an array gives 0, so the browse gets no columns.
  const size_t count = columns.is_array() ? columns.as_array()->items.size() : 0;

  const Value tb = tbrowse_db(c.arg(1), c.arg(2), c.arg(3), c.arg(4));
  const Value head_sep = c.arg(9), col_sep = c.arg(10), foot_sep = c.arg(11);
  // A string serves the whole browse, an array is handed out per column below, and anything else
  // leaves the default here. Footing separators have no default.
  put(tb, msg::headSep, head_sep.is_str() ? head_sep : Value::str(g_state.head_sep));
  put(tb, msg::colSep, col_sep.is_str() ? col_sep : Value::str(g_state.col_sep));
  if (foot_sep.is_str()) put(tb, msg::footSep, foot_sep);

  Value headers = c.arg(8), footings = c.arg(12), pictures = c.arg(7);
  // Missing headers show the column expressions themselves; a single string is repeated for each
  // column.
  if (headers.is_nil()) headers = Value::array(columns.as_array() ? columns.as_array()->items : std::vector<Value>{});
  else if (headers.is_str()) headers = filled(headers, count);
  if (footings.is_str()) footings = filled(footings, count);
  if (pictures.is_str()) pictures = filled(pictures, count);

  for (size_t i = 1; i <= count; ++i) {
    const std::string text = element(columns, i).as_str();
    Value block;
    if (macro_type(text) == "M") {
      // The block captures a copy, so a later change of the state does not alter a running browse.
      const std::string memo = g_state.memo_text;
      block = make_block([memo](Call&) { return Value::str(memo); }, "{|| \"" + memo + "\" }");
    } else {
      // A column text of UPPER(NAME) becomes {||UPPER(NAME)}, evaluated anew for each row drawn.
      block = compile_block("{||" + text + "}");
    }
    const Value col = call("TBCOLUMNNEW", element(headers, i), block);
    // From here on, an option array shorter than the column list raises the bound error in
    // element.
    if (head_sep.is_array()) put(col, msg::headSep, element(head_sep, i));
    if (col_sep.is_array()) put(col, msg::colSep, element(col_sep, i));
    if (foot_sep.is_array()) put(col, msg::footSep, element(foot_sep, i));
    if (footings.is_array()) put(col, msg::footing, element(footings, i));
    if (pictures.is_array()) put(col, msg::picture, element(pictures, i));
    send(tb, msg::addColumn, col);
  }

  Value user = c.arg(6);
  // A function name is wrapped in a block, so the loop has one form to call; any other type counts
  // as no user function.
  if (user.is_str()) user = compile_block("{|nMode,nColPos|" + user.as_str() + "(nMode,nColPos) }");
  else if (!user.is_block()) user = Value();

  int md = mode::idle;
  int answer = 1;
  const bool events = find_function("SETMOUSE") && find_function("APPEVENT") && find_function("NEXTAPPEVENT") &&
                      call("SETMOUSE").as_log();
  // These cells are passed by reference: the event functions fill them, and handle reads them
  // afterwards.
  const auto mp1 = make<Cell>(), mp2 = make<Cell>(), source = make<Cell>();
  auto take_event = [&](bool wait) {
    return wait ? call("APPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source), 0).as_int()
                : call("APPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source)).as_int();
  };
  // Through the public function, so a SET KEY block sees this routine's caller.
  auto handle = [&](int64_t event) {
    return call("TBHANDLEEVENT", tb, event, mp1->value, mp2->value, source->value).as_int();
  };
  while (answer != 0) {
    int key = 0;
    int64_t event = 0;
    // Pending input breaks off the redraw, so a held key does not wait for full screens.
    while (!send(tb, msg::stabilize).as_log()) {
      if (events) {
        const int64_t next = call("NEXTAPPEVENT", ref_to(mp1), ref_to(mp2), ref_to(source)).as_int();
        // The event is only peeked at here. A passed_by event stays queued until the waiting loop
        // below takes it and sends it to its source.
        if (next > 0 && next != cvn::event::passed_by) {
          event = take_event(false);
          break;
        }
      } else {
        key = static_cast<int>(call("INKEY").as_int());
        if (key != 0) break;
      }
    }
    // After an interrupted redraw the browse is not stable, so the user function is not asked and
    // the input is applied at once.
    if (get(tb, msg::stable).as_log()) {
      if (user.is_block()) {
        // An empty table is reported before the hit flags, which could be set there as well.
        if (call("LASTREC").as_int() == 0 && md != mode::not_handled) md = mode::empty;
        else if (md == mode::not_handled) {
        } else if (get(tb, msg::hitTop).as_log()) md = mode::hit_top;
        else if (get(tb, msg::hitBottom).as_log()) md = mode::hit_bottom;
        Value r = eval_with(user, md, get(tb, msg::colPos));
        // An answer that is not a number counts as 1: redraw the current row and go on.
        const int64_t reply = r.is_num() ? r.as_int() : 1;
        if (reply == 2) {
          send(tb, msg::refreshAll);
          answer = 1;
          md = mode::idle;
          // Reply 2 goes back to redraw everything, then asks the user function again before any
          // input is awaited.
          continue;
        }
        if (reply == 1) {
          send(tb, msg::refreshCurrent);
          send(tb, msg::forceStable);
        }
        if (reply == 0) break;
      }
      // The mode has been reported; without this, the next call would repeat it.
      md = mode::idle;
      answer = 1;
      // A wait that answers 0 failed: no input can come, so nothing could end the loop.
      if (events) {
        do {
          event = take_event(true);
          if (event == cvn::event::passed_by && get_setting(set_id::events_to_source).as_log() && source->value.is_object())
            send(source->value, msg::handleEvent, event, mp1->value, mp2->value);
        } while (event == cvn::event::passed_by);
        if (event == 0) break;
      } else {
        key = static_cast<int>(call("INKEY", 0).as_int());
        if (key == 0) break;
      }
    }
    if (events) {
      if (event == 0) continue;
      if (event == cvn::event::mouse_button) {
        if (handle(event) != 0) md = mode::idle;
      } else if (event < cvn::event::base) {
        // With a user function these keys are its decision; without one they end the browse.
        if (event == key::enter || event == key::esc) {
          if (user.is_block()) md = mode::not_handled;
          else answer = 0;
        } else if (handle(event) <= 0) {
          md = mode::not_handled;
        }
      } else {
        handle(event);
        md = mode::not_handled;
      }
      continue;
    }
    if (key == 0) continue;
    if (key == key::enter || key == key::esc) {
      if (user.is_block()) md = mode::not_handled;
      else answer = 0;
    } else if (static_cast<int>(call("TBAPPLYKEY", tb, key).as_int()) <= 0) {
      md = mode::not_handled;
    }
  }
  call("SETCURSOR", old_cursor);
  return Value();
}

}  // namespace cvn::lib
