// The runner's script reader: statements, comments, continuation lines and the
// comma lists of "?" lines.
#include "tools/cvn/script.h"

#include <cctype>

namespace cvn::runner {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Walks the text outside string literals. `visit(i, depth)` sees every character
// that is not part of a string, with the bracket nesting before it; it returns
// true to stop the walk. A "[" opens a string where an operand may start (after an
// operator, a comma or an opening bracket) and indexes otherwise.
template <class Visit>
void walk(std::string_view s, Visit visit) {
  int depth = 0;
  bool after_operand = false;  // the last significant thing ends an operand
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    char close = 0;
    bool escapes = false;
    if (c == '"' || c == '\'') {
      close = c;
    } else if (c == '[' && !after_operand) {
      close = ']';
    } else if ((c == 'e' || c == 'E') && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !ident_char(s[i - 1]))) {
      close = '"';  // e"..." knows backslash escapes
      escapes = true;
      ++i;
    }
    if (close) {
      for (++i; i < s.size() && s[i] != close; ++i)
        if (escapes && s[i] == '\\') ++i;
      after_operand = true;
      continue;
    }
    if (visit(i, depth)) return;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (!is_blank(c)) after_operand = ident_char(c) || c == ')' || c == ']' || c == '}';
  }
}

bool comment_line(std::string_view t) {
  return t.starts_with("//") || t.starts_with("*") || t.starts_with("&&");
}

}  // namespace

std::string_view strip_line_comment(std::string_view line) {
  size_t cut = line.size();
  walk(line, [&](size_t i, int) {
    if (i + 1 < line.size() && ((line[i] == '/' && line[i + 1] == '/') || (line[i] == '&' && line[i + 1] == '&'))) {
      cut = i;
      return true;
    }
    return false;
  });
  return line.substr(0, cut);
}

std::vector<Statement> read_script(std::string_view source) {
  std::vector<Statement> out;
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);  // a UTF-8 byte-order mark
  Statement pending;
  bool continuing = false;
  auto finish = [&] {
    std::string_view t = trim(pending.text);
    if (!t.empty()) out.push_back(Statement{pending.line, std::string(t)});
    pending = Statement{};
    continuing = false;
  };
  int number = 0;
  size_t pos = 0;
  while (pos <= source.size()) {
    size_t nl = source.find('\n', pos);
    std::string_view raw = source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? source.size() + 1 : nl + 1;
    ++number;
    if (number == 1 && raw.starts_with("#!")) continue;
    std::string_view t = trim(raw);
    // A comment line is skipped; inside a continuation only the // and && forms are
    // comments, since "* 3" may well continue an expression.
    if (!continuing && (t.empty() || comment_line(t))) continue;
    std::string_view code = trim(strip_line_comment(t));
    if (continuing && code.empty()) {  // a blank line ends a continued statement
      finish();
      continue;
    }
    if (!continuing) pending.line = number;
    bool more = !code.empty() && code.back() == ';';
    if (more) code = trim(code.substr(0, code.size() - 1));
    if (!pending.text.empty() && !code.empty()) pending.text += ' ';
    pending.text += code;
    continuing = more;
    if (!more) finish();
  }
  finish();
  return out;
}

std::vector<std::string> split_top_level(std::string_view list) {
  std::vector<std::string> pieces;
  if (trim(list).empty()) return pieces;
  size_t from = 0;
  walk(list, [&](size_t i, int depth) {
    if (list[i] == ',' && depth == 0) {
      pieces.emplace_back(trim(list.substr(from, i - from)));
      from = i + 1;
    }
    return false;
  });
  pieces.emplace_back(trim(list.substr(from)));
  return pieces;
}

Command parse_command(std::string_view statement) {
  std::string_view t = trim(statement);
  Command c;
  if (t.starts_with("??")) {
    c.kind = Command::PrintSameLine;
    c.values = split_top_level(t.substr(2));
  } else if (t.starts_with("?")) {
    c.kind = Command::Print;
    c.values = split_top_level(t.substr(1));
  } else {
    c.expr = std::string(t);
  }
  return c;
}

}  // namespace cvn::runner
