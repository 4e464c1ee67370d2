// The macro compiler's entry points: compile_block, macro_eval, Type(), the cache
// of compiled texts and the compile log.
#include "platform/runtime/macro.h"
#include "platform/runtime/work_area_hooks.h"

#include <cctype>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/macro_nodes.h"
#include "platform/runtime/macro_parser.h"
#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

using macro::CompiledOrError;
using macro::Unit;

std::atomic<bool> g_assign_public{false};

// The log keeps the newest texts only, so a long-running program does not grow it.
constexpr size_t kLogLimit = 10000;

// All threads share one log, so each use of texts takes the mutex first. A deque lets the oldest
// text leave the front as a new one joins the back.
struct Log {
  std::mutex mutex;
  std::deque<std::string> texts;
};

Log& log() {
  static Log l;
  return l;
}

void log_text(std::string_view text) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  // Dropping before adding keeps the size within the limit: with 10000 texts held, the oldest goes
  // and the new one makes 10000 again.
  if (l.texts.size() >= kLogLimit) l.texts.pop_front();
  l.texts.emplace_back(text);
}

// is_transparent, together with equal_to<> in the map, lets find take a string_view as it is,
// without building a std::string for the lookup.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Two generations: when the newer one fills up it becomes the older one and the
// oldest is dropped; a hit in the older generation moves up. Bounded, and texts
// in use stay.
struct Cache {
  using Map = std::unordered_map<std::string, std::shared_ptr<const Unit>, TextHash, std::equal_to<>>;
  // kEntries and kBytes bound the younger generation alone; with the older one beside it the cache
  // can hold about twice as much.
  static constexpr size_t kEntries = 2048;
  static constexpr size_t kBytes = size_t{8} << 20;
  static constexpr size_t kLongestText = size_t{64} << 10;
  std::mutex mutex;
  Map young, old;
  size_t young_bytes = 0;

  std::shared_ptr<const Unit> find(std::string_view text) {
    std::lock_guard lock(mutex);
    if (auto it = young.find(text); it != young.end()) return it->second;
    if (auto it = old.find(text); it != old.end()) {
      std::shared_ptr<const Unit> u = it->second;
      // The unit is copied out and the entry erased before insert_locked runs, because that call
      // may replace the whole of old and leave the iterator dangling.
      old.erase(it);
      insert_locked(text, u);
      return u;
    }
    return nullptr;
  }

  void insert(std::string_view text, std::shared_ptr<const Unit> u) {
    // A text over 64 KiB is never stored, so each use of it parses it again.
    if (text.size() > kLongestText) return;
    std::lock_guard lock(mutex);
    insert_locked(text, std::move(u));
  }

  // The caller must hold the mutex. It is not recursive, so taking it again here would hang find
  // and insert.
  void insert_locked(std::string_view text, std::shared_ptr<const Unit> u) {
    if (young.size() >= kEntries || young_bytes >= kBytes) {
      old = std::move(young);
      // A moved-from map has no promised content, so young gets a fresh one before its count
      // restarts at zero.
      young = Map();
      young_bytes = 0;
    }
    // The charge is an estimate: a 64 KiB text counts 262208 bytes, so 32 of them pass the 8 MiB
    // bar and the next insert turns the generations. A text already present is not charged twice.
    if (young.try_emplace(std::string(text), std::move(u)).second) young_bytes += text.size() * 4 + 64;
  }

  void clear() {
    std::lock_guard lock(mutex);
    young.clear();
    old.clear();
    young_bytes = 0;
  }
};

Cache& cache() {
  static Cache c;
  return c;
}

// Through the cache; `log_always` logs hits too.
CompiledOrError compile_cached(std::string_view text, bool log_always) {
  if (log_always) log_text(text);
  CompiledOrError r;
  r.unit = cache().find(text);
  if (r.unit) return r;
  if (!log_always) log_text(text);
  r = macro::parse_text(text);
  // Only a text that compiles is cached; a failing one is parsed and logged again at every use.
  if (r.unit) cache().insert(text, r.unit);
  return r;
}

Value self_here() {
  const Frame* f = current_frame();
  return f && f->call ? f->call->self() : Value();
}

