// The macro compiler's evaluation tree: every node kind, the blocks made from
// macro text, and the run-time rules for fields, aliases and memory variables.
#include "platform/runtime/macro_nodes.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/memvars.h"
#include "platform/runtime/object.h"
#include "platform/runtime/thread_state.h"
#include "platform/runtime/work_area_hooks.h"

namespace cvn::macro {

namespace {

// Child depths must be read before the constructors move their children away. The callers pass
// this to the Node base, which is initialised ahead of the members, so the pointers are still
// whole. Null children count for nothing, and a node with none has depth 1.
int depth_of(std::initializer_list<const Node*> children) {
  int d = 0;
  for (const Node* c : children)
    if (c) d = std::max(d, c->depth);
  return d + 1;
}

// `base` brings in a child that is not in the list, such as the receiver of a message. With base 3
// and children of depth 2 and 5 the result is 6; with no children it is 4. Omitted arguments are
// null and are skipped.
int depth_of(const std::vector<NodePtr>& children, int base = 0) {
  int d = base;
  for (const NodePtr& c : children)
    if (c) d = std::max(d, c->depth);
  return d + 1;
}

// Errors raised here can be substituted: when raise returns, its value is the error block's
// answer, and callers return it as the value of the failed expression.
Value raise_gen(const ErrorText& what, std::string operation, std::vector<Value> args, int sub_code = 0) {
  return raise(what, {.operation = std::move(operation),
                      .args = Value::array(std::move(args)),
                      .sub_code = sub_code,
                      .can_substitute = true});
}

Value no_var(std::string_view name) { return raise_gen(err::no_var, std::string(name), {Value::str(name)}); }

// `arg` carries the value as the program gave it, while `alias` is the cleaned form used as the
// operation. For the text " cust " the operation is "CUST" and the argument keeps its spaces.
Value no_alias(std::string_view alias, Value arg) {
  return raise_gen(err::no_alias, std::string(alias), {std::move(arg)});
}

// The "(b)" prefix is also what create_memvar tests to tell block frames from routine frames, so
// the two must change together. With no named routine running the result is "(b)MAIN".
std::string block_name_here() {
  std::string maker = proc_name(0);
  return "(b)" + (maker.empty() ? std::string("MAIN") : maker);
}

// Evaluation depth shared with blocks and calls, so & recursion ends in an error.
struct DepthGuard {
  // The depth goes up before ok() is asked and comes down in the destructor whether or not ok()
  // agreed, so the count stays balanced on the error path and when an exception unwinds.
  DepthGuard() : ts_(thread_state()) {
    switch_point();
    ++ts_.eval_depth;
  }
  ~DepthGuard() { --ts_.eval_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  // False, with the error block's answer, when macros nest too deeply (&x where x is "&x").
  bool ok(const std::string& text, Value& answer) const {
    if (ts_.eval_depth <= kMaxEvalDepth) return true;
    answer = raise_gen(err::macro_recursion_too_deep, "&", {Value::str(text)});
    return false;
  }
  ThreadState& ts_;
};

// A small buffer of argument values on the stack.
class ArgBuf {
 public:
  explicit ArgBuf(size_t n) : n_(n) {
    if (n > kInline) heap_.resize(n);
  }
  Value* data() { return n_ > kInline ? heap_.data() : inline_; }
  std::span<const Value> span() { return {data(), n_}; }
 private:
  static constexpr size_t kInline = 6;
  size_t n_;
  Value inline_[kInline];
  std::vector<Value> heap_;
};

// An omitted argument is a null node and leaves its place as a default Value, so later arguments
// keep their positions: f(1,,3) still passes three. Arguments evaluate left to right.
void eval_args(const std::vector<NodePtr>& args, Env& env, ArgBuf& buf) {
  Value* out = buf.data();
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i]) out[i] = args[i]->eval(env);
}

// Runs an update on a target reached through get/set. get(out) and set(v, answer)
// answer false after they raised; the error block's answer is then the result.
template <class Get, class Set>
Value apply(const Update& u, Get&& get, Set&& set) {
  Value fail;
  switch (u.kind) {
    case UpdKind::Assign: {
      // The right side runs in rhs_env, the place where it was written, and not in the environment
      // of the target. The two differ when the target comes from macro text.
      Value v = u.rhs->eval(*u.rhs_env);
      if (!set(v, fail)) return fail;
      return v;
    }
    case UpdKind::Compound: {
      Value old;
      // When get fails it has put the error block's answer in `old`, so returning `old` passes on
      // that answer and leaves the right side unevaluated.
      if (!get(old)) return old;
      Value r = u.rhs->eval(*u.rhs_env);
      Value v = binary_op(u.op, old, r);
      if (!set(v, fail)) return fail;
      return v;
    }
    default: {
      Value old;
      if (!get(old)) return old;
      bool inc = u.kind == UpdKind::PreInc || u.kind == UpdKind::PostInc;
      Value v = binary_op(inc ? Op::Add : Op::Sub, old, Value::integer(1));
      if (!set(v, fail)) return fail;
      // With x at 5, both ++x and x++ store 6, but ++x yields 6 and x++ yields the 5 read before
      // the store.
      return (u.kind == UpdKind::PreInc || u.kind == UpdKind::PreDec) ? v : old;
    }
  }
}

// An update of field `pos` of work area `area`, read and written through the hooks.
Value field_update(WorkAreaHooks* h, int area, int pos, const Update& u) {
  return apply(
      u,
      [&](Value& out) {
        out = h->field_get(area, pos);
        return true;
      },
      [&](const Value& v, Value&) {
        h->field_put(area, pos, v);
        return true;
      });
}

// A memory variable made by an assignment. Blocks own no PRIVATE variables: one
// made inside a block belongs to the routine that evaluates the block.
Rc<Cell> create_memvar(Symbol sym) {
  if (assign_creates_public()) return declare_public(sym);
  Rc<Cell> c = declare_private(sym);
  ThreadState& ts = thread_state();
  // The count is taken after the declaration, so it includes the new variable. If the private
  // stack grows from 4 to 5, each block frame from the top down gets mark 5, which places the
  // variable below all of them. The walk stops at the first frame that is not a block, whose mark
  // stays and which thus owns the variable.
  size_t n = ts.privates.size();
  for (Frame* f = ts.top; f && f->name.substr(0, 3) == "(b)"; f = f->prev) f->private_mark = n;
  return c;
}

Value memvar_update(Symbol sym, const Update& u) {
  // The cell found while reading is kept for the write, so in a compound update the value goes
  // back to the variable that was read, even if the right side declares another with the same
  // name.
  Rc<Cell> cell;
  return apply(
      u,
      [&](Value& out) {
        cell = find_memvar(sym);
        // For an unknown name memvar_get supplies the value, and the update then carries on with
        // it as the old value.
        out = cell ? cell->value : memvar_get(sym);
        return true;
      },
      [&](const Value& v, Value&) {
        if (!cell) cell = find_memvar(sym);
        // The lookup is repeated just before creating, because the right side or an error block
        // may have made the variable in the meantime. A second one is declared only if it is still
        // absent.
        if (!cell) cell = create_memvar(sym);
        cell->value = v;
        return true;
      });
}

Value memvar_ref(Symbol sym) {
  if (Rc<Cell> c = find_memvar(sym)) return ref_to(c);
  return memvar_get(sym);  // raises: an unknown variable cannot be passed by reference
}

// ---- literals and variables ----

struct ConstNode final : Node {
  explicit ConstNode(Value x) : v(std::move(x)) {}
  Value eval(Env&) const override { return v; }
  NodeKind kind() const override { return NodeKind::Const; }
  Value v;
};

// A slot has two states. Until someone needs to share the parameter its value sits in `value`;
// once `ref` is set the variable lives behind it and `value` is no longer read. Each access must
// test `ref` first.
struct ParamNode final : Node {
  explicit ParamNode(uint32_t i) : index(i) {}
  Value eval(Env& env) const override {
    const Slot& s = env.slots[index];
    return s.ref ? s.ref->get() : s.value;
  }
  NodeKind kind() const override { return NodeKind::Param; }
  bool assignable() const override { return true; }
  Value update(Env& env, const Update& u) const override {
    Slot& s = env.slots[index];
    return apply(
        u,
        [&](Value& out) {
          out = s.ref ? s.ref->get() : s.value;
          return true;
        },
        [&](const Value& v, Value&) {
          if (s.ref) s.ref->set(v);
          else s.value = v;
          return true;
        });
  }
  bool referable() const override { return true; }
  Value make_ref(Env& env) const override {
    Slot& s = env.slots[index];
    // The value moves into a new cell, and from then on the block itself reads and writes through
    // that cell too. Later references reuse it, so all holders see one variable.
    if (!s.ref) s.ref = make<Cell>(std::move(s.value));
    return Value::ref(s.ref);
  }
  uint32_t index;
};

// A variable captured from an enclosing block. It is always behind a RefTarget, so reading,
// writing and passing by reference need no check of the slot's state.
struct UpvalNode final : Node {
  explicit UpvalNode(uint32_t i) : index(i) {}
  Value eval(Env& env) const override { return env.upvals[index]->get(); }
  NodeKind kind() const override { return NodeKind::Upval; }
  bool assignable() const override { return true; }
  Value update(Env& env, const Update& u) const override {
    RefTarget* t = env.upvals[index].get();
    return apply(
        u,
        [&](Value& out) {
          out = t->get();
          return true;
        },
        [&](const Value& v, Value&) {
          t->set(v);
          return true;
        });
  }
  bool referable() const override { return true; }
  Value make_ref(Env& env) const override { return Value::ref(env.upvals[index]); }
  uint32_t index;
};

// A variable's name, interned only when a write needs its symbol: a read of a
// name no variable ever had finds nothing and leaves the symbol table as it was,
// so texts compiled once and dropped from the cache leave nothing behind.
class VarName {
 public:
  explicit VarName(std::string_view n) : text_(n) {}
  // A miss is not remembered: sym_ stays 0 and the next read looks again, since the variable may
  // be created later by other code. A hit is cached for good.
  Symbol find() const {
    Symbol s = sym_.load(std::memory_order_relaxed);
    if (!s && (s = find_symbol(text_))) sym_.store(s, std::memory_order_relaxed);
    return s;
  }
  Symbol get() const {
    // Relaxed ordering is enough because threads that race here intern the same text and store the
    // same symbol; no other data is published through it.
    Symbol s = sym_.load(std::memory_order_relaxed);
    if (!s) sym_.store(s = intern(text_), std::memory_order_relaxed);
    return s;
  }
  Value read() const {
    const Symbol s = find();
    return s ? memvar_get(s) : memvar_missing(text_);
  }
  Value ref() const {
    const Symbol s = find();
    return s ? memvar_ref(s) : memvar_missing(text_);
  }

