// The runner's script reader: a text file of expressions, one per line, turned
// into statements, and the "?"/"??" print lines split into their expressions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cvn::runner {

// The longest script the runner reads: more is refused before it is held.
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;

// One statement: the text to run and the line it starts on (1-based).
struct Statement {
  int line = 0;
  std::string text;
};

// Splits a script into statements. Skipped: empty lines, lines whose first
// non-blank characters are "//", "*" or "&&", and a first line starting "#!".
// A "//" or "&&" outside a string starts a comment that runs to the end of the
// line. A line ending in ";" continues on the next line, joined with one blank
// (a blank or comment-only line ends the statement). CR LF line ends are accepted.
std::vector<Statement> read_script(std::string_view source);

// What a statement asks for.
struct Command {
  enum Kind { Eval, Print, PrintSameLine } kind = Eval;
  std::string expr;                 // Eval: the expression text
  std::vector<std::string> values;  // Print (?) / PrintSameLine (??): the expressions; "" means NIL
};
Command parse_command(std::string_view statement);

// Splits a list at the commas that stand outside parentheses, brackets, braces
// and string literals; pieces are trimmed of blanks. An empty text gives no piece.
std::vector<std::string> split_top_level(std::string_view list);

// The text before a "//" or "&&" comment that stands outside string literals.
std::string_view strip_line_comment(std::string_view line);

}  // namespace cvn::runner
