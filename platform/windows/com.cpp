// Interface tokens with reference counts, the one road to an object's
// members (call log, injected faults), declared member tables, ProgIDs and
// the hosting of controls.
#include "platform/windows/com.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/windows/handles.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

namespace {

struct ComSlot {
  uint32_t refs = 1;
  ComPtr object;
};

// Guards the reference counts, the object-to-token map, faults and ProgIDs;
// a leaf lock, never held while a member runs.
std::mutex& com_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ComSlot> find_slot(uint32_t token) { return find_as<ComSlot>(token, HandleKind::Interface); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return upper(x) == upper(y); });
}

// Text into a string that keeps its storage: a log entry overwritten in place.
void assign_text(std::string& to, std::string_view text) {
  to.resize(text.size());
  std::copy(text.begin(), text.end(), to.begin());
}

std::string upper_text(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// The live token of each object that has one.
std::unordered_map<const ComObject*, uint32_t>& tokens() {
  static std::unordered_map<const ComObject*, uint32_t> map;
  return map;
}

struct FaultState {
  ComFault fault;
  int seen = 0;  // matching calls so far
};
// How many faults are injected.
std::atomic<size_t> g_fault_count{0};

std::vector<FaultState>& faults() {
  static std::vector<FaultState> list;
  return list;
}

struct FaultHit {
  bool hit = false;
  bool answer_nil = false;
  int32_t os_code = 0;
};

// The first injected fault that acts on a call, each matching one counting it.
FaultHit match_fault(const ComObject* object, std::string_view progid, std::string_view name) {
  std::lock_guard lock(com_mutex());
  for (FaultState& f : faults()) {
    if (f.fault.object && f.fault.object != object) continue;
    if (!f.fault.progid.empty() && !same_name(f.fault.progid, progid)) continue;
    if (!f.fault.name.empty() && !same_name(f.fault.name, name)) continue;
    const int n = f.seen++;
    if (n < f.fault.skip) continue;
    if (f.fault.times != 0 && n >= f.fault.skip + f.fault.times) continue;
    return {true, f.fault.answer_nil, f.fault.os_code};
  }
  return {};
}

// Counts a call against the injected faults; the common case, none, takes no lock.
inline FaultHit take_fault(const ComObject* object, std::string_view progid, std::string_view name) {
  if (g_fault_count.load(std::memory_order_acquire) == 0) return {};
  return match_fault(object, progid, name);
}

std::unordered_map<std::string, ComFactory>& progids() {
  static std::unordered_map<std::string, ComFactory> map;
  return map;
}

}  // namespace

struct ComLogAccess {
  static ComCall& add(ComObject& o) { return o.calls_.next(); }
};

namespace {

// Runs the call (unless an injected fault acts on it), then logs it: a call a
// member makes on its object comes before it in the log. A put logs the value
// written after its index arguments.
template <typename Fn>
auto logged(ComObject& object, ComOp op, MemberName name, std::span<const Variant> args,
            const Variant* written, const ComRoute& how, Fn&& run) -> std::optional<Variant> {
  // Either a result (nullptr: none) or the os code of a failure (nullptr: none).
  const auto record = [&](const Variant* result, const int32_t* failed) {
    ComCall& entry = ComLogAccess::add(object);
    entry.op = op;
    assign_text(entry.name, name.text());
    if (!args.empty() || !entry.args.empty()) entry.args.assign(args.begin(), args.end());
    if (written) entry.args.emplace_back(*written);
    if (!result)
      entry.result.reset();
    else if (entry.result)
      *entry.result = *result;
    else
      entry.result.emplace(*result);
    if (failed)
      entry.failed = *failed;
    else
      entry.failed.reset();
    entry.route = how.route;
    entry.marshalling = how.marshalling;
  };
  const FaultHit fault = take_fault(&object, "", name.text());
  if (fault.hit && !fault.answer_nil) {
    record(nullptr, &fault.os_code);
    throw ComError{fault.os_code, "injected failure of " + std::string(name.text())};
  }
  if (fault.hit) {
    const Variant nil;
    record(&nil, nullptr);
    return nil;
  }
  try {
    std::optional<Variant> result = run();
    record(result ? &*result : nullptr, nullptr);
    return result;
  } catch (const ComError& e) {
    record(nullptr, &e.os_code);
    throw;
  }
}

}  // namespace

