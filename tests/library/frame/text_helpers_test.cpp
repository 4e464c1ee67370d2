// Str2Unicode, Unicode2Str, IsUnicode, HexStr2Int and IIDStr2GUID: conversions in
// both code pages, odd and empty texts, the Windows calls they make, GUID texts
// and the errors raised for bad arguments.
#include <string>
#include <vector>

#include "library/frame/text_helpers.h"
#include "library/library.h"
#include "platform/windows/dll.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::lib {
namespace {

using windows::DllLogEntry;

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

class TextHelpersTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record_live_counts();  // the library's module state lasts
    windows::reset_dlls();
  }
  void TearDown() override {
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }
  static std::string str(const char* fn, const Value& v) { return call(fn, v).as_str(); }
  static void oem(bool on) { set_setting(set_id::oem_codepage, Value::integer(on ? 1 : 0)); }
  static std::vector<DllLogEntry> calls_of(std::string_view function) { return windows::dll_calls(function); }
};

TEST_F(TextHelpersTest, Str2UnicodeAnswersTheWholeBufferWithItsZeroUnit) {
  EXPECT_EQ(str("STR2UNICODE", Value::str("abc")), std::string("a\0b\0c\0\0\0", 8));
  EXPECT_EQ(str("STR2UNICODE", Value::str("")), "") << "zero bytes convert to nothing";
  EXPECT_EQ(str("STR2UNICODE", Value::str(std::string("a\0b", 3))), std::string("a\0\0\0b\0\0\0", 8));
}

