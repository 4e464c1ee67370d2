// LIST and DISPLAY: one output line per record of the current work area, to the
// console, the printer or a file, with an optional pause after a page of records.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants and its one static, reset by list_module_init.
struct ListState {
  std::string field_open;   // "{||FIELD->", the default column block up to the name
  std::string block_close;  // "}"
  std::string deleted_mark;  // "*"
  std::string live_mark;     // " "
  std::string empty;         // "", QQOut's second argument: each value ends in a blank
  std::string on, off;       // "ON", "OFF"
  char kind_logical = 0, kind_number = 0, kind_char = 0, kind_array = 0;

  // The page length: one per process, shared by every thread. The value as stored
  // (what DbSetListLines answers) under the lock; its number for the per-record test.
  std::mutex lock;
  Value page_length;
  std::atomic<double> pause_after{0};

  void reset();
};

ListState& list_state();
int list_module_init(int ignored);

// DbList(aBlocks, lOff, lAll, bFor, bWhile, nNext, nRecord, lRest, lToPrint, cToFile): NIL.
Value fn_db_list(Call& c);
// DbSetListLines(nLines): the page length before the call.
Value fn_db_set_list_lines(Call& c);

}  // namespace cvn::lib