// --- DispatchObject ---

DispatchObject::Member* DispatchObject::find(MemberName name) {
  if (name.sym()) {
    if (syms_.size() != members_.size()) [[unlikely]]
      make_symbols();
    for (size_t i = 0; i < members_.size(); ++i)
      if (syms_[i] == name.sym()) return &members_[i];
    return nullptr;
  }
  for (Member& m : members_)
    if (same_name(m.name, name.text())) return &m;
  return nullptr;
}

void DispatchObject::make_symbols() const {
  for (size_t i = syms_.size(); i < members_.size(); ++i) syms_.push_back(intern(members_[i].name));
}

const DispatchObject::Member* DispatchObject::find(MemberName name) const {
  return const_cast<DispatchObject*>(this)->find(name);
}

MemberKind DispatchObject::member_kind(MemberName name) const {
  const Member* m = find(name);
  return m ? m->kind : MemberKind::none;
}

std::optional<Variant> DispatchObject::get(MemberName name, std::span<const Variant> args) {
  Member* m = find(name);
  if (!m || m->kind != MemberKind::property) return std::nullopt;
  if (m->getter) return m->getter(args);
  return m->value;
}

bool DispatchObject::put(MemberName name, std::span<const Variant> args, const Variant& value) {
  Member* m = find(name);
  if (!m || m->kind != MemberKind::property) return false;
  if (m->getter) {
    if (!m->setter) throw ComError{hresult::kMemberNotFound, std::string(name.text()) + " is read-only"};
    m->setter(args, value);
    return true;
  }
  m->value = value;
  if (m->after) m->after();
  return true;
}

// A property called as a method answers its value (its arguments the index),
// as Invoke does for a caller that asks for a method or a property read.
std::optional<Variant> DispatchObject::call(MemberName name, std::span<Variant> args) {
  Member* m = find(name);
  if (!m) return std::nullopt;
  if (m->kind == MemberKind::property) return get(name, args);
  return m->fn(args);
}

Variant& DispatchObject::field(std::string_view name) {
  Member* m = find(name);
  if (!m || m->kind != MemberKind::property || m->getter) throw ComError{hresult::kMemberNotFound, std::string(name)};
  return m->value;
}

void DispatchObject::stored(std::string name, Variant initial, std::function<void()> after) {
  members_.push_back({std::move(name), MemberKind::property, std::move(initial), std::move(after), {}, {}, {}});
}

void DispatchObject::computed(std::string name, Getter get, Setter set) {
  members_.push_back({std::move(name), MemberKind::property, {}, {}, std::move(get), std::move(set), {}});
}

void DispatchObject::method(std::string name, Method fn) {
  members_.push_back({std::move(name), MemberKind::method, {}, {}, {}, {}, std::move(fn)});
}

// --- tokens ---

uint32_t com_register(ComPtr object) {
  const ComObject* key = object.get();
  auto slot = std::make_shared<ComSlot>();
  slot->object = std::move(object);
  const uint32_t token = new_handle(HandleKind::Interface, slot);
  if (token && key) {
    std::lock_guard lock(com_mutex());
    tokens()[key] = token;
  }
  return token;
}

uint32_t com_token(const ComPtr& object) {
  if (!object) return 0;
  uint32_t token = 0;
  {
    std::lock_guard lock(com_mutex());
    auto it = tokens().find(object.get());
    if (it != tokens().end()) token = it->second;
  }
  if (token && com_add_ref(token)) return token;
  return com_register(object);
}

ComPtr com_object(uint32_t token) {
  auto slot = find_slot(token);
  return slot ? slot->object : nullptr;
}