 private:
  std::string text_;
  mutable std::atomic<Symbol> sym_{0};
};

// An unqualified name: a field of the current work area, else a memory variable.
struct IdentNode final : Node {
  explicit IdentNode(std::string_view n) : name(upper(n)), var(n) {}
  // The lookup runs at each evaluation, because the same name can be a field in one work area and
  // a memory variable in the next. `area` and `pos` are set only when there are hooks, and may be
  // used only after a true result.
  bool field(WorkAreaHooks*& h, int& area, int& pos) const {
    h = work_area_hooks();
    if (!h) return false;
    area = h->current_area();
    pos = h->field_pos(area, name);
    return pos > 0;
  }
  Value eval(Env&) const override {
    WorkAreaHooks* h;
    int area, pos;
    if (field(h, area, pos)) return h->field_get(area, pos);
    return var.read();
  }
  NodeKind kind() const override { return NodeKind::Ident; }
  bool assignable() const override { return true; }
  Value update(Env&, const Update& u) const override {
    WorkAreaHooks* h;
    int area, pos;
    // Field or variable is decided before the right side runs, so a right side that changes the
    // current area does not alter what is assigned.
    if (field(h, area, pos)) return field_update(h, area, pos, u);
    return memvar_update(var.get(), u);
  }
  bool referable() const override { return true; }
  Value make_ref(Env&) const override {
    WorkAreaHooks* h;
    int area, pos;
    if (field(h, area, pos)) {
      // A field whose hooks give no reference object is passed by value instead, so the callee's
      // assignments do not reach it.
      if (Rc<RefTarget> r = h->field_ref(area, pos)) return Value::ref(std::move(r));
      return h->field_get(area, pos);
    }
    return var.ref();
  }
  std::string name;  // upper case, as fields are looked up
  VarName var;
};

// Goes straight to the memory variables, so a field of the same name in the current area does not
// hide the variable as it does for IdentNode.
struct MemvarNode final : Node {
  explicit MemvarNode(std::string_view n) : var(n) {}
  Value eval(Env&) const override { return var.read(); }
  bool assignable() const override { return true; }
  Value update(Env&, const Update& u) const override { return memvar_update(var.get(), u); }
  bool referable() const override { return true; }
  Value make_ref(Env&) const override { return var.ref(); }
  VarName var;
};

// ---- work areas ----

bool area_of(Env& env, const AliasSpec& alias, WorkAreaHooks* h, int& area, Value& answer) {
  switch (alias.kind) {
    case AliasSpec::Kind::Current:
      area = h->current_area();
      return true;
    case AliasSpec::Kind::Named:
      area = h->area_of_alias(alias.name);
      if (area > 0) return true;
      answer = no_alias(alias.name, Value::str(alias.name));
      return false;
    case AliasSpec::Kind::Dynamic: {
      Value v = alias.expr->eval(env);
      if (v.is_num()) {
        int64_t n = v.as_int();
        // Only 1 to INT32_MAX can be an area number. The range is checked on 64 bits before the
        // cast, so a large number ends in an alias error and does not wrap to some other area.
        if (n > 0 && n <= INT32_MAX) {
          area = static_cast<int>(n);
          return true;
        }
        answer = no_alias(std::to_string(n), v);
        return false;
      }
      if (v.is_str()) {
        const std::string& s = v.as_str();
        size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
        // Aliases are looked up trimmed and in upper case: "  cust " becomes "CUST". Text of
        // blanks only gives an empty name, which becomes area 0 without asking the hooks and ends
        // in the alias error below.
        std::string name = b == std::string::npos ? std::string() : upper(s.substr(b, e - b + 1));
        area = name.empty() ? 0 : h->area_of_alias(name);
        if (area > 0) return true;
        answer = no_alias(name, v);
        return false;
      }
      answer = no_alias("alias", v);
      return false;
    }
  }
  return false;
}

std::string alias_text(const AliasSpec& a) {
  return a.kind == AliasSpec::Kind::Named ? a.name : a.kind == AliasSpec::Kind::Current ? "FIELD" : "alias";
}

struct FieldNode final : Node {
  FieldNode(AliasSpec a, std::string_view n)
      : Node(depth_of({a.expr.get()})), alias(std::move(a)), name(upper(n)) {}
  // Hooks, then area, then field: each step needs the one before, and the first that fails fills
  // `answer`. A dynamic alias expression is evaluated here, so callers must call this once per
  // operation.
  bool locate(Env& env, WorkAreaHooks*& h, int& area, int& pos, Value& answer) const {
    h = work_area_hooks();
    if (!h) {
      // Without a tables layer there are no work areas to look in.
      answer = alias.kind == AliasSpec::Kind::Current ? no_var(name)
                                                      : no_alias(alias_text(alias), Value::str(alias_text(alias)));
      return false;
    }
    if (!area_of(env, alias, h, area, answer)) return false;
    pos = h->field_pos(area, name);
    if (pos > 0) return true;
    answer = no_var(name);
    return false;
  }
  Value eval(Env& env) const override {
    WorkAreaHooks* h;
    int area, pos;
    Value answer;
    if (!locate(env, h, area, pos, answer)) return answer;
    return h->field_get(area, pos);
  }
  bool assignable() const override { return true; }
  Value update(Env& env, const Update& u) const override {
    WorkAreaHooks* h;
    int area, pos;
    Value answer;
    if (!locate(env, h, area, pos, answer)) return answer;
    return field_update(h, area, pos, u);
  }
  bool referable() const override { return true; }
  Value make_ref(Env& env) const override {
    WorkAreaHooks* h;
    int area, pos;
    Value answer;
    if (!locate(env, h, area, pos, answer)) return answer;
    if (Rc<RefTarget> r = h->field_ref(area, pos)) return Value::ref(std::move(r));
    return h->field_get(area, pos);
  }
  AliasSpec alias;
  std::string name;
};

// alias->(expr): expr evaluates with the alias's area selected; the previous
// area comes back however the evaluation ends.
struct AliasedNode final : Node {
  AliasedNode(AliasSpec a, NodePtr e) : Node(depth_of({a.expr.get(), e.get()})), alias(std::move(a)), expr(std::move(e)) {}
  Value eval(Env& env) const override {
    WorkAreaHooks* h = work_area_hooks();
    if (!h) {
      if (alias.kind == AliasSpec::Kind::Current) return expr->eval(env);
      return no_alias(alias_text(alias), Value::str(alias_text(alias)));
    }
    int area;
    Value answer;
    if (!area_of(env, alias, h, area, answer)) return answer;
    struct Restore {
      WorkAreaHooks* h;
      int prev;
      // select_area hands back the area it replaced, and the destructor puts that back on a return
      // or an exception. The alias expression has already run by now, in the old area; only `expr`
      // sees the new one. Nested uses unwind in reverse order.
      ~Restore() { h->select_area(prev); }
    } restore{h, h->select_area(area)};
    return expr->eval(env);
  }
  AliasSpec alias;
  NodePtr expr;
};

// ---- operators ----

// Two integers that add, subtract or multiply without overflow give the integer
// binary_op gives; this spares the general path in hot arithmetic. Anything else
// (floats, overflow, other types, errors) goes through binary_op.
inline bool int_op(Op op, int64_t x, int64_t y, int64_t& r) {
  switch (op) {
    case Op::Add: return !__builtin_add_overflow(x, y, &r);
    case Op::Sub: return !__builtin_sub_overflow(x, y, &r);
    case Op::Mul: return !__builtin_mul_overflow(x, y, &r);
    default: return false;
  }
}

inline bool int_fast(Op op, const Value& x, const Value& y, Value& out) {
  int64_t r;
  if (!x.is_int() || !y.is_int() || !int_op(op, x.as_int(), y.as_int(), r)) return false;
  out = Value::integer(r);
  return true;
}

struct BinaryNode final : Node {
  BinaryNode(Op o, NodePtr x, NodePtr y) : Node(depth_of({x.get(), y.get()})), op(o), a(std::move(x)), b(std::move(y)) {}
  Value eval(Env& env) const override {
    Value x = a->eval(env);
    Value y = b->eval(env);
    int64_t r;
    if (x.is_int() && y.is_int() && int_op(op, x.as_int(), y.as_int(), r)) return Value::integer(r);
    return binary_op(op, x, y);
  }
  Op op;
  NodePtr a, b;
};

// x * 2: the constant right side is held in the node, sparing a call and a copy.
struct BinaryConstNode final : Node {
  // The constant is no longer a child node, so its level is added by hand: an operand of depth 3
  // gives 3 + 1 + 1 = 5.
  BinaryConstNode(Op o, NodePtr x, Value y) : Node(depth_of({x.get()}) + 1), op(o), a(std::move(x)), b(std::move(y)) {}
  Value eval(Env& env) const override {
    Value x = a->eval(env);
    int64_t r;
    if (b_int && x.is_int() && int_op(op, x.as_int(), b_value, r)) return Value::integer(r);
    return binary_op(op, x, b);
  }
  Op op;
  NodePtr a;
  Value b;
  // These two are initialised from `b` and so must stay declared after it. b_value is used only
  // when b_int is true; for other constants it is ignored.
  bool b_int = b.is_int();
  int64_t b_value = b.as_int();
};

// a + b - c + ... evaluated left to right without a deep tree.
struct ChainNode final : Node {
  ChainNode(NodePtr f, std::vector<std::pair<Op, NodePtr>> r) : first(std::move(f)), rest(std::move(r)) {
    // Depth grows with the deepest operand and not with the number of operands, because eval loops
    // where nested binary nodes would recurse. The child is read through `first`, as `f` has been
    // moved from by now.
    int d = first->depth;
    for (auto& [op, n] : rest) d = std::max(d, n->depth);
    depth = d + 1;
  }
  Value eval(Env& env) const override {
    // For 10 - 3 + 2 the accumulator goes 10, 7, 9. Each step picks its own path, so one float or
    // overflow sends only the steps that need it to binary_op.
    Value acc = first->eval(env);
    for (const auto& [op, n] : rest) {
      Value y = n->eval(env);
      Value r;
      if (int_fast(op, acc, y, r)) acc = r;
      else acc = binary_op(op, acc, y);
    }
    return acc;
  }
  NodePtr first;
  std::vector<std::pair<Op, NodePtr>> rest;
};

struct UnaryNode final : Node {
  UnaryNode(Op o, NodePtr x) : Node(depth_of({x.get()})), op(o), a(std::move(x)) {}
  Value eval(Env& env) const override { return unary_op(op, a->eval(env)); }
  Op op;
  NodePtr a;
};

// Holds a whole run of .AND. or .OR. operands and stops at the first that settles it. In .F. .AND.
// f() the first condition differs from is_and, so the result is .F. and f is not called. The
// result is a fresh logical, not the operand's value.
struct LogicNode final : Node {
  LogicNode(bool and_, std::vector<NodePtr> ops) : Node(depth_of(ops)), is_and(and_), operands(std::move(ops)) {}
  Value eval(Env& env) const override {
    const char* name = is_and ? ".AND." : ".OR.";
    for (const NodePtr& n : operands)
      if (condition(n->eval(env), name) != is_and) return Value::logical(!is_and);
    return Value::logical(is_and);
  }
  bool is_and;
  std::vector<NodePtr> operands;
};

// The bridge from an assignment in the tree to the target's own update. Increments and decrements
// never evaluate `rhs`, so it may be null for them, and depth_of skips it.
struct UpdateNode final : Node {
  UpdateNode(NodePtr t, UpdKind k, Op o, NodePtr r)
      : Node(depth_of({t.get(), r.get()})), target(std::move(t)), kind_(k), op(o), rhs(std::move(r)) {}
  Value eval(Env& env) const override {
    Update u{kind_, op, rhs.get(), &env};
    return target->update(env, u);
  }
  NodePtr target;
  UpdKind kind_;
  Op op;
  NodePtr rhs;
};

// ---- arrays ----

Value index_error(ErrorKind kind, const Value& a, const Value& i, bool assigning) {
  // The bound error has one sub code for reads and writes; the type error has one for each, 1069
  // when assigning and 1068 when reading.
  int sub = kind.index == err::bound.index ? 1132 : assigning ? 1069 : 1068;
  return raise_gen(kind, "array access", {a, i}, sub);
}

// Turns a one-based index into the zero-based `k`. In an array of 3, index 3 gives k = 2, while 0
// and 4 raise the bound error. `k` is set only on true.
bool index_of(const Value& a, const Value& i, bool assigning, size_t& k, Value& answer) {
  ArrayData* d = a.as_array();
  if (!d || !i.is_num()) {
    answer = index_error(err::arg_type, a, i, assigning);
    return false;
  }
  int64_t n = i.as_int();
  // Testing n < 1 first keeps negative numbers away from the unsigned comparison, where they would
  // turn into huge values.
  if (n < 1 || static_cast<uint64_t>(n) > d->items.size()) {
    answer = index_error(err::bound, a, i, assigning);
    return false;
  }
  k = static_cast<size_t>(n - 1);
  return true;
}

struct IndexNode final : Node {
  IndexNode(NodePtr a, NodePtr i) : Node(depth_of({a.get(), i.get()})), array(std::move(a)), index(std::move(i)) {}
  Value eval(Env& env) const override {
    Value a = array->eval(env);
    Value i = index->eval(env);
    size_t k;
    Value answer;
    if (!index_of(a, i, false, k, answer)) return answer;
    return a.as_array()->items[k];
  }
  bool assignable() const override { return true; }
  Value update(Env& env, const Update& u) const override {
    // Array and index are evaluated once, before the right side, and shared by the read and the
    // write. In a[f()] += 1, f runs a single time.
    Value a = array->eval(env);
    Value i = index->eval(env);
    return apply(
        u,
        [&](Value& out) {
          size_t k;
          if (!index_of(a, i, false, k, out)) return false;
          out = a.as_array()->items[k];
          return true;
        },
        [&](const Value& v, Value& answer) {
          size_t k;  // checked again: the right side may have resized the array
          if (!index_of(a, i, true, k, answer)) return false;
          a.as_array()->items[k] = v;
          return true;
        });
  }
  bool referable() const override { return true; }
  Value make_ref(Env& env) const override {
    Value a = array->eval(env);
    Value i = index->eval(env);
    size_t k;
    Value answer;
    if (!index_of(a, i, false, k, answer)) return answer;
    return ref_to_element(a, k);
  }
  NodePtr array, index;
};

struct ArrayNode final : Node {
  explicit ArrayNode(std::vector<NodePtr> v) : Node(depth_of(v)), items(std::move(v)) {}
  // Each evaluation builds a new array, so two runs of the same text do not share elements.
  // Omitted items keep their places as default values: {1,,3} has three elements.
  Value eval(Env& env) const override {
    std::vector<Value> out(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]) out[i] = items[i]->eval(env);
    return Value::array(std::move(out));
  }
  std::vector<NodePtr> items;
};

