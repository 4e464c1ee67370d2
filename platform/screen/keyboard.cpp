// The keyboard queue, scripted keys and the key-name notation of --keys, and the
// plain reader of standard input.
#include "platform/screen/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/no_input.h"
#include "platform/runtime/symbols.h"
#include "platform/screen/block_table.h"

namespace cvn::screen {

namespace {

struct NamedKey {
  const char* name;  // upper case, without "-" or "+"
  Key key;
};

// Text-mode codes of the function keys F1..F12: plain, Shift, Ctrl, Alt.
constexpr int kFunctionKeys[4][12] = {
    {key::f1, -1, -2, -3, -4, -5, -6, -7, -8, -9, -40, -41},
    {-10, -11, -12, -13, -14, -15, -16, -17, -18, -19, -42, -43},
    {-20, -21, -22, -23, -24, -25, -26, -27, -28, -29, -44, -45},
    {-30, -31, -32, -33, -34, -35, -36, -37, -38, -39, -46, -47},
};
constexpr int64_t kFunctionShifts[4] = {0, event_key::shift, event_key::ctrl, event_key::alt};
constexpr const char* kFunctionPrefixes[4] = {"", "SH", "CTRL", "ALT"};

// Text-mode codes of Alt with a letter (A..Z) or a digit (0..9): the keyboard's
// scan code plus 256.
constexpr int kAltLetters[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                 305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
constexpr int kAltDigits[10] = {385, 376, 377, 378, 379, 380, 381, 382, 383, 384};

const NamedKey kNamedKeys[] = {
    {"UP", key::up},
    {"DOWN", key::down},
    {"LEFT", key::left},
    {"RIGHT", key::right},
    {"HOME", key::home},
    {"END", key::end},
    {"PGUP", key::pg_up},
    {"PGDN", key::pg_dn},
    {"ENTER", key::enter},
    {"ESC", key::esc},
    {"TAB", key::tab},
    {"SHTAB", key::sh_tab},
    {"INS", key::ins},
    {"DEL", key::del},
    {"BS", key::bs},
    {"CTRLLEFT", {key::ctrl_left, event_key::ctrl_left}},
    {"CTRLRIGHT", {key::ctrl_right, event_key::ctrl_right}},
    {"CTRLHOME", {key::ctrl_home, event_key::ctrl_home}},
    {"CTRLEND", {key::ctrl_end, event_key::ctrl_end}},
    {"CTRLPGUP", {key::ctrl_pg_up, event_key::ctrl_pg_up}},
    {"CTRLPGDN", {key::ctrl_pg_dn, event_key::ctrl_pg_dn}},
    {"CTRLBS", {key::ctrl_bs, event_key::ctrl_bs}},
    // Lock keys have no text-mode code of their own: both forms are the event code.
    {"CAPSLOCK", {static_cast<int>(event_key::caps_lock), event_key::caps_lock}},
    {"NUMLOCK", {static_cast<int>(event_key::num_lock), event_key::num_lock}},
    {"SCROLLLOCK", {static_cast<int>(event_key::scroll_lock), event_key::scroll_lock}},
    {"{", '{'},
};

// Text-mode codes of the cursor keys share their values with Ctrl letters; the
// cursor key is the usual event form of the shared code.
struct KeyPair {
  int key;
  int64_t event;
};
constexpr KeyPair kKeyPairs[] = {
    {key::up, event_key::up},       {key::down, event_key::down},     {key::left, event_key::left},
    {key::right, event_key::right}, {key::home, event_key::home},     {key::end, event_key::end},
    {key::pg_up, event_key::pg_up}, {key::pg_dn, event_key::pg_dn},   {key::ins, event_key::ins},
    {key::del, event_key::del},     {key::sh_tab, event_key::sh_tab}, {key::ctrl_home, event_key::ctrl_home},
    {key::ctrl_end, event_key::ctrl_end},      {key::ctrl_left, event_key::ctrl_left},       {key::ctrl_right, event_key::ctrl_right},
    {key::ctrl_pg_up, event_key::ctrl_pg_up},    {key::ctrl_pg_dn, event_key::ctrl_pg_dn},      {key::ctrl_bs, event_key::ctrl_bs},
};

// The event code of a function key or an Alt key given by its text-mode code; 0 when it is none.
int64_t special_key_event(int key) {
  for (int s = 0; s < 4; ++s)
    for (int f = 0; f < 12; ++f)
      if (kFunctionKeys[s][f] == key) return kFunctionShifts[s] + event_key::f1 + f;
  for (int i = 0; i < 26; ++i)
    if (kAltLetters[i] == key) return event_key::alt + event_key::virtual_key + 'A' + i;
  for (int i = 0; i < 10; ++i)
    if (kAltDigits[i] == key) return event_key::alt + event_key::virtual_key + '0' + i;
  return 0;
}

int to_number(std::string_view n, bool& ok) {
  int code = 0;
  auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), code);
  ok = !n.empty() && ec == std::errc() && end == n.data() + n.size();
  return code;
}

// A braced name: a key, or a pause ({Idle}, {Idle N}).
std::optional<ScriptedKey> key_of_name(std::string_view given) {
  bool ok = false;
  const int code = to_number(given, ok);
  if (ok) return ScriptedKey(code);
  std::string n;
  for (char ch : upper(given))
    if (ch != '-' && ch != '+') n += ch;
  for (const NamedKey& k : kNamedKeys)
    if (n == k.name) return ScriptedKey(k.key);
  if (n == "IDLE") return ScriptedKey::pause(1);
  if (n.size() > 5 && n.compare(0, 4, "IDLE") == 0 && n[4] == ' ') {
    const int looks = to_number(std::string_view(n).substr(5), ok);
    if (ok && looks > 0) return ScriptedKey::pause(looks);
    return std::nullopt;
  }
  if (n.size() == 5 && n.compare(0, 4, "CTRL") == 0 && n[4] >= 'A' && n[4] <= 'Z')
    return ScriptedKey(Key(n[4] - 'A' + 1, n[4] - 'A' + 1));  // Ctrl with a letter is a character
  if (n.size() == 4 && n.compare(0, 3, "ALT") == 0) {
    if (n[3] >= 'A' && n[3] <= 'Z') return ScriptedKey(kAltLetters[n[3] - 'A']);
    if (n[3] >= '0' && n[3] <= '9') return ScriptedKey(kAltDigits[n[3] - '0']);
  }
  for (int s = 0; s < 4; ++s) {
    const std::string_view prefix = kFunctionPrefixes[s];
    if (n.compare(0, prefix.size(), prefix) != 0 || n.size() < prefix.size() + 2 || n[prefix.size()] != 'F') continue;
    const int f = to_number(std::string_view(n).substr(prefix.size() + 1), ok);
    if (ok && f >= 1 && f <= 12) return ScriptedKey(kFunctionKeys[s][f - 1]);
  }
  return std::nullopt;
}

struct Queue {
  std::mutex mutex;
  std::deque<Key> buffer;          // type-ahead
  std::deque<ScriptedKey> keys;    // scripted
  bool scripted = false;
  Key last;
  uint64_t taken = 0;  // keys taken so far
  std::shared_ptr<KeySource> source;
  std::shared_ptr<KeySource> stdin_source;  // made on first use
  bool terminal = false;
  bool closed = false;  // the live source said no key can come again
  std::mutex reader;    // one reader of the live source at a time
};

Queue& queue() {
  static auto* q = new Queue;  // never destroyed: threads may still read at exit
  return *q;
}

enum class Ready { key, none, paused };

// The next buffered or scripted key. A look stops at a scripted pause and uses
// one of its looks up; a wait drops pauses and goes on to the key behind them.
Ready ready_locked(Queue& q, bool look, bool take, Key& out) {
  if (!q.buffer.empty()) {
    out = q.buffer.front();
    if (take) q.buffer.pop_front();
    return Ready::key;
  }
  while (!q.keys.empty() && q.keys.front().idle > 0) {
    if (look) {
      if (--q.keys.front().idle == 0) q.keys.pop_front();
      return Ready::paused;
    }
    q.keys.pop_front();
  }
  if (q.keys.empty()) return Ready::none;
  out = q.keys.front().key;
  if (take) q.keys.pop_front();
  return Ready::key;
}

bool key_scripted_locked(const Queue& q) {
  return std::any_of(q.keys.begin(), q.keys.end(), [](const ScriptedKey& k) { return k.idle == 0; });
}

std::shared_ptr<KeySource> live_source_locked(Queue& q) {
  if (q.closed) return nullptr;
  if (q.source) return q.source;
  if (!q.terminal) return nullptr;
  if (!q.stdin_source) q.stdin_source = stdin_key_source();
  return q.stdin_source;
}

std::shared_ptr<KeySource> live_source() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return live_source_locked(q);
}

