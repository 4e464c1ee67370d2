// The macro compiler: every expression form, blocks and their variables, fields
// and aliases through work-area hooks, errors, Type() and the compile log.
#include <map>

#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"
#include "tests/support/threads.h"

namespace cvn {
namespace {

using testing::S;
using testing::N;
using testing::F;
using testing::L;
using testing::D;
using testing::A;

using testing::RuntimeTest;

// Compares the letter first, which makes the typed reads below valid. Numbers compare by value, so
// an integer 3 equals a float 3.0, and tests that care about the form check is_int or decimals
// separately. Arrays compare element by element, so separately built ones can be equal; one that
// holds itself would recurse without end.
bool same(const Value& a, const Value& b) {
  if (a.letter() != b.letter()) return false;
  if (a.is_num()) return a.as_num() == b.as_num();
  if (a.is_array()) {
    if (a.len() != b.len()) return false;
    for (size_t i = 0; i < a.len(); ++i)
      if (!same(a.as_array()->items[i], b.as_array()->items[i])) return false;
    return true;
  }
  return a.identical(b);
}

// Builds the text for failure messages. Arrays are written out recursively, and types without a
// case of their own show just their letter, so a date appears as its type and not as its day.
std::string show(const Value& v) {
  switch (v.type()) {
    case Type::Char: return "\"" + v.as_str() + "\"";
    case Type::Number: return std::to_string(v.as_num());
    case Type::Logical: return v.as_log() ? ".T." : ".F.";
    case Type::Array: {
      std::string s = "{";
      for (size_t i = 0; i < v.len(); ++i) s += (i ? ", " : "") + show(v.as_array()->items[i]);
      return s + "}";
    }
    default: return std::string(1, v.letter());
  }
}

int gen_of(const Value& e) { return static_cast<int>(get(e, "genCode").as_int()); }

// A native routine that writes 99 through its first (by-reference) argument.
Value set_ref(Call& c) {
  c.set(1, N(99));
  return Value();
}

// Reads both members through the running method's self, so a subclass instance uses its own
// values: p3 gives 4 + 5 = 9.
Value point_sum(Call& c) { return binary_op(Op::Add, get(c.self(), "x"), get(c.self(), "y")); }
Value point_scale(Call& c) { return binary_op(Op::Mul, get(c.self(), "x"), c.arg(1)); }
// This method and the next compile their text while a method is running, which is what gives "::"
// an object to refer to. The block from the next one is evaluated after the method has returned
// and must still reach that object.
Value point_macro(Call& c) { return macro_eval(c.arg(1).as_str()); }
Value point_block(Call& c) { return compile_block(c.arg(1).as_str()); }
// Gives a value that x + y does not give for p3, so a test can tell the override (-1) from the
// ancestor's method (9).
Value point3_sum(Call&) { return N(-1); }

void define_point(ClassBuilder& b) {
  b.var("x").var("y");
  b.method("sum", point_sum).method("scale", point_scale);
  b.method("viaMacro", point_macro).method("blockOf", point_block);
}
void define_point3(ClassBuilder& b) {
  // Inheriting keeps the ancestor's methods reachable under its class name, as in
  // p3:MacroPoint:sum().
  b.inherit(class_function("MacroPoint", define_point));
  b.var("z").method("sum", point3_sum);
}

class MacroTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // With this off, assigning to an unknown name such as x makes a private of the running
    // routine, which goes away with its frame.
    set_assign_creates_public(false);
    define_function("MACROTEST_SETREF", set_ref, 1);
    // The frame must exist before the calls to let, since privates belong to the running routine.
    // Its name is also what ProcName() and the "(b)MACROTEST" block names report.
    frame_ = std::make_unique<Frame>("MACROTEST");
    let("n", N(10));
    let("s", S("abc"));
    let("cExpr", S("1 + 2"));
    let("cName", S("n"));
    let("nX", N(7));
    let("cFunc", S("ValType"));
    Value o = send(class_function("MacroPoint", define_point), "new");
    put(o, "x", N(1));
    put(o, "y", N(2));
    let("o", o);
    Value p3 = send(class_function("MacroPoint3", define_point3), "new");
    put(p3, "x", N(4));
    put(p3, "y", N(5));
    let("p3", p3);
  }
  void TearDown() override {
    // The frame is dropped first, because it and its privates need a runtime that is still up.
    frame_.reset();
    RuntimeTest::TearDown();
  }
  static void let(const char* name, Value v) { declare_private(intern(name))->value = std::move(v); }
  // An unknown name answers a marker text, so a comparison fails with a readable value instead of
  // reading through a null cell.
  static Value var(const char* name) {
    Rc<Cell> c = find_memvar(intern(name));
    return c ? c->value : S("<undefined>");
  }
  std::unique_ptr<Frame> frame_;
};

struct Case {
  const char* text;
  Value want;
};

// Rows run in order within one routine and share its variables, so a row can depend on those
// before it. "a[2][2]", for example, reads the array assigned one row earlier. Each row must also
// raise nothing, which is why the recorder is cleared every time.
void run_cases(const std::vector<Case>& cases, testing::ErrorRecorder& rec) {
  for (const Case& c : cases) {
    rec.clear();
    Value got = testing::ev(c.text);
    EXPECT_TRUE(same(got, c.want)) << c.text << " gave " << show(got) << ", want " << show(c.want);
    EXPECT_EQ(rec.count(), 0u) << c.text << " raised genCode " << rec.last_gen();
  }
}

