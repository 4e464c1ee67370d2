// The application-event queue over the keyboard queue, the event blocks and the
// mouse switch, and their built-in functions.
#include "platform/screen/events.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/no_input.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/screen/app_window.h"
#include "platform/screen/block_table.h"
#include "platform/screen/keyboard.h"

namespace cvn::screen {

namespace {

struct EventQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<AppEventRecord> events;
  AppEventRecord last;
  uint64_t keys_at_last = 0;  // keys_taken() when `last` was taken
  bool mouse = false;
  std::map<int64_t, Value> blocks;
  std::vector<Value> key_hooks;  // EvmRegisterHook(0, b), in order
};

EventQueue& queue() {
  static auto* q = new EventQueue;  // never destroyed: posting threads may outlive statics
  return *q;
}

std::atomic<BeforeWaitHook> g_before_wait{nullptr};
std::atomic<TargetHook> g_default_target{nullptr};
std::atomic<KeyObserver> g_key_observer{nullptr};
std::atomic<KeyInputHook> g_key_input{nullptr};

Value default_target() {
  TargetHook hook = g_default_target.load();
  return hook ? hook() : app_window();
}

void before_wait() {
  if (BeforeWaitHook hook = g_before_wait.load()) hook();
}

// A key as an event: its event code, with the code in mp1; in a GUI program the
// keyboard event of the focused window, with the key's event code in mp1.
constexpr int kAppTypeGui = 3;

bool taken_on_the_way(const Key& key) {
  KeyInputHook hook = g_key_input.load();
  return hook && environment().app_type == kAppTypeGui && hook(key);
}

AppEventRecord key_record(const Key& key) {
  const int64_t code = environment().app_type == kAppTypeGui ? event::keyboard : key.event;
  return {code, Value::integer(key.event), Value(), Value()};
}

Key key_of_event(int64_t code) { return Key(key_of_event_code(code), code); }

// Makes `e` the last event; a key event also becomes LastKey().
// An event as its taker sees it: one without a target names the default target
// (kept out of the queue and the last event, which would otherwise hold it).
AppEventRecord with_target(AppEventRecord e) {
  if (e.code != 0 && e.source.is_nil()) e.source = default_target();
  return e;
}

AppEventRecord remember(AppEventRecord e, bool posted) {
  if (posted) {
    if (e.code > 0 && e.code < event::base) note_key_taken(key_of_event(e.code));
    else if (e.code == event::keyboard && e.mp1.is_num()) note_key_taken(key_of_event(e.mp1.as_int()));
  }
  uint64_t keys = keys_taken();
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  q.last = e;
  q.keys_at_last = keys;
  return with_target(std::move(e));
}

std::optional<AppEventRecord> pop_posted() {
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  if (q.events.empty()) return std::nullopt;
  AppEventRecord e = std::move(q.events.front());
  q.events.pop_front();
  return e;
}

constexpr int kSliceMs = 50;  // posted events are seen this often while a key source waits

void write_back(const Call& c, const AppEventRecord& e) {
  c.set(1, e.mp1);
  c.set(2, e.mp2);
  c.set(3, e.source);
}

// AppEvent(@mp1, @mp2, @oSource[, nTimeout]): nTimeout in hundredths of a second,
// 0 or none waits without end.
Value fn_app_event(Call& c) {
  Value t = c.arg(4);
  if (!(t.is_nil() || t.is_num())) {
    raise_args_of("APPEVENT", c);
    return Value::integer(0);
  }
  double hundredths = t.is_num() ? t.as_num() : 0;
  if (!std::isfinite(hundredths) || hundredths < 0) {
    raise_args_of("APPEVENT", c, err::arg_value);
    return Value::integer(0);
  }
  AppEventRecord e = take_app_event(hundredths == 0 ? kWaitForever : hundredths / 100.0, "APPEVENT");
  write_back(c, e);
  return Value::integer(e.code);
}

Value fn_next_app_event(Call& c) {
  AppEventRecord e = peek_app_event();
  write_back(c, e);
  return Value::integer(e.code);
}

Value fn_last_app_event(Call& c) {
  AppEventRecord e = last_app_event();
  write_back(c, e);
  return Value::integer(e.code);
}

// PostAppEvent(nEvent, mp1, mp2, oSource): true when queued.
Value fn_post_app_event(Call& c) {
  Value n = c.arg(1), src = c.arg(4);
  if (!n.is_num() || !(src.is_nil() || src.is_object())) {
    raise_args_of("POSTAPPEVENT", c);
    return Value::logical(false);
  }
  post_app_event(n.as_int(), c.arg(2), c.arg(3), src);
  return Value::logical(true);
}

// SetAppEvent(nEvent[, bBlock]): answers the block bound before; a second argument
// (a block or NIL) replaces the binding.
Value fn_set_app_event(Call& c) {
  Value n = c.arg(1), b = c.arg(2);
  if (!n.is_num() || !(b.is_nil() || b.is_block())) {
    raise_args_of("SETAPPEVENT", c);
    return Value();
  }
  if (c.count() < 2) return app_event_block(n.as_int());
  return set_app_event_block(n.as_int(), b);
}

// SetMouse([lOn]): answers the state before.
Value fn_set_mouse(Call& c) {
  Value on = c.arg(1);
  if (!(on.is_nil() || on.is_log())) {
    raise_args_of("SETMOUSE", c);
    return Value::logical(mouse_enabled());
  }
  if (on.is_nil()) return Value::logical(mouse_enabled());
  return Value::logical(set_mouse_enabled(on.as_log()));
}

constexpr int64_t kKeyboardHook = 0;

// EvmRegisterHook(nType, bBlock): type 0 is the keyboard; the block runs with
// (nEvent, nKey) for every key the event queue takes. Answers .T. when added
// (a block already registered is not added twice).
Value fn_evm_register_hook(Call& c) {
  const Value type = c.arg(1), block = c.arg(2);
  if (c.count() != 2 || !type.is_num() || !block.is_block()) {
    raise_args_of("EVMREGISTERHOOK", c, c.count() != 2 ? err::arg_count : err::arg_type);
    return Value::logical(false);
  }
  if (type.as_num() != kKeyboardHook) {
    raise_args_of("EVMREGISTERHOOK", c, err::arg_value);
    return Value::logical(false);
  }
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  for (const Value& b : q.key_hooks)
    if (b.identical(block)) return Value::logical(false);
  q.key_hooks.push_back(block);
  return Value::logical(true);
}

// EvmDeregisterHook(nType, bBlock): removes that very block; .F. when it was not registered.
Value fn_evm_deregister_hook(Call& c) {
  const Value type = c.arg(1), block = c.arg(2);
  if (c.count() != 2 || !type.is_num() || !(block.is_block() || block.is_nil())) {
    raise_args_of("EVMDEREGISTERHOOK", c, c.count() != 2 ? err::arg_count : err::arg_type);
    return Value::logical(false);
  }
  if (type.as_num() != kKeyboardHook) {
    raise_args_of("EVMDEREGISTERHOOK", c, err::arg_value);
    return Value::logical(false);
  }
  Value gone;
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  auto it = std::find_if(q.key_hooks.begin(), q.key_hooks.end(), [&](const Value& b) { return b.identical(block); });
  if (it == q.key_hooks.end()) return Value::logical(false);
  gone = std::move(*it);
  q.key_hooks.erase(it);
  return Value::logical(true);
}

}  // namespace

