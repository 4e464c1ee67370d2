// The library's default reaction to a runtime error: the start-up hook ErrorSys
// and its error block, the standard error handler with its dialogs, the error
// message, LineSplit and the error log file CVNERROR.LOG.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// Which threads are inside the handler or the log right now, so that an error
// raised there ends the program instead of re-entering the handler.
struct HandlerActivity {
  struct Entry {
    int depth = 0;         // StandardEH and ErrorLog calls running in this thread
    bool emergency = false;  // the error-in-the-handler report is being written
    Value error;           // the error the outermost call handles
  };
  std::mutex mutex;
  std::map<int64_t, Entry> threads;  // by ThreadId()
};

// The module's texts (code page 850) and statics, reset by error_handler_module_init.
struct ErrorHandlerState {
  // The handler and the message.
  Value choice_break;    // "Abbrechen"
  Value choice_log;      // "Ende mit LOG-Datei"
  Value choice_retry;    // "Wiederholen"
  Value choice_default;  // "Ignorieren"
  Value os_error;        // ";Betriebsystem Fehler : "
  Value called_from;     // "Aufgerufen von "
  Value paren_open;      // "("
  Value paren_close;     // ")"
  Value title;           // "Corvane Fehlermeldung"
  Value word_error;      // "Fehler "
  Value word_warning;    // "Warnung "
  Value unknown;         // "????"
  Value unknown_sub;     // "/????"
  Value description;     // ";Beschreibung : "
  Value filename;        // ";Datei : "
  Value operation;       // ";Operation : "
  Value thread;          // ";Thread ID : "
  Value in_handler;      // head of the report of an error inside the handler

  // The log.
  Value log_stem;         // "CVNERROR."
  Value log_first_ext;    // "LOG"
  Value rule;             // 78 times "-"
  Value log_title;        // "FEHLERPROTOKOLL von " and a double quote
  Value quote;            // a double quote
  Value log_date;         // " Datum:"
  Value version_label;    // "Corvane Version     :"
  Value os_label;         // "Betriebssystem      :"
  Value args_label;       // "oError:args         :"
  Value arg_type;         // "-> VALTYPE:"
  Value arg_value;        // " VALUE:"
  Value arg_class;        // " CLASS:"
  Value arg_nil;          // 10 blanks and "-> NIL"
  Value arg_indent;       // 9 blanks
  static constexpr int kMembers = 14;
  Value member_label[kMembers];  // "oError:canDefault   :" ...
  Value callstack_head;   // "CALLSTACK:"
  Value gui_thread;       // "(EVM Ereignis-Dispatcher)"
  Value log_called_from;  // "Aufgerufen von"
  Value written_head;     // "Fehlerprotokoll wurde in die Datei "
  Value written_tail;     // " geschrieben"
  Value cannot_open;      // "Datei für Fehlerprotokoll kann nicht geöffnet werden"

  std::shared_ptr<HandlerActivity> activity = std::make_shared<HandlerActivity>();
};

ErrorHandlerState& error_handler_state();
int error_handler_module_init(int ignored);

// ERRORSYS (0 parameters): installs the default error block {|e| StandardEH(e)}; NIL.
Value fn_error_sys(Call& c);
// LINESPLIT(cText, nWidth): cText wrapped into lines of at most nWidth characters,
// joined with ";" and never ending in ";". A cText or nWidth of the wrong type is
// a parameter-type error (through Exception); the answer is then "".
Value fn_line_split(Call& c);

// The module's private routines, for the error block and for tests. StandardEH,
// ErrorMessage and ErrorLog push a frame of their name, as routines of the
// library do, so the call stacks they list start where they should.
//
// StandardEH: 0, .F. or .T., or it does not return (Break with the error, or the
// log, error level 1 and Quit). An alert or message box that can get no input
// (the no-input error, or an alert closed without a choice while no key can
// come) counts as "Ende mit LOG-Datei". An error raised while StandardEH or
// ErrorLog runs in the same thread is reported on standard error and ends the
// program with error level 1; the handler is never re-entered.
Value standard_eh(const Value& error);
// The message shown for an error: lines separated by ";".
std::string error_message(const Value& error);
// The body of LineSplit for a string and a width.
std::string line_split(const std::string& text, const Value& width);
// Writes CVNERROR.LOG (or the first of CVNERROR.001 .. .999 that opens) and tells
// the user its name (a message box in a GUI program, standard error when that box
// cannot be shown); the call stack starts at level `level` + 1. The settings it
// borrows come back, the program's alternate file reopened additively. Answers
// NIL, or does not return when no name can be opened (error level 1 and Quit).
Value error_log(const Value& error, int level);

}  // namespace cvn::lib