TEST_F(MacroTest, LiteralsAndOperators) {
  // Several rows tell two readings apart by their value: "2 ** 3 ^ 2" is 8 squared, 64, where
  // grouping from the right would give 512. The twenty-digit literal is too large for a 64-bit
  // integer and becomes a float. The rows with NoSuchFunction() would raise an error if the right
  // side were evaluated.
  run_cases(
      {
          {"42", N(42)},
          {"3.25", F(3.25)},
          {".5", F(0.5, 1)},
          {"0x1F", N(31)},
          {"0XfF", N(255)},
          {"99999999999999999999", F(1e20, 0)},
          {"'single'", S("single")},
          {"\"double\"", S("double")},
          {"[square]", S("square")},
          {"[it's \"x\"]", S("it's \"x\"")},
          {".T.", L(true)}, {".f.", L(false)}, {".Y.", L(true)}, {".n.", L(false)},
          {"NIL", Value()}, {"nil", Value()},
          {"0d20240131", D(2024, 1, 31)},
          {"0d00000000", Value::date(Date{})},
          {"{^2024-01-31}", D(2024, 1, 31)},
          {"{ ^2024/2/9 }", D(2024, 2, 9)},
          {"1 + 2 * 3", N(7)},
          {"(1 + 2) * 3", N(9)},
          {"1 - 2 - 3", N(-4)},
          {"1 - 2 + 3 - 4 + 5", N(3)},
          {"2 ** 3 ^ 2", F(64)},  // left to right
          {"-2 ^ 2", F(4)},       // unary minus binds tighter
          {"- -3", N(3)},
          {"-n", N(-10)},
          {"+n", N(10)},
          {"10 % 3", N(1)},
          {"7 / 2", F(3.5)},
          {"'ab' + 'cd'", S("abcd")},
          {"'b' $ 'abc'", L(true)},
          {"'AB' = 'A'", L(true)},  // SET EXACT off
          {"'AB' == 'A'", L(false)},
          {"1 != 2", L(true)}, {"1 <> 1", L(false)}, {"1 # 2", L(true)},
          {"1 <= 1 .AND. 2 >= 3", L(false)},
          {"1 < 2 .and. 2 < 3", L(true)},
          {".NOT. 1 > 2", L(true)},
          {"!.T.", L(false)},
          {"! 1 = 1 .OR. .T.", L(true)},
          {".T. .OR. .F. .AND. .F.", L(true)},  // .AND. binds tighter
          {"(.T. .OR. .F.) .AND. .F.", L(false)},
          {".F. .AND. NoSuchFunction()", L(false)},  // short circuit
          {".T. .OR. NoSuchFunction()", L(true)},
          {"1, 'two', 3", N(3)},
          {"(1, 2) + 1", N(3)},
          {"0d20240131 + 1", D(2024, 2, 1)},
      },
      errors());
  // Literals keep their form: integers stay integers, decimals count as written.
  EXPECT_TRUE(testing::ev("42").is_int());
  EXPECT_TRUE(testing::ev("0x10").is_int());
  EXPECT_FALSE(testing::ev("1.5").is_int());
  // The zero at the end counts as a decimal, although it does not change the value.
  EXPECT_EQ(testing::ev("3.250").decimals(), 3);
  // The unary minus keeps the decimals of its operand.
  EXPECT_EQ(testing::ev("-0.5").decimals(), 1);
}

TEST_F(MacroTest, AssignmentsAndIncrements) {
  // A comma list answers its last item, so most rows assign and then read back. "x++ + x" takes
  // the old 1 and then the new 2, giving 3. The last rows change the fixture's n: it is set to 11,
  // and "m -> n += 1" makes it 12.
  run_cases(
      {
          {"x := 5", N(5)},
          {"x := 5, x += 2, x", N(7)},
          {"x := 2, x *= 3, x -= 1, x", N(5)},
          {"x := 10, x /= 4", F(2.5)},
          {"x := 7, x %= 4", N(3)},
          {"x := 2, x ^= 3", F(8)},
          {"x := 3, x **= 2", F(9)},
          {"x := 1, x++ + x", N(3)},
          {"x := 1, ++x", N(2)},
          {"x := 5, x--, x", N(4)},
          {"x := 5, --x", N(4)},
          {"a := b := 3, a + b", N(6)},
          {"x := 1, x = 5", L(false)},  // "=" compares
          {"x := 1, x = 5, x", N(1)},
          {"M->n := 11, n", N(11)},
          {"MEMVAR->n", N(11)},
          {"m -> n += 1", N(12)},
          {"d := 0d20240131, d++, d", D(2024, 2, 1)},
      },
      errors());
}

TEST_F(MacroTest, ArraysAndIndexing) {
  // An omitted element is NIL and still takes a place, even after a trailing comma, so "{1, , }"
  // has three. "a[2, 1]" and "a[2][1]" mean the same step into nested arrays. In the row with
  // a[1]++, the element goes from 1 to 5 to 6.
  run_cases(
      {
          {"{1, 2, {3}}", A({N(1), N(2), A({N(3)})})},
          {"{}", A({})},
          {"{1, , 3}", A({N(1), Value(), N(3)})},
          {"{1, 2, {3}}[3][1]", N(3)},
          {"a := {10, 20, 30}, a[2]", N(20)},
          {"a := {{1, 2}, {3, 4}}, a[2, 1]", N(3)},
          {"a[2][2]", N(4)},
          {"a[1, 2] := 9, a", A({A({N(1), N(9)}), A({N(3), N(4)})})},
          {"a := {1}, a[1] += 4, a[1]++, a[1]", N(6)},
          {"a := {5}, a[1.9]", N(5)},  // the index truncates
          {"Len({1, , })", N(3)},
      },
      errors());
}

