// DllLoad, DllCall and DllUnload over the simulated API: names and handles,
// marshalling and write-back, failures raising, the call log, and the
// KERNEL32 and ADVAPI32 entries they reach.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/observation_log.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::windows {
namespace {

// Packs 16-bit units into a byte string, low byte first, so 0x20AC becomes AC 20. No terminating
// zero is added and surrogates are not checked: a case that needs a terminator passes 0 as its
// last unit, and one that needs a lone surrogate can pass it.
std::string utf16(std::initializer_list<uint16_t> units) {
  std::string s;
  for (uint16_t u : units) {
    s.push_back(static_cast<char>(u & 0xFF));
    s.push_back(static_cast<char>(u >> 8));
  }
  return s;
}

// The string starts with a zero byte, so it has to travel with its size and not as a C string. The
// counter is an int because an 8-bit one would wrap at 255 and the loop would not end.
std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// Fixture for the tests that go through the script-level DLL functions. Its helpers are static and
// keep no state between calls: results come back as the return value and through reference
// parameters.
class DllCallTest : public testing::RuntimeTest {
 protected:
  // The base runtime comes up first, then the Windows layer, and only then are the DLL table and
  // the last error put to a known start. Tests that count loads or log entries count from here.
  void SetUp() override {
    RuntimeTest::SetUp();
    install_windows();
    reset_dlls();
    set_last_error(0);
  }
  // Undoes the DLL state before the base fixture goes down, the reverse of the order in SetUp.
  void TearDown() override {
    reset_dlls();
    RuntimeTest::TearDown();
  }
  // The arguments are in script order: a DLL name or a handle, the calling convention, the entry
  // name, then the entry's own arguments.
  static Value dll_call(std::vector<Value> args) { return call_function("DLLCALL", args); }
  // Holder for a by-reference argument. A test passes ref_to(cell) and keeps the cell, because
  // what the entry wrote is read from cell->value after the call.
  static Rc<Cell> cell(Value v) { return make<Cell>(std::move(v)); }