// ---- objects ----

struct GetNode final : Node {
  GetNode(NodePtr o, std::string_view m) : Node(depth_of({o.get()})), object(std::move(o)), member(intern(m)) {}
  Value eval(Env& env) const override { return get(object->eval(env), member); }
  bool assignable() const override { return true; }
  Value update(Env& env, const Update& u) const override {
    Value o = object->eval(env);
    return apply(
        u,
        [&](Value& out) {
          out = get(o, member);
          return true;
        },
        [&](const Value& v, Value&) {
          put(o, member, v);
          return true;
        });
  }
  NodePtr object;
  Symbol member;
};

// The receiver is evaluated before the arguments, and its depth enters the node's depth as the
// base, so a long chain a:b():c() is counted at its full nesting.
struct SendNode final : Node {
  SendNode(NodePtr o, std::string_view m, std::vector<NodePtr> a)
      : Node(depth_of(a, o->depth)), object(std::move(o)), message(intern(m)), args(std::move(a)) {}
  Value eval(Env& env) const override {
    Value o = object->eval(env);
    ArgBuf buf(args.size());
    eval_args(args, env, buf);
    return send(o, message, buf.span());
  }
  NodePtr object;
  Symbol message;
  std::vector<NodePtr> args;
};

struct SelfNode final : Node {
  Value eval(Env& env) const override { return *env.self; }
};