bool run_key_hooks(const Key& key) {
  if (KeyObserver observe = g_key_observer.load()) observe(key);
  std::vector<Value> hooks;
  {
    EventQueue& q = queue();
    std::lock_guard lock(q.mutex);
    hooks = q.key_hooks;
  }
  bool taken = false;
  for (const Value& b : hooks) {
    const Value answer = eval_with(b, Value::integer(event::keyboard), Value::integer(key.event));
    if (answer.is_log() && answer.as_log()) taken = true;  // other answers mean nothing
  }
  return taken;
}

void set_key_observer(KeyObserver observer) { g_key_observer.store(observer); }
void set_key_input_hook(KeyInputHook hook) { g_key_input.store(hook); }

void post_app_event(int64_t code, Value mp1, Value mp2, Value source) {
  EventQueue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    q.events.push_back({code, std::move(mp1), std::move(mp2), std::move(source)});
  }
  q.posted.notify_all();
}

void post_key_event(Key key) { post_app_event(key.event, Value::integer(key.event)); }

size_t app_events_pending() {
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.events.size();
}

bool input_waiting() { return app_events_pending() > 0 || key_waiting(); }

AppEventRecord take_app_event(double seconds, std::string_view routine) {
  using Clock = std::chrono::steady_clock;
  const bool forever = seconds < 0 || std::isnan(seconds);
  const double limit = forever ? 0 : std::min(seconds, 1e7);
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  EventQueue& q = queue();
  for (;;) {
    if (std::optional<AppEventRecord> e = pop_posted()) return remember(std::move(*e), true);
    before_wait();
    if (std::optional<AppEventRecord> e = pop_posted()) return remember(std::move(*e), true);
    auto left_ms = [&] {
      if (forever) return int64_t{kSliceMs};
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      return std::clamp<int64_t>(left, 0, kSliceMs);
    };
    if (input_possible()) {
      // Buffered and scripted keys come at once; a key source is asked for one slice.
      bool pointer = false;
      Key k = take_key_or_pointer(static_cast<double>(left_ms()) / 1000.0, routine, pointer);
      if (k.code != 0 || k.event != 0) {
        if (run_key_hooks(k) || taken_on_the_way(k)) continue;  // a hook or the focused window took the key
        return remember(key_record(k), false);
      }
      if (pointer) continue;  // what its handler posted comes first

    } else if (forever) {
      raise_no_input(routine);
      return {};
    } else if (left_ms() > 0) {
      Unlocked waiting;
      std::unique_lock lock(q.mutex);
      q.posted.wait_for(lock, std::chrono::milliseconds(left_ms()), [&] { return !q.events.empty(); });
    }
    switch_point();  // a Quit elsewhere ends the wait
    if (!forever && Clock::now() >= deadline) {
      if (std::optional<AppEventRecord> e = pop_posted()) return remember(std::move(*e), true);
      return {};
    }
  }
}