  // MultiByteToWideChar through DllCall by name; the buffer comes back through `out`.
  static int64_t to_wide(uint32_t cp, const std::string& text, int len, int cap, std::string& out,
                         uint32_t flags = 1) {
    // The capacity counts 16-bit units while the buffer counts bytes, hence the doubling: a cap of
    // 4 makes 8 zero bytes. A cap of 0 makes an empty buffer, which is what the size queries use.
    auto buffer = cell(Value::str(std::string(static_cast<size_t>(cap) * 2, '\0')));
    const Value r = dll_call({Value::str("KERNEL32"), Value::integer(32), Value::str("MultiByteToWideChar"),
                              Value::integer(cp), Value::integer(flags), Value::str(text), Value::integer(len),
                              ref_to(buffer), Value::integer(cap)});
    // This is the whole buffer, not just the converted part, so a caller whose buffer is larger
    // than the result cuts it to the returned length times two.
    out = buffer->value.as_str();
    return r.as_int();
  }
  // WideCharToMultiByte; `used` receives the used-default flag.
  static int64_t to_multi(uint32_t cp, uint32_t flags, const std::string& wide, int units, int cap,
                          std::string& out, int64_t& used, Value default_char = Value::integer(0)) {
    // Here the capacity is in bytes, so it is not doubled as in to_wide.
    auto buffer = cell(Value::str(std::string(static_cast<size_t>(cap), '\0')));
    // The flag starts at 7, a value no test expects, so an entry that left it alone would show up
    // as a wrong `used`.
    auto flag = cell(Value::integer(7));
    const Value r = dll_call({Value::str("kernel32.dll"), Value::integer(32), Value::str("WideCharToMultiByte"),
                              Value::integer(cp), Value::integer(flags), Value::str(wide), Value::integer(units),
                              ref_to(buffer), Value::integer(cap), default_char, ref_to(flag)});
    out = buffer->value.as_str();
    used = flag->value.as_int();
    return r.as_int();
  }
  // Converts bytes to UTF-16 and back in one code page. One count serves both ways because each
  // byte is expected to become exactly one unit. A failure comes back as a marker text instead of
  // an assertion, so the caller's comparison prints which half failed.
  static std::string roundtrip(uint32_t cp, const std::string& bytes) {
    std::string wide, back;
    int64_t used = 0;
    const int n = static_cast<int>(bytes.size());
    if (to_wide(cp, bytes, n, n, wide) != n) return "<to_wide failed>";
    // The used-default flag must be 0 as well: a default character that happened to equal the
    // original byte would otherwise pass for a true round trip.
    if (to_multi(cp, 0, wide, n, n, back, used) != n || used != 0) return "<to_multi failed>";
    return back;
  }
};

// Three spellings of one DLL share a handle and a load count, so three loads take three unloads
// before the count is 0.
TEST_F(DllCallTest, LoadAnswersOneHandlePerDllWhateverTheSpelling) {
  const Value a = call("DLLLOAD", "kernel32");
  const Value b = call("DLLLOAD", "KERNEL32.DLL");
  const Value c = call("DLLLOAD", "Kernel32.Dll");
  const Value other = call("DLLLOAD", "advapi32");
  ASSERT_TRUE(a.is_num());
  EXPECT_NE(a.as_int(), 0);
  // The bound keeps the handle positive when it is read as a signed 32-bit number.
  EXPECT_LE(a.as_int(), 0x7FFFFFFF);
  EXPECT_EQ(handle_kind_of(static_cast<uint32_t>(a.as_int())), HandleKind::Module);  // what LoadLibraryA answers too
  EXPECT_EQ(b.as_int(), a.as_int());
  EXPECT_EQ(c.as_int(), a.as_int());
  EXPECT_NE(other.as_int(), a.as_int());
  EXPECT_EQ(dll_load_count("KERNEL32"), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(call("DLLUNLOAD", a).as_log());
  EXPECT_EQ(dll_load_count("kernel32.dll"), 0);
  EXPECT_EQ(errors().count(), 0u);

  // Unloaded once too often: the handle is gone.
  EXPECT_FALSE(call("DLLUNLOAD", a).as_log());
  // No error was recorded up to the check above, so this code can only come from the extra unload.
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
  // The second DLL has its own count, and the unloads of the first have not touched it.
  EXPECT_TRUE(call("DLLUNLOAD", other).as_log());
}

// Each row makes one DllCall that must raise exactly one error and must not be logged as a call.
// The rows fail at different stages: finding the DLL, finding the entry, checking the convention,
// and checking the number and types of the arguments.
TEST_F(DllCallTest, UnknownNamesAndHandlesRaise) {
  struct Case {
    const char* what;
    std::vector<Value> args;  // of DllCall
    int gen_code;
    // A 0 here means the row does not check osCode, not that osCode must be 0.
    int os_code;
  };
  const Value h = call("DLLLOAD", "KERNEL32");
  const Case cases[] = {
      {"unknown DLL by name", {Value::str("NOSUCH.DLL"), Value::integer(32), Value::str("X")}, gen::open, 126},
      {"entry names are case-sensitive",
       {h, Value::integer(32), Value::str("multibytetowidechar"), Value::integer(0), Value::integer(0),
        Value::str("a"), Value::integer(1), Value::integer(0), Value::integer(0)},
       gen::no_function, 127},
      {"entry of another DLL", {h, Value::integer(32), Value::str("IsTextUnicode"), Value::str("ab"),
                                Value::integer(2), Value::integer(0)}, gen::no_function, 127},
      {"a handle never given", {Value::integer(12345), Value::integer(32), Value::str("MultiByteToWideChar")},
       gen::arg_value, 6},
      {"a calling convention of no kind", {h, Value::integer(3), Value::str("MultiByteToWideChar")},
       gen::arg_value, 0},
      {"the C convention for an API entry",
       {h, Value::integer(8), Value::str("MultiByteToWideChar"), Value::integer(0), Value::integer(1),
        Value::str("a"), Value::integer(1), Value::integer(0), Value::integer(0)},
       gen::arg_value, 0},
      {"the function not a name", {h, Value::integer(32), Value::integer(1)}, gen::arg_type, 0},
      {"too few arguments", {h, Value::integer(32), Value::str("MultiByteToWideChar"), Value::integer(0)},
       gen::arg_count, 0},
      {"a wild pointer for a buffer",
       {h, Value::integer(32), Value::str("MultiByteToWideChar"), Value::integer(0), Value::integer(1),
        Value::integer(4096), Value::integer(1), Value::integer(0), Value::integer(0)},
       gen::arg_type, 0},
      {"a text for a number",
       {h, Value::integer(32), Value::str("MultiByteToWideChar"), Value::str("0"), Value::integer(1),
        Value::str("a"), Value::integer(1), Value::integer(0), Value::integer(0)},
       gen::arg_type, 0},
  };
  clear_dll_log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the count of one below would add up over the rows.
    errors().clear();
    dll_call(c.args);
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), c.gen_code);
    // The operation is DLLCALL even for the row whose DLL cannot be opened, so a script sees the
    // function it called and not an inner load.
    EXPECT_EQ(get(errors().last(), "operation").as_str(), "DLLCALL");
    if (c.os_code) {
      EXPECT_EQ(get(errors().last(), "osCode").as_int(), c.os_code);
    }
  }
  // The check looks at the kind of entry, not for an empty log, so only a Call entry would fail
  // it.
  for (const DllLogEntry& e : dll_log()) EXPECT_NE(e.kind, DllLogEntry::Kind::Call) << e.function;

  errors().clear();
  // A failed load answers 0 and also raises. The error carries the name as the script spelled it,
  // with no extension added.
  EXPECT_EQ(call("DLLLOAD", "NOSUCH").as_int(), 0);
  EXPECT_EQ(errors().last_gen(), gen::open);
  EXPECT_EQ(get(errors().last(), "filename").as_str(), "NOSUCH");
  call("DLLUNLOAD", h);
}