TEST_F(TextHelpersTest, Setting43ChoosesTheOemPageElseAnsi) {
  struct Case {
    const char* what;
    Value setting;
    std::string wide_of_0x80;
  } cases[] = {
      {"1: OEM 850", Value::integer(1), bytes({0xC7, 0x00, 0, 0})},
      {"0: ANSI 1252", Value::integer(0), bytes({0xAC, 0x20, 0, 0})},
      {"2: ANSI", Value::integer(2), bytes({0xAC, 0x20, 0, 0})},
      {"a logical: ANSI", Value::logical(true), bytes({0xAC, 0x20, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_setting(set_id::oem_codepage, c.setting);
    EXPECT_EQ(str("STR2UNICODE", Value::str("\x80")), c.wide_of_0x80);
    EXPECT_EQ(str("UNICODE2STR", Value::str(c.wide_of_0x80)), std::string("\x80\0", 2));
  }
  oem(true);
  EXPECT_EQ(str("UNICODE2STR", Value::str(bytes({0xAC, 0x20}))), "?") << "no euro in 850";
}

TEST_F(TextHelpersTest, RoundTripsGiveTheTextAndOneZeroByte) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  for (bool page : {false, true}) {
    SCOPED_TRACE(page ? "OEM" : "ANSI");
    oem(page);
    for (const std::string& x : {std::string("x"), std::string("Gr\x81\xE1" "e \x80\x9C\xFF"), every}) {
      EXPECT_EQ(str("UNICODE2STR", call("STR2UNICODE", x)), x + std::string(1, '\0'));
    }
  }
}

TEST_F(TextHelpersTest, Unicode2StrOfOddEmptyAndUnmappableTexts) {
  struct Case {
    const char* what;
    std::string wide;
    std::string expected;
  } cases[] = {
      {"the odd last byte is ignored", std::string("a\0b\0c", 5), "ab"},
      {"one byte is no unit", "a", ""},
      {"empty", "", ""},
      {"a character of neither page", bytes({0x2D, 0x4E, 'a', 0}), "?a"},
      {"base letter and mark compose", bytes({'e', 0, 0x01, 0x03}), "\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(str("UNICODE2STR", Value::str(c.wide)), c.expected);
  }
}

TEST_F(TextHelpersTest, EachConversionLoadsCallsAndUnloadsItsDll) {
  windows::clear_dll_log();
  oem(true);
  call("STR2UNICODE", "abc");
  call("UNICODE2STR", std::string("a\0b\0c", 5));
  call("ISUNICODE", "abcd");
  std::vector<DllLogEntry> log = windows::dll_log();
  ASSERT_EQ(log.size(), 9u);
  const char* dlls[] = {"KERNEL32.DLL", "KERNEL32.DLL", "ADVAPI32.DLL"};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(log[3 * k].kind, DllLogEntry::Kind::Load);
    EXPECT_EQ(log[3 * k + 1].kind, DllLogEntry::Kind::Call);
    EXPECT_EQ(log[3 * k + 1].convention, 32);
    EXPECT_EQ(log[3 * k + 1].dll, dlls[k]);
    EXPECT_EQ(log[3 * k + 2].kind, DllLogEntry::Kind::Unload);
  }
  EXPECT_EQ(windows::dll_load_count("KERNEL32"), 0) << "no DLL is kept loaded";
  EXPECT_EQ(windows::dll_load_count("ADVAPI32"), 0);

  const DllLogEntry to_wide = calls_of("MultiByteToWideChar").at(0);
  ASSERT_EQ(to_wide.in.size(), 6u);
  EXPECT_EQ(to_wide.in[0].as_int(), 1);  // OEM
  EXPECT_EQ(to_wide.in[1].as_int(), 1);  // precomposed
  EXPECT_EQ(to_wide.in[2].as_str(), "abc");
  EXPECT_EQ(to_wide.in[3].as_int(), 3);
  EXPECT_EQ(to_wide.in[4].as_str(), std::string(8, '\0'));
  EXPECT_EQ(to_wide.in[5].as_int(), 3);  // capacity in units
  EXPECT_EQ(to_wide.out[4].as_str(), std::string("a\0b\0c\0\0\0", 8));

  const DllLogEntry to_multi = calls_of("WideCharToMultiByte").at(0);
  ASSERT_EQ(to_multi.in.size(), 8u);
  EXPECT_EQ(to_multi.in[1].as_int(), 512);
  EXPECT_EQ(to_multi.in[3].as_int(), 2);  // units of 5 bytes
  EXPECT_EQ(to_multi.in[4].as_str().size(), 7u);
  EXPECT_EQ(to_multi.in[5].as_int(), 5);  // capacity in bytes
  EXPECT_EQ(to_multi.in[6].as_int(), 0);

  const DllLogEntry test = calls_of("IsTextUnicode").at(0);
  EXPECT_EQ(test.in[1].as_int(), 4);
  EXPECT_EQ(test.in[2].as_int(), 65535);
}

TEST_F(TextHelpersTest, IsUnicodeTakesUtf16ForUtf16Only) {
  struct Case {
    const char* what;
    Value text;
    bool unicode;
  } cases[] = {
      {"converted text", call("STR2UNICODE", "Hello, world"), true},
      {"its 8-bit original", Value::str("Hello, world"), false},
      {"odd length", Value::str("Hello"), false},
      {"empty", Value::str(""), false},
      {"8-bit lines", Value::str("line 1\r\nline 2\r\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call("ISUNICODE", c.text).as_log(), c.unicode);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TextHelpersTest, HexStr2IntCountsEveryPlace) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"FF", 255},         {"ff", 255},        {"1G", 15},          {"", 0},
      {"0", 0},            {"10", 16},         {"G", -1},           {"7fFfFfFf", 2147483647.0},
      {"FFFFFFFF", 4294967295.0},              {"100000000", 4294967296.0},
      {"FFFFFFFFFFFFFFFF", 18446744073709551615.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Value v = call("HEXSTR2INT", c.text);
    ASSERT_TRUE(v.is_num());
    EXPECT_DOUBLE_EQ(v.as_num(), c.value);
  }
  EXPECT_TRUE(call("HEXSTR2INT", "FFFFFFFF").is_int()) << "eight digits stay exact";
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TextHelpersTest, IidStr2GuidReadsTheFixedPositions) {
  const std::string expected =
      bytes({0x21, 0x7F, 0x24, 0x2C, 0x91, 0x85, 0xD1, 0x11, 0xB1, 0x6A, 0x00, 0xC0, 0xF0, 0x28, 0x36, 0x28});
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"the braced form", "{2C247F21-8591-11D1-B16A-00C0F0283628}"},
      {"lower case", "{2c247f21-8591-11d1-b16a-00c0f0283628}"},
      {"braces and dashes are not read", "x2C247F21x8591x11D1xB16Ax00C0F0283628x"},
      {"characters after the 38th are ignored", "{2C247F21-8591-11D1-B16A-00C0F0283628}ZZZZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(str("IIDSTR2GUID", Value::str(c.text)), expected);
  }
  EXPECT_EQ(errors().count(), 0u);
  // The same layout the runtime's UUID text conversion reads.
  EXPECT_EQ(str("IIDSTR2GUID", Value::str("{00000001-0002-0003-0405-060708090A0B}")),
            bytes({1, 0, 0, 0, 2, 0, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(TextHelpersTest, IidStr2GuidRaisesThroughException) {
  const std::string short_text = "{2C247F21-8591-11D1-B16A-00C0F028362}";  // 37
  ASSERT_EQ(short_text.size(), 37u);
  const Value v = call("IIDSTR2GUID", short_text);
  ASSERT_EQ(errors().count(), 1u);
  const Value e = errors().last();
  EXPECT_EQ(get(e, "genCode").as_int(), gen::arg_value);
  EXPECT_EQ(get(e, "subSystem").as_str(), "BASE");
  EXPECT_EQ(get(e, "operation").as_str(), "IIDSTR2GUID");
  const Value args = get(e, "args");
  ASSERT_EQ(args.len(), 1u);
  EXPECT_EQ(args.as_array()->items[0].as_str(), short_text);
  // The block returned: it goes on with the same text; the last pair is "2}", and
  // the brace counts -1 at the units place: 2 * 16 - 1.
  EXPECT_EQ(v.as_str(), bytes({0x21, 0x7F, 0x24, 0x2C, 0x91, 0x85, 0xD1, 0x11, 0xB1, 0x6A, 0x00, 0xC0, 0xF0,
                               0x28, 0x36, 0x1F}));

  errors().clear();
  for (const Value& bad : {Value::integer(42), Value(), Value::array({Value::str("{...}")})}) {
    SCOPED_TRACE(std::string(1, bad.letter()));
    errors().clear();
    EXPECT_EQ(str("IIDSTR2GUID", bad), "");
    ASSERT_EQ(errors().count(), 1u) << "one error, no cascade";
    EXPECT_EQ(errors().last_gen(), gen::arg_type);
    EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "BASE");
    EXPECT_TRUE(get(errors().last(), "args").as_array()->items[0].identical(bad));
  }

  // An error block that breaks: nothing after the raise runs.
  const Outcome o = guarded(break_block(), [] { return call("IIDSTR2GUID", 1); });
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(get(o.value, "genCode").as_int(), gen::arg_type);
}

TEST_F(TextHelpersTest, NonTextsFailInLenAndCallNoWindowsFunction) {
  windows::clear_dll_log();
  struct Case {
    const char* fn;
    Value failure;
  } cases[] = {
      {"STR2UNICODE", Value::str("")},
      {"UNICODE2STR", Value::str("")},
      {"ISUNICODE", Value::logical(false)},
      {"HEXSTR2INT", Value::integer(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    errors().clear();
    EXPECT_TRUE(call(c.fn, 255).identical(c.failure));
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::arg_type);
    EXPECT_EQ(get(errors().last(), "operation").as_str(), "LEN");
  }
  EXPECT_TRUE(windows::dll_log().empty());
}

TEST_F(TextHelpersTest, InitialiserResetsTheState) {
  TextHelpersState& s = text_helpers_state();
  s.kernel32 = "BROKEN.DLL";
  s.stdcall = 0;
  EXPECT_EQ(text_helpers_module_init(0), kModuleInitialised);
  EXPECT_EQ(s.kernel32, "KERNEL32.DLL");
  EXPECT_EQ(s.stdcall, 32);
  EXPECT_EQ(str("STR2UNICODE", Value::str("a")), std::string("a\0\0\0", 4));
}

}  // namespace
}  // namespace cvn::lib
