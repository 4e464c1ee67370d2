// DbCreateExtStruct and DbCreateFrom: the structure-extended table with its four
// fields, and a new table made from the live records of one.
#include "library/data/struct_tables.h"

#include <array>
#include <vector>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"

namespace cvn::lib {

namespace {

StructTablesState g_state;

Value field_row(const std::string& name, const std::string& type, int len) {
  return Value::array({Value::str(name), Value::str(type), Value::integer(len), Value::integer(0)});
}

Value ext_structure() {
  return Value::array({field_row(g_state.name_field, g_state.char_type, g_state.name_len),
                       field_row(g_state.type_field, g_state.char_type, g_state.type_len),
                       field_row(g_state.len_field, g_state.num_type, g_state.len_len),
                       field_row(g_state.dec_field, g_state.num_type, g_state.dec_len)});
}

ErrorSite from_site(const Value& ext_file) {
  return {.operation = "DBCREATEFROM", .args = Value::array({ext_file}), .filename = ext_file.as_str(), .can_default = true};
}

// The rows {name, type, len, dec} of the live records of the structure table in
// the current area, as read: DbCreate trims and checks them. False (after raising)
// when the table lacks one of the four fields.
bool read_structure(const Value& ext_file, std::vector<Value>* rows) {
  const std::array<const std::string*, 4> names = {&g_state.name_field, &g_state.type_field, &g_state.len_field,
                                                   &g_state.dec_field};
  std::array<int64_t, 4> pos{};
  for (size_t i = 0; i < names.size(); ++i) {
    pos[i] = call("FIELDPOS", *names[i]).as_int();
    if (pos[i] < 1) {
      raise({err::not_structure_table, *names[i]}, from_site(ext_file));
      return false;
    }
  }
  const LateFunction used("USED"), eof("EOF"), deleted("DELETED"), field_get("FIELDGET"), skip("DBSKIP");
  // From the record the open left the table on (its first) to the end; Used() too,
  // so a table the error handling closed ends the loop.
  while (used().as_log() && !eof().as_log()) {
    if (!deleted().as_log()) {
      rows->push_back(Value::array({field_get(pos[0]), field_get(pos[1]), field_get(pos[2]), field_get(pos[3])}));
    }
    skip();
  }
  return true;
}

}  // namespace

StructTablesState& struct_tables_state() { return g_state; }

int struct_tables_module_init(int) {
  g_state = StructTablesState{};
  g_state.name_field = "FIELD_NAME";
  g_state.type_field = "FIELD_TYPE";
  g_state.len_field = "FIELD_LEN";
  g_state.dec_field = "FIELD_DEC";
  g_state.char_type = "C";
  g_state.num_type = "N";
  // The numbers are 5 and 4 digits wide: lengths up to 65535 fit.
  g_state.name_len = 10;
  g_state.type_len = 1;
  g_state.len_len = 5;
  g_state.dec_len = 4;
  return kModuleInitialised;
}

Value fn_db_create_ext_struct(Call& c) {
  const Value file = c.arg(1);
  // A refused creation must not open whatever file has that name.
  if (!call("DBCREATE", file, ext_structure()).as_log()) return Value();
  call("DBUSEAREA", Value(), Value(), file);
  return Value();
}

Value fn_db_create_from(Call& c) {
  const Value file = c.arg(1), ext_file = c.arg(3), alias = c.arg(6);
  Value dbe = c.arg(2), ext_dbe = c.arg(4), in_new_area = c.arg(5);
  if (call("EMPTY", dbe).as_log()) dbe = call("DBESETDEFAULT");
  if (call("EMPTY", ext_dbe).as_log()) ext_dbe = call("DBESETDEFAULT");
  if (in_new_area.is_nil()) in_new_area = Value::logical(false);

  if (!call("DBUSEAREA", in_new_area, ext_dbe, ext_file).as_log() || !call("USED").as_log()) return Value();
  std::vector<Value> rows;
  const bool readable = read_structure(ext_file, &rows);
  call("DBCLOSEAREA");
  if (!readable) return Value();
  // DbCreate refuses an empty structure as well; this error names the
  // structure table that describes nothing.
  if (rows.empty()) {
    raise(err::structure_table_empty, from_site(ext_file));

    return Value();
  }
  if (!call("DBCREATE", file, Value::array(std::move(rows)), dbe).as_log()) return Value();
  // In the area that held the structure table, a new one when lNew was true.
  call("DBUSEAREA", false, dbe, file, alias);
  return Value();
}

}  // namespace cvn::lib