// A number for an integer argument, by value or by reference: a fraction rounds
// half away from zero, then the word is taken modulo 2^32 and read back signed.
TEST_F(DllCallTest, NumbersBecomeWordsRoundedHalfAwayFromZero) {
  // Echo returns its first word and leaves the second alone. The by-reference cell therefore comes
  // back holding the converted number, which lets one call check both ways of passing it.
  register_api("NUMBERS", "Echo", {Param::Dword, Param::DwordPtr}, [](ApiArgs& a) { return a.dword(0); });
  const struct {
    double given;
    // The word read back as signed, so inputs from 2^31 up to 2^32 are expected as negative
    // numbers.
    int32_t passed;
  } cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-2.4999, -2},
      {-0.5, -1},
      {0.4999, 0},
      {2147483647.4, 2147483647},
      {2147483647.5, INT32_MIN},  // 2^31 wraps
      {-2147483648.4, INT32_MIN},
      {-2147483648.5, INT32_MAX},  // -2^31 - 1 wraps
      {4294967294.5, -1},          // 2^32 - 1
      {4294967295.5, 0},           // 2^32
      {-4294967296.4, 0},
      {1e30, static_cast<int32_t>(static_cast<uint32_t>(std::fmod(1e30, 4294967296.0)))},
      {std::nan(""), 0},
      {HUGE_VAL, 0},
  };
  // Rounding comes before wrapping. 4294967294.5 rounds to 4294967295 and reads as -1;
  // -2147483648.5 rounds to -2147483649, and adding 2^32 gives 2147483647. The double nearest 1e30
  // is a multiple of 2^47, so its remainder is 0. NaN and infinity become 0.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.given);
    // A fresh cell for each row, since the call overwrites the value in it.
    auto by_ref = cell(Value::number(k.given, 1));
    const Value r = dll_call({Value::str("NUMBERS"), Value::integer(32), Value::str("Echo"),
                              Value::number(k.given, 1), ref_to(by_ref)});
    EXPECT_EQ(r.as_int(), k.passed);
    EXPECT_EQ(by_ref->value.as_int(), k.passed);
  }
  // Out-of-range numbers, NaN and infinity are converted quietly; none of them raises.
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(DllCallTest, ByReferenceArgumentsAreWrittenBackAndTheLogShowsBothSides) {
  const Value h = call("DLLLOAD", "KERNEL32.DLL");
  // Eight bytes hold the four units declared as the capacity. "ab" fills two units, so the last
  // four bytes must still be 'x'.
  auto buffer = cell(Value::str(std::string(8, 'x')));
  const Value by_value = Value::str(std::string(8, 'y'));
  const Value r1 = dll_call({h, Value::integer(32), Value::str("MultiByteToWideChar"), Value::integer(0),
                             Value::integer(1), Value::str("ab"), Value::integer(2), ref_to(buffer),
                             Value::integer(4)});
  const Value r2 = dll_call({h, Value::integer(32), Value::str("MultiByteToWideChar"), Value::integer(0),
                             Value::integer(1), Value::str("ab"), Value::integer(2), by_value, Value::integer(4)});
  // Unloading before the checks puts the Unload entry in the log, which gives the four entries in
  // order: load, call, call, unload.
  call("DLLUNLOAD", h);
  EXPECT_EQ(r1.as_int(), 2);
  EXPECT_EQ(r2.as_int(), 2);
  EXPECT_EQ(buffer->value.as_str(), std::string("a\0b\0xxxx", 8)) << "written in place, the rest untouched";
  EXPECT_EQ(by_value.as_str(), std::string(8, 'y')) << "a buffer passed by value is a copy";

  const std::vector<DllLogEntry> log = dll_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, DllLogEntry::Kind::Load);
  EXPECT_EQ(log[0].dll, "KERNEL32.DLL");
  EXPECT_EQ(log[0].result.as_int(), h.as_int());
  const DllLogEntry& call1 = log[1];
  EXPECT_EQ(call1.kind, DllLogEntry::Kind::Call);
  EXPECT_EQ(call1.function, "MultiByteToWideChar");
  EXPECT_EQ(call1.convention, 32);
  EXPECT_EQ(call1.handle, static_cast<uint32_t>(h.as_int()));
  // The handle, the convention and the entry name have fields of their own, so these lists hold
  // just the entry's six arguments. Index 2 is the source text and index 4 the buffer.
  ASSERT_EQ(call1.in.size(), 6u);
  ASSERT_EQ(call1.out.size(), 6u);
  // `in` keeps the argument as it was before the call and `out` as it was after, so the log has to
  // copy the buffer before the entry writes to it.
  EXPECT_EQ(call1.in[4].as_str(), std::string(8, 'x'));
  EXPECT_EQ(call1.out[4].as_str(), std::string("a\0b\0xxxx", 8));
  EXPECT_EQ(call1.in[2].as_str(), "ab");
  EXPECT_EQ(call1.result.as_int(), 2);
  EXPECT_EQ(log[2].convention, 32);
  // The second call also answers 2, yet its buffer shows no change on the `out` side because it
  // was passed by value.
  EXPECT_EQ(log[2].out[4].as_str(), std::string(8, 'y'));
  EXPECT_EQ(log[3].kind, DllLogEntry::Kind::Unload);
  EXPECT_TRUE(log[3].result.as_log());
}

