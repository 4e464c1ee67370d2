// Interned names: case-insensitive symbols and the Name constants of names.h.
#include <latch>
#include <thread>
#include <vector>

#include "platform/runtime/names.h"
#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

// Converted to a Symbol only inside the thread test below, so that the threads there make its
// first conversion. Using it in another test could resolve it earlier and leave nothing to race
// for.
constinit Name g_first_used_by_threads{"SymbolsTestThreadName"};
constinit Name g_mixed_case{"SymbolsTestMixedCase"};

TEST(SymbolsTest, ANameIsTheSymbolOfItsTextInAnyCase) {
  const Symbol s = g_mixed_case;
  EXPECT_NE(s, 0u);
  EXPECT_EQ(s, intern("symbolstestmixedcase"));
  EXPECT_EQ(s, intern("SYMBOLSTESTMIXEDCASE"));
  EXPECT_EQ(static_cast<Symbol>(g_mixed_case), s) << "a second use answers the same symbol";
  EXPECT_NE(s, intern("SymbolsTestOtherName"));
  EXPECT_EQ(symbol_name(s), "SymbolsTestMixedCase");
  EXPECT_EQ(static_cast<Symbol>(msg::genCode), intern("GENCODE"));
}

TEST(SymbolsTest, ThreadsUsingANameFirstAtOnceAgreeOnItsSymbol) {
  constexpr int kThreads = 8;
  std::vector<Symbol> seen(kThreads);
  // Holds each thread until all eight have arrived, so the conversions start close together.
  // `seen` has its full size beforehand and each thread writes only its own element, so no lock is
  // needed; the joins come before the reads.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = g_first_used_by_threads;
    });
  for (std::thread& t : threads) t.join();
  for (Symbol s : seen) EXPECT_EQ(s, intern("SymbolsTestThreadName"));
}

}  // namespace
}  // namespace cvn