Key remember_locked(Queue& q, Key k) {
  q.last = k;
  ++q.taken;
  return k;
}

Key remember(Key k) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return remember_locked(q, k);
}

// One look at the source; marks the queue closed when the source ends.
std::optional<Key> read_source(const std::shared_ptr<KeySource>& src, int timeout_ms, bool& closed) {
  Queue& q = queue();
  std::optional<Key> k;
  {
    std::lock_guard lock(q.reader);
    k = src->read_key(timeout_ms, closed);
  }
  if (closed) {
    std::lock_guard lock(q.mutex);
    if (q.source == src || (!q.source && q.stdin_source == src)) q.closed = true;
  }
  return k;
}

// Waits are cut into slices so that keys another thread stuffs meanwhile are seen.
constexpr int kSliceMs = 50;

class StdinKeySource final : public KeySource {
 public:
  std::optional<Key> read_key(int timeout_ms, bool& closed) override {
    if (pending_.empty() && !eof_) fill(timeout_ms);
    if (!pending_.empty()) {
      Key k = pending_.front();
      pending_.pop_front();
      return k;
    }
    closed = eof_;
    return std::nullopt;
  }

 private:
  void fill(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;  // nothing yet, or a signal
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      eof_ = true;
      return;
    }
    if (n < 0) return;
    for (int k : decode_terminal_keys(std::string_view(buf, static_cast<size_t>(n)))) pending_.push_back(k);
  }
  std::deque<Key> pending_;
  bool eof_ = false;
};

