// The array built-ins: shapes of ADel/AIns/ARemove, AScan and AEval with
// blocks and references, ASort with good and bad orders, copies and hostile sizes.
#include <random>

#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn {
namespace {

using testing::S;
using testing::N;
using testing::L;
using testing::A;
using testing::D;

using testing::RuntimeTest;

// Calls the array functions by name, as a program would, and compares the resulting array, the
// answer and the recorded error. Most cases sit in tables of arguments and expected results, with
// arrays rendered as text by shape so that one string checks length, order and contents. Errors go
// to a shared recorder and the call carries on with a substitute value, so a test can provoke a
// failure and then check that the array is unchanged. The later tests pass blocks that resize the
// array, contradict themselves or break out while the function is still working on it.
class ArraysTest : public RuntimeTest {};


// A readable form of flat arrays of NIL, numbers and strings for comparisons.
std::string shape(const Value& a) {
  // Nested arrays are rendered by recursion, so an array that contains itself must not be passed.
  // Numbers go through as_int and lose their fraction: 1.5 shows as 1.
  std::string s = "{";
  for (size_t i = 0; i < a.len(); ++i) {
    const Value& e = a.as_array()->items[i];
    if (i) s += ",";
    if (e.is_nil()) s += "NIL";
    else if (e.is_num()) s += std::to_string(e.as_int());
    else if (e.is_str()) s += "'" + e.as_str() + "'";
    else if (e.is_array()) s += shape(e);
    else s += e.letter();
  }
  return s + "}";
}

TEST_F(ArraysTest, DelInsRemoveShapes) {
  struct Case {
    const char* fn;
    std::vector<int64_t> args;
    const char* want;
  };
  // ADEL and AINS keep the length of 4: one closes the gap and puts NIL at the end, the other
  // pushes the last element out. AREMOVE really shortens the array, by one element unless a count
  // is given, and a count of 99 stops at the end. Positions outside the array leave ADEL and AINS
  // without effect or error.
  const Case cases[] = {
      {"ADEL", {2}, "{1,3,4,NIL}"},      {"ADEL", {1}, "{2,3,4,NIL}"},
      {"ADEL", {4}, "{1,2,3,NIL}"},      {"ADEL", {5}, "{1,2,3,4}"},
      {"ADEL", {0}, "{1,2,3,4}"},        {"AINS", {2}, "{1,NIL,2,3}"},
      {"AINS", {1}, "{NIL,1,2,3}"},      {"AINS", {4}, "{1,2,3,NIL}"},
      {"AINS", {-1}, "{1,2,3,4}"},       {"AREMOVE", {2}, "{1,3,4}"},
      {"AREMOVE", {2, 2}, "{1,4}"},      {"AREMOVE", {3, 99}, "{1,2}"},
      {"AREMOVE", {4}, "{1,2,3}"},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh array, because the functions change it in place.
    Value a = A({N(1), N(2), N(3), N(4)});
    std::vector<Value> args{a};
    for (int64_t n : c.args) args.push_back(N(n));
    Value r = call_function(c.fn, args);
    SCOPED_TRACE(std::string(c.fn) + " " + std::to_string(c.args[0]));
    EXPECT_EQ(shape(a), c.want);
    EXPECT_TRUE(r.identical(a));  // each answers the array itself
  }
  EXPECT_EQ(errors().count(), 0u);

  Value a = A({N(1)});
  // AREMOVE treats a position past the end as a bound error, where ADEL ignores it. The array
  // stays as it was.
  call("AREMOVE", a, 2);
  EXPECT_EQ(errors().last_gen(), gen::bound);
  EXPECT_EQ(shape(a), "{1}");
  call("ADEL", a, "x");
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(ArraysTest, ArrayAndSizeRefuseHostileSizes) {
  Value a = call("ARRAY", 2, 3);
  EXPECT_EQ(shape(a), "{{NIL,NIL,NIL},{NIL,NIL,NIL}}");
  // If both rows were one array, writing to the first would also change the second.
  EXPECT_FALSE(a.as_array()->items[0].identical(a.as_array()->items[1]));  // each row its own
  EXPECT_EQ(shape(call("ARRAY", 0, 5)), "{}");
  EXPECT_EQ(errors().count(), 0u);

  struct Bad {
    std::vector<Value> args;
    int gen;
  };
  // The second case asks for 100000 x 100000, or ten thousand million elements, so the limit has
  // to apply to the product and not just to each dimension.
  const Bad bad[] = {
      {{Value::number(1e12)}, gen::limit},
      {{N(100000), N(100000)}, gen::limit},  // each fits, the product does not
      {{N(-1)}, gen::arg_value},
      {{S("3")}, gen::arg_type},
      {{}, gen::arg_count},
  };
  for (const Bad& b : bad) {
    // Without clearing, a case that raised nothing could pass on the previous case's code.
    errors().clear();
    Value r = call_function("ARRAY", b.args);
    EXPECT_EQ(errors().last_gen(), b.gen);
    EXPECT_TRUE(r.is_nil());  // the recorder's substitute
  }

  Value s = A({N(1), N(2)});
  EXPECT_TRUE(call("ASIZE", s, 4).identical(s));
  EXPECT_EQ(shape(s), "{1,2,NIL,NIL}");
  call("ASIZE", s, 1);
  EXPECT_EQ(shape(s), "{1}");
  errors().clear();
  // A negative size is a wrong value and a huge one a limit error. The array still has its one
  // element after both.
  call("ASIZE", s, -1);
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
  call("ASIZE", s, Value::number(1e12));
  EXPECT_EQ(errors().last_gen(), gen::limit);
  EXPECT_EQ(shape(s), "{1}");
}

TEST_F(ArraysTest, AddAndTail) {
  Value a = A({});
  // An empty array has no last element, and asking for it gives NIL without an error.
  EXPECT_TRUE(call("ATAIL", a).is_nil());
  // AADD answers the added value, not the array.
  EXPECT_EQ(call("AADD", a, "x").as_str(), "x");
  call("AADD", a, 7);
  EXPECT_EQ(shape(a), "{'x',7}");
  EXPECT_EQ(call("ATAIL", a).as_int(), 7);
  call("AADD", 5, 1);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(ArraysTest, ScanValuesOfMixedTypes) {
  Value a = A({N(1), S("1"), Value(), L(true), S("AB"), D(2024, 5, 1), Value::number(1.0, 1)});
  struct Case {
    Value x;
    std::vector<Value> range;
    int64_t want;
  };
  // N(1) is found at 1, but from position 2 on the next match is 1.0 at 7. Start 2 with count 5
  // covers positions 2 to 6 and misses it. A start of 99 finds nothing and raises nothing.
  const Case cases[] = {
      {N(1), {}, 1},
      {S("1"), {}, 2},
      {Value(), {}, 3},
      {L(true), {}, 4},
      {S("A"), {}, 5},  // "AB" = "A" with SET EXACT off
      {S(""), {}, 2},   // anything = ""
      {D(2024, 5, 1), {}, 6},
      {Value::number(1.0, 1), {}, 1},
      {N(1), {N(2)}, 7},
      {N(1), {N(2), N(5)}, 0},
      {N(1), {N(99)}, 0},
      {L(false), {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Value> args{a, c.x};
    args.insert(args.end(), c.range.begin(), c.range.end());
    EXPECT_EQ(call_function("ASCAN", args).as_int(), c.want) << c.x.letter() << " " << c.x.as_str();
  }
  EXPECT_EQ(errors().count(), 0u);  // different types never match and never raise

  // With EXACT on, "AB" no longer equals its beginning "A", so the scan that gave 5 above gives 0.
  set_setting(set_id::exact, L(true));
  EXPECT_EQ(call("ASCAN", a, "A").as_int(), 0);

  Value obj = send(error_class(), "new");
  // Both elements are new objects of one class. Only identity tells them apart, so the answer must
  // be 2 and not 1.
  Value holder = A({send(error_class(), "new"), obj});
  EXPECT_EQ(call("ASCAN", holder, obj).as_int(), 2);  // objects by identity
}

TEST_F(ArraysTest, ScanFindsARowOfATableByItsFirstElement) {
  Value inner = A({N(300), N(1)});
  // Row 1 starts with another number and row 2 is empty, which the scan must pass over without
  // reading a first element. Position 4 holds a bare 300, found when the scan starts there.
  Value pairs = A({A({N(100), S("a")}), A({}), inner, N(300)});
  EXPECT_EQ(call("ASCAN", pairs, 300).as_int(), 3);
  EXPECT_EQ(call("ASCAN", pairs, 1).as_int(), 0);  // only the first element counts
  EXPECT_EQ(call("ASCAN", pairs, 300, 4).as_int(), 4);
  EXPECT_EQ(call("ASCAN", pairs, inner).as_int(), 3);  // an array is still found by identity
  // An array with the same contents is still a different array, so nothing matches.
  EXPECT_EQ(call("ASCAN", pairs, A({N(300), N(1)})).as_int(), 0);
}

TEST_F(ArraysTest, ScanWithBlocks) {
  Value a = A({N(10), N(20), N(30), N(40)});
  auto seen = std::make_shared<std::vector<int64_t>>();
  // The block gets the element and its position. The vector is shared through the pointer, so the
  // test sees what the block recorded.
  Value by_pos = make_block([seen](Call& c) {
    seen->push_back(c.arg(2).as_int());
    return L(c.arg(1).as_int() == 30 && c.arg(2).as_int() == 3);
  });
  EXPECT_EQ(call("ASCAN", a, by_pos).as_int(), 3);
  // The match at 3 ends the scan, so position 4 is not visited.
  EXPECT_EQ(*seen, (std::vector<int64_t>{1, 2, 3}));

  seen->clear();
  EXPECT_EQ(call("ASCAN", a, by_pos, 2, 1).as_int(), 0);
  // With start 2 and count 1 the block sees position 2, counted from the start of the array and
  // not of the range.
  EXPECT_EQ(*seen, (std::vector<int64_t>{2}));

  // A block answering non-logicals matches nothing; one that empties the array stops the scan.
  EXPECT_EQ(call("ASCAN", a, make_block([](Call&) { return S("yes"); })).as_int(), 0);
  // The block captures the array it is called for, so the length changes under the running scan,
  // which must check it again before the next element.
  Value shrink = make_block([a](Call&) {
    call("ASIZE", a, 0);
    return L(false);
  });
  EXPECT_EQ(call("ASCAN", a, shrink).as_int(), 0);
  EXPECT_EQ(a.len(), 0u);
}

TEST_F(ArraysTest, EvalByReferenceWritesBack) {
  Value a = A({N(1), N(2), N(3)});
  Value times_ten = make_block([](Call& c) {
    // Writes value * 10 + position into the first parameter. By reference this turns 1, 2, 3 into
    // 11, 22, 33, and a second run over position 2 alone makes 22 * 10 + 2 = 222.
    c.set(1, N(c.arg(1).as_int() * 10 + c.arg(2).as_int()));
    return Value();
  });
  EXPECT_TRUE(call("AEVAL", a, times_ten).identical(a));
  EXPECT_EQ(shape(a), "{1,2,3}");  // by value: the writes go nowhere
  call("AEVAL", a, times_ten, Value(), Value(), true);
  EXPECT_EQ(shape(a), "{11,22,33}");
  call("AEVAL", a, times_ten, 2, 1, true);
  EXPECT_EQ(shape(a), "{11,222,33}");

  // A block that shrinks the array while it runs: later elements are not visited.
  Value b = A({N(1), N(2), N(3), N(4)});
  auto visits = std::make_shared<int>(0);
  // Element 1 still exists after the resize, so the 9 is written back to it. Elements 2 to 4 are
  // gone, and the block runs once instead of four times.
  call("AEVAL", b, make_block([b, visits](Call& c) {
         ++*visits;
         call("ASIZE", b, 1);
         c.set(1, N(9));
         return Value();
       }),
       Value(), Value(), true);
  EXPECT_EQ(*visits, 1);
  EXPECT_EQ(shape(b), "{9}");

  call("AEVAL", a, 5);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(ArraysTest, CloneIsDeepAndKeepsShape) {
  Value inner = A({N(1)});
  Value blk = make_block([](Call&) { return Value(); });
  Value a = A({inner, inner, blk});
  // Makes a cycle. A clone that did not remember which arrays it had already copied would not come
  // to an end here.
  a.as_array()->items.push_back(a);  // contains itself
  Value c = call("ACLONE", a);
  ArrayData* ca = c.as_array();
  ASSERT_NE(ca, nullptr);
  ASSERT_EQ(ca->items.size(), 4u);
  EXPECT_FALSE(ca->items[0].identical(inner));          // nested arrays copied
  EXPECT_TRUE(ca->items[0].identical(ca->items[1]));    // shared once, copied once
  EXPECT_TRUE(ca->items[2].identical(blk));             // blocks shared
  EXPECT_TRUE(ca->items[3].identical(c));               // the cycle points at the copy
  // Changes the copy's nested array. The original inner array must keep its 1.
  ca->items[0].as_array()->items[0] = N(5);
  EXPECT_EQ(inner.as_array()->items[0].as_int(), 1);
}

TEST_F(ArraysTest, CopyAndFillRanges) {
  struct Case {
    std::vector<Value> extra;  // nStart, nCount, nTargetPos
    const char* want;
  };
  // The target has four places and keeps its length. In the fourth case 9 elements are asked for
  // from position 1 to target position 3, but only places 3 and 4 are left, so 1 and 2 are copied.
  // A start past the source copies nothing.
  const Case cases[] = {
      {{}, "{1,2,3,0}"},
      {{N(2)}, "{2,3,0,0}"},
      {{N(2), N(1), N(4)}, "{0,0,0,2}"},
      {{N(1), N(9), N(3)}, "{0,0,1,2}"},
      {{N(9)}, "{0,0,0,0}"},
  };
  for (const Case& c : cases) {
    Value src = A({N(1), N(2), N(3)});
    Value dst = A({N(0), N(0), N(0), N(0)});
    std::vector<Value> args{src, dst};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_TRUE(call_function("ACOPY", args).identical(dst));
    EXPECT_EQ(shape(dst), c.want);
  }
  Value self = A({N(1), N(2), N(3), N(4)});
  // Positions 1 to 3 go to 2 to 4 of the same array. Copying in place from the front would
  // overwrite elements before they were read and give {1,1,1,1}.
  call("ACOPY", self, self, 1, 3, 2);  // overlapping ranges of one array
  EXPECT_EQ(shape(self), "{1,1,2,3}");

  Value f = A({N(1), N(2), N(3), N(4)});
  call("AFILL", f, 0, 2, 2);
  EXPECT_EQ(shape(f), "{1,0,0,4}");
  // Without a count the fill runs from the start position to the end.
  call("AFILL", f, 7, 3);
  EXPECT_EQ(shape(f), "{1,0,7,7}");
  call("AFILL", f, 8, 0);  // a start below 1 counts from the first
  EXPECT_EQ(shape(f), "{8,8,8,8}");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ArraysTest, SortDefaultOrder) {
  Value a = A({S("b"), N(2), L(true), S("a"), N(-1), D(2024, 1, 1), Value::number(1.5, 1), Value()});
  call("ASORT", a);
  EXPECT_EQ(shape(a), "{'a','b',D,L,-1,1,2,NIL}");  // by type letter, then by value
  // The text shows this element as 1 because shape drops the fraction, so the real value is
  // checked here.
  EXPECT_DOUBLE_EQ(a.as_array()->items[5].as_num(), 1.5);

  Value part = A({N(5), N(4), N(3), N(2), N(1)});
  // Start 2 and count 3 sort only the middle elements 4, 3, 2. The 5 and the 1 keep their places.
  call("ASORT", part, 2, 3);
  EXPECT_EQ(shape(part), "{5,2,3,4,1}");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ArraysTest, SortWithBlockIsStable) {
  // Pairs {key, original position}: sorted by key only, equal keys keep their order.
  std::vector<Value> items;
  const int keys[] = {3, 1, 2, 1, 3, 2, 1, 2, 3, 1};
  // The second number records where each pair stood. Key 1 stands at 1, 3, 6 and 9, and must come
  // out in that order, which a sort that is not stable could break.
  for (int i = 0; i < 10; ++i) items.push_back(A({N(keys[i]), N(i)}));
  Value a = A(items);
  Value by_key = make_block([](Call& c) {
    return L(c.arg(1).as_array()->items[0].as_int() < c.arg(2).as_array()->items[0].as_int());
  });
  call("ASORT", a, Value(), Value(), by_key);
  EXPECT_EQ(shape(a), "{{1,1},{1,3},{1,6},{1,9},{2,2},{2,5},{2,7},{3,0},{3,4},{3,8}}");

  // Answering true when the first argument is greater puts larger numbers first, so the block
  // alone decides the direction.
  Value desc = make_block([](Call& c) { return L(c.arg(1).as_int() > c.arg(2).as_int()); });
  Value n = A({N(1), N(3), N(2)});
  call("ASORT", n, Value(), Value(), desc);
  EXPECT_EQ(shape(n), "{3,2,1}");
}

TEST_F(ArraysTest, SortSurvivesBadBlocks) {
  auto multiset = [](const Value& a) {
    std::vector<int64_t> v;
    for (const Value& e : a.as_array()->items) v.push_back(e.as_int());
    // Sorting a copy makes the comparison independent of order, so only a lost, doubled or changed
    // element shows.
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<Value> items;
  // 7919 and 500 have no common factor, so this yields each number from 0 to 499 exactly once, in
  // mixed order. A doubled or missing element is therefore visible.
  for (int i = 0; i < 500; ++i) items.push_back(N((i * 7919) % 500));
  Value a = A(items);
  auto before = multiset(a);

  // Contradicting itself, answering non-logicals, raising: the elements all stay.
  auto rng = std::make_shared<std::mt19937>(42);
  const Value blocks[] = {
      make_block([rng](Call&) { return L((*rng)() & 1); }),
      make_block([](Call&) { return S("no"); }),
      make_block([](Call& c) { return binary_op(Op::Lt, c.arg(1), S("text")); }),
  };
  for (const Value& b : blocks) {
    // The array is not reset between blocks. Each sort starts from the order the previous one
    // left, and only length and contents are compared.
    call("ASORT", a, Value(), Value(), b);
    EXPECT_EQ(a.len(), 500u);
    EXPECT_EQ(multiset(a), before);
  }
  EXPECT_GT(errors().count(), 0u);  // the raising block reached the error block

  // A block that breaks out leaves the array as it was.
  Value small = A({N(3), N(1), N(2)});
  // The break leaves ASORT in the middle of its work and is caught by guarded. The array must not
  // be left in a half-sorted order.
  Outcome o = guarded(break_block(), [&] {
    return call("ASORT", small, Value(), Value(), make_block([](Call&) -> Value { brk(S("out")); }));
  });
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(shape(small), "{3,1,2}");

  // A block that empties the array while sorting.
  Value shrinking = A({N(3), N(1), N(2)});
  // The sorted elements must not be written back into an array that has no room for them any more,
  // so it stays empty.
  call("ASORT", shrinking, Value(), Value(), make_block([shrinking](Call&) {
         call("ASIZE", shrinking, 0);
         return L(true);
       }));
  EXPECT_EQ(shrinking.len(), 0u);

  call("ASORT", a, Value(), Value(), 5);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

}  // namespace
}  // namespace cvn