TEST_F(DllCallTest, TheLogKeepsTheNewestEntriesAndFiltersByEntryPoint) {
  const Value h = call("DLLLOAD", "KERNEL32.DLL");
  // With the load and the unload the log is offered capacity + 52 entries, so 52 are dropped: the
  // load and calls 0 to 50.
  const size_t n = ObservationLog<DllLogEntry>::kDefaultCapacity + 50;
  for (size_t i = 0; i < n; ++i) {
    // The two entries alternate so that the filter below has something to leave out.
    if (i % 2)
      dll_call({h, Value::integer(32), Value::str("GetTempPathA"), Value::integer(8), Value::str("12345678")});
    else
      dll_call({h, Value::integer(32), Value::str("MultiByteToWideChar"), Value::integer(0), Value::integer(1),
                Value::str("ab"), Value::integer(2), Value::str("12345678"), Value::integer(4)});
  }
  call("DLLUNLOAD", h);
  const std::vector<DllLogEntry> log = dll_log();
  ASSERT_EQ(log.size(), ObservationLog<DllLogEntry>::kDefaultCapacity) << "bounded";
  EXPECT_EQ(dll_log_dropped(), n + 2 - log.size()) << "the load and the oldest calls went";
  EXPECT_EQ(log.back().kind, DllLogEntry::Kind::Unload);
  const std::vector<DllLogEntry> calls = dll_calls("MultiByteToWideChar");
  // One kept entry is the unload and the rest are calls. The oldest kept call is i = 51, a
  // GetTempPathA one, so if the number of calls is odd the extra one is not counted here, which is
  // what the integer division gives.
  EXPECT_EQ(calls.size(), (log.size() - 1) / 2);
  for (const DllLogEntry& e : calls) EXPECT_EQ(e.function, "MultiByteToWideChar");
  clear_dll_log();
  EXPECT_TRUE(dll_log().empty());
  // Clearing resets the dropped counter along with the entries.
  EXPECT_EQ(dll_log_dropped(), 0u);
}