Value fn_type(Call& c) {
  if (!c.arg(1).is_str()) {
    Value r = raise_args_of("TYPE", c);
    // The error handler may answer a substitute; it counts only when it is a string, otherwise
    // Type() gives "U".
    return r.is_str() ? r : Value::str("U");
  }
  return Value::str(macro_type(c.arg(1).as_str()));
}

}  // namespace

namespace macro {

CompiledOrError compile_for_macro(std::string_view text) { return compile_cached(text, false); }

Value raise_compile_error(const CompiledOrError& r, std::string_view text) {
  std::string shown(text.substr(0, 200));
  // The message shows at most 200 characters and marks the cut, while args below carries the whole
  // text.
  if (shown.size() < text.size()) shown += "...";
  auto kind = r.gen_code == gen::complexity ? err::macro_too_complex
              : r.gen_code == gen::memory   ? err::macro_no_memory
                                            : err::macro_bad_syntax;
  return raise({kind, r.message, shown}, {.operation = "&", .args = Value::array({Value::str(text)}), .can_substitute = true});
}

bool assign_creates_public() { return g_assign_public.load(std::memory_order_relaxed); }

}  // namespace macro

Value compile_block(std::string_view text) {
  CompiledOrError r = compile_cached(text, true);
  if (!r.unit) return macro::raise_compile_error(r, text);
  auto* b = new macro::MacroBlock();
  Rc<BlockData> keep(b);
  // def points into the unit, so it is set while r.unit still holds it; the block then keeps the
  // unit itself, which keeps def valid after the cache drops the entry.
  b->def = r.unit->block ? r.unit->block : &r.unit->top;
  b->unit = std::move(r.unit);
  b->self = self_here();
  b->text = std::string(text);
  std::string maker = proc_name(0);
  // A block compiled in a routine FOO is named "(b)FOO".
  b->frame_name = "(b)" + (maker.empty() ? std::string("MAIN") : maker);
  b->scope = current_scope();
  return Value::block(std::move(keep));
}

Value macro_eval(std::string_view text) {
  CompiledOrError r = compile_cached(text, true);
  if (!r.unit) return macro::raise_compile_error(r, text);
  return macro::run_unit(r.unit, self_here(), nullptr);
}

namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_identifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A memo field has no value type of its own: Type() tells it by the field.
bool names_memo_field(std::string_view text) {
  WorkAreaHooks* hooks = work_area_hooks();
  if (!hooks) return false;
  text = trim_blanks(text);
  int area = hooks->current_area();
  size_t arrow = text.find("->");
  if (arrow != std::string_view::npos) {
    std::string_view alias = trim_blanks(text.substr(0, arrow));
    text = trim_blanks(text.substr(arrow + 2));
    // M-> and MEMVAR-> name variables, so no field can be meant; FIELD-> and _FIELD-> keep the
    // current area, and another alias is looked up.
    if (!is_identifier(alias) || iequals(alias, "M") || iequals(alias, "MEMVAR")) return false;
    if (!iequals(alias, "FIELD") && !iequals(alias, "_FIELD")) area = hooks->area_of_alias(alias);
  }
  if (area <= 0 || !is_identifier(text)) return false;
  int pos = hooks->field_pos(area, text);
  return pos > 0 && hooks->field_type(area, pos) == 'M';
}

}  // namespace

std::string macro_type(std::string_view text) {
  if (names_memo_field(text)) {
    // This answer never reaches compile_cached, which logs the other texts, so the text is logged
    // here.
    log_text(text);
    return "M";
  }
  CompiledOrError r = compile_cached(text, true);
  if (!r.unit) return "U";
  Value self = self_here();
  // The expression is really run to learn its type, so its side effects happen. An evaluation that
  // ends in a break gives "U".
  Outcome o = guarded(break_block(), [&] { return macro::run_unit(r.unit, self, nullptr); });
  if (o.broke) return "U";
  return std::string(1, o.value.letter());
}

std::vector<std::string> compile_log() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return std::vector<std::string>(l.texts.begin(), l.texts.end());
}

void clear_compile_log() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.texts.clear();
}

void clear_macro_cache() { cache().clear(); }

void set_assign_creates_public(bool on) { g_assign_public.store(on, std::memory_order_relaxed); }

void register_macro_functions() { define_builtin("TYPE", fn_type, 1); }

}  // namespace cvn
