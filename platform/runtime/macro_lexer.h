// The macro compiler's lexer: expression text to tokens. Internal to platform/runtime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::macro {

enum class Tok : uint8_t {
  End,
  Number, String, Date, True, False,  // literals; the value is in Token::value
  Ident,
  MacroVar,  // &name or &name.suffix: text is the name, suffix what follows the dot
  Amp,       // & before "(": &(expr)
  LParen, RParen, LBracket, RBracket, LBrace, RBrace, Bar, Comma,
  Colon, ColonColon, Arrow, At,
  Assign, PlusAssign, MinusAssign, MulAssign, DivAssign, ModAssign, PowAssign,
  Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Dollar,
  Plus, Minus, Star, Slash, Percent, Pow, Inc, Dec,
  Not, And, Or,
};

struct Token {
  Tok kind = Tok::End;
  uint32_t pos = 0;  // byte offset in the text
  uint32_t len = 0;
  std::string text;    // an identifier as written, a macro variable's name
  std::string suffix;  // &name.suffix
  Value value;         // the value of a literal
};

struct LexError {
  std::string message;
  size_t pos = 0;
};

// Splits the whole text; the last token is End. False with `err` set when the text
// holds something that is no token (an unterminated string, a stray character).
// "[" opens a string where an operand is expected and an index elsewhere.
bool tokenize(std::string_view text, std::vector<Token>& out, LexError& err);

// A short name of a token kind for error texts ("')'", "end of text").
std::string token_name(const Token& t);

}  // namespace cvn::macro
