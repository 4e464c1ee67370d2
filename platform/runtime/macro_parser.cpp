// The macro compiler's parser: one table of infix operators with their binding
// power, prefix and postfix forms, blocks with captured parameters, aliases.
#include "platform/runtime/macro_parser.h"

#include <algorithm>
#include <new>

#include "platform/runtime/errors.h"
#include "platform/runtime/macro_lexer.h"

namespace cvn::macro {

namespace {

// Thrown from anywhere in the parser and caught in parse_text, which copies both fields into the
// result. Unwinding frees the nodes built so far, since each is held by a unique_ptr.
struct Failure {
  int gen_code;
  std::string message;
};

// Binding powers, lowest first. Prefix .NOT. takes a relational operand; unary
// minus and plus bind tighter than any infix operator.
enum Bp : int { kAssign = 1, kOr = 2, kAnd = 3, kNotOperand = 4, kRel = 5, kAdd = 6, kMul = 7, kPow = 8, kUnary = 9 };

// Picks the node an operator builds in Parser::expr: Assign makes an update, Or and And a
// short-circuit list, Bin an arithmetic or comparison chain.
enum class Cls : uint8_t { Assign, Or, And, Bin };

struct Infix {
  int bp;
  Cls cls;
  Op op;
};

// Answers false for a token that is no infix operator, leaving `in` unset; expr tests this first
// and ends its loop there.
bool infix_of(Tok k, Infix& in) {
  switch (k) {
    case Tok::Assign: in = {kAssign, Cls::Assign, Op::Add}; return true;  // op unused
    case Tok::PlusAssign: in = {kAssign, Cls::Assign, Op::Add}; return true;
    case Tok::MinusAssign: in = {kAssign, Cls::Assign, Op::Sub}; return true;
    case Tok::MulAssign: in = {kAssign, Cls::Assign, Op::Mul}; return true;
    case Tok::DivAssign: in = {kAssign, Cls::Assign, Op::Div}; return true;
    case Tok::ModAssign: in = {kAssign, Cls::Assign, Op::Mod}; return true;
    case Tok::PowAssign: in = {kAssign, Cls::Assign, Op::Pow}; return true;
    // For Or and And the op is a filler: expr goes by cls and never reads it.
    case Tok::Or: in = {kOr, Cls::Or, Op::Add}; return true;
    case Tok::And: in = {kAnd, Cls::And, Op::Add}; return true;
    case Tok::Eq: in = {kRel, Cls::Bin, Op::Eq}; return true;
    case Tok::ExactEq: in = {kRel, Cls::Bin, Op::ExactEq}; return true;
    case Tok::Ne: in = {kRel, Cls::Bin, Op::Ne}; return true;
    case Tok::Lt: in = {kRel, Cls::Bin, Op::Lt}; return true;
    case Tok::Le: in = {kRel, Cls::Bin, Op::Le}; return true;
    case Tok::Gt: in = {kRel, Cls::Bin, Op::Gt}; return true;
    case Tok::Ge: in = {kRel, Cls::Bin, Op::Ge}; return true;
    case Tok::Dollar: in = {kRel, Cls::Bin, Op::Contains}; return true;
    case Tok::Plus: in = {kAdd, Cls::Bin, Op::Add}; return true;
    case Tok::Minus: in = {kAdd, Cls::Bin, Op::Sub}; return true;
    case Tok::Star: in = {kMul, Cls::Bin, Op::Mul}; return true;
    case Tok::Slash: in = {kMul, Cls::Bin, Op::Div}; return true;
    case Tok::Percent: in = {kMul, Cls::Bin, Op::Mod}; return true;
    case Tok::Pow: in = {kPow, Cls::Bin, Op::Pow}; return true;
    default: return false;
  }
}

// One level of block nesting during the parse. Scopes live on the C++ stack, and def is still
// being filled while its body is parsed, so resolve can add captures to it.
struct Scope {
  Scope* parent;
  BlockDef* def;
};

struct VarRef {
  enum class Kind : uint8_t { None, Param, Upval } kind = Kind::None;
  uint32_t index = 0;
};

// A name's meaning in nested blocks: an own parameter, or an enclosing block's
// variable threaded down as a captured cell (each block keeps what it captures).
VarRef resolve(Scope* s, const std::string& uname) {
  // Past the outermost scope: the name is no block variable, and the caller decides what it means.
  if (!s) return {};
  const auto& ps = s->def->params;
  for (size_t i = 0; i < ps.size(); ++i)
    if (ps[i] == uname) return {VarRef::Kind::Param, static_cast<uint32_t>(i)};
  // In {|a| {|| {|| a}}} the innermost lookup climbs to the outer block and finds parameter 0. On
  // the way back the middle block records {from_param true, 0} and the inner one {false, 0}; the
  // node gets captured variable 0. The middle block must capture a although it doesn't use it,
  // because an inner block can only take from the one directly around it.
  VarRef outer = resolve(s->parent, uname);
  if (outer.kind == VarRef::Kind::None) return outer;
  UpvalDesc d{outer.kind == VarRef::Kind::Param, outer.index};
  auto& uv = s->def->upvals;
  // A second use of the same variable finds the earlier descriptor and shares its index, so each
  // captured variable has one entry per block.
  auto it = std::find(uv.begin(), uv.end(), d);
  // Taken before push_back, which invalidates the iterator. When nothing was found this equals the
  // old size, which is just where the new entry lands.
  size_t idx = static_cast<size_t>(it - uv.begin());
  if (it == uv.end()) uv.push_back(d);
  return {VarRef::Kind::Upval, static_cast<uint32_t>(idx)};
}

// One more than the deepest expression, so an empty body has depth 1. The entries come from expr
// and are never null here.
int body_depth(const std::vector<NodePtr>& body) {
  int d = 0;
  for (const NodePtr& n : body) d = std::max(d, n->depth);
  return d + 1;
}

// Recursive descent, with expr climbing the binding powers. The token list doesn't change after
// construction, so references from peek and next stay valid across nested parsing; the methods
// rely on that when they report an earlier token.
class Parser {
 public:
  Parser(std::string_view text, std::vector<Token> tokens) : text_(text), t_(std::move(tokens)) {}

