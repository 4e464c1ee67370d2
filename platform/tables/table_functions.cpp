// The work-area built-ins: opening, creating and closing tables, selecting
// areas, fields, records and navigation, DbEval, orders and locks.
#include "platform/tables/table_functions.h"

#include <algorithm>
#include <set>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/symbols.h"
#include "platform/tables/dbf_file.h"
#include "platform/tables/faults.h"
#include "platform/tables/locks.h"
#include "platform/tables/text_files.h"
#include "platform/tables/work_areas.h"

namespace cvn::tables {

namespace {

// An error of a table function: its arguments as args, the function goes on when the block returns.
Value raise_op(const ErrorText& what, std::string_view operation, const Call& c, std::string filename = {},
               std::string subsystem = {}) {
  // The arguments are dereferenced so that the error object carries their values and not
  // references to the caller's variables.
  std::vector<Value> a;
  for (const Value& v : c.args()) a.push_back(v.deref());
  return raise(what, {.operation = std::string(operation),
                      .args = Value::array(std::move(a)),
                      .filename = std::move(filename),
                      .subsystem = std::move(subsystem),
                      .can_default = true});
}

bool nil_or(const Value& v, Type t) { return v.is_nil() || v.type() == t; }

std::string trim(std::string_view s) {
  // Just blanks are cut; tabs and other white space stay. Text of blanks alone gives "", which
  // callers test for to spot a blank argument.
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// The area an action works on; raises "no table in use" when it has none.
WorkArea* used_or_raise(std::string_view operation, const Call& c) {
  WorkArea& a = current_area();
  if (a.used()) return &a;
  raise_op(err::no_table, operation, c);
  // raise_op may come back when the handler lets the program go on, so callers must test for null
  // and leave.
  return nullptr;
}

// These prefixes have a meaning of their own in the language (memory variables, fields of the
// current area), so no table may bear them. The comparison is exact: pass upper case.
bool reserved_alias(const std::string& a) { return a == "M" || a == "MEMVAR" || a == "FIELD" || a == "_FIELD"; }

std::string stem_of(std::string_view name) {
  std::string n = with_slashes(name);
  size_t slash = n.rfind('/');
  if (slash != std::string::npos) n = n.substr(slash + 1);
  // Just the last extension goes, and a leading dot stays: "data/Cust.v2.dbf" gives "Cust.v2",
  // ".dbf" stays ".dbf".
  size_t dot = n.rfind('.');
  if (dot != std::string::npos && dot > 0) n = n.substr(0, dot);
  return n;
}

bool alias_free(const std::string& alias, int target) {
  int other = area_of(alias);
  // An alias held by the target area itself counts as free, since the new table takes that area
  // over.
  return other == 0 || other == target;
}

std::string automatic_alias(std::string_view file, int target) {
  std::string base = upper(stem_of(file));
  if (valid_identifier(base) && !reserved_alias(base) && alias_free(base, target)) return base;
  std::string s;
  // Example for area 3: "my-file.dbf" becomes MY_FILE, or MY_FILE_3 when that is taken, then
  // MY_FILE_3_2 and so on. A digit in front gets "_", so "2024.dbf" becomes _2024. A reserved stem
  // such as M passes through here unchanged and gets the area number.
  for (char ch : base) s += (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ? ch : '_';
  if (s.empty()) s = "AREA";
  if (s[0] >= '0' && s[0] <= '9') s = "_" + s;
  if (!reserved_alias(s) && alias_free(s, target)) return s;
  std::string candidate = s + "_" + std::to_string(target);
  for (int k = 2; !alias_free(candidate, target); ++k) candidate = s + "_" + std::to_string(target) + "_" + std::to_string(k);
  return candidate;
}

// ---- opening, creating, closing

Value db_use_area(Call& c) {
  Value new_area = c.arg(1), dbe = c.arg(2), file = c.arg(3), alias = c.arg(4), shared = c.arg(5), ro = c.arg(6);
  if (!nil_or(new_area, Type::Logical) || !nil_or(dbe, Type::Char) || !file.is_str() || !nil_or(alias, Type::Char) ||
      !nil_or(shared, Type::Logical) || !nil_or(ro, Type::Logical) || trim(file.as_str()).empty()) {
    raise_op(err::arg_type, "DBUSEAREA", c);
    return Value::logical(false);
  }
  if (!valid_file_name(file.as_str())) {
    raise_invalid_file_name("DBUSEAREA", file.as_str());
    return Value::logical(false);
  }
  EngineUse engine;
  TableError err;
  if (!engine_for_use(dbe.as_str(), &engine, &err)) {
    raise_op(err.what, "DBUSEAREA", c, file.as_str());
    return Value::logical(false);
  }
  std::vector<FieldDef> fallback;
  // Copied before another area is selected: open_area gets these fields as a fallback structure,
  // and the table they come from may be the one it replaces.
  if (current_area().used()) fallback = current_area().table->fields();
  std::string path = resolve_path(file.as_str(), engine.ext, false);
  if (path.empty() || !file_exists(path)) {
    raise(err::file_not_found, {.operation = "DBUSEAREA",
                                .filename = path.empty() ? file.as_str() : path,
                                .subsystem = engine.name,
                                .os_code = 2,
                                .can_default = true,
                                .can_retry = true});
    return Value::logical(false);
  }
  // Without a true first argument the table opens in the current area. A 0 from lowest_free_area
  // means that no area is free.
  int target = new_area.as_log() ? lowest_free_area() : current_area_number();
  if (target == 0) {
    raise_op(err::no_free_area, "DBUSEAREA", c);
    return Value::logical(false);
  }
  select_area_number(target);
  std::string name;
  if (!alias.is_nil() && !trim(alias.as_str()).empty()) {
    name = upper(trim(alias.as_str()));
    if (!valid_identifier(name) || reserved_alias(name)) {
      raise_op({err::invalid_alias, name}, "DBUSEAREA", c);
      return Value::logical(false);
    }
    if (!alias_free(name, target)) {
      raise_op({err::alias_in_use, name}, "DBUSEAREA", c);
      return Value::logical(false);
    }
  } else {
    name = automatic_alias(file.as_str(), target);
  }
  // Left out, sharing follows the EXCLUSIVE setting: on means the table is opened for this holder
  // alone.
  bool is_shared = shared.is_nil() ? !setting_on(set_id::exclusive) : shared.as_log();
  bool ok = open_area(*area_at(target), engine, path, name, is_shared, ro.as_log(), "DBUSEAREA",
                      fallback.empty() ? nullptr : &fallback);
  return Value::logical(ok);
}

Value db_close_area(Call&) {
  close_area(current_area());
  return Value();
}

Value db_close_all(Call&) {
  close_all_areas(false);
  select_area_number(1);
  return Value();
}

// Checks and normalises a structure array; raises and answers false on the first fault.
bool parse_structure(const Value& s, const Call& c, std::vector<FieldDef>* out) {
  ArrayData* rows = s.as_array();
  if (!rows || rows->items.empty()) {
    raise_op(err::structure_empty, "DBCREATE", c);
    return false;
  }
  if (rows->items.size() > 2046) {
    raise_op(err::too_many_fields, "DBCREATE", c);
    return false;
  }
  std::set<std::string> names;
  // Starts at 1 for the deleted mark in byte 0; the sum is checked after the loop.
  int record = 1;
  for (size_t i = 0; i < rows->items.size(); ++i) {
    std::string which = "field " + std::to_string(i + 1);
    ArrayData* row = rows->items[i].deref().as_array();
    if (!row || row->items.size() < 2) {
      raise_op({err::structure_row_short, which}, "DBCREATE", c);
      return false;
    }
    // Columns a row leaves out read as nil, so D, L and M rows can consist of name and type alone.
    auto at = [&](size_t k) { return k < row->items.size() ? row->items[k].deref() : Value(); };
    Value nv = at(0), tv = at(1), lv = at(2), dv = at(3);
    if (!nv.is_str() || !tv.is_str()) {
      raise_op({err::structure_row_types, which}, "DBCREATE", c);
      return false;
    }
    FieldDef f;
    f.name = upper(trim(nv.as_str()));
    if (f.name.size() > 10 || !valid_identifier(f.name)) {
      raise_op({err::structure_bad_name, which, f.name}, "DBCREATE", c);
      return false;
    }
    // Names are compared after trimming and upper-casing, so "id" and "ID " are duplicates.
    if (!names.insert(f.name).second) {
      raise_op({err::structure_duplicate_name, f.name}, "DBCREATE", c);
      return false;
    }
    std::string t = upper(trim(tv.as_str()));
    // Just the first letter counts: "Numeric" is taken as N.
    if (t.empty() || std::string("CNDLM").find(t[0]) == std::string::npos) {
      raise_op({err::structure_unknown_type, f.name, t}, "DBCREATE", c);
      return false;
    }
    f.type = t[0];
    if (!nil_or(lv, Type::Number) || !nil_or(dv, Type::Number)) {
      raise_op({err::structure_size_types, f.name}, "DBCREATE", c);
      return false;
    }
    // Checked as 64-bit values and narrowed to int only afterwards, so a huge length cannot wrap
    // into the allowed range.
    int64_t len = lv.as_int(), dec = dv.as_int();
    switch (f.type) {
      case 'D': len = 8, dec = 0; break;
      case 'L': len = 1, dec = 0; break;
      case 'M': len = 10, dec = 0; break;
      case 'C':
        if (len < 1 || len > 254) {
          raise_op({err::structure_character_length, f.name}, "DBCREATE", c);
          return false;
        }
        dec = 0;
        break;
      default:
        // Decimals need two places besides their digits, one for the point and one for a digit
        // before it: len 5 takes dec 3 (9.999) but not 4. With dec 0 a length of 1 is enough.
        if (len < 1 || len > 19 || dec < 0 || (dec > 0 && dec > len - 2)) {
          raise_op({err::structure_numeric_size, f.name}, "DBCREATE", c);
          return false;
        }
    }
    f.len = static_cast<int>(len);
    f.dec = static_cast<int>(dec);
    record += f.len;
    // offset and size stay 0 here; the fields carry just name, type, len and dec. On a later fault
    // the rows accepted so far stay in out, so callers must drop it.
    out->push_back(std::move(f));
  }
  // The sum includes the deleted mark: 258 C fields of 254 bytes give 1 + 65532 = 65533 and pass,
  // one more does not.
  if (record > 65535) {
    raise_op(err::record_too_long, "DBCREATE", c);
    return false;
  }
  return true;
}

// Creates the file of a checked structure through the engine; raises and
// answers false when it cannot.
bool create_file(const Value& file, const std::vector<FieldDef>& fields, const Value& dbe, const Call& c) {
  if (!valid_file_name(file.as_str())) {
    raise_invalid_file_name("DBCREATE", file.as_str());
    return false;
  }
  EngineUse engine;
  TableError err;
  if (!engine_for_use(dbe.is_str() ? dbe.as_str() : "", &engine, &err)) {
    raise_op(err.what, "DBCREATE", c, file.as_str());
    return false;
  }
  std::string path = resolve_path(file.as_str(), engine.ext, true);
  bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
  // Creating over a file that a work area of this process has open would pull it from under that
  // area. A dbf with an M field also has a memo file, which is checked by its own path.
  if (is_open_anywhere(path) ||
      (memo && engine.kind == DataKind::dbf && is_open_anywhere(memo_path_for(path, MemoFlavour::dbt3, false)))) {
    raise_op(err::create_file_open, "DBCREATE", c, path, engine.name);
    return false;
  }
  if (take_fault(Fault::create, stem_of(path))) {
    raise_op(err::create_injected, "DBCREATE", c, path, engine.name);
    return false;
  }
  Status s;
  if (engine.kind == DataKind::dbf) {
    s = create_dbf(path, fields);
  } else {
    s = create_text_file(path, engine.text);
    // An empty Status means success, so the structure is remembered just for a file that was
    // created.
    if (!s) remember_text_structure(path, fields);
  }
  if (s) {
    raise_table(*s, "DBCREATE", engine.name);
    return false;
  }
  return true;
}

Value db_create(Call& c) {
  Value file = c.arg(1), structure = c.arg(2), dbe = c.arg(3);
  if (!file.is_str() || trim(file.as_str()).empty() || !structure.is_array() || !nil_or(dbe, Type::Char)) {
    // The error kind depends on which argument is at fault: a structure that is no array, with a
    // file name that is a string, gives arg_value; the other cases give arg_type.
    raise_op(structure.is_array() || !file.is_str() ? err::arg_type : err::arg_value, "DBCREATE", c);
    return Value::logical(false);
  }
  std::vector<FieldDef> fields;
  if (!parse_structure(structure, c, &fields)) return Value::logical(false);
  return Value::logical(create_file(file, fields, dbe, c));
}

Value db_struct(Call&) {
  WorkArea& a = current_area();
  if (!a.used()) return Value::array();
  return structure_array(a.table->fields());
}

Value db_copy_struct(Call& c) {
  Value file = c.arg(1), names = c.arg(2);
  WorkArea* a = used_or_raise("DBCOPYSTRUCT", c);
  if (!a) return Value();
  if (!file.is_str()) {
    raise_op(err::arg_type, "DBCOPYSTRUCT", c);
    return Value();
  }
  Value all = structure_array(a->table->fields());
  Value chosen = all;
  // No list or an empty one copies every field. Otherwise the rows follow the order of the names,
  // and names that are no field are passed over; when none is left, DBCREATE raises its error for
  // an empty structure.
  if (ArrayData* list = names.as_array(); list && !list->items.empty()) {
    std::vector<Value> rows;
    for (const Value& n : list->items) {
      int p = n.deref().is_str() ? field_pos(*a, n.deref().as_str()) : 0;
      if (p > 0) rows.push_back(all.as_array()->items[static_cast<size_t>(p) - 1]);
    }
    chosen = Value::array(std::move(rows));
  }
  call("DBCREATE", file, chosen);
  return Value();
}

// ---- areas

Value select_fn(Call& c) {
  Value v = c.arg(1);
  if (v.is_nil()) return Value::integer(current_area_number());
  if (!v.is_str()) {
    raise_op(err::arg_type, "SELECT", c);
    return Value::integer(0);
  }
  // A blank string asks for the current area like no argument; an alias not in use gives 0,
  // without an error.
  if (trim(v.as_str()).empty()) return Value::integer(current_area_number());
  return Value::integer(area_of(v.as_str()));
}

Value db_select_area(Call& c) {
  Value v = c.arg(1);
  if (v.is_num()) {
    int64_t n = v.as_int();
    // 0 asks for the lowest free area. When none is free n stays 0 and the range test below
    // raises.
    if (n == 0) n = lowest_free_area();
    if (n < 1 || n > kMaxAreas) {
      raise_op(err::no_such_area, "DBSELECTAREA", c);
      return Value();
    }
    select_area_number(static_cast<int>(n));
    return Value();
  }
  if (v.is_str()) {
    int n = area_of(v.as_str());
    if (n == 0) {
      raise_op({err::alias_not_in_use, upper(trim(v.as_str()))}, "DBSELECTAREA", c);
      return Value();
    }
    select_area_number(n);
    return Value();
  }
  raise_op(err::arg_type, "DBSELECTAREA", c);
  return Value();
}

Value alias_fn(Call& c) {
  Value v = c.arg(1);
  int n = current_area_number();
  if (v.is_num()) n = static_cast<int>(v.as_int());
  else if (!v.is_nil()) {
    raise_op(err::arg_type, "ALIAS", c);
    return Value::str("");
  }
  WorkArea* a = area_at(n == 0 ? current_area_number() : n);
  return Value::str(a && a->used() ? a->alias : "");
}

Value used_fn(Call&) { return Value::logical(current_area().used()); }

Value work_space_list(Call&) {
  std::vector<Value> out;
  for (int n : used_areas()) out.push_back(Value::integer(n));
  return Value::array(std::move(out));
}

// ---- fields

Value fcount(Call&) { return Value::integer(current_area().field_count()); }

Value field_name(Call& c) {
  Value v = c.arg(1);
  if (!v.is_num()) {
    raise_op(err::arg_type, "FIELDNAME", c);
    return Value::str("");
  }
  WorkArea& a = current_area();
  int64_t n = v.as_int();
  // This test also guards a.table: it relies on field_count() being 0 when no table is open.
  if (n < 1 || n > a.field_count()) return Value::str("");
  return Value::str(a.table->fields()[static_cast<size_t>(n) - 1].name);
}

Value field_pos_fn(Call& c) {
  Value v = c.arg(1);
  if (!v.is_str()) {
    raise_op(err::arg_type, "FIELDPOS", c);
    return Value::integer(0);
  }
  return Value::integer(field_pos(current_area(), v.as_str()));
}

Value is_field_var(Call& c) {
  Value v = c.arg(1);
  return Value::logical(v.is_str() && field_pos(current_area(), v.as_str()) > 0);
}

Value field_get_fn(Call& c) {
  Value v = c.arg(1);
  if (!v.is_num()) {
    raise_op(err::arg_type, "FIELDGET", c);
    return Value();
  }
  int64_t n = v.as_int();
  // Keeps the cast to int in range; a position past the last field is left to field_get.
  if (n < 1 || n > 0xFFFF) return Value();
  return field_get(current_area(), static_cast<int>(n));
}

Value field_put_fn(Call& c) {
  Value v = c.arg(1);
  if (!v.is_num()) {
    raise_op(err::arg_type, "FIELDPUT", c);
    return Value();
  }
  int64_t n = v.as_int();
  WorkArea& a = current_area();
  if (!a.used() || n < 1 || n > a.field_count()) return Value();
  Value x = c.arg(2);
  // Answers the value passed in when it was stored, NIL when it was not.
  return field_put(a, static_cast<int>(n), x, "FIELDPUT") ? x : Value();
}

// ---- records

Value db_append(Call& c) {
  WorkArea* a = used_or_raise("DBAPPEND", c);
  if (!a) return Value();
  Value release = c.arg(1);
  append_blank(*a, release.is_log() ? release.as_log() : true);
  return Value();
}

Value db_delete(Call& c) {
  if (WorkArea* a = used_or_raise("DBDELETE", c)) set_deleted(*a, true, "DBDELETE");
  return Value();
}

Value db_recall(Call& c) {
  if (WorkArea* a = used_or_raise("DBRECALL", c)) set_deleted(*a, false, "DBRECALL");
  return Value();
}

Value deleted_fn(Call&) { return Value::logical(is_deleted(current_area())); }

Value recno_fn(Call&) {
  WorkArea& a = current_area();
  return Value::integer(a.used() ? a.recno : 0);
}

Value last_rec_fn(Call&) { return Value::integer(last_rec(current_area())); }

Value rec_size(Call&) {
  WorkArea& a = current_area();
  return Value::integer(a.used() ? a.table->record_size() : 0);
}

Value eof_fn(Call&) {
  WorkArea& a = current_area();
  // False without a table too, so this alone does not tell whether one is open.
  return Value::logical(a.used() && a.eof);
}
Value bof_fn(Call&) {
  WorkArea& a = current_area();
  return Value::logical(a.used() && a.bof);
}
Value found_fn(Call&) {
  WorkArea& a = current_area();
  return Value::logical(a.used() && a.found);
}

Value db_go_top(Call& c) {
  if (WorkArea* a = used_or_raise("DBGOTOP", c)) go_top(*a);
  return Value();
}

Value db_go_bottom(Call& c) {
  if (WorkArea* a = used_or_raise("DBGOBOTTOM", c)) go_bottom(*a);
  return Value();
}

Value db_goto(Call& c) {
  WorkArea* a = used_or_raise("DBGOTO", c);
  if (!a) return Value();
  Value v = c.arg(1);
  if (!v.is_num()) {
    raise_op(err::arg_type, "DBGOTO", c);
    return Value();
  }
  go_to(*a, v.as_int());
  return Value();
}

Value db_skip(Call& c) {
  WorkArea* a = used_or_raise("DBSKIP", c);
  if (!a) return Value();
  Value v = c.arg(1);
  if (!nil_or(v, Type::Number)) {
    raise_op(err::arg_type, "DBSKIP", c);
    return Value();
  }
  skip(*a, v.is_nil() ? 1 : v.as_int());
  return Value();
}

Value db_eval(Call& c) {
  WorkArea* a = used_or_raise("DBEVAL", c);
  if (!a) return Value();
  Value block = c.arg(1), for_b = c.arg(2), while_b = c.arg(3), next = c.arg(4), record = c.arg(5), rest = c.arg(6);
  if (!block.is_block() || !nil_or(for_b, Type::Block) || !nil_or(while_b, Type::Block) ||
      !nil_or(next, Type::Number) || !nil_or(record, Type::Number) || !nil_or(rest, Type::Logical)) {
    raise_op(err::arg_type, "DBEVAL", c);
    return Value();
  }
  // The code blocks may select another area or close this table. The number lets the loop return
  // here before it runs a block, and the table pointer is kept for comparing, so the loop notices
  // that the table was closed or replaced.
  const int number = a->number;
  Table* table = a->table.get();
  auto holds = [&](const Value& b) { return condition(eval(b, {}), "DBEVAL"); };
  auto same_table = [&] { return a->table.get() == table; };
  // With a record number just that record is looked at; next and rest play no part.
  if (!record.is_nil()) {
    go_to(*a, record.as_int());
    if (!record_visible(*a)) return Value();
    select_area_number(number);
    if (!while_b.is_nil() && !holds(while_b)) return Value();
    select_area_number(number);
    if (for_b.is_nil() || holds(for_b)) {
      select_area_number(number);
      eval(block, {});
    }
    return Value();
  }
  // Goes to the top only when none of rest, while and next is given: DbEval(b) covers the table,
  // DbEval(b,,,5) starts at the current record.
  if (!(rest.as_log() || !while_b.is_nil() || !next.is_nil())) go_top(*a);
  // -1 stands for no limit. A limit of 0 ends the call before a block runs.
  int64_t remaining = next.is_nil() ? -1 : next.as_int();
  if (remaining == 0 || remaining < -1) return Value();
  while (same_table() && !a->eof) {
    // Hidden records are passed over without using up the limit.
    if (!record_visible(*a)) {
      skip(*a, 1);
      continue;
    }
    select_area_number(number);
    if (!while_b.is_nil() && !holds(while_b)) break;
    // The while block may have closed the table or moved it to the end, so both are tested again
    // before the record is used.
    if (!same_table() || a->eof) break;
    select_area_number(number);
    bool take = for_b.is_nil() || holds(for_b);
    if (take && same_table() && !a->eof) {
      select_area_number(number);
      eval(block, {});
    }
    // Counts the records looked at, not those taken: a limit of 3 with a for block true once still
    // ends after 3 visible records. The test comes before the skip, so the table stays on the last
    // of them.
    if (remaining > 0 && --remaining == 0) break;
    if (!same_table()) break;
    skip(*a, 1);
  }
  select_area_number(number);
  return Value();
}

Value db_commit(Call&) {
  commit_area(current_area());
  return Value();
}

Value db_commit_all(Call&) {
  for (int n : used_areas()) commit_area(*area_at(n));
  return Value();
}

Value db_rrollback(Call&) {
  rollback_area(current_area());
  return Value();
}

Value db_session(Call&) { return Value(); }

// ---- orders

Value make_order(Call& c, std::string_view operation, const Value& name, const Value& tag, const Value& key,
                 const Value& block, const Value& unique) {
  WorkArea* a = used_or_raise(operation, c);
  if (!a) return Value::logical(false);
  if (!nil_or(name, Type::Char) || !nil_or(tag, Type::Char) || !nil_or(key, Type::Char) ||
      !nil_or(block, Type::Block) || (key.is_nil() && block.is_nil())) {
    raise_op(err::arg_type, operation, c);
    return Value::logical(false);
  }
  // One of key and block is present after the check above, so without a key text the block exists
  // and gives its source text. With both, the key text is the one recorded.
  std::string text = key.is_str() ? trim(key.as_str()) : block.as_block()->text;
  // A tag left out or blank comes from the name: "idx/byname.ntx" gives BYNAME.
  std::string t = tag.is_str() && !trim(tag.as_str()).empty() ? trim(tag.as_str()) : upper(stem_of(name.as_str()));
  return Value::logical(create_order(*a, name.as_str(), t, text, block, unique.as_log()));
}

Value ord_create(Call& c) { return make_order(c, "ORDCREATE", c.arg(1), c.arg(2), c.arg(3), c.arg(4), c.arg(5)); }
Value db_create_index(Call& c) {
  return make_order(c, "DBCREATEINDEX", c.arg(1), Value(), c.arg(2), c.arg(3), c.arg(4));
}

Value db_set_order(Call& c) {
  WorkArea* a = used_or_raise("DBSETORDER", c);
  if (!a) return Value();
  Value v = c.arg(1);
  // 0 is allowed and means no order, records in table order; n picks orders[n - 1].
  if (!v.is_num() || v.as_int() < 0 || v.as_int() > static_cast<int64_t>(a->orders.size())) {
    raise_op(v.is_num() ? err::arg_value : err::arg_type, "DBSETORDER", c);
    return Value();
  }
  flush(*a);
  a->order = static_cast<int>(v.as_int());
  return Value();
}

// Answers the 1-based number of an order, 0 for none and -1 for no match. With tags NAME and CITY,
// "city " gives 2, 2 gives 2, a blank string gives 0 and 3 gives -1.
int order_number(WorkArea& a, const Value& v) {
  if (v.is_num()) {
    int64_t n = v.as_int();
    return n >= 0 && n <= static_cast<int64_t>(a.orders.size()) ? static_cast<int>(n) : -1;
  }
  if (v.is_str()) {
    std::string t = upper(trim(v.as_str()));
    if (t.empty()) return 0;
    for (size_t i = 0; i < a.orders.size(); ++i)
      if (a.orders[i]->tag == t) return static_cast<int>(i) + 1;
  }
  return -1;
}

Value ord_set_focus(Call& c) {
  WorkArea& a = current_area();
  std::string previous = a.order > 0 ? a.orders[static_cast<size_t>(a.order) - 1]->tag : "";
  Value v = c.arg(1);
  if (v.is_nil() || !a.used()) return Value::str(previous);
  int n = order_number(a, v);
  if (n < 0) {
    raise_op(err::no_such_order, "ORDSETFOCUS", c);
    return Value::str(previous);
  }
  flush(a);
  a.order = n;
  return Value::str(previous);
}

Value index_ord(Call&) { return Value::integer(current_area().order); }

Value index_key(Call& c) {
  WorkArea& a = current_area();
  Value v = c.arg(1);
  if (!nil_or(v, Type::Number) && !v.is_str()) {
    raise_op(err::arg_type, "INDEXKEY", c);
    return Value::str("");
  }
  // Here 0 means the active order, whereas in ORDSETFOCUS it turns the order off. An order that
  // does not exist answers "" without an error.
  int n = v.is_nil() || (v.is_num() && v.as_int() == 0) ? a.order : order_number(a, v);
  if (n <= 0) return Value::str("");
  return Value::str(a.orders[static_cast<size_t>(n) - 1]->key_text);
}

Value ord_name(Call& c) {
  WorkArea& a = current_area();
  Value v = c.arg(1);
  int n = v.is_nil() || (v.is_num() && v.as_int() == 0) ? a.order : order_number(a, v);
  if (n <= 0) return Value::str("");
  return Value::str(a.orders[static_cast<size_t>(n) - 1]->tag);
}

Value ord_count(Call&) { return Value::integer(static_cast<int64_t>(current_area().orders.size())); }

Value ord_list_clear(Call&) {
  WorkArea& a = current_area();
  if (a.used()) flush(a);
  a.orders.clear();
  // Must go back to 0 with the list emptied: ORDSETFOCUS and INDEXKEY index orders by this number
  // minus one.
  a.order = 0;
  return Value();
}

Value db_seek(Call& c) {
  WorkArea* a = used_or_raise("DBSEEK", c);
  if (!a) return Value::logical(false);
  Value soft = c.arg(2), last = c.arg(3);
  // SOFTSEEK decides only when the second argument is not a logical.
  bool s = soft.is_log() ? soft.as_log() : setting_on(set_id::softseek);
  return Value::logical(seek(*a, c.arg(1), s, last.as_log()));
}

// ---- locks

Value rlock_fn(Call&) {
  WorkArea& a = current_area();
  if (!a.used()) return Value::logical(false);
  flush(a);
  // RLOCK holds one record at a time: earlier locks go first, and they stay gone when the new lock
  // is refused. The flush comes before, so changes are written while their locks still hold.
  a.table->unlock_all();
  return Value::logical(a.table->lock_record(a.recno));
}

Value db_rlock(Call& c) {
  WorkArea& a = current_area();
  if (!a.used()) return Value::logical(false);
  Value v = c.arg(1);
  if (!nil_or(v, Type::Number)) {
    raise_op(err::arg_type, "DBRLOCK", c);
    return Value::logical(false);
  }
  int64_t n = v.is_nil() ? a.recno : v.as_int();
  // Without this range test the cast would wrap: 4294967297 would lock record 1. Locks already
  // held are kept, which lets a program collect several.
  if (n < 1 || n > 0xFFFFFFFFLL) return Value::logical(false);
  return Value::logical(a.table->lock_record(static_cast<uint32_t>(n)));
}

Value db_runlock(Call& c) {
  WorkArea& a = current_area();
  if (!a.used()) return Value();
  flush(a);
  Value v = c.arg(1);
  // A number releases that record, no argument releases everything; a value of another type or out
  // of range releases nothing.
  if (v.is_num() && v.as_int() >= 1 && v.as_int() <= 0xFFFFFFFFLL) a.table->unlock_record(static_cast<uint32_t>(v.as_int()));
  else if (v.is_nil()) a.table->unlock_all();
  return Value();
}

Value flock_fn(Call&) {
  WorkArea& a = current_area();
  if (!a.used()) return Value::logical(false);
  flush(a);
  // Record locks are not released first: LockSet merges them into the file lock when it is
  // granted, and they stay when it is refused.
  return Value::logical(a.table->lock_file());
}

Value db_unlock(Call&) {
  WorkArea& a = current_area();
  if (!a.used()) return Value();
  flush(a);
  a.table->unlock_all();
  return Value();
}

Value db_unlock_all(Call&) {
  for (int n : used_areas()) {
    WorkArea& a = *area_at(n);
    // Flushed area by area just before the locks go, so pending changes are written under them.
    flush(a);
    a.table->unlock_all();
  }
  return Value();
}

Value net_err(Call& c) {
  bool previous = net_err_flag();
  Value v = c.arg(1);
  // net_err_flag answers a reference, so this sets the flag itself. With another argument type the
  // flag is just read.
  if (v.is_log()) net_err_flag() = v.as_log();
  return Value::logical(previous);
}

}  // namespace

// Creates a file from fields made by other code. The Call is built from the same three arguments
// DBCREATE takes, so raise_op reports them alike. parse_structure is not run, so the fields must
// already meet its limits.
bool create_like(const Value& file, std::vector<FieldDef> fields, const Value& dbe) {
  const Value args[] = {file, structure_array(fields), dbe};
  Call c(args);
  if (!file.is_str() || trim(file.as_str()).empty() || fields.empty()) {
    raise_op(err::arg_value, "DBCREATE", c);
    return false;
  }
  return create_file(file, fields, dbe, c);
}

Native db_create_native() { return db_create; }

const RecordNatives& record_natives() {
  // Filled by position, so the order must match the members of RecordNatives. Built once, so the
  // reference stays valid for the whole run.
  static const RecordNatives natives{deleted_fn, field_get_fn, field_put_fn, db_select_area, db_append, db_delete};
  return natives;
}

// Ties the names programs use to the functions above. Some share one: RECCOUNT is LASTREC, ORDKEY
// is INDEXKEY, DBCLEARINDEX is ORDLISTCLEAR. An error raised in a shared function bears the name
// written there, so ORDKEY reports INDEXKEY.
void register_table_functions() {
  define_builtin("DBUSEAREA", db_use_area, 6);
  define_builtin("DBCLOSEAREA", db_close_area, 0);
  define_builtin("DBCLOSEALL", db_close_all, 0);
  define_builtin("DBCREATE", db_create, 3);
  define_builtin("DBSTRUCT", db_struct, 0);
  define_builtin("DBCOPYSTRUCT", db_copy_struct, 2);
  define_builtin("SELECT", select_fn, 1);
  define_builtin("DBSELECTAREA", db_select_area, 1);
  define_builtin("ALIAS", alias_fn, 1);
  define_builtin("USED", used_fn, 0);
  define_builtin("WORKSPACELIST", work_space_list, 1);
  define_builtin("FCOUNT", fcount, 0);
  define_builtin("FIELDNAME", field_name, 1);
  define_builtin("FIELDPOS", field_pos_fn, 1);
  define_builtin("ISFIELDVAR", is_field_var, 1);
  define_builtin("FIELDGET", field_get_fn, 1);
  define_builtin("FIELDPUT", field_put_fn, 2);
  define_builtin("DBAPPEND", db_append, 1);
  define_builtin("DBDELETE", db_delete, 0);
  define_builtin("DBRECALL", db_recall, 0);
  define_builtin("DELETED", deleted_fn, 0);
  define_builtin("RECNO", recno_fn, 0);
  define_builtin("LASTREC", last_rec_fn, 0);
  define_builtin("RECCOUNT", last_rec_fn, 0);
  define_builtin("RECSIZE", rec_size, 0);
  define_builtin("EOF", eof_fn, 0);
  define_builtin("BOF", bof_fn, 0);
  define_builtin("FOUND", found_fn, 0);
  define_builtin("DBGOTOP", db_go_top, 0);
  define_builtin("DBGOBOTTOM", db_go_bottom, 0);
  define_builtin("DBGOTO", db_goto, 1);
  define_builtin("DBSKIP", db_skip, 1);
  define_builtin("DBEVAL", db_eval, 6);
  define_builtin("DBCOMMIT", db_commit, 0);
  define_builtin("DBCOMMITALL", db_commit_all, 0);
  define_builtin("DBRROLLBACK", db_rrollback, 0);
  define_builtin("DBSESSION", db_session, 0);
  define_builtin("ORDCREATE", ord_create, 5);
  define_builtin("DBCREATEINDEX", db_create_index, 4);
  define_builtin("DBSETORDER", db_set_order, 1);
  define_builtin("ORDSETFOCUS", ord_set_focus, 1);
  define_builtin("INDEXORD", index_ord, 0);
  define_builtin("INDEXKEY", index_key, 1);
  define_builtin("ORDKEY", index_key, 1);
  define_builtin("ORDNAME", ord_name, 1);
  define_builtin("ORDCOUNT", ord_count, 0);
  define_builtin("ORDLISTCLEAR", ord_list_clear, 0);
  define_builtin("DBCLEARINDEX", ord_list_clear, 0);
  define_builtin("DBSEEK", db_seek, 3);
  define_builtin("RLOCK", rlock_fn, 0);
  define_builtin("DBRLOCK", db_rlock, 1);
  define_builtin("DBRUNLOCK", db_runlock, 1);
  define_builtin("FLOCK", flock_fn, 0);
  define_builtin("DBUNLOCK", db_unlock, 0);
  define_builtin("DBUNLOCKALL", db_unlock_all, 0);
  define_builtin("NETERR", net_err, 1);
}

}  // namespace cvn::tables
