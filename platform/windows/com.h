// Automation objects of the simulated system: objects reached through 32-bit
// interface tokens (the interface range of the handle table) with a reference
// count, members found by name, the one road every property read, write and
// method call takes (logged per object, with faults a test can inject), the
// class registry behind ProgIDs, and the hosting of controls in windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn::windows {

class ComObject;
using ComPtr = std::shared_ptr<ComObject>;

// HRESULTs, as the signed 32-bit codes callers see.
namespace hresult {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t kMemberNotFound = static_cast<int32_t>(0x80020003u);
inline constexpr int32_t kTypeMismatch = static_cast<int32_t>(0x80020005u);
inline constexpr int32_t kBadIndex = static_cast<int32_t>(0x8002000Bu);
inline constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154u);
inline constexpr int32_t kBusy = static_cast<int32_t>(0x800700AAu);       // ERROR_BUSY
inline constexpr int32_t kCancelled = static_cast<int32_t>(0x800704C7u);  // ERROR_CANCELLED
}  // namespace hresult

// A call that failed inside an object: thrown by members, turned into a
// runtime error by the automation layer.
struct ComError {
  int32_t os_code = hresult::kFail;
  std::string description;
};

// A value crossing into or out of an object: a plain runtime value (never an
// object of the runtime), or an automation object.
struct Variant {
  Value value;
  ComPtr object;

  Variant() = default;
  Variant(Value v) : value(std::move(v)) {}  // NOLINT: values convert freely
  Variant(ComPtr o) : object(std::move(o)) {}  // NOLINT
  bool is_object() const { return object != nullptr; }
  bool is_nil() const { return !object && value.is_nil(); }
};

// What a member is; a late-bound send without arguments reads a property and
// calls a method.
enum class MemberKind { none, property, method };

// A member's name as the caller gives it: the text, and the text's symbol when
// the caller has one (a late-bound send has), which finds a declared member
// without comparing text. Two words, so it travels in registers.
class MemberName {
 public:
  MemberName(std::string_view t, Symbol s = 0)  // NOLINT: names convert freely
      : data_(t.data()), size_(static_cast<uint32_t>(t.size())), sym_(s) {}
  MemberName(const char* t) : MemberName(std::string_view(t)) {}         // NOLINT
  MemberName(const std::string& t) : MemberName(std::string_view(t)) {}  // NOLINT
  std::string_view text() const { return {data_, size_}; }
  Symbol sym() const { return sym_; }

 private:
  const char* data_;
  uint32_t size_;
  Symbol sym_;
};

// A value as a call log keeps it: objects by weak reference, so a log never
// keeps an object alive (an object passed to its own method would otherwise
// hold itself through its log).
struct LoggedValue {
  Value value;
  std::weak_ptr<ComObject> object_ref;
  bool was_object = false;

  LoggedValue() = default;
  LoggedValue(const Variant& v)  // NOLINT: every variant is logged
      : value(v.value), object_ref(v.object), was_object(v.object != nullptr) {}
  // The same into a value the log keeps, as an entry overwritten in place is.
  LoggedValue& operator=(const Variant& v) {
    value = v.value;
    if (v.object || !object_ref.expired()) object_ref = v.object;
    was_object = v.object != nullptr;
    return *this;
  }
  bool is_object() const { return was_object; }
  bool is_nil() const { return !was_object && value.is_nil(); }
  // The object while it lives; nullptr once it has gone.
  ComPtr object() const { return object_ref.lock(); }
};

// One entry of an object's call log.
enum class ComOp { get, put, call };
struct ComCall {
  ComOp op = ComOp::get;
  std::string name;
  std::vector<LoggedValue> args;  // for a put: the index arguments, then the value
  std::optional<LoggedValue> result;
  std::optional<int32_t> failed;  // the os code of a failed call
  std::string_view route;         // how the caller reached it ("GetProperty", "late", "base", ...)
  bool marshalling = true;        // the caller's UseMarshalling at the time
};

// An object's call log: its newest kLimit calls, oldest first. Once full, a
// new call overwrites the oldest entry in place, reusing the storage of its
// strings and argument list: the log is on the road of every call.
class CallLog {
 public:
  static constexpr size_t kLimit = 4096;