// ---- calls ----

struct CallNode final : Node {
  CallNode(std::string_view n, std::vector<NodePtr> a) : Node(depth_of(a)), fn(n), args(std::move(a)) {}
  Value eval(Env& env) const override {
    ArgBuf buf(args.size());
    eval_args(args, env, buf);
    return fn.call(buf.span());
  }
  LateFunction fn;
  std::vector<NodePtr> args;
};

// &name(args): the function named by the macro's text.
struct DynamicCallNode final : Node {
  DynamicCallNode(NodePtr n, std::vector<NodePtr> a) : Node(depth_of(a, n->depth)), name(std::move(n)), args(std::move(a)) {}
  Value eval(Env& env) const override {
    Value n = name->eval(env);
    ArgBuf buf(args.size());
    eval_args(args, env, buf);
    // The type is tested after the arguments have run, so their side effects happen even when the
    // name turns out not to be text.
    if (!n.is_str()) return raise_gen(err::arg_type, "&", {n});
    const std::string& s = n.as_str();
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    // The name is a view into the string held by `n`, which therefore has to live until
    // call_function returns. " foo " calls foo; a blank text passes an empty name.
    std::string_view fn = b == std::string::npos ? std::string_view() : std::string_view(s).substr(b, e - b + 1);
    return call_function(fn, buf.span());
  }
  NodePtr name;
  std::vector<NodePtr> args;
};