// A number argument of Inkey: NIL, or a finite number not below 0.
bool seconds_arg(const Call& c, int i, double& out, bool& given) {
  Value v = c.arg(i);
  given = !v.is_nil();
  if (!given) return true;
  if (!v.is_num()) return false;
  out = v.as_num();
  return true;
}

Value fn_inkey(Call& c) {
  double secs = 0;
  bool given = false;
  if (!seconds_arg(c, 1, secs, given) || !(c.arg(2).is_nil() || c.arg(2).is_num())) {
    raise_args_of("INKEY", c);
    return Value::integer(0);
  }
  if (given && (!std::isfinite(secs) || secs < 0)) {
    raise_args_of("INKEY", c, gen::arg_value);
    return Value::integer(0);
  }
  // Inkey() only looks; Inkey(0) waits without end. The event mask is not used yet.
  double wait = !given ? 0 : secs == 0 ? kWaitForever : secs;
  return Value::integer(read_key(wait, "INKEY"));
}

Value fn_lastkey(Call&) { return Value::integer(last_key()); }
Value fn_nextkey(Call&) { return Value::integer(next_key()); }

// __Keyboard([cKeys | nKey]): no argument or NIL only empties the buffer.
Value fn_keyboard(Call& c) {
  Value v = c.arg(1);
  std::vector<int> keys;
  if (v.is_str()) {
    for (char ch : v.as_str()) keys.push_back(static_cast<unsigned char>(ch));
  } else if (v.is_num()) {
    keys.push_back(static_cast<int>(std::clamp<int64_t>(v.as_int(), INT32_MIN, INT32_MAX)));
  } else if (!v.is_nil()) {
    return raise_args_of("__KEYBOARD", c);
  }
  stuff_keys(keys);
  return Value();
}

}  // namespace

std::optional<std::vector<ScriptedKey>> parse_key_notation(std::string_view text, std::string& error) {
  std::vector<ScriptedKey> keys;
  keys.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch != '{') {
      keys.push_back(ch);
      continue;
    }
    // The name runs to the next '}', but may itself be "{" ({{}).
    size_t close = text.find('}', i + 2);
    if (i + 1 < text.size() && text[i + 1] != '{') close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      error = "unclosed '{' at offset " + std::to_string(i) + " (write {{} for a brace)";
      return std::nullopt;
    }
    std::string_view name = text.substr(i + 1, close - i - 1);
    std::optional<ScriptedKey> code = key_of_name(name);
    if (!code) {
      error = "unknown key name {" + std::string(name) + "}";
      return std::nullopt;
    }
    keys.push_back(*code);
    i = close;
  }
  return keys;
}

void set_scripted_keys(std::vector<ScriptedKey> keys) {
  Queue& s = queue();
  std::lock_guard lock(s.mutex);
  s.keys.assign(keys.begin(), keys.end());
  s.scripted = true;
}

