// The macro compiler's lexer: numbers, strings in three quote forms, dates,
// logical words, identifiers, macro variables and operators.
#include "platform/runtime/macro_lexer.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace cvn::macro {

namespace {

// These tests know ASCII only and do not depend on the locale. A byte above 127 is no letter, so
// outside a string it ends in op's "unexpected character".
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident(char c) { return is_alpha(c) || is_digit(c); }
char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// After these a "[" indexes; anywhere else it opens a string.
bool ends_operand(Tok k) {
  switch (k) {
    case Tok::Ident: case Tok::MacroVar: case Tok::Number: case Tok::String: case Tok::Date:
    case Tok::True: case Tok::False: case Tok::RParen: case Tok::RBracket: case Tok::RBrace:
      return true;
    default:
      return false;
  }
}

// Each reader starts with i on its token's first character, moves i behind the token and then
// pushes it, or answers false through fail. Nothing is read after a failure.
struct Lexer {
  std::string_view s;
  size_t i = 0;
  std::vector<Token>& out;
  LexError& err;

  bool fail(std::string msg, size_t at) {
    err.message = std::move(msg);
    err.pos = at;
    return false;
  }

  // Past the end this answers '\0', which is no blank, digit or letter, so look-ahead and the
  // loops built on it stop there without a bounds check of their own.
  char at(size_t k) const { return k < s.size() ? s[k] : '\0'; }

  // The length is taken from i, so i must already stand behind the token when this is called.
  void push(Tok k, size_t start, Value v = Value()) {
    Token t;
    t.kind = k;
    t.pos = static_cast<uint32_t>(start);
    t.len = static_cast<uint32_t>(i - start);
    t.value = std::move(v);
    out.push_back(std::move(t));
  }

