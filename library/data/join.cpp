// DbJoin: the fields of the new table chosen from both areas, the assignment
// block compiled from text, and the nested scan over every pair of records.
#include "library/data/join.h"

#include <string_view>
#include <vector>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/symbols.h"

namespace cvn::lib {

namespace {

JoinState g_state;

int select_now() { return static_cast<int>(call("SELECT").as_int()); }

std::vector<Value> rows_of(const Value& structure) {
  const ArrayData* a = structure.as_array();
  return a ? a->items : std::vector<Value>{};
}

// The name of a structure row, "" when the row is malformed.
std::string name_of(const Value& row) {
  const ArrayData* r = row.deref().as_array();
  return r && !r->items.empty() ? r->items[0].deref().as_str() : std::string();
}

// The index of the field named `name` (exact equality) in a structure, -1 when none.
int index_of(const std::vector<Value>& rows, const std::string& name) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (name_of(rows[i]) == name) return static_cast<int>(i);
  return -1;
}

std::string trimmed_upper(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  return upper(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string without_blanks(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s)
    if (g_state.blank.find(ch) == std::string::npos) out += ch;
  return out;
}

struct Chosen {
  std::vector<Value> structure;     // aNewStruct
  std::vector<std::string> source;  // alias->name reading each new field
  bool refused = false;             // a listed name was refused: nothing is created
};

// Every field of the first area, then the second area's fields whose names the
// first does not bear.
Chosen all_fields(const std::vector<Value>& first, const std::vector<Value>& second, const std::string& first_alias,
                  const std::string& alias) {
  Chosen out;
  for (const Value& row : first) {
    out.structure.push_back(row);
    out.source.push_back(first_alias + g_state.arrow + name_of(row));
  }
  for (const Value& row : second) {
    const std::string name = name_of(row);
    if (index_of(first, name) >= 0) continue;
    out.structure.push_back(row);
    out.source.push_back(alias + g_state.arrow + name);
  }
  return out;
}

// The listed names: plain names from the first area, names qualified with the
// second alias from the second area unless the first has them too.
Chosen listed_fields(const std::vector<Value>& names, const std::vector<Value>& first,
                     const std::vector<Value>& second, const std::string& first_alias, const std::string& alias) {
  Chosen out;
  const std::string qualifier = trimmed_upper(alias);
  for (const Value& entry : names) {
    const Value listed = entry.deref();
    if (listed.letter() != g_state.kind_char) {
      raise(err::join_name_not_character, {.operation = "DBJOIN", .args = Value::array({listed}), .can_default = true});
      out.refused = true;
      return out;
    }
    const std::string name = upper(without_blanks(listed.as_str()));
    const size_t arrow = name.find(g_state.arrow);
    if (arrow == std::string::npos) {
      const int i = index_of(first, name);
      if (i < 0) continue;
      out.structure.push_back(first[static_cast<size_t>(i)]);
      out.source.push_back(first_alias + g_state.arrow + name);
      continue;
    }
    // Only a name that begins with the second alias and "->" counts as qualified with it.
    if (name.substr(0, arrow) != qualifier) continue;
    const std::string rest = name.substr(arrow + g_state.arrow.size());
    const int in_first = index_of(first, rest);
    const int in_second = index_of(second, rest);
    if (in_second >= 0 && in_first < 0) {
      out.structure.push_back(second[static_cast<size_t>(in_second)]);
      out.source.push_back(qualifier + g_state.arrow + rest);
    } else if (in_first >= 0) {
      out.structure.push_back(first[static_cast<size_t>(in_first)]);
      out.source.push_back(first_alias + g_state.arrow + rest);
    }
  }
  return out;
}

// The pairs of records, with the new area's records appended by the block.
void scan(int first, int second, int target, const Value& condition_block, const Value& assignment) {
  const LateFunction select("DBSELECTAREA"), go_top("DBGOTOP"), eof("EOF"), used("USED"), skip("DBSKIP"),
      append("DBAPPEND");
  // Used() as well as Eof(): a block that closes an area must not make the scan endless.
  auto at_end = [&] { return !used().as_log() || eof().as_log(); };
  select(first);
  go_top();
  while (!at_end()) {
    select(second);
    go_top();
    while (!at_end()) {
      select(first);
      const bool take = condition(eval(condition_block, {}), "DBJOIN");
      if (take) {
        select(target);
        append();
        eval(assignment, {});
      }
      select(second);
      skip();
    }
    select(first);
    skip();
  }
}

}  // namespace

JoinState& join_state() { return g_state; }

int join_module_init(int) {
  g_state = JoinState{};
  g_state.arrow = "->";
  g_state.block_open = "{||";
  g_state.assign = ":=";
  g_state.comma = ",";
  g_state.block_close = "}";
  g_state.blank = " ";
  g_state.empty = "";
  g_state.kind_array = 'A';
  g_state.kind_block = 'B';
  g_state.kind_char = 'C';
  g_state.default_for = make_block([](Call&) { return Value::logical(true); }, "{||.T.}");
  return kModuleInitialised;
}

Value fn_db_join(Call& c) {
  const Value alias = c.arg(1), file = c.arg(2), names = c.arg(3);
  const Value condition_block = c.arg(4).letter() == g_state.kind_block ? c.arg(4) : g_state.default_for;

  // Both areas are checked before anything is created.
  const int first = select_now();
  if (!call("USED").as_log()) {
    raise(err::no_table, {.operation = "DBJOIN", .args = Value::array(), .can_default = true});
    return Value();
  }
  if (alias.letter() != g_state.kind_char) {
    raise_args_of("DBJOIN", c);
    return Value();
  }
  const std::string first_alias = call("ALIAS").as_str();
  const std::vector<Value> first_rows = rows_of(call("DBSTRUCT"));
  // DbSelectArea raises for an alias that is not open; Select(cAlias) would answer 0.
  call("DBSELECTAREA", alias);
  const int second = select_now();
  if (call("SELECT", alias).as_int() != second) {
    call("DBSELECTAREA", first);
    return Value();
  }
  const std::vector<Value> second_rows = rows_of(call("DBSTRUCT"));
  call("DBSELECTAREA", first);

  const std::vector<Value> listed = names.letter() == g_state.kind_array ? rows_of(names) : std::vector<Value>{};
  const Chosen chosen = listed.empty() ? all_fields(first_rows, second_rows, first_alias, alias.as_str())
                                       : listed_fields(listed, first_rows, second_rows, first_alias, alias.as_str());
  if (chosen.refused) return Value();
  if (chosen.structure.empty()) {
    raise(err::join_no_field, {.operation = "DBJOIN", .args = Value::array({names}), .can_default = true});
    return Value();
  }

  if (!call("DBCREATE", file, Value::array(chosen.structure)).as_log()) return Value();
  const Value opened = call("DBUSEAREA", true, Value(), file, Value(), false, false);
  const int target = select_now();
  if (!opened.as_log() || target == first || !call("USED").as_log()) {
    call("DBSELECTAREA", first);
    return Value();
  }
  const std::string target_alias = call("ALIAS").as_str();

  std::string text = g_state.block_open;
  for (size_t i = 0; i < chosen.structure.size(); ++i) {
    if (i > 0) text += g_state.comma;
    text += target_alias + g_state.arrow + name_of(chosen.structure[i]) + g_state.assign + chosen.source[i];
  }
  text += g_state.block_close;
  const Value assignment = compile_block(text);
  if (assignment.letter() != g_state.kind_block) {
    call("DBCLOSEAREA");
    call("DBSELECTAREA", first);
    return Value();
  }

  scan(first, second, target, condition_block, assignment);

  call("DBSELECTAREA", target);
  call("DBCLOSEAREA");
  call("DBSELECTAREA", first);
  return Value();
}

}  // namespace cvn::lib