size_t scripted_keys_left() {
  Queue& s = queue();
  std::lock_guard lock(s.mutex);
  return static_cast<size_t>(
      std::count_if(s.keys.begin(), s.keys.end(), [](const ScriptedKey& k) { return k.idle == 0; }));
}

bool keys_scripted() {
  Queue& s = queue();
  std::lock_guard lock(s.mutex);
  return s.scripted;
}

// ---- the queue ----------------------------------------------------------------

std::shared_ptr<KeySource> set_key_source(std::shared_ptr<KeySource> source) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.closed = false;
  std::swap(q.source, source);
  return source;
}

void set_stdin_terminal(bool is_terminal) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  if (q.terminal != is_terminal && !q.source) q.closed = false;
  q.terminal = is_terminal;
}

bool stdin_terminal() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.terminal;
}

std::shared_ptr<KeySource> stdin_key_source() { return std::make_shared<StdinKeySource>(); }

std::vector<int> decode_terminal_keys(std::string_view b) {
  std::vector<int> keys;
  for (size_t i = 0; i < b.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(b[i]);
    if (ch == '\r' || ch == '\n') {
      keys.push_back(key::enter);
      if (ch == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ++i;
      continue;
    }
    if (ch == 0x7F) {
      keys.push_back(key::bs);
      continue;
    }
    if (ch != 0x1B || i + 1 >= b.size() || (b[i + 1] != '[' && b[i + 1] != 'O')) {
      keys.push_back(ch);
      continue;
    }
    // ESC [ params final, or ESC O final.
    const bool csi = b[i + 1] == '[';
    size_t j = i + 2;
    int param = 0;
    bool first = true;
    while (csi && j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) {
      if (b[j] == ';') first = false;
      else if (first) param = std::min(param * 10 + (b[j] - '0'), 1000);
      ++j;
    }
    i = j;  // the final byte, or the end when the sequence is cut off
    if (j >= b.size()) break;
    int code = 0;
    switch (b[j]) {
      case 'A': code = key::up; break;
      case 'B': code = key::down; break;
      case 'C': code = key::right; break;
      case 'D': code = key::left; break;
      case 'H': code = key::home; break;
      case 'F': code = key::end; break;
      case 'Z': code = csi ? key::sh_tab : 0; break;
      case '~':
        if (!csi) break;
        switch (param) {
          case 1: case 7: code = key::home; break;
          case 2: code = key::ins; break;
          case 3: code = key::del; break;
          case 4: case 8: code = key::end; break;
          case 5: code = key::pg_up; break;
          case 6: code = key::pg_dn; break;
          default: break;
        }
        break;
      default: break;
    }
    if (code) keys.push_back(code);
  }
  return keys;
}

bool input_possible() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return !q.buffer.empty() || key_scripted_locked(q) || live_source_locked(q) != nullptr;
}

int64_t event_code_of_key(int key) {
  for (const KeyPair& p : kKeyPairs)
    if (p.key == key) return p.event;
  if (int64_t e = special_key_event(key)) return e;
  return key;
}

int key_of_event_code(int64_t code) {
  for (const KeyPair& p : kKeyPairs)
    if (p.event == code) return p.key;
  for (const auto& row : kFunctionKeys)
    for (int k : row)
      if (special_key_event(k) == code) return k;
  for (int k : kAltLetters)
    if (special_key_event(k) == code) return k;
  for (int k : kAltDigits)
    if (special_key_event(k) == code) return k;
  return static_cast<int>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX));
}

int read_key(double seconds, std::string_view routine) { return take_key(seconds, routine).code; }

Key take_key(double seconds, std::string_view routine) {
  Queue& q = queue();
  const bool look = seconds == 0;
  {
    std::lock_guard lock(q.mutex);
    Key k;
    switch (ready_locked(q, look, true, k)) {
      case Ready::key: return remember_locked(q, k);
      case Ready::paused: return Key{};
      case Ready::none: break;
    }
  }
  const bool forever = seconds < 0 || std::isnan(seconds);
  std::shared_ptr<KeySource> src = live_source();
  if (!src) {
    if (forever) raise_no_input(routine);
    return Key{};
  }
  using Clock = std::chrono::steady_clock;
  // Far waits count as waits without end as far as the clock goes.
  const double limit = forever ? 0 : std::min(seconds, 1e7);
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  for (;;) {
    int slice = kSliceMs;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      slice = static_cast<int>(std::clamp<int64_t>(left, 0, kSliceMs));
    }
    bool closed = false;
    if (std::optional<Key> k = read_source(src, slice, closed)) return remember(*k);
    {
      std::lock_guard lock(q.mutex);
      Key k;
      if (ready_locked(q, false, true, k) == Ready::key) return remember_locked(q, k);
    }
    if (closed) {
      if (forever) raise_no_input(routine);
      return Key{};
    }
    if (!forever && Clock::now() >= deadline) return Key{};
  }
}