TEST_F(MacroTest, CallsIIfAndSends) {
  // The rows on o change its x as they go: 5, then 6, then 7, then back to 1. With y still 2,
  // sum() gives 3 and scale(4) gives 4. Moving one of these rows changes what the later ones
  // expect.
  run_cases(
      {
          {"Len('abc')", N(3)},
          {"len( s )", N(3)},
          {"ValType(NIL)", S("U")},
          {"IIf(.T., 1, 2)", N(1)},
          {"If(.F., 1, 2)", N(2)},
          {"IIf(.F., 1)", Value()},
          {"y := 0, IIf(.T., 1, y := 9), y", N(0)},  // the branch not chosen never runs
          {"y := 0, IIf(.F., y := 8, 2), y", N(0)},
          {"o:x", N(1)},
          {"o:x := 5, o:x", N(5)},
          {"o:x += 1", N(6)},
          {"o:x++, o:x", N(7)},
          {"o:x := 1, o:sum()", N(3)},
          {"o:scale(4)", N(4)},
          {"o:viaMacro('::x + ::y')", N(3)},  // :: is the running method's self
          {"o:viaMacro('::sum()')", N(3)},
          {"Eval(o:blockOf('{|k| ::scale(k)}'), 5)", N(5)},
          {"p3:sum()", N(-1)},
          {"p3:MacroPoint:sum()", N(9)},  // the ancestor's method
      },
      errors());
}

TEST_F(MacroTest, BlocksAndTheirVariables) {
  // The value of a block is its last expression, so "a * b , a - b" with 2 and 3 gives -1.
  // Variables are captured as cells and not as copies: two runs of b take x from 1 to 3. With 1, 2
  // and 3 the triple nesting gives 100 + 20 + 3 = 123, which shows that each level sees its own
  // parameter.
  run_cases(
      {
          {"Eval({|a, b| a + b}, 2, 3)", N(5)},
          {"Eval({ | a , b | a * b , a - b }, 2, 3)", N(-1)},
          {"Eval({||})", Value()},
          {"Eval({|a| a})", Value()},  // a parameter not passed is NIL
          {"Eval(Eval({|x| {|y| x + y}}, 10), 5)", N(15)},
          {"Eval(Eval(Eval({|x| {|y| {|z| x * 100 + y * 10 + z}}}, 1), 2), 3)", N(123)},
          // The inner block shares the outer parameter's cell: its writes are seen.
          {"Eval({|x, b| b := {|| x := x + 1}, Eval(b), Eval(b), x}, 1)", N(3)},
          {"Eval({|x| Eval({|| x := 5}), x}, 1)", N(5)},
          {"Eval({|x| Eval({|| Eval({|| x *= 3})}), x}, 2)", N(6)},
          // Each evaluation has fresh cells.
          {"b := {|x| {|| x}}, b1 := Eval(b, 1), b2 := Eval(b, 2), {Eval(b1), Eval(b2)}", A({N(1), N(2)})},
          {"Eval({|a, b| PCount()}, 1, NIL)", N(2)},  // an explicit trailing NIL counts
          {"Eval({|a, b| PCount()}, 1, )", N(2)},     // so does an empty one
          {"Eval({|a, b| PCount()}, 1)", N(1)},
          {"Eval({|a, b, c| PCount()})", N(0)},
          {"Eval({|| ProcName()})", S("(b)MACROTEST")},
          {"Eval({|| ProcName(1)})", S("MACROTEST")},
          {"Eval({|| Eval({|| ProcName()})})", S("(b)MACROTEST")},
      },
      errors());
}

TEST_F(MacroTest, ReferencesWriteBack) {
  // The routine writes 99 through whatever the "@" refers to: a variable, an array element, a
  // block parameter, a captured variable or a name given by a macro. Reading the target afterwards
  // shows that the write reached the original and not a copy.
  run_cases(
      {
          {"v := 1, MacroTest_SetRef(@v), v", N(99)},
          {"a := {1, 2}, MacroTest_SetRef(@a[2]), a", A({N(1), N(99)})},
          {"Eval({|p| MacroTest_SetRef(@p), p}, 1)", N(99)},
          {"Eval({|x| Eval({|| MacroTest_SetRef(@x)}), x}, 1)", N(99)},
          // A by-reference argument binds the parameter to the caller's variable.
          {"v := 1, Eval({|p| p := 7}, @v), v", N(7)},
          {"v := 1, Eval({|p| p++}, @v), v", N(2)},
          {"v := 1, Eval({|p| Eval({|| p := 3})}, @v), v", N(3)},
          {"v := 1, cV := 'v', MacroTest_SetRef(@&cV), v", N(99)},
      },
      errors());
}

