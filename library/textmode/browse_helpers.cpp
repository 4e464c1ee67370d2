// TBrowseNew, TBColumnNew, TBrowseDB, DbSkipper, TBApplyKey, TBHandleEvent and
// TBtoMousePos. They keep no state; every browse message is sent late, by name.
#include "library/textmode/browse_helpers.h"

#include <algorithm>
#include <string_view>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/key_codes.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"

namespace cvn::lib {

namespace {

// Turns keys, application events and mouse clicks into messages to a browse object, and moves a
// work area by a counted number of records. Each script-callable function unpacks its arguments
// and leaves the work to a C++ form or to a class function called by name. The two halves meet in
// the skip block: tbrowse_db installs one that runs db_skipper, and tb_to_mouse_pos evaluates
// whatever skip block the browse holds to reach a clicked row. Movement is reported as a keypad
// digit. g_state, rebuilt at module init, holds only the looked-up work-area functions.
BrowseHelpersState g_state;

struct Move {
  int64_t code;
  const Name* message;
  int answer;
};

// The answer tells the direction, not the distance: Ctrl+PgDn sends goBottom and answers 2, just
// as a single Down does. It is given whether or not the cursor could move.
constexpr Move kKeyMoves[] = {
    {key::down, &msg::down, 2},           {key::pg_dn, &msg::pageDown, 2},     {key::ctrl_pg_dn, &msg::goBottom, 2},
    {key::left, &msg::left, 4},           {key::ctrl_left, &msg::panLeft, 4},  {key::home, &msg::home, 4},
    {key::ctrl_home, &msg::panHome, 4},   {key::right, &msg::right, 6},        {key::ctrl_right, &msg::panRight, 6},
    {key::end, &msg::_end, 6},            {key::ctrl_end, &msg::panEnd, 6},    {key::up, &msg::up, 8},
    {key::pg_up, &msg::pageUp, 8},        {key::ctrl_pg_up, &msg::goTop, 8},
};

// The same fourteen messages and answers as kKeyMoves, keyed by event codes; a movement added to
// one table is needed in the other too.
constexpr Move kEventMoves[] = {
    {event_key::down, &msg::down, 2},           {event_key::pg_dn, &msg::pageDown, 2},
    {event_key::ctrl_pg_dn, &msg::goBottom, 2}, {event_key::left, &msg::left, 4},
    {event_key::ctrl_left, &msg::panLeft, 4},   {event_key::home, &msg::home, 4},
    {event_key::ctrl_home, &msg::panHome, 4},   {event_key::right, &msg::right, 6},
    {event_key::ctrl_right, &msg::panRight, 6}, {event_key::end, &msg::_end, 6},
    {event_key::ctrl_end, &msg::panEnd, 6},     {event_key::up, &msg::up, 8},
    {event_key::pg_up, &msg::pageUp, 8},        {event_key::ctrl_pg_up, &msg::goTop, 8},
};

// A runtime function that may not be there yet (events, the read system).
Value call_if(std::string_view name, Value arg = Value(), bool with_arg = false) {
  // A missing function gives NIL, which the callers' is_block and is_nil tests treat as no block
  // and no window.
  if (!is_function(name)) return Value();
  if (with_arg) return call(name, arg);
  return call(name);
}

Value read_var() {
  Value v = call_if("READVAR");
  return v.is_str() ? v : Value::str("");
}

// A SET KEY block gets the caller's caller's name and line, ReadVar() and the browse.
void run_key_block(const Value& block, const Value& browse) {
  // The 2 counts call levels, so a loop that calls the C++ form directly, rather than the public
  // function, gives the block a different caller.
  eval_with(block, proc_name(2), proc_line(2), read_var(), browse);
}

int num(const Value& v) { return v.is_num() ? static_cast<int>(v.as_int()) : 0; }
int member(const Value& o, Symbol name) { return num(get(o, name)); }

}  // namespace

int browse_helpers_module_init(int) {
  g_state = BrowseHelpersState{};
  return kModuleInitialised;
}

Value fn_tbrowse_new(Call& c) {
  return send(call("TBROWSE"), msg::New, c.arg(1), c.arg(2), c.arg(3), c.arg(4));
}

Value fn_tbcolumn_new(Call& c) { return send(call("TBCOLUMN"), msg::New, c.arg(1), c.arg(2)); }

// The skip block passes .F. for append, so browsing down stops on the last record. The three
// blocks act on the work area current when they are evaluated, not the one current now.
Value tbrowse_db(const Value& top, const Value& left, const Value& bottom, const Value& right) {
  Value b = send(call("TBROWSE"), msg::New, top, left, bottom, right);
  put(b, msg::skipBlock, make_block([](Call& k) { return Value::integer(db_skipper(k.arg(1).as_int(), false)); },
                                 "{|n| DbSkipper( n, .F.) }"));
  put(b, msg::goTopBlock, make_block([](Call&) { return call("DBGOTOP"); }, "{|| DbGoTop() }"));
  put(b, msg::goBottomBlock, make_block([](Call&) { return call("DBGOBOTTOM"); }, "{|| DbGoBottom() }"));
  return b;
}

Value fn_tbrowse_db(Call& c) { return tbrowse_db(c.arg(1), c.arg(2), c.arg(3), c.arg(4)); }

// Answers how many rows the pointer moved, signed like the request. At record 8 of 10, a request
// of 5 hits end of file, is walked again from 8 and answers 2 on record 10; with append it answers
// 3 and stays on the phantom row. At record 3, a request of -5 answers -2 on record 1.
int db_skipper(int64_t request, bool append) {
  const WorkAreaCalls& w = *g_state.calls;
  int count = 0;
  // An empty table skips nothing. Forward, it stands at end of file; backward,
  // the skip finds the beginning of the file at once: only a reread must ask.
  if (request == 0) {
    if (w.last_rec().as_int() != 0) w.skip(0);
    return 0;
  }
  // Already on the phantom row: answering 0 here keeps append mode from counting that row again at
  // each step down.
  if (request > 0 && w.eof().as_log()) return 0;
  // The limit keeps the result within an int and bounds the record-by-record walk.
  request = std::clamp<int64_t>(request, -1000000, 1000000);
  // One skip over the whole request. A request that runs off an end is walked
  // again record by record from where it started, to count the records there
  // were (and the phantom append row); a single row needs no walk.
  const Value start = request == 1 || request == -1 ? Value() : w.rec_no();
  w.skip(request);
  // No end was touched, so the whole request was met. Landing exactly on the last record counts
  // here too, since that is not yet end of file.
  if (!(request > 0 ? w.eof() : w.bof()).as_log()) return static_cast<int>(request);
  if (request == 1) {
    if (append) return 1;  // the phantom append row; the pointer stays on it
    w.skip(-1);
    return 0;
  }
  if (request == -1) return 0;  // the pointer stays on the first record
  // This needs the record number read before the big skip; afterwards the starting place is lost.
  w.go_to(start);
  if (request > 0) {
    while (count < request) {
      w.skip(1);
      if (w.eof().as_log()) {
        if (append) ++count;
        else w.skip(-1);
        break;
      }
      ++count;
    }
    return count;
  }
  while (count > request) {
    w.skip(-1);
    // The failed step leaves the pointer on the first record, so it is not counted.
    if (w.bof().as_log()) break;
    --count;
  }
  return count;
}

Value fn_db_skipper(Call& c) {
  const Value n = c.arg(1);
  // A request that is not a number asks for nothing.
  const int64_t request = n.is_num() ? n.as_int() : 0;
  return Value::integer(db_skipper(request, c.count() >= 2 && c.arg(2).as_log()));
}

// A SET KEY block comes before the movement table, so it can replace even the arrow keys. A key
// found in neither answers none and leaves the browse alone.
int tb_apply_key(const Value& browse, int key) {
  const Value block = call("SETKEY", key);
  if (block.is_block()) {
    run_key_block(block, browse);
    return direction::taken;
  }
  for (const Move& mv : kKeyMoves) {
    if (mv.code == key) {
      send(browse, *mv.message);
      return mv.answer;
    }
  }
  return direction::none;
}

Value fn_tb_apply_key(Call& c) {
  const Value k = c.arg(2);
  if (!k.is_num()) return Value::integer(direction::none);
  return Value::integer(tb_apply_key(c.arg(1), static_cast<int>(k.as_int())));
}

int tb_handle_event(const Value& browse, int64_t event, const Value& mp1, const Value& mp2, const Value& source) {
  const Value event_block = call_if("SETAPPEVENT", Value::integer(event), true);
  // Both blocks are fetched before either runs, so an event block that reads keys or changes SET
  // KEY does not alter which key block is used.
  const Value key_block = call("SETKEY", call("LASTKEY"));
  if (event_block.is_block()) {
    const Value r = eval_with(event_block, mp1, mp2, source, browse);
    // An answer that is not a number means the block dealt with the event; a number replaces the
    // event, and the keyboard code stands for the key in mp1.
    if (!r.is_num()) return direction::taken;
    event = r.as_int();
    if (event == cvn::event::keyboard) event = mp1.is_num() ? mp1.as_int() : 0;
  }
  if (event < cvn::event::base && key_block.is_block()) run_key_block(key_block, browse);
  if (event == 0 || event == cvn::event::passed_by) return direction::taken;
  const bool to_source = get_setting(set_id::events_to_source).as_log();
  if (event == cvn::event::mouse_button) {
    const Value app = call_if("SETAPPWINDOW");
    // Without an application window app is NIL and would match a NIL source; the second test keeps
    // that from passing as a click on the screen.
    if (source.identical(app) && !source.is_nil()) {
      ArrayData* at = mp1.as_array();
      if (!at || at->items.size() < 2) return direction::none;
      return tb_to_mouse_pos(browse, at->items[0].as_int(), at->items[1].as_int());
    }
    if (to_source && source.is_object()) send(source, msg::handleEvent, event, mp1, mp2);
    return direction::taken;
  }
  if (event > cvn::event::base && !call("EMPTY", source).as_log()) {
    if (to_source && source.is_object()) send(source, msg::handleEvent, event, mp1, mp2);
    // Unlike a click passed to its source, this answers none, so a caller such as DbEdit can still
    // offer the event to its user function.
    return direction::none;
  }
  for (const Move& mv : kEventMoves) {
    if (mv.code == event) {
      send(browse, *mv.message);
      return mv.answer;
    }
  }
  return direction::none;
}

Value fn_tb_handle_event(Call& c) {
  const Value e = c.arg(2);
  return Value::integer(tb_handle_event(c.arg(1), e.is_num() ? e.as_int() : 0, c.arg(3), c.arg(4), c.arg(5)));
}

// Moves the cursor to the clicked cell and answers the direction: 0 outside the view area, 5 for
// the same cell, corner digits for diagonal moves. The fifth viewArea element is used as the width
// of the frozen columns.
int tb_to_mouse_pos(const Value& tb, int64_t row, int64_t col) {
  const Value area_v = send(tb, msg::viewArea);
  ArrayData* area = area_v.as_array();
  if (!area || area->items.size() < 5) return direction::none;
  auto el = [&](size_t i) { return area->items[i - 1].as_int(); };
  if (row < el(1) || row > el(3) || col < el(2) || col > el(4)) return direction::none;
  // The row and column positions read below must match what is on screen.
  if (!get(tb, msg::stable).as_log()) send(tb, msg::forceStable);
  const int64_t n_left = member(tb, msg::nLeft);
  int64_t first_scroll = send(tb, msg::firstScrCol).as_int() + n_left;
  const int64_t frozen_end = el(5) + n_left;
  // With the first data row at 5, a click on row 8 and rowPos 2, this gives (8 - 5 + 1) - 2 = 2
  // rows down.
  const int64_t row_offset = (row - el(1) + 1) - member(tb, msg::rowPos);
  const bool auto_lite = get(tb, msg::autoLite).as_log();
  send(tb, msg::dehilite);

  int row_dir = 0;
  if (row_offset != 0) {
    row_dir = row_offset < 0 ? 8 : 2;
    const Value skipped = eval_with(get(tb, msg::skipBlock), row_offset, tb);
    // rowPos follows the rows really skipped: if 4 were asked for and 1 was found, it rises by 1.
    put(tb, msg::rowPos, Value::integer(member(tb, msg::rowPos) + num(skipped)));
  }

  const int freeze = member(tb, msg::freeze);
  const int col_count = member(tb, msg::colCount);
  int col_dir = 0;
  int64_t running = 0;
  int target = 0;
  // Adds up right edges until one reaches col. From running 10 with widths 8 and 6 and a separator
  // of 3, the edges are 18 and 27, so a click at 20, on the separator, selects the second column.
  // Past them all, target becomes last + 1.
  auto scan = [&](int first, int last) {
    for (int c = first; c <= last; ++c) {
      running += send(tb, msg::colWidth, c).as_int();
      if (running >= col) {
        target = c;
        return;
      }
      if (c != last) {
        const Value sep = get(send(tb, msg::getColumn, c + 1), msg::colSep);
        running += (sep.is_nil() ? get(tb, msg::colSep) : sep).len();
      }
    }
    target = last + 1;
  };
  if (frozen_end != 0 && col < frozen_end) {
    first_scroll = n_left;
    running = n_left;
    scan(1, freeze);
    // Scrolled columns are first brought back to the one next to the frozen part, before target is
    // applied.
    if (member(tb, msg::leftVisible) > freeze + 1) {
      col_dir = 4;
      put(tb, msg::colPos, Value::integer(freeze + 1));
      send(tb, msg::forceStable);
    }
  } else if (frozen_end != 0 && col > frozen_end && col < first_scroll) {
    if (member(tb, msg::colPos) == freeze) {
      // With the cursor on the last frozen column, a click in the gap must count as one to the
      // right: col is then past running but not before first_scroll.
      first_scroll = col;
      running = frozen_end;
      target = member(tb, msg::leftVisible);
    } else {
      running = col;
      target = freeze;
    }
  } else {
    running = first_scroll;
    scan(member(tb, msg::leftVisible), member(tb, msg::rightVisible));
  }

  const int col_pos = member(tb, msg::colPos);
  // Clicks beyond the visible columns move one column and let the browse scroll; only a click
  // inside them jumps straight to target.
  if (col < first_scroll && col_pos != 1) {
    send(tb, msg::left);
    col_dir = 4;
  } else if (col > running && col_pos != col_count) {
    send(tb, msg::right);
    col_dir = 6;
  } else if (target != col_pos && target <= col_count) {
    col_dir = target < col_pos ? 4 : 6;
    put(tb, msg::colPos, Value::integer(target));
  }

  // Indexed by column direction, then row direction: right and down is [2][2], which is 3; up
  // alone is [1][0], which is 8.
  static constexpr int kAnswer[3][3] = {{7, 4, 1}, {8, 5, 2}, {9, 6, 3}};
  const int ci = col_dir == 4 ? 0 : col_dir == 6 ? 2 : 1;
  const int ri = row_dir == 8 ? 0 : row_dir == 2 ? 2 : 1;
  send(tb, msg::stabilize);
  if (auto_lite) send(tb, msg::hilite);
  return kAnswer[ci][ri];
}

Value fn_tb_to_mouse_pos(Call& c) {
  return Value::integer(tb_to_mouse_pos(c.arg(1), c.arg(2).as_int(), c.arg(3).as_int()));
}

}  // namespace cvn::lib