  std::shared_ptr<Unit> run() {
    auto unit = std::make_shared<Unit>();
    unit->text = std::string(text_);
    unit->top.text = unit->text;
    Scope top{nullptr, &unit->top};
    scope_ = &top;
    // Tested before expr so that blank text gets its own message instead of a missing operand.
    if (at(Tok::End)) fail_at(peek(), "empty expression");
    auto& body = unit->top.body;
    body.push_back(expr(0));
    while (accept(Tok::Comma)) body.push_back(expr(0));
    // expr stops at the first token it cannot use, so leftovers must be refused here: in "a b" the
    // b is reported at position 3.
    if (!at(Tok::End)) fail_at(peek(), "unexpected " + token_name(peek()));
    unit->top.depth = body_depth(body);
    // The pointer refers into a node owned by this same unit's body, so it lives as long as the
    // unit.
    if (body.size() == 1) unit->block = block_def_of(*body[0]);
    return unit;
  }

 private:
  // Held by each running expr call. All recursion in the parser passes through expr, so this one
  // guard bounds the C++ stack. stack_room(64) asks for 64 KiB above the limit. If the constructor
  // throws, nesting_ stays raised, which doesn't matter because the Failure ends the parse.
  struct Nest {
    explicit Nest(Parser& p) : p_(p) {
      // The stack check covers builds whose frames are large (sanitizers) and small thread stacks.
      if (++p_.nesting_ > kMaxNesting || !stack_room(64)) throw Failure{gen::complexity, "expression nested too deeply"};
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  const Token& peek() const { return t_[p_]; }
  // Stays on the last token once it is reached, so reading on at the end keeps answering that
  // token and p_ never leaves the list.
  const Token& next() {
    const Token& t = t_[p_];
    if (p_ + 1 < t_.size()) ++p_;
    return t;
  }
  bool at(Tok k) const { return peek().kind == k; }
  bool accept(Tok k) {
    if (!at(k)) return false;
    next();
    return true;
  }
  void expect(Tok k, const char* what) {
    if (!accept(k)) fail_at(peek(), std::string("expected ") + what);
  }

  [[noreturn]] void fail_at(const Token& t, std::string msg) {
    if (t.kind == Tok::End) msg += " at the end";
    else msg += " at position " + std::to_string(t.pos + 1);
    throw Failure{gen::syntax, std::move(msg)};
  }

  // Nest doesn't see trees that grow in a loop: a[1][2][3] gets deeper with each index while
  // postfix stays at one nesting level. Checking the finished node's depth catches those.
  NodePtr check(NodePtr n) {
    if (n->depth > kMaxTreeDepth) throw Failure{gen::complexity, "expression nested too deeply"};
    return n;
  }

  // Parses operators that bind at least as tightly as min_bp and leaves the rest to the caller. In
  // a + b * c, the + (6) parses its right side with expr(7), which takes b * c whole, since * is
  // 7.
  NodePtr expr(int min_bp) {
    Nest nest(*this);
    NodePtr left = prefix();
    // Runs of one operator level collect into one node: a + b - c is a chain,
    // a .AND. b .AND. c one short-circuit list, so long runs make no deep trees.
    int pend_bp = -1;
    Cls pend_cls = Cls::Bin;
    std::vector<std::pair<Op, NodePtr>> rest;
    std::vector<NodePtr> operands;
    // Folds the pending run into left. It must run before left is used as an operand of another
    // level, as an assignment target or as the result.
    auto close = [&] {
      if (pend_bp < 0) return;
      if (pend_cls == Cls::Bin) {
        left = make_chain(std::move(left), std::move(rest));
      } else {
        // left is the first operand of the run; the vector holds only those after it.
        operands.insert(operands.begin(), std::move(left));
        left = make_logic(pend_cls == Cls::And, std::move(operands));
      }
      // The vectors were moved from, which leaves their contents unspecified; clearing makes them
      // ready for the next run.
      rest.clear();
      operands.clear();
      pend_bp = -1;
      left = check(std::move(left));
    };
    while (true) {
      Infix in;
      if (!infix_of(peek().kind, in) || in.bp < min_bp) break;
      const Token& op = next();
      if (in.cls == Cls::Assign) {
        // Makes the whole left side the target under test: in a + b := 1 that is a + b, not a.
        close();
        if (!left->assignable()) fail_at(op, "cannot assign to this expression");
        // The same power lets the right side take further assignments: a := b := 1 assigns b
        // first, then a.
        NodePtr rhs = expr(in.bp);  // right associative
        UpdKind kind = op.kind == Tok::Assign ? UpdKind::Assign : UpdKind::Compound;
        left = check(make_update(std::move(left), kind, in.op, std::move(rhs)));
        continue;
      }
      // One higher keeps operators of the same level out of the right side, so they come back to
      // this loop and group to the left: 2 ^ 3 ^ 2 is 8 ^ 2, or 64.
      NodePtr rhs = expr(in.bp + 1);
      // The level only falls within one loop, because tighter operators went into rhs. In a * b +
      // c, the + closes a * b into left and starts a new run.
      if (pend_bp != in.bp || pend_cls != in.cls) {
        close();
        pend_bp = in.bp;
        pend_cls = in.cls;
      }
      if (in.cls == Cls::Bin) rest.emplace_back(in.op, std::move(rhs));
      else operands.push_back(std::move(rhs));
    }
    close();
    return left;
  }

  NodePtr prefix() {
    const Token& t = peek();
    switch (t.kind) {
      case Tok::Minus:
      case Tok::Plus: {
        next();
        // kUnary is above every infix power, so the operand is only a primary with its postfixes
        // or another prefix form: -2 ^ 2 is (-2) ^ 2, or 4.
        NodePtr x = expr(kUnary);
        Op op = t.kind == Tok::Minus ? Op::Neg : Op::Plus;
        if (x->kind() == NodeKind::Const) {
          // A signed number literal folds: the operator cannot fail on a number.
          Env none;
          // A constant needs nothing from its Env, so an empty one will do. Constants that aren't
          // numbers keep the operator node and meet it at evaluation.
          Value v = x->eval(none);
          if (v.is_num()) return make_const(unary_op(op, v));
        }
        return check(make_unary(op, std::move(x)));
      }
      case Tok::Not: {
        // Takes comparisons but stops at .AND.: .NOT. a = b .AND. c is (.NOT. (a = b)) .AND. c.
        next();
        return check(make_unary(Op::Not, expr(kNotOperand)));
      }
      case Tok::Inc:
      case Tok::Dec: {
        next();
        NodePtr x = expr(kUnary);
        if (!x->assignable()) fail_at(t, "'" + std::string(t.kind == Tok::Inc ? "++" : "--") + "' needs a variable");
        return check(make_update(std::move(x), t.kind == Tok::Inc ? UpdKind::PreInc : UpdKind::PreDec, Op::Add, nullptr));
      }
      case Tok::At:
        fail_at(t, "'@' passes only an argument by reference");
      default:
        return postfix(primary());
    }
  }

  NodePtr primary() {
    const Token& t = next();
    switch (t.kind) {
      case Tok::Number:
      case Tok::String:
      case Tok::Date:
      case Tok::True:
      case Tok::False:
        return make_const(t.value);
      case Tok::Ident:
        return ident(t);
      case Tok::MacroVar:
        return macro_var(t);
      case Tok::Amp: {
        expect(Tok::LParen, "'(' after '&'");
        return check(make_macro(paren_list()));
      }
      case Tok::LParen: {
        NodePtr e = paren_list();
        // A parenthesized expression before -> is an alias computed at run time, so the arrow must
        // be tested before the value is handed back.
        if (accept(Tok::Arrow)) {
          AliasSpec a;
          a.kind = AliasSpec::Kind::Dynamic;
          a.expr = std::move(e);
          return alias_rhs(std::move(a));
        }
        return e;
      }
      case Tok::LBrace:
        return brace(t);
      case Tok::ColonColon: {
        const Token& m = next();
        if (m.kind != Tok::Ident) fail_at(m, "expected a member name after '::'");
        if (accept(Tok::LParen)) return check(make_send(make_self(), m.text, args()));
        return make_get(make_self(), m.text);
      }
      default:
        fail_at(t, t.kind == Tok::End ? std::string("expected an operand") : "unexpected " + token_name(t));
    }
  }

  NodePtr ident(const Token& t) {
    // Upper case serves for comparing with keywords, aliases and block parameters; calls and plain
    // names get the text as written.
    std::string u = upper(t.text);
    // What follows the name decides first: before -> it is an alias and before ( a function, even
    // if a block parameter has the same name.
    if (accept(Tok::Arrow)) {
      AliasSpec a;
      a.kind = AliasSpec::Kind::Named;
      a.name = u;
      return alias_rhs(std::move(a));
    }
    if (accept(Tok::LParen)) {
      std::vector<NodePtr> a = args();
      // IIf/If evaluate only the branch chosen (a by-reference argument is only
      // for a real call: it goes to the function).
      bool refs = std::any_of(a.begin(), a.end(), [](const NodePtr& n) { return n && n->kind() == NodeKind::ByRef; });
      if ((u == "IIF" || u == "IF") && a.size() >= 2 && a.size() <= 3 && !refs) {
        // With two arguments the third branch stays null. Any other count goes to make_call as an
        // ordinary function call.
        NodePtr no = a.size() == 3 ? std::move(a[2]) : nullptr;
        return check(make_iif(std::move(a[0]), std::move(a[1]), std::move(no)));
      }
      return check(make_call(t.text, std::move(a)));
    }
    if (u == "NIL") return make_const(Value());
    VarRef r = resolve(scope_, u);
    if (r.kind == VarRef::Kind::Param) return make_param(r.index);
    if (r.kind == VarRef::Kind::Upval) return make_upval(r.index);
    return make_ident(t.text);
  }

  // Finds the variable that holds a macro's text. Resolving it here also captures it when it
  // belongs to an enclosing block. Unlike ident, an unresolved name goes straight to a memory
  // variable and not to a field.
  NodePtr var_text(const Token& t) {
    VarRef r = resolve(scope_, upper(t.text));
    NodePtr src = r.kind == VarRef::Kind::Param   ? make_param(r.index)
                  : r.kind == VarRef::Kind::Upval ? make_upval(r.index)
                                                  : make_memvar(t.text);
    return make_macro_text(std::move(src), t.suffix);
  }

  NodePtr macro_var(const Token& t) {
    NodePtr text = var_text(t);
    if (accept(Tok::Arrow)) {
      AliasSpec a;
      a.kind = AliasSpec::Kind::Dynamic;
      a.expr = std::move(text);
      return alias_rhs(std::move(a));
    }
    if (accept(Tok::LParen)) return check(make_dynamic_call(std::move(text), args()));
    // Not checked here, because postfix checks whatever primary returns.
    return make_macro(std::move(text));
  }

  // What follows "alias->": a field name, (expr), or a macro.
  NodePtr alias_rhs(AliasSpec a) {
    if (a.kind == AliasSpec::Kind::Named && (a.name == "M" || a.name == "MEMVAR")) {
      const Token& n = next();
      if (n.kind != Tok::Ident) fail_at(n, "expected a variable name after '->'");
      return make_memvar(n.text);
    }
    // Becomes the Current kind, so the name that follows is looked up in the current area and not
    // in one called FIELD.
    if (a.kind == AliasSpec::Kind::Named && (a.name == "FIELD" || a.name == "_FIELD")) {
      a.kind = AliasSpec::Kind::Current;
      a.name.clear();
    }
    const Token& n = next();
    switch (n.kind) {
      case Tok::Ident:
        return check(make_field(std::move(a), n.text));
      case Tok::LParen:
        return check(make_aliased(std::move(a), paren_list()));
      case Tok::MacroVar:
        return check(make_aliased(std::move(a), make_macro(var_text(n))));
      case Tok::Amp:
        expect(Tok::LParen, "'(' after '&'");
        return check(make_aliased(std::move(a), make_macro(paren_list())));
      default:
        fail_at(n, "expected a field name or '(' after '->'");
    }
  }

  // After "(": e1, e2, ... ")".
  NodePtr paren_list() {
    if (at(Tok::RParen)) fail_at(peek(), "empty parentheses");
    std::vector<NodePtr> items;
    items.push_back(expr(0));
    while (accept(Tok::Comma)) items.push_back(expr(0));
    expect(Tok::RParen, "')'");
    return check(make_list(std::move(items)));
  }

  // After "(": arguments up to ")"; an empty one is NIL and counts.
  std::vector<NodePtr> args() {
    // f() gives no arguments, f(,) two null ones, and f(a,) gives a and a null.
    std::vector<NodePtr> out;
    if (accept(Tok::RParen)) return out;
    while (true) {
      if (at(Tok::Comma) || at(Tok::RParen)) {
        out.push_back(nullptr);
      } else if (at(Tok::At)) {
        const Token& a = next();
        // Only a single operand can follow @: in f(@a + 1) the + is left over and refused as
        // neither a comma nor a closing parenthesis.
        NodePtr target = expr(kUnary);
        if (!target->referable()) fail_at(a, "'@' needs a variable, an array element or a field");
        out.push_back(check(make_byref(std::move(target))));
      } else {
        out.push_back(expr(0));
      }
      if (accept(Tok::Comma)) continue;
      expect(Tok::RParen, "',' or ')'");
      return out;
    }
  }

  NodePtr brace(const Token& open) {
    if (at(Tok::Bar)) return block(open);
    std::vector<NodePtr> items;
    // {} is an empty array, while {1,} has two items, the second null.
    if (!accept(Tok::RBrace)) {
      while (true) {
        if (at(Tok::Comma) || at(Tok::RBrace)) items.push_back(nullptr);
        else items.push_back(expr(0));
        if (accept(Tok::Comma)) continue;
        expect(Tok::RBrace, "',' or '}'");
        break;
      }
    }
    return check(make_array(std::move(items)));
  }

  // {|a, b| e1, e2}
  NodePtr block(const Token& open) {
    next();  // |
    auto def = std::make_unique<BlockDef>();
    if (!accept(Tok::Bar)) {
      while (true) {
        const Token& p = next();
        if (p.kind != Tok::Ident) fail_at(p, "expected a parameter name");
        std::string u = upper(p.text);
        if (u == "NIL") fail_at(p, "NIL cannot name a parameter");
        if (std::find(def->params.begin(), def->params.end(), u) != def->params.end())
          fail_at(p, "parameter '" + p.text + "' named twice");
        def->params.push_back(std::move(u));
        if (accept(Tok::Bar)) break;
        expect(Tok::Comma, "',' or '|'");
      }
    }
    Scope inner{scope_, def.get()};
    // Puts the outer scope back on every way out, including a throw. It must save scope_ before
    // the next line replaces it, since inner is gone after the return.
    struct Restore {
      Scope*& s;
      Scope* old;
      ~Restore() { s = old; }
    } restore{scope_, scope_};
    scope_ = &inner;
    if (!at(Tok::RBrace)) {
      def->body.push_back(expr(0));
      while (accept(Tok::Comma)) def->body.push_back(expr(0));
    }
    // Kept before expect moves past it, because its position ends the source text below.
    const Token& close = peek();
    expect(Tok::RBrace, "',' or '}'");
    // Both braces are included. For {||1} in "x, {||1}" the positions are 3 and 7, so the length
    // is 7 + 1 - 3 = 5.
    def->text = std::string(text_.substr(open.pos, close.pos + 1 - open.pos));
    def->depth = body_depth(def->body);
    return check(make_block(std::move(def)));
  }

  // Applies indexes, messages and ++ or -- from left to right, each wrapping the node so far.
  // Prefix operators get the finished result, so -a[1] negates the element.
  NodePtr postfix(NodePtr n) {
    n = check(std::move(n));
    while (true) {
      if (accept(Tok::LBracket)) {
        // a[i, j] is a[i][j]
        do {
          n = check(make_index(std::move(n), expr(0)));
        } while (accept(Tok::Comma));
        expect(Tok::RBracket, "']'");
      } else if (accept(Tok::Colon)) {
        const Token& m = next();
        if (m.kind != Tok::Ident) fail_at(m, "expected a message name after ':'");
        if (accept(Tok::LParen)) n = check(make_send(std::move(n), m.text, args()));
        else n = check(make_get(std::move(n), m.text));
      } else if (at(Tok::Inc) || at(Tok::Dec)) {
        const Token& op = next();
        if (!n->assignable()) fail_at(op, "'" + std::string(op.kind == Tok::Inc ? "++" : "--") + "' needs a variable");
        n = check(make_update(std::move(n), op.kind == Tok::Inc ? UpdKind::PostInc : UpdKind::PostDec, Op::Add, nullptr));
      } else {
        return n;
      }
    }
  }

  // A view of the caller's text, which must outlive the parser; block cuts the literals' source
  // from it.
  std::string_view text_;
  std::vector<Token> t_;
  size_t p_ = 0;
  int nesting_ = 0;
  Scope* scope_ = nullptr;
};

}  // namespace

// On success unit is set and gen_code stays 0; on a failure caught here unit is null and gen_code
// and message say why. The size limit comes first, so overlong text is never tokenized.
CompiledOrError parse_text(std::string_view text) {
  CompiledOrError r;
  if (text.size() > kMaxTextSize) {
    r.gen_code = gen::complexity;
    r.message = "text too long";
    return r;
  }
  try {
    std::vector<Token> tokens;
    LexError le;
    if (!tokenize(text, tokens, le)) {
      r.gen_code = gen::syntax;
      r.message = le.message + " at position " + std::to_string(le.pos + 1);
      return r;
    }
    Parser p(text, std::move(tokens));
    r.unit = p.run();
  } catch (Failure& f) {
    r.gen_code = f.gen_code;
    r.message = std::move(f.message);
  } catch (std::bad_alloc&) {
    r.gen_code = gen::memory;
    r.message = "not enough memory";
  }
  return r;
}

}  // namespace cvn::macro