uint32_t com_add_ref(uint32_t token) {
  auto slot = find_slot(token);
  if (!slot) return 0;
  std::lock_guard lock(com_mutex());
  return ++slot->refs;
}

uint32_t com_release(uint32_t token) {
  auto slot = find_slot(token);
  if (!slot) return 0;
  uint32_t left;
  {
    std::lock_guard lock(com_mutex());
    left = --slot->refs;
    if (left == 0) {
      auto it = tokens().find(slot->object.get());
      if (it != tokens().end() && it->second == token) tokens().erase(it);
    }
  }
  // The object goes with the last holder of the slot, outside the lock: a
  // picture's destructor releases its handle.
  if (left == 0) close_handle(token, HandleKind::Interface);
  return left;
}

uint32_t com_ref_count(uint32_t token) {
  auto slot = find_slot(token);
  if (!slot) return 0;
  std::lock_guard lock(com_mutex());
  return slot->refs;
}

// --- the one road ---

std::optional<Variant> com_get(ComObject& object, MemberName name, std::span<const Variant> args,
                               const ComRoute& how) {
  return logged(object, ComOp::get, name, args, nullptr, how, [&] { return object.get(name, args); });
}

bool com_put(ComObject& object, MemberName name, std::span<const Variant> args, const Variant& value,
             const ComRoute& how) {
  auto done = logged(object, ComOp::put, name, args, &value, how, [&]() -> std::optional<Variant> {
    if (!object.put(name, args, value)) return std::nullopt;
    return Variant();
  });
  return done.has_value();
}

std::optional<Variant> com_call(ComObject& object, MemberName name, std::span<Variant> args,
                                const ComRoute& how) {
  return logged(object, ComOp::call, name, args, nullptr, how, [&] { return object.call(name, args); });
}

void com_inject_fault(ComFault fault) {
  std::lock_guard lock(com_mutex());
  faults().push_back({std::move(fault), 0});
  g_fault_count.store(faults().size(), std::memory_order_release);
}

void com_clear_faults() {
  std::lock_guard lock(com_mutex());
  faults().clear();
  g_fault_count.store(0, std::memory_order_release);
}

void register_progid(std::string progid, ComFactory make) {
  std::lock_guard lock(com_mutex());
  progids()[upper_text(progid)] = std::move(make);
}

ComPtr create_object(std::string_view progid) {
  const FaultHit fault = take_fault(nullptr, progid, "Create");
  if (fault.hit) throw ComError{fault.answer_nil ? hresult::kFail : fault.os_code, "injected failure of Create"};
  ComFactory make;
  {
    std::lock_guard lock(com_mutex());
    auto it = progids().find(upper_text(progid));
    if (it != progids().end()) make = it->second;
  }
  if (!make) throw ComError{hresult::kClassNotRegistered, "class not registered: " + std::string(progid)};
  return make();
}

ComPtr com_query_interface(const ComPtr& object, std::string_view iid) {
  const FaultHit fault = take_fault(object.get(), "", "QueryInterface");
  if (fault.hit) throw ComError{fault.answer_nil ? hresult::kNoInterface : fault.os_code, "injected failure of QueryInterface"};
  if (!object || !object->supports(iid)) throw ComError{hresult::kNoInterface, "no such interface"};
  return object;
}

void reset_com() { com_clear_faults(); }

// --- hosted controls ---

void HostedControl::attach(uint32_t hwnd, ControlSite* site) {
  hwnd_ = hwnd;
  site_ = site;
}

void HostedControl::detach() {
  hwnd_ = 0;
  site_ = nullptr;
}

void HostedControl::fire(int dispid, std::span<Variant> args) {
  if (site_) site_->fire_event(dispid, args);
}

void HostedControl::repaint() {
  if (hwnd_) invalidate(hwnd_);
}

bool HostedControl::ask_pos_rect(const ControlRect& rect) { return site_ && site_->request_pos_rect(rect); }

}  // namespace cvn::windows