int next_key() { return peek_key().code; }

Key peek_key() {
  Queue& q = queue();
  std::shared_ptr<KeySource> src;
  {
    std::lock_guard lock(q.mutex);
    Key k;
    switch (ready_locked(q, true, false, k)) {
      case Ready::key: return k;
      case Ready::paused: return Key{};
      case Ready::none: break;
    }
    src = live_source_locked(q);
  }
  if (!src) return Key{};
  bool closed = false;
  std::optional<Key> k = read_source(src, 0, closed);
  if (!k) return Key{};
  std::lock_guard lock(q.mutex);
  q.buffer.push_back(*k);  // typed ahead: the next read takes it
  return q.buffer.front();
}

bool key_waiting() {
  Queue& q = queue();
  std::shared_ptr<KeySource> src;
  {
    std::lock_guard lock(q.mutex);
    if (!q.buffer.empty()) return true;
    if (!q.keys.empty()) return q.keys.front().idle == 0;
    src = live_source_locked(q);
  }
  if (!src) return false;
  bool closed = false;
  std::optional<Key> k = read_source(src, 0, closed);
  if (!k) return false;
  std::lock_guard lock(q.mutex);
  q.buffer.push_back(*k);  // typed ahead: the next read takes it
  return true;
}

int last_key() { return last_taken_key().code; }

Key last_taken_key() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.last;
}

void note_key_taken(Key key) { remember(key); }

uint64_t keys_taken() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.taken;
}

void stuff_keys(std::span<const int> keys) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.buffer.clear();
  for (int k : keys) q.buffer.emplace_back(k);
}

void clear_typeahead() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.buffer.clear();
}

size_t typeahead_count() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.buffer.size();
}

namespace {
struct KeyBlocks {
  std::mutex mutex;
  std::map<int, Value> blocks;
};
KeyBlocks& key_blocks() {
  static KeyBlocks* k = new KeyBlocks;  // never destroyed: blocks may outlive static teardown
  return *k;
}

// SetKey(nKey[, bBlock]): answers the block bound before; a second argument (a
// block or NIL) replaces the binding.
Value fn_setkey(Call& c) {
  Value k = c.arg(1), b = c.arg(2);
  if (!k.is_num() || !(b.is_nil() || b.is_block())) {
    raise_args_of("SETKEY", c);
    return Value();
  }
  if (c.count() < 2) return key_block(static_cast<int>(k.as_int()));
  return set_key_block(static_cast<int>(k.as_int()), b);
}
}  // namespace

Value key_block(int key) {
  KeyBlocks& k = key_blocks();
  std::lock_guard lock(k.mutex);
  return bound_block(k.blocks, key);
}

Value set_key_block(int key, Value block) {
  KeyBlocks& k = key_blocks();
  std::lock_guard lock(k.mutex);
  return rebind_block(k.blocks, key, std::move(block));
}

void clear_key_blocks() {
  std::map<int, Value> drop;  // released outside the lock
  KeyBlocks& k = key_blocks();
  std::lock_guard lock(k.mutex);
  drop.swap(k.blocks);
}

void reset_keyboard() {
  clear_key_blocks();
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.buffer.clear();
  q.keys.clear();
  q.scripted = false;
  q.last = Key{};
  q.source = nullptr;
  q.stdin_source = nullptr;
  q.terminal = false;
  q.closed = false;
}

void register_keyboard_functions() {
  define_builtin("INKEY", fn_inkey, 2);
  define_builtin("LASTKEY", fn_lastkey, 0);
  define_builtin("NEXTKEY", fn_nextkey, 0);
  define_builtin("__KEYBOARD", fn_keyboard, 1);
  define_builtin("SETKEY", fn_setkey, 2);
}

}  // namespace cvn::screen
