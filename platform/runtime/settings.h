// The numbered settings Set(n[, x[, lAdditive]]). Every number used anywhere is here.
#pragma once

#include <functional>

#include "platform/runtime/value.h"

namespace cvn {

namespace set_id {
inline constexpr int exact = 1;           // L  string = compares exactly
inline constexpr int fixed = 2;           // L  numbers shown with SET DECIMALS
inline constexpr int decimals = 3;        // N  decimals of computed numbers (2)
inline constexpr int date_format = 4;     // C  "mm/dd/yy"
inline constexpr int epoch = 5;           // N  first year of two-digit years (1900)
inline constexpr int path = 6;            // C  search path for files
inline constexpr int default_dir = 7;     // C  directory for relative file names
inline constexpr int exclusive = 8;       // L  tables open exclusively (.T.)
inline constexpr int softseek = 9;        // L
inline constexpr int unique = 10;         // L
inline constexpr int deleted = 11;        // L  hide deleted records
inline constexpr int cancel = 12;         // L  Alt-C cancels
inline constexpr int debug = 13;          // N
inline constexpr int typeahead = 14;      // N  keyboard buffer size (50)
inline constexpr int color = 15;          // C  "W/N,N/W,N,N,N/W"
inline constexpr int cursor = 16;         // N  cursor shape (1)
inline constexpr int console = 17;        // L  QOut to the screen (.T.)
inline constexpr int alternate = 18;      // L  QOut also to the alternate file
inline constexpr int alt_file = 19;       // C  the alternate file (additive flag)
inline constexpr int device = 20;         // C  "SCREEN" or "PRINTER"
inline constexpr int extra = 21;          // L
inline constexpr int extra_file = 22;     // C
inline constexpr int printer = 23;        // L  QOut also to the printer
inline constexpr int printer_file = 24;   // C  the printer file (additive flag)
inline constexpr int margin = 25;         // N
inline constexpr int bell = 26;           // L
inline constexpr int confirm = 27;        // L
inline constexpr int escape = 28;         // L  Esc ends a read (.T.)
inline constexpr int insert = 29;         // L
inline constexpr int exit = 30;           // L  Up/Down leave a read at its ends
inline constexpr int intensity = 31;      // L  (.T.)
inline constexpr int scoreboard = 32;     // L  (.T.)
inline constexpr int delimiters = 33;     // L
inline constexpr int delim_chars = 34;    // C  "::"
inline constexpr int wrap = 35;           // L  menus wrap
inline constexpr int message = 36;        // N  message row
inline constexpr int mcenter = 37;        // L  message centred
inline constexpr int century = 40;        // L  four-digit years in dates
inline constexpr int ansi_mode = 41;      // N  set to 1 by DbeSys; stored and answered
inline constexpr int oem_codepage = 43;   // N  1: the program's 8-bit texts are OEM
inline constexpr int events_to_source = 44;  // L  events passed to their source
inline constexpr int tilde_mnemonic = 46; // L  "~" marks a mnemonic
inline constexpr int count = 64;
}  // namespace set_id

Value get_setting(int n);
// Set(n, x[, additive]): answers the old value; a NIL x changes nothing. Logical
// settings also take "ON"/"OFF". The additive flag reaches the observers of file settings.
Value set_setting(int n, const Value& x, bool additive = false);
bool setting_on(int n);          // a logical setting
int setting_int(int n);          // a numeric setting
std::string setting_str(int n);  // a character setting

// Observers: called after a setting changed, with the old value; the screen's output
// channels open their files here. An observer may raise.
using SettingObserver = std::function<void(int n, const Value& old_value, bool additive)>;
void observe_setting(int n, SettingObserver fn);

void reset_settings();  // back to the start values (tests, re-attach)

}  // namespace cvn
