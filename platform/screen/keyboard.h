// The keyboard queue (Inkey, LastKey, NextKey, __Keyboard) and where its keys come
// from: the type-ahead buffer, the scripted keys of the runner's --keys option (in
// the key-name notation parsed here), and a live key source (a terminal).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::screen {

// Key codes of the named keys (text-mode codes).
namespace key {
inline constexpr int home = 1;
inline constexpr int pg_dn = 3;
inline constexpr int right = 4;
inline constexpr int up = 5;
inline constexpr int end = 6;
inline constexpr int del = 7;
inline constexpr int bs = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int pg_up = 18;
inline constexpr int left = 19;
inline constexpr int ins = 22;
inline constexpr int down = 24;
inline constexpr int esc = 27;
inline constexpr int sh_tab = 271;
}  // namespace key

// Parses key notation: plain characters stand for their byte code; braces name a
// key: {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Enter} {Esc} {Tab}
// {ShTab} {Ins} {Del} {Bs}, {Ctrl-A} .. {Ctrl-Z} (1 .. 26), a code in decimal
// such as {28} or {-1}, and {{} for a brace itself. Names ignore case.
// On bad notation answers nullopt and says why in `error`.
std::optional<std::vector<int>> parse_key_notation(std::string_view text, std::string& error);

// The scripted keys, consumed in order by the keyboard queue.
void set_scripted_keys(std::vector<int> keys);
std::optional<int> next_scripted_key();  // nullopt when none is left
size_t scripted_keys_left();
bool keys_scripted();  // whether --keys (or a test) supplied input at all

// The error a routine raises when it would wait for input that cannot come: no
// scripted key is left and standard input is not a terminal. genCode 110
// (gen::no_input). Answers the error block's result. The first routine that
// failed so is remembered, so the runner can end with its own exit status even
// when an error handler turned the failure into an ordinary quit.
Value raise_no_input(std::string_view routine);
std::string first_no_input_routine();  // "" while no wait has failed
void forget_no_input();

// ---- the queue ----------------------------------------------------------------
// A key is taken from, in this order: the type-ahead buffer (keys __Keyboard put
// there and keys a source delivered ahead of time), the scripted keys, and the key
// source. AppEvent (events.h) reads this queue too, after the posted events.

// A live source of keys: a terminal backend, or the plain reader of standard input.
// Calls come from one thread at a time.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits up to `timeout_ms` (0: only looks) for the next key. nullopt when none
  // came in time; sets `closed` when no key can ever come again (end of input).
  virtual std::optional<int> read_key(int timeout_ms, bool& closed) = 0;
};

// Installs a source (nullptr: none) and answers the previous one.
std::shared_ptr<KeySource> set_key_source(std::shared_ptr<KeySource> source);
// The runner says whether standard input is a terminal. With a terminal and no
// installed source, keys are read from standard input (stdin_key_source()).
void set_stdin_terminal(bool is_terminal);
bool stdin_terminal();
// Reads standard input as it comes (line by line on a terminal in cooked mode),
// decoded by decode_terminal_keys.
std::shared_ptr<KeySource> stdin_key_source();
// Terminal bytes as key codes: LF and CR are Enter, DEL is Bs, the escape
// sequences ESC [ or ESC O with A B C D H F and ESC [ n ~ (1/7 Home, 2 Ins, 3 Del,
// 4/8 End, 5 PgUp, 6 PgDn) are the named keys, an unknown sequence is dropped, and
// ESC followed by nothing of a sequence is Esc itself.
std::vector<int> decode_terminal_keys(std::string_view bytes);

// Whether a key can still come: one is buffered or scripted, or a source (or a
// terminal on standard input) is open. Without it, a wait without end cannot end.
bool input_possible();

inline constexpr double kWaitForever = -1;
// Takes the next key. `seconds` 0 only looks; more waits up to that long;
// kWaitForever (any negative) waits until a key comes. Answers the key, which
// becomes LastKey(), or 0 when none came. When no input is possible, a timed wait
// answers 0 at once (no key could come while it slept), and a wait without end
// raises the no-input error naming `routine` and answers 0.
int read_key(double seconds, std::string_view routine);
// NextKey(): the key read_key would take next, left in the queue; 0 when none is ready.
int next_key();
int last_key();
// For the application-event queue: a key that arrived as an event becomes
// LastKey() as if read_key had taken it. Every key taken counts in keys_taken().
void note_key_taken(int key);
uint64_t keys_taken();
// __Keyboard: empties the type-ahead buffer, then puts `keys` in it.
void stuff_keys(std::span<const int> keys);
void clear_typeahead();
size_t typeahead_count();

// Back to the start: no buffered or scripted key, LastKey() 0, no source, not a
// terminal (tests).
void reset_keyboard();

// SET KEY: the block bound to a key code (NIL when none). Binding NIL unbinds.
Value key_block(int key);
Value set_key_block(int key, Value block);  // answers the previous binding
void clear_key_blocks();                    // also done by reset_keyboard

// INKEY, LASTKEY, NEXTKEY, __KEYBOARD, SETKEY(nKey[, bBlock]) (idempotent)
void register_keyboard_functions();

}  // namespace cvn::screen
