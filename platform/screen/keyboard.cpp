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
#include "platform/runtime/observation_log.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/symbols.h"
#include "platform/screen/block_table.h"
#include "platform/screen/key_decoder.h"

namespace cvn::screen {

namespace {

struct NamedKey {
  const char* name;  // upper case, without "-" or "+"
  Key key;
};

// The function keys' modifiers, their event bits and their names' prefixes.
constexpr key::Mod kFunctionMods[4] = {key::Mod::none, key::Mod::shift, key::Mod::ctrl, key::Mod::alt};
constexpr int64_t kFunctionShifts[4] = {0, event_key::shift, event_key::ctrl, event_key::alt};
constexpr const char* kFunctionPrefixes[4] = {"", "SH", "CTRL", "ALT"};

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
    // Shift with a cursor key: the text screen reads the plain key, an event
    // carries the Shift bit.
    {"SHUP", {key::up, event_key::shift + event_key::up}},
    {"SHDOWN", {key::down, event_key::shift + event_key::down}},
    {"SHLEFT", {key::left, event_key::shift + event_key::left}},
    {"SHRIGHT", {key::right, event_key::shift + event_key::right}},
    {"SHHOME", {key::home, event_key::shift + event_key::home}},
    {"SHEND", {key::end, event_key::shift + event_key::end}},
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
    for (int f = 1; f <= 12; ++f)
      if (key::fn(f, kFunctionMods[s]) == key) return kFunctionShifts[s] + event_key::f1 + f - 1;
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
    if (key::alt(c) == key) return event_key::alt + event_key::virtual_key + c;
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
    if (const int code = key::alt(n[3])) return ScriptedKey(code);
  }
  for (int s = 0; s < 4; ++s) {
    const std::string_view prefix = kFunctionPrefixes[s];
    if (n.compare(0, prefix.size(), prefix) != 0 || n.size() < prefix.size() + 2 || n[prefix.size()] != 'F') continue;
    const int f = to_number(std::string_view(n).substr(prefix.size() + 1), ok);
    if (ok && f >= 1 && f <= 12) return ScriptedKey(key::fn(f, kFunctionMods[s]));
  }
  return std::nullopt;
}

// The pointer actions' names (upper case), how many coordinates each takes,
// and whether a payload (the dropped text or file names) follows them.
struct NamedPointer {
  const char* name;
  PointerInput::Kind kind;
  int coordinates;
  const char* form;
  bool payload = false;
};
constexpr NamedPointer kNamedPointers[] = {
    {"CLICK", PointerInput::Kind::Click, 2, "X,Y"},
    {"RCLICK", PointerInput::Kind::RClick, 2, "X,Y"},
    {"DBLCLICK", PointerInput::Kind::DblClick, 2, "X,Y"},
    {"MOVE", PointerInput::Kind::Move, 2, "X,Y"},
    {"DRAG", PointerInput::Kind::Drag, 4, "X1,Y1,X2,Y2"},
    {"DROP", PointerInput::Kind::Drop, 2, "X,Y,TEXT", true},
    {"DROPFILES", PointerInput::Kind::DropFiles, 2, "X,Y,PATH;PATH", true},
};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The names of a DropFiles payload, split at ";"; empty when it names none.
std::vector<std::string> file_names(std::string_view payload) {
  std::vector<std::string> out;
  for (;;) {
    const size_t semicolon = payload.find(';');
    if (const std::string_view name = trim_blanks(payload.substr(0, semicolon)); !name.empty())
      out.emplace_back(name);
    if (semicolon == std::string_view::npos) return out;
    payload.remove_prefix(semicolon + 1);
  }
}

// A braced pointer action ("Click 10,20", "drag 1,2, 3,4", "Drop 5,6,text"):
// nullopt when the name is none of theirs; `bad` says why when it is one but
// its coordinates (or its payload) are wrong.
std::optional<PointerInput> pointer_of_name(std::string_view given, std::string& bad) {
  // The blanks before the name go; a payload is taken as written to the end.
  const std::string_view lead = given.substr(std::min(given.find_first_not_of(' '), given.size()));
  const std::string_view trimmed = trim_blanks(lead);
  const size_t blank = lead.find(' ');
  const std::string word = upper(lead.substr(0, blank));
  const NamedPointer* named = nullptr;
  for (const NamedPointer& p : kNamedPointers)
    if (word == p.name) named = &p;
  if (!named) return std::nullopt;
  std::string_view rest = blank == std::string_view::npos ? std::string_view() : lead.substr(blank + 1);
  int values[4] = {};
  int n = 0;
  bool ok = true;
  std::optional<std::string_view> payload;
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = trim_blanks(rest.substr(0, comma));
    // Digits only: to_number would take a sign.
    ok = n < named->coordinates && !piece.empty() && piece[0] >= '0' && piece[0] <= '9';
    if (ok) values[n] = to_number(piece, ok);
    if (!ok || values[n++] > kMaxPointerCoordinate) {
      ok = false;
      break;
    }
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
    if (named->payload && n == named->coordinates) {
      payload = rest;
      break;
    }
  }
  PointerInput p{named->kind, values[0], values[1], values[2], values[3]};
  if (ok && named->payload) {
    ok = payload.has_value();
    if (ok && p.kind == PointerInput::Kind::Drop) p.text = std::string(*payload);
    if (ok && p.kind == PointerInput::Kind::DropFiles) ok = !(p.files = file_names(*payload)).empty();
  }
  if (!ok || n != named->coordinates) {
    bad = "{" + std::string(trimmed) + "}: " + std::string(trimmed.substr(0, blank)) + " needs " + named->form +
          " in desktop pixels (0.." + std::to_string(kMaxPointerCoordinate) + ", y from the top)";
    return std::nullopt;
  }
  return p;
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
  PointerHandler pointer_handler;
  ObservationLog<PointerRecord> pointers;  // its own lock
};

