// The one table of texts: every entry well formed and distinct, every
// placeholder filled, and the errors programs see carrying the table's texts.
#include "platform/runtime/texts.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <type_traits>

#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

using testing::RuntimeTest;
using testing::ev;

// A raise with the wrong number of fills does not compile.
static_assert(std::is_constructible_v<ErrorText, decltype(err::no_table)>);
static_assert(!std::is_constructible_v<ErrorText, decltype(err::no_table), std::string>);
static_assert(std::is_constructible_v<ErrorText, decltype(err::invalid_alias), std::string>);
static_assert(!std::is_constructible_v<ErrorText, decltype(err::invalid_alias)>);
// Two placeholders need two fills, which may differ in type: here a std::string and a C string.
static_assert(std::is_constructible_v<ErrorText, decltype(err::macro_bad_syntax), std::string, const char*>);
static_assert(!std::is_constructible_v<ErrorText, decltype(err::macro_bad_syntax), std::string>);

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters because std::tolower is undefined for negative values, which
  // a plain char may hold for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The placeholder numbers a text holds, in order of appearance.
std::vector<int> placeholders(std::string_view text) {
  std::vector<int> found;
  // Only digits between braces count, so literal braces such as those in "{nInfo, xValue}" are no
  // placeholder. Repeats are kept: "{2} {1} {2}" yields 2, 1, 2.
  static const std::regex re("\\{([0-9]+)\\}");
  // The iterator refers to the string's characters while it runs, so the copy has to outlive the
  // loop.
  const std::string t(text);
  for (auto it = std::sregex_iterator(t.begin(), t.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back(std::stoi((*it)[1]));
  return found;
}

TEST(ErrorTable, EveryEntryIsWellFormedAndDistinct) {
  std::set<std::string> names, texts, folded;
  for (size_t i = 0; i < error_table().size(); ++i) {
    const ErrorEntry& e = error_table()[i];
    SCOPED_TRACE(std::string(e.name));
    // An entry's index is its position in the table, so an entry inserted or moved must keep the
    // two in step.
    EXPECT_EQ(static_cast<size_t>(e.index), i);
    EXPECT_FALSE(e.text.empty());
    EXPECT_FALSE(e.subsystem.empty());
    EXPECT_NE(general_error(e.gen_code), nullptr) << "code " << e.gen_code << " has no general text";
    EXPECT_TRUE(names.insert(std::string(e.name)).second) << "name twice";
    EXPECT_TRUE(texts.insert(std::string(e.text)).second) << "text twice: " << e.text;
    // Catches pairs the exact comparison lets through, such as "No table" beside "no table".
    EXPECT_TRUE(folded.insert(lower(e.text)).second) << "text twice but for case: " << e.text;
    // Placeholders are exactly {1}..{n}, each used, none beyond what the identity takes.
    std::vector<int> used = placeholders(e.text);
    // The set folds repeats, since a text may use one placeholder twice. Size and membership are
    // both checked: with two fills, "{1} {3}" has the right size but fails on the missing {2},
    // while "{1} {2} {3}" fails on size.
    std::set<int> distinct(used.begin(), used.end());
    EXPECT_EQ(e.fills, placeholder_count(e.text));
    EXPECT_EQ(static_cast<int>(distinct.size()), e.fills);
    for (int n = 1; n <= e.fills; ++n) EXPECT_TRUE(distinct.count(n)) << "{" << n << "} missing";
  }
}

TEST(ErrorTable, FillingLeavesNoPlaceholderAndKeepsEveryFill) {
  for (const ErrorEntry& e : error_table()) {
    std::vector<std::string> fills;
    // The fills hold no braces, so a placeholder found afterwards must come from the table's text.
    // The closing ">" keeps "<fill 1>" from being found inside "<fill 10>".
    for (int n = 1; n <= e.fills; ++n) fills.push_back("<fill " + std::to_string(n) + ">");
    const std::string text = fill_placeholders(e.text, fills);
    EXPECT_TRUE(placeholders(text).empty()) << e.name << ": " << text;
    for (const std::string& f : fills) EXPECT_NE(text.find(f), std::string::npos) << e.name << ": " << text;
  }
}

TEST(ErrorTable, GeneralTextsByCode) {
  struct Case {
    int code;
    std::string_view text;
  };
  const Case cases[] = {
      {gen::arg_type, "Parameter has a wrong data type"},
      {gen::no_table, "No table in use"},
      {gen::no_input, "No input can come"},
      {9999, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gen_text(c.code), c.text) << c.code;
    // An empty expected text marks a code without a general entry: gen_text() then answers "" and
    // general_error() answers null, as for 9999 and 0.
    EXPECT_EQ(general_error(c.code) != nullptr, !c.text.empty()) << c.code;
  }
  EXPECT_EQ(general_error(gen::limit)->index, err::limit.index);
}

TEST(ErrorTable, ATextIsFilledInOrderOfNumberWithTheReasonAfterIt) {
  // The first argument fills {1}, the second {2} and so on; numbers are accepted too, as the 12
  // below shows.
  EXPECT_EQ(ErrorText(err::field_wrong_type, "NAME", "C", "N").text(), "field NAME of type C cannot take a value of type N");
  EXPECT_EQ(ErrorText(err::no_such_record, 12).text(), "corrupt file: record 12 does not exist");
  EXPECT_EQ(ErrorText(err::table_cannot_open).because("No such file or directory").text(),
            "cannot open table: No such file or directory");
  EXPECT_EQ(ErrorText(err::engine_pair_expected).text(), "an engine information pair {nInfo, xValue} is expected");
  // A fill is text, never read again for placeholders.
  EXPECT_EQ(ErrorText(err::invalid_alias, "{1}").text(), "invalid alias: {1}");
}

TEST(NumberedMessages, EveryNumberOnceAndFoundByNumber) {
  std::set<int> numbers;
  for (const NumberedText& m : runtime_messages()) {
    EXPECT_TRUE(numbers.insert(m.number).second) << m.number << " twice";
    EXPECT_FALSE(m.text.empty()) << m.number;
    EXPECT_EQ(runtime_message(m.number), m.text);
  }
  // An unknown number answers an empty text. That is unambiguous because the loop above demands a
  // text for each listed number.
  EXPECT_EQ(runtime_message(-1), "");
}

class RaiseTest : public RuntimeTest {};

TEST_F(RaiseTest, TheErrorObjectTakesCodeSubsystemAndTextFromTheTable) {
  // The braced first argument builds an ErrorText from an identity and its fill; the second names
  // the details of the raising site.
  raise({err::engine_not_loaded, "XYZ"}, {.operation = "DBESETDEFAULT", .args = Value::array({Value::str("XYZ")})});
  ASSERT_EQ(errors().count(), 1u);
  const Value e = errors().last();
  EXPECT_EQ(get(e, "genCode").as_int(), gen::unsupported);
  EXPECT_EQ(get(e, "subSystem").as_str(), "DBE");
  EXPECT_EQ(get(e, "description").as_str(), "database engine not loaded: XYZ");
  EXPECT_EQ(get(e, "operation").as_str(), "DBESETDEFAULT");
  // The site names the subsystem when the error belongs to an engine.
  raise(err::no_table, {.subsystem = "DBFNTX"});
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "DBFNTX");
  EXPECT_EQ(get(errors().last(), "description").as_str(), "No table in use");
}

// The entry whose text, its placeholders read as any text, is the description.
const ErrorEntry* entry_of(const std::string& description, int gen_code) {
  for (const ErrorEntry& e : error_table()) {
    // Narrows the search before matching, because a text with placeholders becomes a broad
    // pattern. Among entries of the same code the first match in table order wins.
    if (e.gen_code != gen_code) continue;
    std::string pattern;
    const std::string t(e.text);
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex hole(R"(\\\{[0-9]+\\\})");
    // Escaping runs first, so the second pass looks for braces that already carry backslashes.
    // "invalid alias: {1}" becomes "invalid alias: \{1\}" and then "invalid alias: [\s\S]*", which
    // also accepts line breaks and an empty fill.
    pattern = std::regex_replace(std::regex_replace(t, special, R"(\$&)"), hole, R"([\s\S]*)");
    // The whole description has to match, so a text that is merely the beginning of a longer
    // description is not taken.
    if (std::regex_match(description, std::regex(pattern))) return &e;
  }
  return nullptr;
}

TEST_F(RaiseTest, ErrorsOfTheRuntimeCarryTextsOfTheTable) {
  struct Case {
    const char* text;
    std::string_view identity;
  };
  // Each expression is paired with the name of the table entry its first error must come from. Two
  // of them share arg_type, and "{1}[5]" reads element 5 of a one-element array.
  const Case cases[] = {
      {"1 / 0", "zero_div"},
      {"Len(1)", "arg_type"},
      {"undefined_memvar_x", "no_var"},
      {"NoSuchFunction_x()", "no_function"},
      {"Array(-1)", "arg_value"},
      {"{1}[5]", "bound"},
      {"Space(2^40)", "str_overflow"},
      {"&('1 +')", "macro_bad_syntax"},
      {"Type(1)", "arg_type"},
      {"NIL:foo()", "no_method"},
  };
  for (const Case& c : cases) {
    // Without this, front() below would still answer the error of an earlier case.
    errors().clear();
    ev(c.text);
    ASSERT_GE(errors().count(), 1u) << c.text;
    // The first error is the one under test; evaluation may go on after it and record more, which
    // is why the count above is only a minimum.
    const Value e = errors().errors().front();
    const ErrorEntry* entry = entry_of(get(e, "description").as_str(), static_cast<int>(get(e, "genCode").as_int()));
    ASSERT_NE(entry, nullptr) << c.text << ": " << get(e, "description").as_str();
    EXPECT_EQ(entry->name, c.identity) << c.text;
  }
}

}  // namespace
}  // namespace cvn
