// DbList, DbSetListLines and the private record step DbQout: the record head,
// the columns, the page pause and the output settings of LIST TO PRINT / TO FILE.
#include "library/data/list.h"

#include <memory>
#include <utility>
#include <vector>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/settings.h"
#include "platform/screen/channels.h"

namespace cvn::lib {

namespace {

ListState g_state;

// What one call of DbList hands its record step.
struct ListJob {
  std::vector<Value> blocks;  // aBlocks as it stood when the scan began (nCount of them)
  bool off = false;           // lOff: no record number in the head
  int64_t line = 1;           // nLine
  Value deleted_mark, live_mark, empty;
  LateFunction qout{"QOUT"}, qqout{"QQOUT"}, recno{"RECNO"}, deleted{"DELETED"}, inkey{"INKEY"};
};

// DbQout: the line of the current record, then the pause after a page of records.
void db_qout(ListJob& j) {
  const Frame frame("DBQOUT");
  // The record head opens the line: QOut(Recno(), mark) or QOut(mark).
  const Value& mark = j.deleted().as_log() ? j.deleted_mark : j.live_mark;
  if (j.off) {
    j.qout(mark);
  } else {
    j.qout(j.recno(), mark);
  }
  for (const Value& block : j.blocks) j.qqout(eval(block, {}), j.empty);
  // Exact equality: 0, a negative or a fractional page length never pauses. Read
  // anew for every record, so a change made while listing counts at once.
  if (static_cast<double>(j.line) == g_state.pause_after.load(std::memory_order_relaxed)) {
    j.inkey(0);  // the key is dropped
    j.line = 1;
  } else {
    ++j.line;
  }
}

}  // namespace

void ListState::reset() {
  field_open = "{||FIELD->";
  block_close = "}";
  deleted_mark = "*";
  live_mark = " ";
  empty = "";
  on = "ON";
  off = "OFF";
  kind_logical = 'L';
  kind_number = 'N';
  kind_char = 'C';
  kind_array = 'A';
  const std::lock_guard<std::mutex> hold(lock);
  page_length = Value::integer(0);
  pause_after.store(0, std::memory_order_relaxed);
}

ListState& list_state() { return g_state; }

int list_module_init(int) {
  g_state.reset();
  return kModuleInitialised;
}

Value fn_db_list(Call& c) {
  Value blocks = c.arg(1);
  const Value for_block = c.arg(4), while_block = c.arg(5), record = c.arg(7), rest = c.arg(8);
  Value off = c.arg(2), all = c.arg(3), next = c.arg(6), to_print = c.arg(9);
  const Value to_file = c.arg(10);

  if (off.letter() != g_state.kind_logical) off = Value::logical(false);
  if (call("EMPTY", blocks).as_log()) {
    const int64_t count = call("FCOUNT").as_int();
    std::vector<Value> defaults;
    defaults.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int64_t i = 1; i <= count; ++i)
      defaults.push_back(compile_block(g_state.field_open + call("FIELDNAME", i).as_str() + g_state.block_close));
    blocks = Value::array(std::move(defaults));
  } else if (blocks.letter() != g_state.kind_array) {
    // Anything else that is not empty cannot be a list of columns.
    raise_args_of("DBLIST", c);
    return Value();
  }
  if (all.letter() != g_state.kind_logical) all = Value::logical(true);
  // DISPLAY without a scope: the current record only.
  if (!all.as_log() && next.letter() != g_state.kind_number) next = Value::integer(1);
  const bool file = to_file.letter() == g_state.kind_char;
  // A file always goes through the printer channel; no flag and no file: the console.
  if (to_print.letter() != g_state.kind_logical || file) to_print = Value::logical(file);

  auto job = std::make_shared<ListJob>();
  job->blocks = blocks.as_array()->items;
  job->off = off.as_log();
  job->deleted_mark = Value::str(g_state.deleted_mark);
  job->live_mark = Value::str(g_state.live_mark);
  job->empty = Value::str(g_state.empty);

  const Value on = Value::str(g_state.on), no = Value::str(g_state.off);
  if (to_print.as_log()) {
    call("SET", set_id::console, no);
    if (file) call("SET", set_id::printer_file, to_file, false);
    call("SET", set_id::printer, on);
  }
  const Value step = make_block(
      [job](Call&) -> Value {
        db_qout(*job);
        return Value();
      },
      "{|| DbQout(bDeleted, nCount, aBlocks, @nLine) }");
  {
    // The records' lines reach a printer file in blocks, all of them however the scan ends.
    screen::begin_printer_batch();
    try {
      call("DBEVAL", step, for_block, while_block, next, record, rest);
    } catch (...) {
      screen::end_printer_batch(true);
      throw;
    }
    screen::end_printer_batch();
  }
  // Fixed values, not the ones before: the console on, the printer off, the file closed.
  if (to_print.as_log()) {
    call("SET", set_id::printer, no);
    call("SET", set_id::console, on);
    if (file) call("SET", set_id::printer_file, Value::str(g_state.empty));
  }
  return Value();
}

Value fn_db_set_list_lines(Call& c) {
  const Value lines = c.arg(1);
  const std::lock_guard<std::mutex> hold(g_state.lock);
  Value previous = g_state.page_length;
  if (lines.letter() == g_state.kind_number) {
    g_state.page_length = lines;
    g_state.pause_after.store(lines.as_num(), std::memory_order_relaxed);
  }
  return previous;
}

}  // namespace cvn::lib