Queue& queue() {
  static auto* q = new Queue;  // never destroyed: threads may still read at exit
  return *q;
}

enum class Ready { key, none, paused, pointer };

// The next buffered or scripted key. A look stops at a scripted pause and uses
// one of its looks up; a wait drops pauses and goes on to the key behind them.
// A pointer action in front is taken into `pointer` (Ready::pointer) by a take;
// a peek stops before it.
Ready ready_locked(Queue& q, bool look, bool take, Key& out, PointerInput* pointer = nullptr) {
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
  if (const std::optional<PointerInput>& p = q.keys.front().pointer) {
    if (!take) return Ready::paused;
    *pointer = *p;
    q.keys.pop_front();
    return Ready::pointer;
  }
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
    Unlocked waiting;  // a key source waits outside the runtime
    std::lock_guard lock(q.reader);
    k = src->read_key(timeout_ms, closed);
  }
  if (closed) {
    std::lock_guard lock(q.mutex);
    if (q.source == src || (!q.source && q.stdin_source == src)) q.closed = true;
  }
  return k;
}

// Hands a taken pointer action to the handler (outside the queue's lock: the
// handler sends window messages that run the program's code).
void deliver_pointer(const PointerInput& p) {
  Queue& q = queue();
  PointerHandler handler;
  {
    std::lock_guard lock(q.mutex);
    handler = q.pointer_handler;
  }
  q.pointers.add({p, static_cast<bool>(handler)});
  if (handler) handler(p);
}

// Takes a buffered or scripted key, delivering pointer actions on the way; with
// `stop_at_pointer` it answers Ready::pointer after the first one.
Ready take_ready(bool look, bool stop_at_pointer, Key& out) {
  Queue& q = queue();
  for (;;) {
    PointerInput p;
    {
      std::lock_guard lock(q.mutex);
      const Ready r = ready_locked(q, look, true, out, &p);
      if (r == Ready::key) remember_locked(q, out);
      if (r != Ready::pointer) return r;
    }
    deliver_pointer(p);
    if (stop_at_pointer) return Ready::pointer;
  }
}

// Waits are cut into slices so that keys another thread stuffs meanwhile are seen.
constexpr int kSliceMs = 50;

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class StdinKeySource final : public KeySource {
 public:
  std::optional<Key> read_key(int timeout_ms, bool& closed) override {
    if (std::optional<TermInput> in = decoder_.next(now_ms()); in && !in->is_mouse) return in->key;
    if (!eof_) fill(timeout_ms);
    if (std::optional<TermInput> in = decoder_.next(now_ms()); in && !in->is_mouse) return in->key;
    closed = eof_ && !decoder_.pending();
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
    decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), now_ms());
  }
  KeyDecoder decoder_{true, true};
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
    raise_args_of("INKEY", c, err::arg_value);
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
    std::string bad;
    std::optional<ScriptedKey> code;
    if (std::optional<PointerInput> p = pointer_of_name(name, bad)) code = ScriptedKey(*p);
    else if (bad.empty()) code = key_of_name(name);
    if (!code) {
      error = bad.empty() ? "unknown key name {" + std::string(name) + "}" : "bad pointer input " + bad;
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
  for (key::Mod m : kFunctionMods)
    for (int f = 1; f <= 12; ++f)
      if (special_key_event(key::fn(f, m)) == code) return key::fn(f, m);
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
    if (special_key_event(key::alt(c)) == code) return key::alt(c);
  return static_cast<int>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX));
}

int read_key(double seconds, std::string_view routine) { return take_key(seconds, routine).code; }

namespace {

// take_key, and take_key_or_pointer when `pointer` is given.
Key take_input(double seconds, std::string_view routine, bool* pointer) {
  const bool look = seconds == 0;
  {
    Key k;
    switch (take_ready(look, pointer != nullptr, k)) {
      case Ready::key: return k;
      case Ready::paused: return Key{};
      case Ready::pointer: *pointer = true; return Key{};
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
    switch_point();  // a Quit elsewhere ends the wait
    {
      Key k;
      switch (take_ready(false, pointer != nullptr, k)) {
        case Ready::key: return k;
        case Ready::pointer: *pointer = true; return Key{};
        default: break;
      }
    }
    if (closed) {
      if (forever) raise_no_input(routine);
      return Key{};
    }
    if (!forever && Clock::now() >= deadline) return Key{};
  }
}

}  // namespace

Key take_key(double seconds, std::string_view routine) { return take_input(seconds, routine, nullptr); }

Key take_key_or_pointer(double seconds, std::string_view routine, bool& pointer) {
  pointer = false;
  return take_input(seconds, routine, &pointer);
}

void set_pointer_handler(PointerHandler handler) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  std::swap(q.pointer_handler, handler);  // the old one goes outside the lock
}

std::vector<PointerRecord> pointer_log() { return queue().pointers.entries(); }

int next_key() { return peek_key().code; }

Key peek_key() {
  Queue& q = queue();
  std::shared_ptr<KeySource> src;
  {
    std::lock_guard lock(q.mutex);
    Key k;
    switch (ready_locked(q, true, false, k)) {
      case Ready::key: return k;
      case Ready::paused:
      case Ready::pointer: return Key{};  // a peek stops before a pointer action (answered as paused)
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
    if (!q.keys.empty()) return q.keys.front().idle == 0 && !q.keys.front().pointer;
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
  q.pointers.clear();
  PointerHandler handler;  // dropped outside the lock
  std::lock_guard lock(q.mutex);
  std::swap(handler, q.pointer_handler);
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