TEST_F(MacroTest, MacroOperators) {
  // The macro's value is used as a whole: "&cExpr * 2" is (1 + 2) * 2 = 6, where pasting the text
  // in would give 1 + 2 * 2 = 5. The assignments through &cName change n to 42 and then 43, and
  // the row after them expects that 43.
  run_cases(
      {
          {"&cExpr * 2", N(6)},  // the text is one operand
          {"&cName", N(10)},
          {"&cName.X", N(7)},  // the dot ends the name: the text is "nX"
          {"&(cName)", N(10)},
          {"&('1 + 1')", N(2)},
          {"&cFunc(3)", S("N")},
          {"&cName := 42, n", N(42)},
          {"&cName += 1", N(43)},
          {"Eval({|c| &c}, 'n')", N(43)},
          {"cB := '{|v| v * 3}', Eval(&cB, 2)", N(6)},
      },
      errors());
}

TEST_F(MacroTest, TypeAnswersTheLetterAndNeverRaises) {
  // run_cases also demands an empty error recorder, so a text that does not compile or fails while
  // running must answer "U" without raising anything.
  run_cases(
      {
          {"Type('1 + 1')", S("N")},
          {"Type('s')", S("C")},
          {"Type('{1}')", S("A")},
          {"Type('{|| 1}')", S("B")},
          {"Type('.T.')", S("L")},
          {"Type('0d20240101')", S("D")},
          {"Type('o')", S("O")},
          {"Type('NIL')", S("U")},
          {"Type('undefinedName')", S("U")},
          {"Type('1 +')", S("U")},
          {"Type('1 + \"a\"')", S("U")},
          {"Type('NoSuchFunction()')", S("U")},
      },
      errors());
  EXPECT_EQ(macro_type("Len(s)"), "N");
}

TEST_F(MacroTest, PrivatesMadeInABlockBelongToTheRoutine) {
  {
    // A second routine on top of the fixture's frame. The private made by the block outlives the
    // block's evaluation but not this scope.
    Frame routine("ROUTINE");
    Value b = compile_block("{|| zMadeInBlock := 1}");
    eval(b, {});
    EXPECT_TRUE(same(testing::ev("zMadeInBlock"), N(1)));
    EXPECT_EQ(errors().count(), 0u);
  }
  // Repeats the read after the inner frame is gone, to provoke the error.
  testing::ev("zMadeInBlock");
  EXPECT_EQ(errors().last_gen(), gen::no_var);  // gone with the routine
}

TEST_F(MacroTest, AssignmentCanCreatePublics) {
  set_assign_creates_public(true);
  {
    Frame routine("ROUTINE");
    // With the setting on, the same kind of assignment makes a public, which is still there after
    // its routine has ended.
    testing::ev("zPublicOne := 5");
  }
  set_assign_creates_public(false);
  EXPECT_TRUE(same(testing::ev("zPublicOne"), N(5)));
  EXPECT_EQ(errors().count(), 0u);
  // A public is not tied to a frame, so the test releases it itself.
  release_publics();
}

TEST_F(MacroTest, BlockValuesCarryTextAndFrameName) {
  Value b = compile_block("{|a| a * 2 + 1}");
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(b.as_block()->text, "{|a| a * 2 + 1}");
  // A block is named after the routine in which it was compiled, with "(b)" in front.
  EXPECT_EQ(b.as_block()->frame_name, "(b)MACROTEST");
  EXPECT_TRUE(same(eval_with(b, 20), N(41)));
  // A text that is no block literal is wrapped into a block that evaluates it. With n at 10 the
  // result is 11.
  Value e = compile_block("n + 1");
  ASSERT_TRUE(e.is_block());
  EXPECT_EQ(e.as_block()->text, "n + 1");
  EXPECT_TRUE(same(eval(e, {}), N(11)));
  // Compiled once, evaluated many times.
  clear_compile_log();
  // The log was emptied just before, so its staying empty shows that evaluating a finished block
  // makes no compile request.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(same(eval_with(b, i), N(2 * i + 1)));
  EXPECT_TRUE(compile_log().empty());
}

// Uses the plain runtime fixture because MacroTest would already have a routine frame in place.
TEST_F(RuntimeTest, BlocksMadeOutsideAnyRoutineBelongToMain) {
  Value b = compile_block("{|| ProcName()}");
  EXPECT_EQ(b.as_block()->frame_name, "(b)MAIN");
  EXPECT_TRUE(same(eval(b, {}), S("(b)MAIN")));
}

TEST_F(MacroTest, FunctionsResolveLateWhenUnknownAtCompileTime) {
  // Compiling succeeds although the function is unknown. The name is looked up when the block is
  // evaluated, so the error comes from there.
  Value b = compile_block("{|x| MacroTest_Late(x)}");
  eval_with(b, 1);
  EXPECT_EQ(errors().last_gen(), gen::no_function);
  define_function("MACROTEST_LATE", [](Call& c) { return binary_op(Op::Add, c.arg(1), N(100)); }, 1);
  errors().clear();
  // The block compiled earlier now finds the function: 1 + 100 = 101.
  EXPECT_TRUE(same(eval_with(b, 1), N(101)));
  // Removing the function must be noticed too, so a compiled block may not go on using a routine
  // it found before.
  remove_function("MACROTEST_LATE");
  eval_with(b, 1);
  EXPECT_EQ(errors().last_gen(), gen::no_function);
  // The recorder was cleared before the successful call, so the one error is from the evaluation
  // after the removal.
  EXPECT_EQ(errors().count(), 1u);
}

