// The keyboard queue (Inkey, LastKey, NextKey, __Keyboard) and where its keys come
// from: the type-ahead buffer, the scripted keys of the runner's --keys option (in
// the key-name notation parsed here), and a live key source (a terminal).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/key_codes.h"
#include "platform/runtime/value.h"

namespace cvn::screen {

// A text-mode key code in its usual event form and back. Text-mode codes are
// shared by keys that differ on a keyboard (23 is Ctrl+W and Ctrl+End); the
// usual form of a shared code is the cursor key's, as the browse reads it so.
// Codes without a named counterpart stay as they are.
int64_t event_code_of_key(int key);
int key_of_event_code(int64_t code);

// One key as it was pressed: its text-mode code and its event code, which tells
// apart the keys that share a text-mode code.
struct Key {
  int code = 0;       // text-mode code: Inkey, LastKey
  int64_t event = 0;  // event code: AppEvent, LastAppEvent
  Key() = default;
  Key(int text_code) : code(text_code), event(event_code_of_key(text_code)) {}  // NOLINT: the usual form
  Key(int text_code, int64_t event_code) : code(text_code), event(event_code) {}
  friend bool operator==(const Key&, const Key&) = default;
};

// A scripted pointer action in desktop pixels, y counted from the top: a click
// of the left or right button, a double click, a move, a drag with the left
// button held from (x, y) to (x2, y2), or a drop at (x, y) of dragged text or
// of a list of file names, as another program's drag ends there.
struct PointerInput {
  enum class Kind { Click, RClick, DblClick, Move, Drag, Drop, DropFiles };
  Kind kind = Kind::Click;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  std::string text{};                // Drop
  std::vector<std::string> files{};  // DropFiles
  friend bool operator==(const PointerInput&, const PointerInput&) = default;
};
// The largest coordinate a scripted pointer action may name (lParam holds 16 bits).
inline constexpr int kMaxPointerCoordinate = 32767;

// One scripted input: a key, a pause ({Idle N}) in which the next N looks for
// a waiting key find none, as if the person had not typed on yet, or a pointer
// action. A wait for a key does not stop at a pause: it takes the key after it.
struct ScriptedKey {
  Key key;
  int idle = 0;  // > 0: a pause of that many looks
  std::optional<PointerInput> pointer;
  ScriptedKey(int text_code) : key(text_code) {}  // NOLINT
  ScriptedKey(Key k) : key(k) {}                  // NOLINT
  ScriptedKey(PointerInput p) : pointer(p) {}     // NOLINT
  static ScriptedKey pause(int looks) {
    ScriptedKey s(Key{});
    s.idle = looks;
    return s;
  }
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// Parses key notation: plain characters stand for their byte code; braces name a
// key (names ignore case, and "-" or "+" inside a name may be left out):
//   {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Enter} {Esc} {Tab}
//   {ShTab} {Ins} {Del} {Bs}; {Ctrl-A} .. {Ctrl-Z} (1 .. 26);
//   {Ctrl-Left} {Ctrl-Right} {Ctrl-Home} {Ctrl-End} {Ctrl-PgUp} {Ctrl-PgDn} {Ctrl-Bs};
//   {Sh-Up} {Sh-Down} {Sh-Left} {Sh-Right} {Sh-Home} {Sh-End} (the plain key's
//   text-mode code, the event code with the Shift bit);
//   {F1} .. {F12} and {Sh-F1}, {Ctrl-F1}, {Alt-F1} ..; {Alt-A} .. {Alt-Z}, {Alt-0} .. {Alt-9};
//   {CapsLock} {NumLock} {ScrollLock};
//   {Idle} and {Idle N}: a pause of one or N looks (see ScriptedKey);
//   {Click X,Y} {RClick X,Y} {DblClick X,Y} {Move X,Y} {Drag X1,Y1,X2,Y2}: pointer
//   actions (PointerInput), coordinates 0..kMaxPointerCoordinate;
//   {Drop X,Y,TEXT}: a drop of TEXT (everything after the comma, as written, up
//   to the closing brace); {DropFiles X,Y,PATH;PATH}: a drop of the files named
//   (blanks around a name left out, at least one name);
//   a code in decimal such as {28} or {-1}, and {{} for a brace itself.
// On bad notation answers nullopt and says why in `error`.
std::optional<std::vector<ScriptedKey>> parse_key_notation(std::string_view text, std::string& error);

// The scripted keys, consumed in order by the keyboard queue.
void set_scripted_keys(std::vector<ScriptedKey> keys);
size_t scripted_keys_left();  // keys and pointer actions not taken yet; pauses do not count
bool keys_scripted();  // whether --keys (or a test) supplied input at all

// What a taken scripted pointer action does: the GUI layer installs a handler
// that delivers it to the window under the pointer. A take (a look or a wait,
// also take_app_event's) that reaches a pointer action calls the handler on the
// taking thread, holding the runtime lock, and goes on taking input; a peek
// (NextKey, key_waiting) stops before it as before a pause. Without a handler
// the action is dropped; either way it is recorded (pointer_log).
using PointerHandler = std::function<void(const PointerInput&)>;
void set_pointer_handler(PointerHandler handler);  // an empty function removes it
struct PointerRecord {
  PointerInput input;
  bool handled = false;  // false: no handler took it, it was dropped
};
std::vector<PointerRecord> pointer_log();  // the newest pointer actions taken, in order

// ---- the queue ----------------------------------------------------------------
// A key is taken from, in this order: the type-ahead buffer (keys __Keyboard put
// there and keys a source delivered ahead of time), the scripted keys, and the key
// source. AppEvent (events.h) reads this queue too, after the posted events.
// A look (Inkey(), NextKey(), NextAppEvent()) stops at a scripted pause; a wait
// passes it.

// A live source of keys: a terminal backend, or the plain reader of standard input.
// Calls come from one thread at a time.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits up to `timeout_ms` (0: only looks) for the next key. nullopt when none
  // came in time; sets `closed` when no key can ever come again (end of input).
  virtual std::optional<Key> read_key(int timeout_ms, bool& closed) = 0;
};

// Installs a source (nullptr: none) and answers the previous one.
std::shared_ptr<KeySource> set_key_source(std::shared_ptr<KeySource> source);
// The runner says whether standard input is a terminal. With a terminal and no
// installed source, keys are read from standard input (stdin_key_source()).
void set_stdin_terminal(bool is_terminal);
bool stdin_terminal();
// Reads standard input as it comes (line by line on a terminal in cooked mode),
// through the key decoder (key_decoder.h) with LF as Enter.
std::shared_ptr<KeySource> stdin_key_source();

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
// The same, answering the key in both forms (code 0: none came).
Key take_key(double seconds, std::string_view routine);
// The same, but it also ends right after it delivered a pointer action,
// answering no key and setting `pointer`: a modal loop or the event queue
// looks at what the action's handler changed or posted before it waits on.
Key take_key_or_pointer(double seconds, std::string_view routine, bool& pointer);
// NextKey(): the key read_key would take next, left in the queue; 0 when none is
// ready (or a scripted pause holds it back).
int next_key();
Key peek_key();
// Whether a key is ready to be taken at once, for code that gives way to input
// (a browse redrawing). Unlike a look it leaves a scripted pause where it is: a
// pause counts as no key, so the program settles before the person types on.
bool key_waiting();
int last_key();
Key last_taken_key();
// For the application-event queue: a key that arrived as an event becomes
// LastKey() as if read_key had taken it. Every key taken counts in keys_taken().
void note_key_taken(Key key);
uint64_t keys_taken();
// __Keyboard: empties the type-ahead buffer, then puts `keys` in it.
void stuff_keys(std::span<const int> keys);
void clear_typeahead();
size_t typeahead_count();

// Back to the start: no buffered or scripted key, LastKey() 0, no source, not a
// terminal, no pointer handler, an empty pointer log (tests).
void reset_keyboard();

// SET KEY: the block bound to a key code (NIL when none). Binding NIL unbinds.
Value key_block(int key);
Value set_key_block(int key, Value block);  // answers the previous binding
void clear_key_blocks();                    // also done by reset_keyboard

// INKEY, LASTKEY, NEXTKEY, __KEYBOARD, SETKEY(nKey[, bBlock]) (idempotent)
void register_keyboard_functions();

}  // namespace cvn::screen