  class const_iterator {
   public:
    using value_type = ComCall;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    const_iterator(const CallLog* log, size_t i) : log_(log), i_(i) {}
    const ComCall& operator*() const { return (*log_)[i_]; }
    const ComCall* operator->() const { return &(*log_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const CallLog* log_ = nullptr;
    size_t i_ = 0;
  };

  size_t size() const { return ring_.size(); }
  bool empty() const { return ring_.empty(); }
  // The i-th call, oldest first.
  const ComCall& operator[](size_t i) const {
    const size_t j = start_ + i;
    return ring_[j < ring_.size() ? j : j - ring_.size()];
  }
  const ComCall& front() const { return (*this)[0]; }
  const ComCall& back() const { return (*this)[ring_.size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, ring_.size()}; }
  void clear() {
    ring_.clear();
    start_ = 0;
  }
  // The entry a new call fills: a fresh one until the log is full (it grows
  // with its calls, since most objects see only a few and a bar makes
  // thousands of them), then the oldest, still holding what it held.
  ComCall& next() {
    if (ring_.size() < kLimit) return ring_.emplace_back();
    ComCall& oldest = ring_[start_];
    start_ = start_ + 1 == kLimit ? 0 : start_ + 1;
    return oldest;
  }

 private:
  std::vector<ComCall> ring_;  // the oldest at start_
  size_t start_ = 0;
};

// An automation object. Each kind answers its own members by name (matched
// without regard to case). Members throw ComError for a failing call.
class ComObject : public std::enable_shared_from_this<ComObject> {
 public:
  virtual ~ComObject() = default;

  // For logs and messages: "SBarCtrl", "Panel", "Picture"...
  virtual std::string_view type_name() const = 0;
  virtual MemberKind member_kind(MemberName name) const = 0;
  // nullopt: the object has no such member (the caller reports not understood).
  virtual std::optional<Variant> get(MemberName name, std::span<const Variant> args) = 0;
  virtual bool put(MemberName name, std::span<const Variant> args, const Variant& value) = 0;
  virtual std::optional<Variant> call(MemberName name, std::span<Variant> args) = 0;
  // QueryInterface: whether the object answers to an interface id ("{...}", any case).
  virtual bool supports(std::string_view iid) const {
    (void)iid;
    return false;
  }

  // The log of calls through com_get/com_put/com_call.
  const CallLog& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }

 private:
  friend struct ComLogAccess;
  CallLog calls_;
};

// A ComObject whose members are declared in a table: stored properties (read
// and write, with an optional hook run after a write), computed properties
// (a getter and an optional setter) and methods. A property called as a
// method answers its value. Most simulated objects are one.
class DispatchObject : public ComObject {
 public:
  using Getter = std::function<Variant(std::span<const Variant> args)>;
  using Setter = std::function<void(std::span<const Variant> args, const Variant& value)>;
  using Method = std::function<Variant(std::span<Variant> args)>;

  MemberKind member_kind(MemberName name) const override;
  std::optional<Variant> get(MemberName name, std::span<const Variant> args) override;
  bool put(MemberName name, std::span<const Variant> args, const Variant& value) override;
  std::optional<Variant> call(MemberName name, std::span<Variant> args) override;

  // The stored value of a property declared with `stored` (for the object's own code).
  Variant& field(std::string_view name);

 protected:
  // A stored property; `after` runs after each write (layout, repaint...).
  void stored(std::string name, Variant initial, std::function<void()> after = nullptr);
  // A read-only property when `set` is empty (a write fails with kMemberNotFound).
  void computed(std::string name, Getter get, Setter set = nullptr);
  void method(std::string name, Method fn);