TEST_F(MacroTest, CompileLogRecordsEveryRequestAndRuntimeCompilesOnce) {
  // Emptying the cache makes the first "1 + 1" a real compilation and the second a hit, whatever
  // earlier tests compiled.
  clear_macro_cache();
  clear_compile_log();
  compile_block("1 + 1");
  macro_eval("1 + 1");  // from the cache: still logged
  macro_type("2");
  let("cLogged", S("n * 3"));
  // The inner macro's text is not known until the block runs, so "n * 3" is logged at the first
  // evaluation. The other four evaluations add nothing, which is why it appears once in the
  // expected list.
  Value b = compile_block("{|| &cLogged}");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(eval(b, {}), N(30)));
  std::vector<std::string> want = {"1 + 1", "1 + 1", "2", "{|| &cLogged}", "n * 3"};
  EXPECT_EQ(compile_log(), want);
  clear_compile_log();
  EXPECT_TRUE(compile_log().empty());
}

TEST_F(MacroTest, SyntaxErrorsRaiseNamingTheText) {
  const char* bad[] = {
      "1 +", "(1", "{|a| a", "f(,", "'abc", "[abc", "1 2", "a :=", "1 := 2", "@x", "Len(@1)",
      "x++ ++", ".X.", "&", "& 1", "{|a, a| 1}", "{|nil| 1}", "", "   ", "0x", "0xZ", "0d2024",
      "{^2024-13-01}", "{^2024-01}", "a[", "a[1", "o:", "o:1", "::", "M->(1)", "x->", "x->1",
      "a++b", "1.2.3", "a ? b", "{1, 2", "()", "-", "++1", "'a' := 1", "Len(1) := 2", "a. b",
      "{|a b| 1}", "{|1| 1}", "o:x()++", "{|| 1} 2", "12abc",
  };
  // The error block now answers "sub", so the loop can check that this answer becomes the result
  // of the failed compilation.
  errors().answer(S("sub"));
  for (const char* text : bad) {
    errors().clear();
    Value b = compile_block(text);
    ASSERT_EQ(errors().count(), 1u) << text;
    const Value& e = errors().last();
    EXPECT_EQ(gen_of(e), gen::syntax) << text;
    // The description must quote the whole text, including an empty or blank one, so that the user
    // can see which macro failed.
    EXPECT_NE(get(e, "description").as_str().find("'" + std::string(text) + "'"), std::string::npos)
        << get(e, "description").as_str();
    EXPECT_TRUE(get(e, "canSubstitute").as_log());
    ASSERT_TRUE(get(e, "args").is_array());
    // The error also carries the text as its first argument, for handlers that want it without
    // parsing the description.
    EXPECT_EQ(get(e, "args").as_array()->items.at(0).as_str(), text);
    EXPECT_TRUE(same(b, S("sub"))) << text;  // what the error block answered
  }
  errors().clear();
  // macro_eval hands back the substitute as well, just as compile_block does.
  EXPECT_TRUE(same(macro_eval("1 +"), S("sub")));
  EXPECT_EQ(errors().last_gen(), gen::syntax);
}