TEST_F(DllCallTest, EveryByteOfBothPagesRoundTrips) {
  // The round trip needs a one-to-one mapping over all 256 bytes, so even a byte with no printable
  // character needs a unit of its own, as 0x81 has in the table of the next test.
  for (uint32_t cp : {0u, 1u, 850u, 1252u}) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(roundtrip(cp, all_bytes()), all_bytes());
  }
}

TEST_F(DllCallTest, TheTwoPagesMapBytesToTheirOwnCharacters) {
  struct Case {
    uint32_t cp;
    uint8_t byte;
    uint16_t unit;
  } cases[] = {
      {0, 0x80, 0x20AC},  {0, 0x81, 0x0081},  {0, 0x9F, 0x0178}, {0, 0xE9, 0x00E9}, {0, 0x41, 0x0041},
      {1, 0x80, 0x00C7},  {1, 0x82, 0x00E9},  {1, 0x9C, 0x00A3}, {1, 0xB3, 0x2502}, {1, 0xD5, 0x0131},
      {1, 0xFF, 0x00A0},  {850, 0xE1, 0x00DF}, {1252, 0x8A, 0x0160}, {1, 0x00, 0x0000},
  };
  // The same character sits at different bytes: U+00E9 is 0xE9 in page 0 and 0x82 in page 1. A
  // swap of the two pages would pass the round trip but fail here.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cp) + ":" + std::to_string(c.byte));
    std::string wide;
    ASSERT_EQ(to_wide(c.cp, std::string(1, static_cast<char>(c.byte)), 1, 1, wide), 1);
    EXPECT_EQ(wide, utf16({c.unit}));
  }
}