// Only the chosen branch is evaluated, unlike the arguments of an ordinary call. Any of the three
// parts may be omitted: a missing condition goes to condition() as a default Value, and a missing
// branch yields one.
struct IIfNode final : Node {
  IIfNode(NodePtr c, NodePtr x, NodePtr y) : Node(depth_of({c.get(), x.get(), y.get()})), cond(std::move(c)), a(std::move(x)), b(std::move(y)) {}
  Value eval(Env& env) const override {
    Value c = cond ? cond->eval(env) : Value();
    const NodePtr& chosen = condition(c, "IIF") ? a : b;
    return chosen ? chosen->eval(env) : Value();
  }
  NodePtr cond, a, b;
};

// The result is a reference value, the form MacroBlock::invoke recognises to bind a parameter to
// the caller's variable. A target that does not provide one gives its plain value through
// Node::make_ref.
struct ByRefNode final : Node {
  explicit ByRefNode(NodePtr t) : Node(depth_of({t.get()})), target(std::move(t)) {}
  Value eval(Env& env) const override { return target->make_ref(env); }
  NodeKind kind() const override { return NodeKind::ByRef; }
  NodePtr target;
};

// All items run in order and the last gives the value. There must be at least one, since eval
// takes items.back().
struct ListNode final : Node {
  explicit ListNode(std::vector<NodePtr> v) : Node(depth_of(v)), items(std::move(v)) {}
  Value eval(Env& env) const override {
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->eval(env);
    return items.back()->eval(env);
  }
  std::vector<NodePtr> items;
};