AppEventRecord peek_app_event() {
  std::optional<AppEventRecord> front;
  {
    EventQueue& q = queue();
    std::lock_guard lock(q.mutex);
    if (!q.events.empty()) front = q.events.front();
  }
  if (front) return with_target(std::move(*front));
  Key k = peek_key();
  return k.code == 0 && k.event == 0 ? AppEventRecord{} : with_target(key_record(k));
}

AppEventRecord last_app_event() {
  uint64_t keys = keys_taken();
  Key last = last_taken_key();
  EventQueue& q = queue();
  std::optional<AppEventRecord> kept;
  {
    std::lock_guard lock(q.mutex);
    if (keys == q.keys_at_last) kept = q.last;
  }
  return with_target(kept ? std::move(*kept) : key_record(last));
}

Value app_event_block(int64_t code) {
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  return bound_block(q.blocks, code);
}

Value set_app_event_block(int64_t code, Value block) {
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  return rebind_block(q.blocks, code, std::move(block));
}

bool mouse_enabled() {
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.mouse;
}

bool set_mouse_enabled(bool on) {
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  bool was = q.mouse;
  q.mouse = on;
  return was;
}

void set_event_hooks(BeforeWaitHook before_wait, TargetHook target) {
  g_before_wait.store(before_wait);
  g_default_target.store(target);
}

void reset_app_events() {
  // Released outside the lock: dropping a value may run code that posts.
  std::deque<AppEventRecord> events;
  std::map<int64_t, Value> blocks;
  std::vector<Value> hooks;
  AppEventRecord last;
  uint64_t keys = keys_taken();
  EventQueue& q = queue();
  std::lock_guard lock(q.mutex);
  events.swap(q.events);
  blocks.swap(q.blocks);
  hooks.swap(q.key_hooks);
  std::swap(last, q.last);
  q.keys_at_last = keys;
  q.mouse = false;
}

void register_event_functions() {
  define_builtin("POSTAPPEVENT", fn_post_app_event, 4);
  define_builtin("EVMREGISTERHOOK", fn_evm_register_hook, 2);
  define_builtin("EVMDEREGISTERHOOK", fn_evm_deregister_hook, 2);
  define_builtin("APPEVENT", fn_app_event, 4);
  define_builtin("NEXTAPPEVENT", fn_next_app_event, 3);
  define_builtin("LASTAPPEVENT", fn_last_app_event, 3);
  define_builtin("SETAPPEVENT", fn_set_app_event, 2);
  define_builtin("SETMOUSE", fn_set_mouse, 1);
}

}  // namespace cvn::screen