TEST_F(DllCallTest, UnmappableAndCompositeCharacters) {
  // U+0301 is a combining mark. It follows its base letter as a separate unit, so a conversion
  // that composes has to look at two units before it writes a byte.
  const uint16_t e = 'e', acute = 0x0301;
  struct Case {
    const char* what;
    uint32_t cp, flags;
    std::string wide;
    std::string expected;
    // Expected used-default flag. Discarding a mark does not set it; writing "?" does.
    int64_t used;
  } cases[] = {
      {"euro into 850", 1, 0, utf16({0x20AC}), "?", 1},
      {"box drawing into 1252", 0, 0, utf16({0x2502}), "?", 1},
      {"a pair beyond the BMP is one character", 0, 0, utf16({'a', 0xD83D, 0xDE00, 'b'}), "a?b", 1},
      {"a lone surrogate", 0, 0, utf16({0xDC00}), "?", 1},
      {"composed in 1252", 0, 0x200, utf16({e, acute, 'x'}), "\xE9x", 0},
      {"composed in 850", 1, 0x200, utf16({e, acute}), "\x82", 0},
      {"without the check base and mark go one by one", 0, 0, utf16({e, acute}), "e?", 1},
      {"no such composite: separate", 0, 0x200, utf16({'q', acute}), "q?", 1},
      {"no such composite: discard the mark", 0, 0x210, utf16({'q', acute}), "q", 0},
      {"no such composite: default character", 0, 0x240, utf16({'q', acute}), "?", 1},
  };
  // Traced through two rows: 'e', U+0301, 'x' with flag 0x200 is three units in and two bytes out,
  // E9 and 'x'. The surrogate pair between 'a' and 'b' is two units but gives a single "?", so
  // four units become three bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    int64_t used = -1;
    const int units = static_cast<int>(c.wide.size() / 2);
    // A capacity of 16 is ample for these texts, so no row can fail for lack of room.
    const int64_t r = to_multi(c.cp, c.flags, c.wide, units, 16, out, used);
    ASSERT_EQ(r, static_cast<int64_t>(c.expected.size()));
    EXPECT_EQ(out.substr(0, static_cast<size_t>(r)), c.expected);
    EXPECT_EQ(used, c.used);
  }
  std::string out;
  int64_t used = 0;
  // The default character is passed as a one-character text in place of the number 0 that the
  // helper sends otherwise.
  EXPECT_EQ(to_multi(0, 0, utf16({0x4E2D}), 1, 4, out, used, Value::str("*")), 1);
  EXPECT_EQ(out[0], '*') << "the caller's default character";
}

TEST_F(DllCallTest, LengthsAndCapacitiesAreCheckedNeverOverrun) {
  // Declared ahead of the table because its lambdas capture both by reference and run later, in
  // the loop.
  std::string out;
  int64_t used = 0;
  struct Case {
    const char* what;
    std::function<int64_t()> run;
    uint32_t error;  // the last error the failure leaves
  };
  const Case cases[] = {
      {"zero input bytes", [&] { return to_wide(0, "abc", 0, 4, out); }, win_error::invalid_parameter},
      {"a length past the text", [&] { return to_wide(0, "abc", 9, 16, out); }, win_error::invalid_parameter},
      {"too small a buffer", [&] { return to_wide(0, "abc", 3, 2, out); }, win_error::insufficient_buffer},
      {"an unknown code page", [&] { return to_wide(437, "abc", 3, 4, out); }, win_error::invalid_parameter},
      {"flags not simulated", [&] { return to_wide(0, "abc", 3, 4, out, 4); }, win_error::invalid_flags},
      {"zero input units", [&] { return to_multi(0, 0, utf16({'a'}), 0, 4, out, used); },
       win_error::invalid_parameter},
      {"units past the text (an odd byte is no unit)",
       [&] { return to_multi(0, 0, utf16({'a'}) + "b", 2, 4, out, used); }, win_error::invalid_parameter},
      {"too small an 8-bit buffer", [&] { return to_multi(0, 0, utf16({'a', 'b'}), 2, 1, out, used); },
       win_error::insufficient_buffer},
      {"an invalid-character flag", [&] { return to_multi(0, 0x80, utf16({'a'}), 1, 4, out, used); },
       win_error::invalid_flags},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the code left by the row before, so the one read afterwards belongs to this failure.
    set_last_error(0);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(last_error(), c.error);
  }

  // A declared capacity beyond the real buffer: the real size bounds the writes.
  auto small = cell(Value::str(std::string(2, 'z')));
  const Value r = dll_call({Value::str("KERNEL32"), Value::integer(32), Value::str("MultiByteToWideChar"),
                            Value::integer(0), Value::integer(1), Value::str("abc"), Value::integer(3),
                            ref_to(small), Value::integer(100)});
  // Three units need six bytes and the buffer has two. The call fails as a whole and writes no
  // part of the result, so "zz" survives.
  EXPECT_EQ(r.as_int(), 0);
  EXPECT_EQ(small->value.as_str(), "zz");

  // Capacity 0 asks for the size; -1 reads up to and including the zero.
  EXPECT_EQ(to_wide(0, "abc", 3, 0, out), 3);
  // With -1 the input ends at its first zero, which counts: 'a', 'b' and the zero make 3, and "cd"
  // is not converted.
  EXPECT_EQ(to_wide(0, std::string("ab\0cd", 5), -1, 8, out), 3);
  EXPECT_EQ(out.substr(0, 6), utf16({'a', 'b', 0}));
  EXPECT_EQ(to_multi(0, 0, utf16({'a', 0x4E2D}), 2, 0, out, used), 2);
  EXPECT_EQ(used, 1) << "a size query still reports the default character";
  // The same rule on units: 'a' and the zero are converted, 'b' is not.
  EXPECT_EQ(to_multi(0, 0, utf16({'a', 0, 'b'}), -1, 8, out, used), 2);
  EXPECT_EQ(out.substr(0, 2), std::string("a\0", 2));
}