// ---- blocks ----

struct BlockNode final : Node {
  explicit BlockNode(std::unique_ptr<BlockDef> d) : Node(d->depth + 1), def(std::move(d)) {}
  Value eval(Env& env) const override {
    auto* b = new MacroBlock();
    // The reference count takes over the new block at once, so an exception while the captures are
    // filled in releases it.
    Rc<BlockData> keep(b);
    // The block shares ownership of the unit because `def` is a bare pointer into that unit's
    // tree. A block stored by the program can thus still run after its text has left the cache.
    b->unit = *env.unit;
    b->def = def.get();
    b->self = *env.self;
    b->text = def->text;
    // A block made inside another takes over the running block's name, so nesting does not stack
    // up prefixes. Otherwise the name comes from the routine now executing.
    b->frame_name = env.block_name ? *env.block_name : block_name_here();
    b->scope = current_scope();
    b->upvals.reserve(def->upvals.size());
    for (const UpvalDesc& d : def->upvals) {
      if (d.from_param) {
        // The parameter becomes a shared cell: the inner block and the running one see one variable.
        Slot& s = env.slots[d.index];
        if (!s.ref) s.ref = make<Cell>(std::move(s.value));
        b->upvals.push_back(s.ref);
      } else {
        // A variable from further out is passed on as the same shared target, so every level of
        // nesting works on one variable. The order of the descriptors fixes the index that
        // UpvalNode uses.
        b->upvals.push_back(env.upvals[d.index]);
      }
    }
    return Value::block(std::move(keep));
  }
  NodeKind kind() const override { return NodeKind::Block; }
  std::unique_ptr<BlockDef> def;
};

// ---- macros ----

struct MacroTextNode final : Node {
  MacroTextNode(NodePtr s, std::string suf) : Node(depth_of({s.get()})), source(std::move(s)), suffix(std::move(suf)) {}
  Value eval(Env& env) const override {
    Value v = source->eval(env);
    // Anything but a string passes through unchanged, leaving MacroNode::compile to raise the type
    // error with the original value. For &pre.name with pre holding "cust", the text is
    // "custname".
    if (suffix.empty() || !v.is_str()) return v;
    return Value::str(v.as_str() + suffix);
  }
  NodePtr source;
  std::string suffix;
};

// &name and &(expr): the text compiled (through the cache) and evaluated in place.
struct MacroNode final : Node {
  explicit MacroNode(NodePtr t) : Node(depth_of({t.get()})), text(std::move(t)) {}

  bool compile(Env& env, std::shared_ptr<const Unit>& unit, Value& answer) const {
    Value t = text->eval(env);
    if (!t.is_str()) {
      answer = raise_gen(err::arg_type, "&", {t});
      return false;
    }
    CompiledOrError r = compile_for_macro(t.as_str());
    if (!r.unit) {
      answer = raise_compile_error(r, t.as_str());
      return false;
    }
    unit = std::move(r.unit);
    return true;
  }

  // The one target an assigned or referenced macro text must be.
  const Node* target_of(const Unit& u) const {
    // Several expressions, or a single one that cannot be assigned, give no target. The pointer
    // belongs to the unit, so the caller has to hold the unit while using it.
    if (u.top.body.size() == 1 && u.top.body[0]->assignable()) return u.top.body[0].get();
    return nullptr;
  }