  bool number(size_t start) {
    // 0x1F: hexadecimal; 0d20240131: a date.
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
      i += 2;
      size_t d0 = i;
      uint64_t n = 0;
      double big = 0;
      bool overflow = false;
      while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
        char c = s[i];
        int dig = is_digit(c) ? c - '0' : up(c) - 'A' + 10;
        // Checked before the shift, which would push the top four bits out. In 0x10000000000000000
        // the 17th digit sets overflow, and big goes on to 2 to the power 64.
        if (n > (UINT64_MAX >> 4)) overflow = true;
        n = (n << 4) | static_cast<uint64_t>(dig);
        big = big * 16 + dig;
        ++i;
      }
      if (i == d0) return fail("hexadecimal number without digits", start);
      if (is_ident(at(i))) return fail("bad character in hexadecimal number", i);
      // 0x7FFFFFFFFFFFFFFF is the largest hexadecimal integer; 0x8000000000000000 already becomes
      // a floating number without decimals, taken from big.
      if (overflow || n > static_cast<uint64_t>(INT64_MAX))
        push(Tok::Number, start, Value::number(big, 0));
      else
        push(Tok::Number, start, Value::integer(static_cast<int64_t>(n)));
      return true;
    }
    if (at(i) == '0' && (at(i + 1) == 'd' || at(i + 1) == 'D') && is_digit(at(i + 2))) {
      i += 2;
      size_t d0 = i;
      while (is_digit(at(i))) ++i;
      // All digits are read before counting, so seven or nine are refused, and so is a letter
      // right behind the eighth.
      if (i - d0 != 8 || is_ident(at(i))) return fail("a date literal needs eight digits YYYYMMDD", start);
      auto num = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t k = 0; k < n; ++k) v = v * 10 + (s[from + k] - '0');
        return v;
      };
      int y = num(d0, 4), m = num(d0 + 4, 2), d = num(d0 + 6, 2);
      Date dt{};
      // 0d00000000 is the way to write the empty date. It skips from_ymd, whose empty answer means
      // an impossible date here.
      if (y != 0 || m != 0 || d != 0) {
        dt = Date::from_ymd(y, m, d);
        if (dt.empty()) return fail("impossible date", start);
      }
      push(Tok::Date, start, Value::date(dt));
      return true;
    }
    size_t int_start = i;
    while (is_digit(at(i))) ++i;
    size_t int_end = i;
    // -1 means no decimal point was seen: "12" stays an integer, while "12." gets 0 decimals and
    // "12.50" gets 2, both as floating numbers.
    int decimals = -1;
    // A dot followed by a letter starts an operator word (1.AND.), not decimals.
    if (at(i) == '.' && !is_alpha(at(i + 1))) {
      ++i;
      size_t f0 = i;
      while (is_digit(at(i))) ++i;
      decimals = static_cast<int>(i - f0);
    }
    // There is no exponent form: 1E3 and 1.5E3 both stop here at the E.
    if (is_alpha(at(i))) return fail("bad character in number", i);
    std::string_view digits = s.substr(start, i - start);
    if (decimals < 0) {
      int64_t n = 0;
      auto [p, ec] = std::from_chars(s.data() + int_start, s.data() + int_end, n);
      // 9223372036854775807 still fits; one more fails the conversion and falls through to the
      // floating path.
      if (ec == std::errc() && p == s.data() + int_end) {
        push(Tok::Number, start, Value::integer(n));
        return true;
      }
      decimals = 0;  // too large for an integer: a floating number
    }
    double d = 0;
    std::string buf(digits);
    // The text gets a digit on both sides or no dot at all: ".5" becomes "0.5" and "12." becomes
    // "12".
    if (!buf.empty() && buf[0] == '.') buf.insert(buf.begin(), '0');
    if (!buf.empty() && buf.back() == '.') buf.pop_back();
    auto [p, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), d);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return fail("bad number", start);
    (void)p;
    // The cap limits the decimals the value carries for display; d itself comes from all the
    // digits written.
    push(Tok::Number, start, Value::number(d, decimals > 30 ? 30 : decimals));
    return true;
  }

  // There are no escapes: the text runs to the first closing character. A string holding one kind
  // of quote must be written with another, as in 'say "yes"' or [it's].
  bool string(size_t start, char close) {
    ++i;
    size_t end = s.find(close, i);
    if (end == std::string_view::npos) return fail("unterminated string", start);
    std::string text(s.substr(i, end - i));
    i = end + 1;
    push(Tok::String, start, Value::str(std::move(text)));
    return true;
  }

  // {^2024-01-31}
  bool date_braces(size_t start, size_t caret) {
    // Blanks may stand between the brace and the caret, so reading goes on from the caret's place,
    // not from start.
    i = caret + 1;
    auto skip = [&] { while (is_blank(at(i))) ++i; };
    // Reads one to max digits, so {^2024-1-5} is accepted. In {^2024-001-05} the third month digit
    // stands where the separator must be, and the literal fails.
    auto digits = [&](int max, int& v) {
      size_t d0 = i;
      v = 0;
      while (is_digit(at(i)) && static_cast<int>(i - d0) < max) v = v * 10 + (s[i++] - '0');
      return i > d0;
    };
    skip();
    int y = 0, m = 0, d = 0;
    if (!digits(4, y)) return fail("bad date literal", start);
    char sep = at(i);
    if (sep != '-' && sep != '/' && sep != '.') return fail("bad date literal", start);
    ++i;
    // Both separators must be the same character: {^2024/01/31} passes, {^2024-01/31} does not.
    if (!digits(2, m) || at(i) != sep) return fail("bad date literal", start);
    ++i;
    if (!digits(2, d)) return fail("bad date literal", start);
    skip();
    if (at(i) != '}') return fail("bad date literal", start);
    ++i;
    Date dt = Date::from_ymd(y, m, d);
    if (dt.empty()) return fail("impossible date", start);
    push(Tok::Date, start, Value::date(dt));
    return true;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT. and numbers like .5
  bool dot(size_t start) {
    if (is_digit(at(i + 1))) return number(start);
    size_t k = i + 1;
    // No known word is longer than three letters, so four are enough to tell a mismatch: .TRUE.
    // reads as TRUE, matches nothing and fails.
    std::string word;
    while (k < s.size() && is_alpha(s[k]) && word.size() < 4) word += up(s[k++]);
    if (at(k) == '.') {
      Tok t = Tok::End;
      if (word == "T" || word == "Y") t = Tok::True;
      else if (word == "F" || word == "N") t = Tok::False;
      else if (word == "AND") t = Tok::And;
      else if (word == "OR") t = Tok::Or;
      else if (word == "NOT") t = Tok::Not;
      if (t != Tok::End) {
        // i moves only once the word is known; until then k looks ahead.
        i = k + 1;
        Value v;
        if (t == Tok::True || t == Tok::False) v = Value::logical(t == Tok::True);
        push(t, start, std::move(v));
        return true;
      }
    }
    return fail("unexpected '.'", start);
  }

  bool macro(size_t start) {
    ++i;
    if (at(i) == '(') {
      // Only the "&" is taken. The parenthesis stays for the next round of run, which pushes it as
      // a token of its own.
      push(Tok::Amp, start);
      return true;
    }
    if (!is_alpha(at(i))) return fail("'&' must be followed by a name or '('", start);
    size_t n0 = i;
    while (is_ident(at(i))) ++i;
    std::string name(s.substr(n0, i - n0));
    std::string suffix;
    // &name.suffix: the dot ends the name, the characters after it are appended.
    if (at(i) == '.') {
      // The dot belongs to the macro even with nothing behind it: "&pre.fix" gives name "pre" and
      // suffix "fix", "&pre." gives "pre" and an empty suffix.
      ++i;
      size_t s0 = i;
      while (is_ident(at(i))) ++i;
      suffix.assign(s.substr(s0, i - s0));
    }
    push(Tok::MacroVar, start);
    // push builds a token without text, so name and suffix are filled in afterwards on the token
    // just added.
    out.back().text = std::move(name);
    out.back().suffix = std::move(suffix);
    return true;
  }

  bool op(size_t start) {
    struct Op {
      const char* text;
      Tok tok;
    };
    // Longest first.
    static const Op ops[] = {
        {"**=", Tok::PowAssign}, {":=", Tok::Assign}, {"+=", Tok::PlusAssign}, {"-=", Tok::MinusAssign},
        {"*=", Tok::MulAssign}, {"/=", Tok::DivAssign}, {"%=", Tok::ModAssign}, {"^=", Tok::PowAssign},
        {"==", Tok::ExactEq}, {"!=", Tok::Ne}, {"<>", Tok::Ne}, {"<=", Tok::Le}, {">=", Tok::Ge},
        {"**", Tok::Pow}, {"++", Tok::Inc}, {"--", Tok::Dec}, {"->", Tok::Arrow}, {"::", Tok::ColonColon},
        {"=", Tok::Eq}, {"#", Tok::Ne}, {"<", Tok::Lt}, {">", Tok::Gt}, {"$", Tok::Dollar},
        {"+", Tok::Plus}, {"-", Tok::Minus}, {"*", Tok::Star}, {"/", Tok::Slash}, {"%", Tok::Percent},
        {"^", Tok::Pow}, {"!", Tok::Not}, {"(", Tok::LParen}, {")", Tok::RParen}, {"[", Tok::LBracket},
        {"]", Tok::RBracket}, {"{", Tok::LBrace}, {"}", Tok::RBrace}, {"|", Tok::Bar}, {",", Tok::Comma},
        {":", Tok::Colon}, {"@", Tok::At},
    };
    for (const Op& o : ops) {
      size_t n = std::strlen(o.text);
      // The first match wins, so the table's order decides: "**=" is tried before "**" and that
      // before "*", otherwise "a**=2" would split into several operators. Near the end of the text
      // substr is simply shorter and does not match.
      if (s.substr(i, n) == o.text) {
        i += n;
        push(o.tok, start);
        return true;
      }
    }
    return fail(std::string("unexpected character '") + s[i] + "'", start);
  }

  // The first character picks the reader, and op gets what no other branch claims. A dot, "[" or
  // "{" needs more: the dot looks ahead, "[" looks back at the last token, and "{" looks past
  // blanks for a caret.
  bool run() {
    while (true) {
      while (i < s.size() && is_blank(s[i])) ++i;
      size_t start = i;
      if (i >= s.size()) {
        // The list of a text without errors always closes with End, of length 0, even when the
        // text is empty or blank.
        push(Tok::End, start);
        return true;
      }
      char c = s[i];
      bool ok;
      if (is_digit(c)) {
        ok = number(start);
      } else if (is_alpha(c)) {
        while (is_ident(at(i))) ++i;
        push(Tok::Ident, start);
        // The name is kept as written, without folding its case.
        out.back().text.assign(s.substr(start, i - start));
        ok = true;
      } else if (c == '"' || c == '\'') {
        ok = string(start, c);
      } else if (c == '[' && (out.empty() || !ends_operand(out.back().kind))) {
        // After "a" or ")" a bracket goes to op as an index; at the start of the text or after "+"
        // or "(", [abc] is the string "abc".
        ok = string(start, ']');
      } else if (c == '.') {
        ok = dot(start);
      } else if (c == '&') {
        ok = macro(start);
      } else if (c == '{') {
        // k looks ahead while i stays on the brace, so a brace without a caret is still pushed as
        // a plain LBrace.
        size_t k = i + 1;
        while (is_blank(at(k))) ++k;
        if (at(k) == '^') {
          ok = date_braces(start, k);
        } else {
          ++i;
          push(Tok::LBrace, start);
          ok = true;
        }
      } else {
        ok = op(start);
      }
      if (!ok) return false;
    }
  }
};

}  // namespace