 private:
  struct Member {
    std::string name;
    MemberKind kind = MemberKind::none;
    Variant value;
    std::function<void()> after;
    Getter getter;
    Setter setter;
    Method fn;
  };
  Member* find(MemberName name);
  const Member* find(MemberName name) const;
  std::vector<Member> members_;
  // The members' symbols, in step with members_ up to its size; made on the
  // first lookup by symbol (late-bound sends, which run under the runtime lock).
  void make_symbols() const;
  mutable std::vector<Symbol> syms_;
};

// Tokens. A token holds references to one object; every wrapper of the object
// holds one. `com_token` answers the object's live token with one more
// reference (a new token when it has none), so all wrappers alive at a time
// share one token.
uint32_t com_token(const ComPtr& object);
// A new token for `object`, holding one reference; 0 when no token is left.
uint32_t com_register(ComPtr object);
// The object behind a live token; nullptr (last error set) for anything else.
ComPtr com_object(uint32_t token);
// AddRef and Release: the new count, 0 for a token that is not live. The last
// Release ends the token and lets the token's hold on the object go.
uint32_t com_add_ref(uint32_t token);
uint32_t com_release(uint32_t token);
uint32_t com_ref_count(uint32_t token);  // for tests; 0 when not live

// The one road to members: logs the call on the object, applies injected
// faults, and answers nullopt (get, call) or false (put) when the object has
// no such member. Throws ComError when the call fails.
struct ComRoute {
  std::string_view route = "late";  // a literal: the log keeps it as it is
  bool marshalling = true;
};
std::optional<Variant> com_get(ComObject& object, MemberName name, std::span<const Variant> args,
                               const ComRoute& how = {});
bool com_put(ComObject& object, MemberName name, std::span<const Variant> args, const Variant& value,
             const ComRoute& how = {});
std::optional<Variant> com_call(ComObject& object, MemberName name, std::span<Variant> args,
                                const ComRoute& how = {});

// Faults for tests. A fault matches calls of `name` (any name when empty) on
// `object` (any object when null); it skips `skip` matching calls, then acts
// on the next `times` ones (0: on all): it fails them with `os_code`, or, with
// `answer_nil`, answers NIL without calling the member. The name "Create"
// with a `progid` matches create_object, "QueryInterface" matches
// com_query_interface.
struct ComFault {
  const ComObject* object = nullptr;
  std::string progid{};
  std::string name{};
  int skip = 0;
  int times = 1;
  bool answer_nil = false;
  int32_t os_code = hresult::kFail;
};
void com_inject_fault(ComFault fault);
void com_clear_faults();

// ProgIDs (matched without regard to case) and the objects they make.
using ComFactory = std::function<ComPtr()>;
void register_progid(std::string progid, ComFactory make);
// A new object; throws ComError (kClassNotRegistered, or an injected fault).
ComPtr create_object(std::string_view progid);
// QueryInterface: the same object when it supports `iid`; throws ComError
// (kNoInterface, or an injected fault) otherwise.
ComPtr com_query_interface(const ComPtr& object, std::string_view iid);

// Hosted controls. The host (the automation layer's control part) makes a
// window for the control and attaches it with a site; the control draws into
// that window's pixels from its own message procedure, takes its pointer and
// key messages, and fires its events through the site.
struct ControlSize {
  int width = 0, height = 0;
};

// A rectangle a control asks for, in its window's client pixels as they are
// now (y down): {0, 0, w, h} keeps the window's top-left corner.
struct ControlRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ControlRect&) const = default;
};

class ControlSite {
 public:
  virtual ~ControlSite() = default;
  // A control event. The site may write into `args` (arguments by reference,
  // such as a Cancel flag) before it returns.
  virtual void fire_event(int dispid, std::span<Variant> args) = 0;
  // The control asks for another position rectangle. The host decides; the
  // answer is whether the control's window has that size now. A site that
  // places nothing keeps the window as it is.
  virtual bool request_pos_rect(const ControlRect& rect) {
    (void)rect;
    return false;
  }
};

class HostedControl : public DispatchObject {
 public:
  // The window the control lives in; the control pushes its message procedure
  // on it. Called once, by the host's Create.
  virtual void attach(uint32_t hwnd, ControlSite* site);
  // Before the window goes: the control forgets its window and site.
  virtual void detach();
  // The size the control takes when the host asks for {-1, -1}.
  virtual ControlSize natural_size() const { return {100, 30}; }
  // Design mode (the host's SetDesignMode); some properties are written only then.
  virtual void set_design_mode(bool on) { design_mode_ = on; }
  bool design_mode() const { return design_mode_; }
  // Restores the control's persisted state; false when the bytes are not its.
  virtual bool load_from_stream(std::string_view bytes) {
    (void)bytes;
    return false;
  }

  // The name of an event the host delivers as a call of the part's method of
  // that name (after the blocks subscribed to it); empty for the others.
  virtual std::string_view event_method(int dispid) const {
    (void)dispid;
    return {};
  }

  uint32_t hwnd() const { return hwnd_; }
  ControlSite* site() const { return site_; }

 protected:
  // Fires an event through the site (nothing when detached).
  void fire(int dispid, std::span<Variant> args);
  void fire(int dispid) { fire(dispid, {}); }
  // Marks the window for repainting.
  void repaint();
  // Asks the site for another rectangle (ControlSite::request_pos_rect);
  // false when detached or not given.
  bool ask_pos_rect(const ControlRect& rect);

 private:
  uint32_t hwnd_ = 0;
  ControlSite* site_ = nullptr;
  bool design_mode_ = false;
};

// Forgets the injected faults (test set-up).
void reset_com();

}  // namespace cvn::windows