  Value not_target(const Unit& u) const {
    // The error message quotes at most the first 200 bytes of the text, while the argument carries
    // all of it.
    return raise_gen({err::macro_not_a_variable, u.text.substr(0, 200)}, "&", {Value::str(u.text)});
  }

  Value eval(Env& env) const override {
    std::shared_ptr<const Unit> unit;
    Value answer;
    if (!compile(env, unit, answer)) return answer;
    // The local `unit` keeps the compiled tree alive during the run, even if the evaluated text
    // causes other compilations that push it out of the cache.
    return run_unit(unit, *env.self, env.block_name);
  }
  NodeKind kind() const override { return NodeKind::Macro; }
  bool assignable() const override { return true; }
  Value update(Env& env, const Update& u) const override {
    std::shared_ptr<const Unit> unit;
    Value answer;
    if (!compile(env, unit, answer)) return answer;
    const Node* t = target_of(*unit);
    if (!t) return not_target(*unit);
    DepthGuard guard;
    if (!guard.ok(unit->text, answer) || !stack_ok(unit->top.depth, answer)) return answer;
    // There are no slots or captured variables here, because the text was compiled by itself and
    // knows nothing of the enclosing block. If x holds "p", then &x := 1 assigns the field or
    // memory variable p, not a block parameter p.
    Env sub{nullptr, nullptr, env.self, &unit, env.block_name};
    return t->update(sub, u);  // the right side still evaluates where it was written
  }
  bool referable() const override { return true; }
  Value make_ref(Env& env) const override {
    std::shared_ptr<const Unit> unit;
    Value answer;
    if (!compile(env, unit, answer)) return answer;
    const Node* t = target_of(*unit);
    if (!t || !t->referable()) return not_target(*unit);
    DepthGuard guard;
    if (!guard.ok(unit->text, answer) || !stack_ok(unit->top.depth, answer)) return answer;
    Env sub{nullptr, nullptr, env.self, &unit, env.block_name};
    return t->make_ref(sub);
  }
  NodePtr text;
};

}  // namespace

Value Node::update(Env&, const Update&) const { return Value(); }
// By default a node is passed by value: a node without its own make_ref simply yields its value,
// so ByRefNode works on it without a special case.
Value Node::make_ref(Env& env) const { return eval(env); }

uintptr_t stack_limit_slow() {
  pthread_attr_t attr;
  // If the stack cannot be queried the limit stays at 1, an address below any real stack.
  uintptr_t limit = 1;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 0)
      limit = reinterpret_cast<uintptr_t>(addr) + std::min(size / 4, size_t{512} << 10);
    pthread_attr_destroy(&attr);
  }
  t_stack_limit = limit;
  return limit;
}

// Always false, so that a failed depth check can return it directly, with the error block's value
// left in `answer`.
bool stack_fail(Value& answer) {
  answer = raise(err::macro_nested_too_deeply, {.operation = "macro", .can_substitute = true});
  return false;
}

// The value of a body is that of its last expression; the earlier ones run for their effects. An
// empty body gives NIL.
Value run_body(const BlockDef& def, Env& env) {
  const auto& body = def.body;
  if (body.size() == 1) return body[0]->eval(env);
  if (body.empty()) return Value();
  for (size_t i = 0; i + 1 < body.size(); ++i) body[i]->eval(env);
  return body.back()->eval(env);
}

Value run_unit(const std::shared_ptr<const Unit>& unit, const Value& self, const std::string* block_name) {
  DepthGuard guard;
  Value answer;
  // Two separate limits apply: the first counts macros evaluated inside one another, the second
  // checks that the native stack has room for a tree of this depth. One deeply nested text can
  // fail the second with the first barely used.
  if (!guard.ok(unit->text, answer) || !stack_ok(unit->top.depth, answer)) return answer;
  Env env{nullptr, nullptr, &self, &unit, block_name};
  return run_body(unit->top, env);
}

// Each counted reference the block holds to captured variables and to self has to be reported,
// along with those of BlockData. A new field that can refer to an object must be added here and in
// clear_refs.
void MacroBlock::trace(Tracer& t) const {
  BlockData::trace(t);
  for (const Rc<RefTarget>& u : upvals) t(u);
  t(self);
}

void MacroBlock::clear_refs() {
  BlockData::clear_refs();
  // Fresh variables in place of the captured ones, so a block that still runs
  // (from a destructor) reads NIL instead of reaching past its variables.
  std::vector<Rc<RefTarget>> dropped;
  dropped.reserve(upvals.size());
  for (Rc<RefTarget>& u : upvals) {
    // The old references are only parked here and are released when `dropped` goes out of scope.
    // By then every entry of upvals is a valid fresh cell, so destructors set off by the release
    // find the block whole.
    dropped.push_back(std::move(u));
    u = make<Cell>();
  }
  // Swapping makes `self` NIL before the old value is released, so code run by that release no
  // longer sees the old object through this block.
  Value().swap(self);
}