TEST_F(MacroTest, DeepNestingIsTooComplexNotACrash) {
  // Builds n copies of open, then mid, then n copies of close. Leaving a part empty gives a
  // one-sided chain: nest("-", "1", "", 3) is "---1", and nest("", "", "[1]", 2) is "[1][1]".
  auto nest = [](const std::string& open, const std::string& mid, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += mid;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  // Each text nests through a different construct, because a depth limit that missed one of them
  // could let the parser or the evaluator run out of stack. The long index and send chains are
  // included since their trees grow deep although no bracket is left open.
  const std::string deep[] = {
      nest("(", "1", ")", 300),
      nest("-", "1", "", 500) ,
      nest("{|| ", "1", "}", 300),
      nest("{", "1", "}", 300),
      nest("Len(", "1", ")", 300),
      nest("x := ", "1", "", 300),
      "a" + nest("", "", "[1]", 2000),
      "o" + nest("", "", ":x", 2000),
      nest(".NOT. ", ".T.", "", 400),
  };
  for (const std::string& text : deep) {
    errors().clear();
    macro_eval(text);
    EXPECT_EQ(errors().last_gen(), gen::complexity) << text.substr(0, 40);
  }
  // Long flat runs are fine: they make no deep trees.
  errors().clear();
  std::string sum = "1";
  // Adds 1 five thousand times to the first 1, hence 5001.
  for (int i = 0; i < 5000; ++i) sum += " + 1";
  EXPECT_TRUE(same(macro_eval(sum), N(5001)));
  std::string conj = ".T.";
  for (int i = 0; i < 5000; ++i) conj += " .AND. .T.";
  EXPECT_TRUE(same(macro_eval(conj), L(true)));
  EXPECT_EQ(errors().count(), 0u);
  // A nesting of 150 parentheses still compiles.
  EXPECT_TRUE(same(macro_eval(nest("(", "7", ")", 150)), N(7)));
  // A macro that names itself ends in an error, not in a stack overflow.
  let("cSelf", S("&cSelf"));
  // The variable's text is the macro itself, so each expansion asks for the next.
  macro_eval("&cSelf");
  EXPECT_EQ(errors().last_gen(), gen::complexity);
  errors().clear();
  // An assignment target is resolved by a route of its own and needs the same limit.
  macro_eval("&cSelf := 1");
  EXPECT_EQ(errors().last_gen(), gen::complexity);
  // Here the text is short and compiles; the recursion happens at run time, through a block that
  // evaluates itself. The limit must therefore count running evaluations too, and not just the
  // depth of the source.
  let("bSelf", Value());
  macro_eval("bSelf := {|| Eval(bSelf)}, Eval(bSelf)");
  EXPECT_EQ(errors().last_gen(), gen::complexity);
}

TEST_F(MacroTest, RuntimeErrorsRaiseAndSubstitute) {
  struct Bad {
    const char* text;
    int gen;
    const char* operation;  // nullptr: not checked
    bool substitutes = true;  // the error block's answer is the result
  };
  const Bad cases[] = {
      {"undefinedName", gen::no_var, nullptr},
      {"{1, 2}[3]", gen::bound, "array access"},
      {"{1, 2}[0]", gen::bound, "array access"},
      {"5[1]", gen::arg_type, "array access"},
      {"{1}['a']", gen::arg_type, "array access"},
      {"NoSuchFunction123(1)", gen::no_function, nullptr},
      {"NIL:foo()", gen::no_method, nullptr},
      {"1 + 'a'", gen::arg_type, "+"},
      {"1 .AND. .T.", gen::arg_type, nullptr, false},  // a condition that is no logical is false
      {"IIf(1, 2, 3)", gen::arg_type, nullptr, false},
      {"&n", gen::arg_type, "&"},      // n holds a number, not a text
      {"&s.(", gen::syntax, nullptr},  // the text "abc(" does not compile
      {"CUST->NAME", gen::no_alias, nullptr},  // no tables layer installed
      {"FIELD->NAME", gen::no_var, nullptr},
      {"(1)->(1)", gen::no_alias, nullptr},
      {"&('1') := 2", gen::syntax, nullptr},  // the text is no variable
  };
  errors().answer(S("sub"));
  for (const Bad& c : cases) {
    errors().clear();
    Value got = macro_eval(c.text);
    // Exactly one error: the substitute must not set off a second one in the rest of the
    // expression.
    ASSERT_EQ(errors().count(), 1u) << c.text;
    EXPECT_EQ(errors().last_gen(), c.gen) << c.text;
    // This holds for the two condition cases as well, where the answer is not the result of the
    // whole expression.
    EXPECT_TRUE(get(errors().last(), "canSubstitute").as_log()) << c.text;
    if (c.operation) {
      EXPECT_EQ(get(errors().last(), "operation").as_str(), c.operation) << c.text;
    }
    if (c.substitutes) {
      EXPECT_TRUE(same(got, S("sub"))) << c.text << " gave " << show(got);
    }
  }
  // An index assignment out of range raises and assigns nothing.
  errors().clear();
  // The target of the failed assignment must keep both its length and its content, so arr is still
  // {1}.
  macro_eval("arr := {1}, arr[5] := 2");
  EXPECT_EQ(errors().last_gen(), gen::bound);
  EXPECT_TRUE(same(var("arr"), A({N(1)})));
  EXPECT_TRUE(same(macro_eval("{7, 8}[3]"), S("sub")));
}

// Two areas: 1 CUST (NAME, AGE), 2 ORD (TOTAL, NAME).
struct FakeAreas final : WorkAreaHooks {
  // Fields are kept in order because their place in the vector, counted from 1, is the field
  // position the hooks work with.
  struct Area {
    std::string alias;
    std::vector<std::pair<std::string, Value>> fields;
  };
  std::map<int, Area> areas;
  int current = 1;

  int current_area() override { return current; }
  // Answers the area selected before, so that the caller can select it again afterwards. It
  // accepts a number for which no area exists.
  int select_area(int a) override { return std::exchange(current, a); }
  // Answers 0 when no alias matches, so areas must be numbered from 1.
  int area_of_alias(std::string_view alias) override {
    for (auto& [n, a] : areas)
      if (iequals(a.alias, alias)) return n;
    return 0;
  }
  // Positions start at 1 and 0 means not found: in CUST, NAME is 1 and AGE is 2. An unknown area
  // also gives 0.
  int field_pos(int area, std::string_view name) override {
    auto it = areas.find(area);
    if (it == areas.end()) return 0;
    for (size_t i = 0; i < it->second.fields.size(); ++i)
      if (iequals(it->second.fields[i].first, name)) return static_cast<int>(i) + 1;
    return 0;
  }
  // The position must come from field_pos. Position 0 would make at() throw, and an unknown area
  // number would add an empty area to the map first. field_put below has the same preconditions.
  Value field_get(int area, int pos) override { return areas[area].fields.at(pos - 1).second; }
  void field_put(int area, int pos, Value v) override { areas[area].fields.at(pos - 1).second = std::move(v); }
  Rc<RefTarget> field_ref(int area, int pos) override {
    // The area and position are fixed when the reference is made, so selecting another area later
    // does not redirect it. It holds a plain pointer to the hooks, which must outlive it.
    struct FieldRef final : RefTarget {
      FieldRef(FakeAreas* h, int a, int p) : hooks(h), area(a), pos(p) {}
      Value get() const override { return hooks->field_get(area, pos); }
      void set(Value v) override { hooks->field_put(area, pos, std::move(v)); }
      FakeAreas* hooks;
      int area, pos;
    };
    return Rc<RefTarget>(new FieldRef(this, area, pos));
  }
  Value field(int area, const char* name) { return field_get(area, field_pos(area, name)); }
};

class MacroFieldTest : public MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    // NAME exists in both areas and, below, as a memory variable, each with a different text. The
    // value that comes back thus tells which one was read.
    hooks_.areas[1] = {"CUST", {{"NAME", S("Ann")}, {"AGE", N(30)}}};
    hooks_.areas[2] = {"ORD", {{"TOTAL", N(5)}, {"NAME", S("Ord")}}};
    install_work_area_hooks(&hooks_);
    let("NAME", S("mem"));
    let("cAl", S("ORD"));
  }
  void TearDown() override {
    // The hooks are uninstalled first, because the runtime was given a pointer to a member that
    // dies with the test object.
    install_work_area_hooks(nullptr);
    MacroTest::TearDown();
  }
  FakeAreas hooks_;
};

