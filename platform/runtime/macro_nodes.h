// The macro compiler's evaluation tree: nodes, block definitions, compiled units
// and the blocks made from them. Internal to platform/runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/ops.h"

namespace cvn::macro {

struct Node;
struct Unit;
using NodePtr = std::unique_ptr<Node>;

// A block parameter of one evaluation: a plain value, or a shared target once an
// inner block captures it or it is passed on by reference (the slot is promoted
// then), or when it came by reference.
struct Slot {
  Value value;
  Rc<RefTarget> ref;
};

// What nodes evaluate in: the running block's parameters and captured variables.
struct Env {
  Slot* slots = nullptr;
  const Rc<RefTarget>* upvals = nullptr;
  const Value* self = nullptr;                        // never null while evaluating
  const std::shared_ptr<const Unit>* unit = nullptr;  // keeps the tree alive for inner blocks
  const std::string* block_name = nullptr;            // frame name for inner blocks; null: from ProcName(0)
};

enum class UpdKind : uint8_t { Assign, Compound, PreInc, PreDec, PostInc, PostDec };

// An assignment, compound assignment or increment applied to a target.
struct Update {
  UpdKind kind = UpdKind::Assign;
  Op op = Op::Add;            // for Compound
  const Node* rhs = nullptr;  // for Assign and Compound
  Env* rhs_env = nullptr;     // where rhs evaluates (a macro target evaluates elsewhere)
};

enum class NodeKind : uint8_t { Other, Const, Param, Upval, Ident, Block, Macro, ByRef };

struct Node {
  explicit Node(int d = 1) : depth(d) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual Value eval(Env& env) const = 0;
  virtual NodeKind kind() const { return NodeKind::Other; }
  // Targets of assignments and increments.
  virtual bool assignable() const { return false; }
  virtual Value update(Env& env, const Update& u) const;
  // Targets of @ (by-reference arguments).
  virtual bool referable() const { return false; }
  virtual Value make_ref(Env& env) const;
  int depth;  // height of the tree below, so evaluation depth stays bounded
};

struct UpvalDesc {
  bool from_param;  // the enclosing block's parameter, else its own captured variable
  uint32_t index;
  bool operator==(const UpvalDesc&) const = default;
};

// One block literal (or the whole text, as a block without parameters).
struct BlockDef {
  std::string text;                 // the literal's source text
  std::vector<std::string> params;  // upper case
  std::vector<UpvalDesc> upvals;
  std::vector<NodePtr> body;  // the comma list; the last value is the result
  int depth = 1;
};

// One compiled text; shared by the cache and by every block made from it.
struct Unit {
  std::string text;
  BlockDef top;                     // the whole text, without parameters
  const BlockDef* block = nullptr;  // when the text is a single block literal: its definition
};

Value run_body(const BlockDef& def, Env& env);
// A compiled text evaluated as an expression (macro_eval and & at run time).
Value run_unit(const std::shared_ptr<const Unit>& unit, const Value& self, const std::string* block_name);

// A block made from macro text.
struct MacroBlock final : BlockData {
  std::shared_ptr<const Unit> unit;
  const BlockDef* def = nullptr;
  std::vector<Rc<RefTarget>> upvals;
  Value self;
  Value invoke(Call& call) override;
  void trace(Tracer& t) const override;
  void clear_refs() override;
};

// Where an aliased field or expression looks.
struct AliasSpec {
  enum class Kind : uint8_t { Current, Named, Dynamic } kind = Kind::Current;
  std::string name;  // Named: the alias, upper case
  NodePtr expr;      // Dynamic: answers an area number or an alias name
};

// Node factories used by the parser.
NodePtr make_const(Value v);
NodePtr make_param(uint32_t index);
NodePtr make_upval(uint32_t index);
NodePtr make_ident(std::string_view name);   // a field of the current area, else a memory variable
NodePtr make_memvar(std::string_view name);  // M->name
NodePtr make_field(AliasSpec alias, std::string_view name);
NodePtr make_aliased(AliasSpec alias, NodePtr expr);  // alias->(expr)
NodePtr make_binary(Op op, NodePtr a, NodePtr b);
NodePtr make_chain(NodePtr first, std::vector<std::pair<Op, NodePtr>> rest);  // left to right
NodePtr make_unary(Op op, NodePtr a);
NodePtr make_logic(bool is_and, std::vector<NodePtr> operands);  // short-circuit
NodePtr make_update(NodePtr target, UpdKind kind, Op op, NodePtr rhs);
NodePtr make_index(NodePtr array, NodePtr index);
NodePtr make_get(NodePtr object, std::string_view member);
NodePtr make_send(NodePtr object, std::string_view message, std::vector<NodePtr> args);
NodePtr make_self();
NodePtr make_call(std::string_view name, std::vector<NodePtr> args);  // an empty argument is a null node
NodePtr make_dynamic_call(NodePtr name_text, std::vector<NodePtr> args);
NodePtr make_iif(NodePtr cond, NodePtr a, NodePtr b);
NodePtr make_array(std::vector<NodePtr> items);
NodePtr make_block(std::unique_ptr<BlockDef> def);
NodePtr make_list(std::vector<NodePtr> items);
NodePtr make_macro_text(NodePtr source, std::string suffix);  // the text of &name.suffix
NodePtr make_macro(NodePtr text);                             // compiles the text and evaluates it
NodePtr make_byref(NodePtr target);

const BlockDef* block_def_of(const Node& n);  // the definition of a block literal node

// Hooks the nodes need from the entry points (macro.cpp).
struct CompiledOrError {
  std::shared_ptr<const Unit> unit;
  int gen_code = 0;
  std::string message;
};
// Compiles through the cache; logs the text only when it had to be compiled.
CompiledOrError compile_for_macro(std::string_view text);
Value raise_compile_error(const CompiledOrError& r, std::string_view text);
bool assign_creates_public();

// Stack room. Evaluation and compilation stop with gen::complexity before the C++
// stack runs out: every block evaluation, macro expansion and parser nesting
// level checks that the thread's stack keeps a margin (512 KiB, less on small
// stacks) plus about 1 KiB per level of the tree it is about to evaluate.
inline constinit thread_local uintptr_t t_stack_limit = 0;  // 0: not looked up yet; 1: unknown
uintptr_t stack_limit_slow();
inline bool stack_room(int depth) {
  uintptr_t limit = t_stack_limit;
  if (limit == 0) limit = stack_limit_slow();
  if (limit == 1) return true;
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here > limit && here - limit >= static_cast<size_t>(depth) * 1024;
}
// Raises gen::complexity when there is no room; answers false then, with the
// error block's answer in `answer`.
bool stack_fail(Value& answer);
inline bool stack_ok(int depth, Value& answer) { return stack_room(depth) || stack_fail(answer); }

}  // namespace cvn::macro