TEST_F(DllCallTest, IsTextUnicodeJudgesTheText) {
  // Asks for all sixteen low result bits, so a row can check any of them.
  constexpr int64_t kAll = 0xFFFF;
  struct Case {
    const char* what;
    std::string text;
    // The tests asked for go in through the same cell that brings the results back.
    int64_t tests;
    bool unicode;
    int64_t must_have;  // result bits that must be set
    int64_t must_not;   // result bits that must be clear
  } cases[] = {
      {"UTF-16 with its terminator", utf16({'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0}), kAll, true,
       0x1 | 0x4, 0xF00},
      {"8-bit text of even length", "Hello world!", kAll, false, 0, 0x1},
      {"odd length", std::string("a\0b\0c", 5), kAll, false, 0x200, 0},
      {"a signature", utf16({0xFEFF, 0x4E2D, 0x6587}), kAll, true, 0x8, 0x80},
      {"a reversed signature", utf16({0xFFFE, 0x4100}), kAll, false, 0x80, 0x8},
      {"8-bit line ends", "ab\r\ncd\r\n", kAll, false, 0x100, 0},
      {"Cyrillic UTF-16", utf16({0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442}), kAll, true, 0x2, 0x1},
      {"byte-swapped ASCII", std::string("\0H\0i\0!", 6), kAll, false, 0x10, 0x1},
      {"only the signature test asked", utf16({'H', 'i', '!'}), 0x8, false, 0, 0xFFFF},
      {"one byte", "a", kAll, false, 0, 0xFFFF},
  };
  // The result bits are limited to the tests asked for: "Hi!" with only 0x8 requested comes back
  // with no bit set, although it is UTF-16 text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto flags = cell(Value::integer(c.tests));
    const Value r = dll_call({Value::str("ADVAPI32.DLL"), Value::integer(32), Value::str("IsTextUnicode"),
                              Value::str(c.text), Value::integer(static_cast<int64_t>(c.text.size())),
                              ref_to(flags)});
    EXPECT_EQ(r.as_int() != 0, c.unicode);
    const int64_t got = flags->value.as_int();
    // Only the bits named in the row are compared. The others may be set or clear, and a mask of 0
    // checks nothing.
    EXPECT_EQ(got & c.must_have, c.must_have) << got;
    EXPECT_EQ(got & c.must_not, 0) << got;
  }
  // A size past the buffer is refused, not read.
  auto flags = cell(Value::integer(kAll));
  const Value r = dll_call({Value::str("ADVAPI32"), Value::integer(32), Value::str("IsTextUnicode"),
                            Value::str(utf16({'a'})), Value::integer(64), ref_to(flags)});
  EXPECT_EQ(r.as_int(), 0);
  // The refused call also clears the request mask, so a script cannot mistake the bits it passed
  // in for results.
  EXPECT_EQ(flags->value.as_int(), 0);
}

}  // namespace
}  // namespace cvn::windows