TEST_F(MacroFieldTest, FieldsAndAliases) {
  // An alias in front of parentheses makes its area current for the whole expression inside. In
  // "ORD->(CUST->NAME + NAME)" the inner alias covers just its own field, so the second NAME is
  // again read from ORD, giving "AnnOrd".
  run_cases(
      {
          {"NAME", S("Ann")},  // a field of the current area comes before a memory variable
          {"M->NAME", S("mem")},
          {"MEMVAR->name", S("mem")},
          {"FIELD->AGE", N(30)},
          {"_FIELD->AGE", N(30)},
          {"CUST->AGE", N(30)},
          {"ORD->TOTAL", N(5)},
          {"ord -> total", N(5)},
          {"(2)->TOTAL", N(5)},
          {"('ORD')->NAME", S("Ord")},
          {"ORD->(NAME)", S("Ord")},
          {"(2)->(NAME + '!')", S("Ord!")},
          {"&cAl->TOTAL", N(5)},
          {"ORD->(&('NAME'))", S("Ord")},
          {"ORD->(CUST->NAME + NAME)", S("AnnOrd")},
          {"Eval({|NAME| NAME}, 1)", N(1)},  // a parameter comes before a field
      },
      errors());
  // The aliased expressions above selected area 2 and must have put area 1 back.
  EXPECT_EQ(hooks_.current, 1);
}

TEST_F(MacroFieldTest, FieldAssignmentsAndReferences) {
  // "FIELD->AGE++" answers the 31 from the row before it and stores 32; the reference row then
  // replaces that with 99.
  run_cases(
      {
          {"ORD->TOTAL := 9", N(9)},
          {"AGE += 1", N(31)},
          {"FIELD->AGE++", N(31)},
          {"MacroTest_SetRef(@ORD->TOTAL), ORD->TOTAL", N(99)},
          {"MacroTest_SetRef(@AGE), AGE", N(99)},
          {"M->NAME := 'm2'", S("m2")},
      },
      errors());
  EXPECT_TRUE(same(hooks_.field(2, "TOTAL"), N(99)));
  EXPECT_TRUE(same(hooks_.field(1, "AGE"), N(99)));
  // The last row wrote through "M->", so the memory variable has changed and the field of the same
  // name has not.
  EXPECT_TRUE(same(hooks_.field(1, "NAME"), S("Ann")));
  EXPECT_TRUE(same(var("NAME"), S("m2")));
}

TEST_F(MacroFieldTest, AliasedExpressionRestoresTheAreaEvenOnBreak) {
  // Break leaves the aliased expression without a normal return, so restoring the area has to work
  // on that path too. guarded reports the break and hands over its value.
  Outcome o = guarded(break_block(), [] { return macro_eval("ORD->(Eval({|| Break(NAME)}))"); });
  EXPECT_TRUE(o.broke);
  EXPECT_TRUE(same(o.value, S("Ord")));  // evaluated inside ORD
  EXPECT_EQ(hooks_.current, 1);
}

TEST_F(MacroFieldTest, UnknownAliasesAndFieldsRaise) {
  // A name that matches no alias is a missing alias, while the number 9 is accepted as an area and
  // fails later, on the field. A logical value cannot name an area at all.
  const std::pair<const char*, int> cases[] = {
      {"NOSUCH->X", gen::no_alias}, {"CUST->NOFIELD", gen::no_var}, {"FIELD->NOFIELD", gen::no_var},
      {"(9)->TOTAL", gen::no_var},  {"('NONE')->(1)", gen::no_alias}, {"(.T.)->X", gen::no_alias},
      {"NOSUCH->X := 1", gen::no_alias},
  };
  for (auto& [text, gen] : cases) {
    errors().clear();
    macro_eval(text);
    EXPECT_EQ(errors().last_gen(), gen) << text;
    EXPECT_EQ(errors().count(), 1u) << text;
  }
  // Failed accesses must also leave the current area as it was.
  EXPECT_EQ(hooks_.current, 1);
}