// On false, err holds the message and position, and out keeps the tokens read before the failure;
// on true err is left untouched.
bool tokenize(std::string_view text, std::vector<Token>& out, LexError& err) {
  out.clear();
  Lexer lx{text, 0, out, err};
  return lx.run();
}

// Tokens are named by kind, not by spelling, since the lexer folds several spellings into one
// kind: "#" and "<>" both show as '!=', "**" as '^' and "!" as '.NOT.'.
std::string token_name(const Token& t) {
  switch (t.kind) {
    case Tok::End: return "end of text";
    case Tok::Number: return "number";
    case Tok::String: return "string";
    case Tok::Date: return "date";
    case Tok::True: case Tok::False: return "logical";
    case Tok::Ident: return "'" + t.text + "'";
    case Tok::MacroVar: return "'&" + t.text + "'";
    case Tok::Amp: return "'&'";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::LBrace: return "'{'";
    case Tok::RBrace: return "'}'";
    case Tok::Bar: return "'|'";
    case Tok::Comma: return "','";
    case Tok::Colon: return "':'";
    case Tok::ColonColon: return "'::'";
    case Tok::Arrow: return "'->'";
    case Tok::At: return "'@'";
    case Tok::Assign: return "':='";
    case Tok::PlusAssign: return "'+='";
    case Tok::MinusAssign: return "'-='";
    case Tok::MulAssign: return "'*='";
    case Tok::DivAssign: return "'/='";
    case Tok::ModAssign: return "'%='";
    case Tok::PowAssign: return "'^='";
    case Tok::Eq: return "'='";
    case Tok::ExactEq: return "'=='";
    case Tok::Ne: return "'!='";
    case Tok::Lt: return "'<'";
    case Tok::Le: return "'<='";
    case Tok::Gt: return "'>'";
    case Tok::Ge: return "'>='";
    case Tok::Dollar: return "'$'";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Percent: return "'%'";
    case Tok::Pow: return "'^'";
    case Tok::Inc: return "'++'";
    case Tok::Dec: return "'--'";
    case Tok::Not: return "'.NOT.'";
    case Tok::And: return "'.AND.'";
    case Tok::Or: return "'.OR.'";
  }
  return "token";
}

}  // namespace cvn::macro