Value MacroBlock::invoke(Call& call) {
  if (!stack_room(def->depth)) {
    Value answer;
    stack_fail(answer);
    return answer;
  }
  const size_t n = def->params.size();
  // Parameters live on the stack; a block with many parameters takes the heap.
  constexpr size_t kInline = 8;
  alignas(Slot) unsigned char inline_buf[kInline * sizeof(Slot)];
  std::unique_ptr<unsigned char[]> heap;
  if (n > kInline) heap.reset(new unsigned char[n * sizeof(Slot)]);
  Slot* slots = reinterpret_cast<Slot*>(n > kInline ? heap.get() : inline_buf);
  std::span<const Value> args = call.args();
  // Surplus arguments are ignored and missing parameters start empty. With 2 parameters and 3
  // arguments, 2 are bound; with 1 argument, the second slot is default-constructed by the later
  // loop.
  const size_t given = std::min(n, args.size());
  for (size_t i = 0; i < given; ++i) {
    const Value& raw = args[i];
    // A by-reference argument binds the parameter to the caller's variable.
    if (raw.is_ref()) new (&slots[i]) Slot{Value(), Rc<RefTarget>(raw.as_ref())};
    else new (&slots[i]) Slot{raw, {}};
  }
  for (size_t i = given; i < n; ++i) new (&slots[i]) Slot();
  // The slots are built in raw memory, so their destructors must be called by hand; this runs on
  // return and on an exception. All n must be constructed before this object exists. A parameter
  // captured by an inner block lives on, because its cell is counted separately.
  struct Destroy {
    Slot* s;
    size_t n;
    ~Destroy() {
      for (size_t i = 0; i < n; ++i) s[i].~Slot();
    }
  } destroy{slots, n};
  // The body sees this call's slots but the block's own captures, self and unit. Recursive calls
  // therefore have separate parameters and share the captured variables.
  Env env{slots, upvals.data(), &self, &unit, &frame_name};
  const auto& body = def->body;
  if (body.size() == 1) return body[0]->eval(env);
  return run_body(*def, env);
}

NodePtr make_const(Value v) { return std::make_unique<ConstNode>(std::move(v)); }
NodePtr make_param(uint32_t index) { return std::make_unique<ParamNode>(index); }
NodePtr make_upval(uint32_t index) { return std::make_unique<UpvalNode>(index); }
NodePtr make_ident(std::string_view name) { return std::make_unique<IdentNode>(name); }
NodePtr make_memvar(std::string_view name) { return std::make_unique<MemvarNode>(name); }
NodePtr make_field(AliasSpec alias, std::string_view name) { return std::make_unique<FieldNode>(std::move(alias), name); }
NodePtr make_aliased(AliasSpec alias, NodePtr expr) { return std::make_unique<AliasedNode>(std::move(alias), std::move(expr)); }
NodePtr make_binary(Op op, NodePtr a, NodePtr b) {
  if (b->kind() == NodeKind::Const)
    return std::make_unique<BinaryConstNode>(op, std::move(a), static_cast<const ConstNode&>(*b).v);
  return std::make_unique<BinaryNode>(op, std::move(a), std::move(b));
}
NodePtr make_chain(NodePtr first, std::vector<std::pair<Op, NodePtr>> rest) {
  // One operator does not need the loop, and going through make_binary lets x + 1 use the form
  // with the held constant.
  if (rest.size() == 1) return make_binary(rest[0].first, std::move(first), std::move(rest[0].second));
  return std::make_unique<ChainNode>(std::move(first), std::move(rest));
}
NodePtr make_unary(Op op, NodePtr a) { return std::make_unique<UnaryNode>(op, std::move(a)); }
NodePtr make_logic(bool is_and, std::vector<NodePtr> operands) {
  return std::make_unique<LogicNode>(is_and, std::move(operands));
}
NodePtr make_update(NodePtr target, UpdKind kind, Op op, NodePtr rhs) {
  return std::make_unique<UpdateNode>(std::move(target), kind, op, std::move(rhs));
}
NodePtr make_index(NodePtr array, NodePtr index) { return std::make_unique<IndexNode>(std::move(array), std::move(index)); }
NodePtr make_get(NodePtr object, std::string_view member) { return std::make_unique<GetNode>(std::move(object), member); }
NodePtr make_send(NodePtr object, std::string_view message, std::vector<NodePtr> args) {
  return std::make_unique<SendNode>(std::move(object), message, std::move(args));
}
NodePtr make_self() { return std::make_unique<SelfNode>(); }
NodePtr make_call(std::string_view name, std::vector<NodePtr> args) { return std::make_unique<CallNode>(name, std::move(args)); }
NodePtr make_dynamic_call(NodePtr name_text, std::vector<NodePtr> args) {
  return std::make_unique<DynamicCallNode>(std::move(name_text), std::move(args));
}
NodePtr make_iif(NodePtr cond, NodePtr a, NodePtr b) { return std::make_unique<IIfNode>(std::move(cond), std::move(a), std::move(b)); }
NodePtr make_array(std::vector<NodePtr> items) { return std::make_unique<ArrayNode>(std::move(items)); }
NodePtr make_block(std::unique_ptr<BlockDef> def) { return std::make_unique<BlockNode>(std::move(def)); }
NodePtr make_list(std::vector<NodePtr> items) {
  // A single item is returned as it is, so a parenthesised variable keeps its own kind and stays
  // assignable, which a ListNode around it would hide.
  if (items.size() == 1) return std::move(items[0]);
  return std::make_unique<ListNode>(std::move(items));
}
NodePtr make_macro_text(NodePtr source, std::string suffix) {
  return std::make_unique<MacroTextNode>(std::move(source), std::move(suffix));
}
NodePtr make_macro(NodePtr text) { return std::make_unique<MacroNode>(std::move(text)); }
NodePtr make_byref(NodePtr target) { return std::make_unique<ByRefNode>(std::move(target)); }

// The definition still belongs to the node, so the pointer lasts only as long as the tree. Null
// means that the node is not a block literal.
const BlockDef* block_def_of(const Node& n) {
  return n.kind() == NodeKind::Block ? static_cast<const BlockNode&>(n).def.get() : nullptr;
}

}  // namespace cvn::macro