// Hostile and unusual inputs of the kind the fuzz target throws (fuzz/macro_fuzz.cpp):
// each ends in its value or in one error of the expected kind.
TEST_F(MacroTest, HostileInputsEndInAValueOrAnError) {
  struct Hostile {
    std::string text;
    Value want;
    int gen;  // 0: no error
  };
  // The explicit lengths keep zero bytes inside the texts. In "x++ + ++x" the sum is 1 + 3 = 4.
  // Order matters for two rows: "--n" lowers the fixture's n from 10 to 9, and "&cName." then
  // reads that 9.
  const Hostile cases[] = {
      {std::string("Len('a\0b')", 10), N(3), 0},  // strings are binary-safe
      {std::string("1\0", 2), Value(), gen::syntax},
      {"\xff", Value(), gen::syntax},
      {"Eval({|a, b, c, d, e, f, g, h, i, j| j + a}, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", N(11), 0},
      {"Eval({|a, b, c, d, e, f, g, h, i, j| PCount()}, 1, 2, 3, 4, 5, 6, 7, 8, 9)", N(9), 0},
      {"Eval({|a, b, c, d, e, f, g, h, i, j| Eval({|| i := 1}), i}, 1, 2, 3, 4, 5, 6, 7, 8, 9)", N(1), 0},
      {"ValType(1, 2, 3, 4, 5, 6, 7, 8, 9)", S("N"), 0},
      {"x := 1, x := x++ + ++x", N(4), 0},
      {"&('&(\"&([1])\")')", N(1), 0},  // three quote forms, three levels
      {"IIf(.T.)", Value(), 0},  // not the lazy form: the ordinary function
      {"{|| 1}[1]", Value(), gen::arg_type},
      {"o:x[1]", Value(), gen::arg_type},
      {"Eval({|a| a[2] := 1}, {})", Value(), gen::bound},
      {"n:foo", Value(), gen::no_method},
      {"-'a'", Value(), gen::arg_type},
      {"--n", N(9), 0},
      {"&cName.", N(9), 0},
      {"Type(1)", S("U"), gen::arg_type},
  };
  for (const Hostile& c : cases) {
    errors().clear();
    // guarded turns a break into a flag, so one that escaped would be reported with the text that
    // caused it.
    Outcome o = guarded(Value(), [&] { return macro_eval(c.text); });
    ASSERT_FALSE(o.broke) << c.text;
    if (c.gen == 0) {
      EXPECT_EQ(errors().count(), 0u) << c.text << " raised " << errors().last_gen();
      EXPECT_TRUE(same(o.value, c.want)) << c.text << " gave " << show(o.value);
    } else {
      // For a failing text the code is compared but the value is not, so want is a mere
      // placeholder in those rows.
      EXPECT_EQ(errors().last_gen(), c.gen) << c.text;
    }
  }
}

TEST_F(MacroTest, CompiledTextsAreSharedSafelyBetweenThreads) {
  // One compiled block is shared by four threads. Each evaluation makes an inner block with its
  // own x, so a mix-up of captured cells between threads would show in the sums.
  Value b = compile_block("{|x| {|y| x * y + 1}}");
  std::vector<int64_t> totals(4, 0);
  testing::run_in_threads(4, [&](int t) {
    for (int i = 0; i < 300; ++i) {
      Value inner = eval_with(b, t);
      // Each thread adds to its own element, so the totals need no lock. Calling macro_eval on one
      // text from every thread also exercises the shared compile path.
      totals[t] += eval_with(inner, i).as_int() + macro_eval("{|q| q + 1}").as_block()->text.size();
    }
  });
  for (int t = 0; t < 4; ++t) {
    int64_t want = 0;
    // Each round adds t * i + 1 for the product and 11 for the text length: for t = 1 that is
    // 44850 + 300 * 12 = 48450.
    for (int i = 0; i < 300; ++i) want += t * i + 1 + 11;  // and the length of "{|q| q + 1}"
    EXPECT_EQ(totals[t], want);
  }
}


TEST_F(MacroTest, NamesOnlyReadLeaveNoSymbolBehind) {
  // Every name compiled once and read: the symbol table stays as it was (after
  // one round, which interns the runtime's own names on their first use).
  call("TYPE", S("NeverAssignedFirst"));
  call("TYPE", S("M->NeverAssignedFirst"));
  testing::ev("NeverAssignedFirst");
  // Taken after the first round of reads, so that names the runtime interns for itself are already
  // counted.
  const size_t before = symbol_count();
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "NeverAssigned" + std::to_string(i);
    EXPECT_EQ(call("TYPE", S(name)).as_str(), "U");
    EXPECT_EQ(call("TYPE", S("M->" + name)).as_str(), "U");
  }
  // Had reading interned the names, the count would have grown by at least 2000.
  EXPECT_EQ(symbol_count(), before);
  // A read of such a name still raises with the name as written.
  errors().clear();
  testing::ev("NeverAssignedRead");
  EXPECT_EQ(errors().last_gen(), gen::no_var);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "NeverAssignedRead");
  // A write makes the variable and its symbol; the same compiled text reads it then.
  const Value read = compile_block("{|| LaterAssigned}");
  errors().clear();
  eval(read, {});
  EXPECT_EQ(errors().last_gen(), gen::no_var);
  set_assign_creates_public(true);
  // Run with publics allowed, so the new variable does not belong to a routine.
  testing::ev("LaterAssigned := 7");
  set_assign_creates_public(false);
  // The block was compiled and failed before the symbol existed, so it must look the name up again
  // instead of remembering that it was missing.
  EXPECT_EQ(eval(read, {}).as_int(), 7);
  // The one new symbol is LaterAssigned; reading NeverAssignedRead added none, even though it
  // raised an error.
  EXPECT_EQ(symbol_count(), before + 1);
}

}  // namespace
}  // namespace cvn
