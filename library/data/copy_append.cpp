// _DbExport, DbExport, _DbImport and DbImport: COPY TO and APPEND FROM through the
// database engines, with the private record steps and the field pairing.
#include "library/data/copy_append.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/symbols.h"
#include "platform/tables/engines.h"
#include "platform/tables/table_functions.h"
#include "platform/tables/work_areas.h"

namespace cvn::lib {

namespace {

CopyAppendState g_state;

// Engine information items of component 1.
constexpr int kInfoName = 1;
constexpr int kInfoTypes = 4;
constexpr int kInfoExtension = 1001;  // SDFDBE: file extension; DELDBE: record end
constexpr int kInfoSeparator = 1003;
constexpr int kInfoEndMark = 1004;
constexpr int kInfoDelimiter = 1005;
constexpr int kInfoLetters = 1008;
constexpr int kRecordEndCrLf = 3;

// The nine arguments of the four public functions.
struct CopyArgs {
  Value file, names, for_block, while_block, next, record, rest, dbe, last;
};

CopyArgs args_of(const Call& c) {
  return CopyArgs{c.arg(1), c.arg(2), c.arg(3), c.arg(4), c.arg(5), c.arg(6), c.arg(7), c.arg(8), c.arg(9)};
}

std::string trimmed_upper(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  return upper(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

int select_now() { return static_cast<int>(call("SELECT").as_int()); }
bool used_now() { return call("USED").as_log(); }

// The type letter of a structure row {name, type, len, dec}; ' ' when malformed.
char type_of(const Value& row) {
  const ArrayData* r = row.deref().as_array();
  if (!r || r->items.size() < 2) return ' ';
  const std::string& t = r->items[1].deref().as_str();
  return t.empty() ? ' ' : static_cast<char>(upper(t.substr(0, 1))[0]);
}

std::vector<Value> rows_of(const Value& structure) {
  const ArrayData* a = structure.as_array();
  return a ? a->items : std::vector<Value>{};
}

std::string letters_of(const std::vector<Value>& rows) {
  std::string s;
  for (const Value& r : rows) s += type_of(r);
  return s;
}

bool supports(const Value& types, char letter) {
  // An engine that names no types restricts none.
  return !types.is_str() || (letter != ' ' && types.as_str().find(letter) != std::string::npos);
}

// What a command changed and must put back however it ends: the default engine,
// the engine items of aInfo, an area it opened, and the area to select at the end.
struct Undo {
  bool switched = false;
  std::string previous_default;
  std::vector<Rc<ArrayData>> pairs;  // the pairs applied so far
  int opened_area = 0;
  int return_area = 0;
  std::vector<std::string> target_files;  // of the opened area, when it is a copy's target
};

// Makes `name` the default engine; true when it is the default now.
bool switch_engine(Undo& u, const std::string& name) {
  const Value previous = call("DBESETDEFAULT", upper(name));
  if (call("DBESETDEFAULT").as_str() != trimmed_upper(name)) return false;
  u.switched = true;
  u.previous_default = previous.as_str();
  return true;
}

// Sets each pair's value and stores in the pair the value in force before.
void apply_pairs(Undo& u, const Value& info, std::string_view operation) {
  const ArrayData* list = info.as_array();
  if (!list) return;
  const std::vector<Value> items = list->items;  // the pairs as they came
  for (const Value& item : items) {
    ArrayData* pair = item.deref().as_array();
    if (!pair || pair->items.size() < 2) {
      raise(err::engine_pair_expected,
            {.operation = std::string(operation), .args = Value::array({item}), .can_default = true});
      continue;
    }
    const Rc<ArrayData> keep(pair);
    Value old = call("DBEINFO", 1, pair->items[0].deref(), pair->items[1].deref());
    if (pair->items.size() >= 2) pair->items[1] = std::move(old);
    u.pairs.push_back(keep);
  }
}

// One step of putting things back: with `quietly` an error in it ends only that step.
void undo_step(bool quietly, const std::function<void()>& step) {
  if (!quietly) {
    step();
    return;
  }
  guarded(break_block(), [&step] {
    step();
    return Value();
  });
}

void finish(Undo& u, bool quietly) {
  std::vector<std::function<void()>> steps;
  if (u.opened_area > 0) {
    steps.emplace_back([&u] {
      call("DBSELECTAREA", u.opened_area);
      if (!used_now()) return;
      if (u.target_files.empty()) {
        call("DBCLOSEAREA");
        return;
      }
      // A copy target that a write failed for (full disk) is not left half written.
      auto remove = [&u] {
        for (const std::string& f : u.target_files) ::unlink(f.c_str());
      };
      bool whole = false;
      try {
        whole = tables::close_area(tables::current_area());
      } catch (...) {
        remove();
        throw;
      }
      if (!whole) remove();
    });
  }
  // Backwards, so an item named twice ends with the value it had first.
  for (auto it = u.pairs.rbegin(); it != u.pairs.rend(); ++it) {
    steps.emplace_back([pair = *it] {
      if (pair->items.size() < 2) return;
      Value used = call("DBEINFO", 1, pair->items[0].deref(), pair->items[1].deref());
      if (pair->items.size() >= 2) pair->items[1] = std::move(used);
    });
  }
  if (u.switched && !u.previous_default.empty()) {
    steps.emplace_back([&u] { call("DBESETDEFAULT", u.previous_default); });
  }
  if (u.return_area > 0) steps.emplace_back([&u] { call("DBSELECTAREA", u.return_area); });
  for (size_t i = 0; i < steps.size(); ++i) {
    try {
      undo_step(quietly, steps[i]);
    } catch (...) {
      // The error handling leaves the command: everything else is still put back.
      for (size_t j = i + 1; j < steps.size(); ++j) undo_step(true, steps[j]);
      throw;
    }
  }
}

// Runs a command's body and puts back what it changed, also when an error breaks
// out of it (Break and Quit pass on once that is done). The engines it switches
// to and their items are this thread's own meanwhile: another thread's DbCreate
// still gets the default engine it had.
template <class Body>
void run_command(Undo& u, Body body) {
  tables::OwnEngineSettings own;
  try {
    body();
  } catch (...) {
    finish(u, true);
    throw;
  }
  finish(u, false);
}

// FieldPosArray: positions in the current area of the names that are fields, in order.
std::vector<int64_t> field_positions(const std::vector<Value>& names) {
  std::vector<int64_t> out;
  out.reserve(names.size());
  for (const Value& n : names) {
    const Value name = n.deref();
    if (!name.is_str()) continue;
    const int64_t p = call("FIELDPOS", name).as_int();
    if (p > 0) out.push_back(p);
  }
  return out;
}

// Whether two work areas hold the same file.
bool same_file(int a, int b) {
  const tables::WorkArea* x = tables::area_at(a);
  const tables::WorkArea* y = tables::area_at(b);
  if (!x || !y || !x->used() || !y->used()) return false;
  struct stat sx {}, sy {};
  if (stat(x->table->path().c_str(), &sx) != 0 || stat(y->table->path().c_str(), &sy) != 0)
    return x->table->path() == y->table->path();
  return sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

// Opens the file in a new area with the default engine, no alias, shared and
// read-only for a source, exclusive and writable for a target. True when the new
// area is current and holds the file; a failed open may leave the current area
// as it was, which must then not be taken for the new one.
bool open_new_area(const Value& file, bool source) {
  const int before = select_now();
  const Value ok = call("DBUSEAREA", true, Value(), file, Value(), source, source);
  return ok.as_log() && select_now() != before && used_now();
}

Value eval_scope(const Value& block, const CopyArgs& a) {
  return call("DBEVAL", block, a.for_block, a.while_block, a.next, a.record, a.rest);
}

// The calls of a record step, each through its public name.
struct RecordSteps {
  LateFunction deleted{"DELETED"}, field_get{"FIELDGET"}, select{"DBSELECTAREA"}, append{"DBAPPEND"},
      field_put{"FIELDPUT"}, remove{"DBDELETE"};
  std::vector<char> record;  // the source record as it stood
  const tables::Table* source_table = nullptr;
  std::vector<tables::FieldDef> source_fields;

  // Every name means the engine's own built-in: the step may work on the areas.
  bool direct() const {
    const tables::RecordNatives& n = tables::record_natives();
    return deleted.is(n.deleted) && field_get.is(n.field_get) && select.is(n.select_area) &&
           append.is(n.append) && field_put.is(n.field_put) && remove.is(n.remove);
  }
};

// One record step of COPY TO or APPEND FROM, doing what its public calls do:
// Deleted(), FieldGet() of every source position, DbSelectArea(target), DbAppend(),
// FieldPut() of every target position, DbDelete() for a deleted record and
// DbSelectArea(source). Non-memo values go from record bytes to record bytes.
void copy_record(RecordSteps& r, const std::vector<int64_t>& from, const std::vector<int64_t>& to,
                 std::vector<Value>& buffer, int source_area, int target_area, bool support_del) {
  if (!r.direct()) {
    const bool was_deleted = r.deleted().as_log();
    for (size_t i = 0; i < from.size(); ++i) buffer[i] = r.field_get(from[i]);
    r.select(target_area);
    r.append();
    for (size_t i = 0; i < to.size(); ++i) r.field_put(to[i], buffer[i]);
    if (was_deleted && support_del) r.remove();
    r.select(source_area);
    return;
  }
  tables::WorkArea& s = tables::current_area();
  const bool was_deleted = tables::is_deleted(s);
  r.record.assign(s.buf.begin(), s.buf.end());
  // The source's fields, copied: an error block may close the source mid-step.
  const tables::Table* table = s.table.get();
  if (table != r.source_table || !table || table->fields().size() != r.source_fields.size()) {
    r.source_table = table;
    r.source_fields = table ? table->fields() : std::vector<tables::FieldDef>{};
  }
  // The bytes of a non-memo source field, else nullptr (it goes as its value).
  auto bytes_of = [&](int64_t p) -> const tables::FieldDef* {
    if (p < 1 || p > static_cast<int64_t>(r.source_fields.size())) return nullptr;
    const tables::FieldDef& f = r.source_fields[static_cast<size_t>(p) - 1];
    return f.type != 'M' && static_cast<size_t>(f.offset) + static_cast<size_t>(f.size) <= r.record.size() ? &f
                                                                                                           : nullptr;
  };
  for (size_t i = 0; i < from.size(); ++i) {
    if (bytes_of(from[i])) continue;
    buffer[i] = from[i] >= 1 && from[i] <= 0xFFFF ? tables::field_get(s, static_cast<int>(from[i])) : Value();
  }
  tables::select_area_number(target_area);
  tables::WorkArea& t = tables::current_area();
  if (t.used()) {
    tables::append_blank(t, true);
  } else {
    r.append();  // raises as DbAppend() does
  }
  for (size_t i = 0; i < to.size(); ++i) {
    if (!t.used() || to[i] < 1 || to[i] > t.field_count()) continue;
    const int pos = static_cast<int>(to[i]);
    const tables::FieldDef* f = i < from.size() ? bytes_of(from[i]) : nullptr;
    if (f) {
      tables::field_put_from(t, pos, *f, r.record.data(), "FIELDPUT");
    } else {
      tables::field_put(t, pos, i < buffer.size() ? buffer[i] : Value(), "FIELDPUT");
    }
  }
  if (was_deleted && support_del) {
    if (t.used()) {
      tables::set_deleted(t, true, "DBDELETE");
    } else {
      r.remove();
    }
  }
  tables::select_area_number(source_area);
}

// ---- export

// Creates the export's target. DbCreate's rules are for new tables: a table that
// opened is copied with its fields as they were read (N31.15, C300, a repeated
// name or one like ISO3166-1 included), unless a program defined DbCreate itself.
bool create_target(const Value& file, const std::vector<Value>& target, const std::vector<int64_t>& field_pos,
                   int source_area, const std::string& dbe) {
  const LateFunction create("DBCREATE");
  const tables::WorkArea* source = tables::area_at(source_area);
  if (!create.is(tables::db_create_native()) || !source || !source->used())
    return create(file, Value::array(target), dbe).as_log();
  std::vector<tables::FieldDef> fields;
  for (int64_t p : field_pos)
    if (p >= 1 && p <= source->field_count()) fields.push_back(source->table->fields()[static_cast<size_t>(p) - 1]);
  return tables::create_like(file, std::move(fields), Value::str(dbe));
}

struct ExportJob {
  std::vector<int64_t> field_pos;   // aFieldPos
  std::vector<int64_t> target_pos;  // 1..nCount
  std::vector<Value> buffer;        // one record's values
  int source_area = 0;
  int target_area = 0;
  bool support_del = true;
  RecordSteps steps;
};

// DbExportRecord: the current source record into a new record of the target.
void export_record(ExportJob& j) {
  const Frame frame("DBEXPORTRECORD");
  copy_record(j.steps, j.field_pos, j.target_pos, j.buffer, j.source_area, j.target_area, j.support_del);
}

void db_export(const CopyArgs& in) {
  const std::vector<Value> names = rows_of(in.names);
  const std::string dbe = in.dbe.is_str() ? in.dbe.as_str() : call("DBESETDEFAULT").as_str();
  const Value info = in.last.is_array() ? in.last : Value::array();
  if (!used_now()) {
    raise(err::no_table, {.operation = "DBEXPORT", .can_default = true});
    return;
  }
  const std::vector<Value> structure = rows_of(call("DBSTRUCT"));
  auto job = std::make_shared<ExportJob>();
  job->source_area = select_now();
  std::vector<Value> target;  // aTarget
  if (names.empty()) {
    target = structure;
    for (size_t i = 0; i < structure.size(); ++i) job->field_pos.push_back(static_cast<int64_t>(i + 1));
  } else {
    // A name the area lacks is an error, and nothing is created.
    for (const Value& n : names) {
      const Value name = n.deref();
      const int64_t p = name.is_str() ? call("FIELDPOS", name).as_int() : 0;
      if (p < 1 || p > static_cast<int64_t>(structure.size())) {
        raise({err::not_a_field_named, brief_text(name)},
              {.operation = "DBEXPORT", .args = Value::array({name}), .can_default = true});
        return;
      }
      job->field_pos.push_back(p);
      target.push_back(structure[static_cast<size_t>(p) - 1]);
    }
  }

  Undo u;
  u.return_area = job->source_area;
  run_command(u, [&] {
    if (!switch_engine(u, dbe)) return;
    apply_pairs(u, info, "DBEXPORT");

    // Fields of a type the engine does not support are left out.
    const Value types = call("DBEINFO", 1, kInfoTypes);
    for (size_t i = 0; i < target.size();) {
      if (supports(types, type_of(target[i]))) {
        ++i;
        continue;
      }
      target.erase(target.begin() + static_cast<std::ptrdiff_t>(i));
      job->field_pos.erase(job->field_pos.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::string engine = call("DBEINFO", 1, kInfoName).as_str();
    if (engine == g_state.del_engine) call("DBEINFO", 1, kInfoLetters, letters_of(target));
    job->support_del = engine != g_state.sdf_engine;
    job->buffer.assign(target.size(), Value());
    for (size_t i = 0; i < target.size(); ++i) job->target_pos.push_back(static_cast<int64_t>(i + 1));

    // A refused creation (a file open in a work area, a bad structure) ends the copy:
    // opening whatever file has that name would write into it.
    if (!create_target(in.file, target, job->field_pos, job->source_area, dbe)) return;
    if (!open_new_area(in.file, false)) return;
    job->target_area = select_now();
    u.opened_area = job->target_area;
    u.target_files = tables::current_area().table->files();

    call("DBSELECTAREA", job->source_area);
    const Value step = make_block(
        [job](Call&) -> Value {
          export_record(*job);
          return Value();
        },
        "{|| DbExportRecord(aFieldPos, aTarget, nCount, nSourceArea, nTargetArea, lSupportDel) }");
    eval_scope(step, in);
  });
}

// ---- import

struct ImportJob {
  std::vector<Value> buffer;
  std::vector<int64_t> source_pos, target_pos;
  int source_area = 0;
  int target_area = 0;
  bool support_del = true;
  RecordSteps steps;
};

// DbImportRecord: the current source record into a new record of the target.
void import_record(ImportJob& j) {
  const Frame frame("DBIMPORTRECORD");
  copy_record(j.steps, j.source_pos, j.target_pos, j.buffer, j.source_area, j.target_area, j.support_del);
}

// from_command: called by _DbImport, which alone creates a missing SDF source.
void db_import(const CopyArgs& in, bool from_command) {
  const std::string dbe = in.dbe.is_str() ? in.dbe.as_str() : call("DBESETDEFAULT").as_str();
  const Value info = in.last.is_array() ? in.last : Value::array();
  std::vector<Value> names = rows_of(in.names);  // a copy: the caller's array stays as it is
  if (!used_now()) {
    raise(err::no_table, {.operation = "DBIMPORT", .can_default = true});
    return;
  }
  auto job = std::make_shared<ImportJob>();
  Undo u;
  u.return_area = select_now();
  run_command(u, [&] {
    if (!switch_engine(u, dbe)) return;
    const std::vector<Value> target = rows_of(call("DBSTRUCT"));
    job->target_area = select_now();
    const Value types = call("DBEINFO", 1, kInfoTypes);
    apply_pairs(u, info, "DBIMPORT");
    const std::string engine = call("DBEINFO", 1, kInfoName).as_str();

    // A missing SDF source becomes an empty file of the target's structure. The
    // test asks the resolver the open uses, so an existing file is never created over.
    if (from_command && engine == g_state.sdf_engine && in.file.is_str() && !trimmed_upper(in.file.as_str()).empty()) {
      const std::string ext = call("DBEINFO", 1, kInfoExtension).as_str();
      if (!file_exists(in.file.as_str(), ext)) {
        if (call("DBCREATE", in.file, Value::array(target)).as_log()) {
          if (open_new_area(in.file, true)) call("DBCLOSEAREA");
        }
        call("DBSELECTAREA", job->target_area);  // the open below reads the target's structure
      }
    }
    if (engine == g_state.del_engine) call("DBEINFO", 1, kInfoLetters, letters_of(target));
    job->support_del = engine != g_state.sdf_engine;

    if (!open_new_area(in.file, true)) return;
    job->source_area = select_now();
    u.opened_area = job->source_area;
    if (same_file(job->source_area, job->target_area)) {
      raise(err::append_from_own_file, {.operation = "DBIMPORT",
                                         .args = Value::array({in.file}),
                                         .filename = tables::current_area().table->path(),
                                         .can_default = true});
      return;
    }
    const std::vector<Value> source = rows_of(call("DBSTRUCT"));
    if (names.empty()) {
      for (size_t i = 1; i <= source.size(); ++i) names.push_back(call("FIELDNAME", static_cast<int64_t>(i)));
    }

    // Pairing by name: a source field the target lacks is dropped.
    std::vector<int64_t> source_pos = field_positions(names);
    std::vector<Value> source_names;
    for (int64_t p : source_pos) source_names.push_back(call("FIELDNAME", p));
    std::vector<int64_t> target_pos;
    call("DBSELECTAREA", job->target_area);
    for (size_t i = 0; i < source_pos.size();) {
      const int64_t t = call("FIELDPOS", source_names[i]).as_int();
      if (t > 0) {
        target_pos.push_back(t);
        ++i;
        continue;
      }
      source_pos.erase(source_pos.begin() + static_cast<std::ptrdiff_t>(i));
      source_names.erase(source_names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    call("DBSELECTAREA", job->source_area);

    // No shared name: pairing by position, source field P[i] with target field P[i].
    if (source_pos.empty()) {
      const std::vector<int64_t> p = field_positions(names);
      const size_t n = std::min({p.size(), target.size(), source.size()});
      for (size_t i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(p[i]);
        if (k <= target.size() && k <= source.size() && type_of(source[k - 1]) == type_of(target[k - 1])) {
          source_pos.push_back(p[i]);
          target_pos.push_back(p[i]);
        }
      }
    }

    // A pair is kept when the engine supports its type and both types agree.
    const size_t count = std::min(source_pos.size(), target_pos.size());
    source_pos.resize(count);
    target_pos.resize(count);
    for (size_t i = 0; i < source_pos.size();) {
      const char s = type_of(source[static_cast<size_t>(source_pos[i]) - 1]);
      const char t = type_of(target[static_cast<size_t>(target_pos[i]) - 1]);
      if (supports(types, s) && s == t) {
        ++i;
        continue;
      }
      source_pos.erase(source_pos.begin() + static_cast<std::ptrdiff_t>(i));
      target_pos.erase(target_pos.begin() + static_cast<std::ptrdiff_t>(i));
    }
    job->source_pos = std::move(source_pos);
    job->target_pos = std::move(target_pos);
    job->buffer.assign(job->source_pos.size(), Value());

    call("DBSELECTAREA", job->source_area);
    const Value step = make_block(
        [job](Call&) -> Value {
          import_record(*job);
          return Value();
        },
        "{|| DbImportRecord(aFieldNames, aSourcePos, aTargetPos, nCount, nSourceArea, nTargetArea, lSupportDel) }");
    eval_scope(step, in);
  });
}

// ---- the command forms

// Settles the engine the command names (part of a loaded engine's name will do,
// else it is loaded) and the engine-information pairs of its SDF or DELIMITED
// options. False when that engine cannot serve: its error has been raised then.
bool settle_engine(const CopyArgs& in, bool for_export, std::string* dbe, Value* pairs) {
  std::string name = upper(in.dbe.is_str() ? in.dbe.as_str() : call("DBESETDEFAULT").as_str());
  std::string found;
  if (!name.empty()) {  // "" $ x is false: an empty name matches no engine
    const Value list = call("DBELIST");
    if (const ArrayData* l = list.as_array()) {
      for (const Value& entry : l->items) {
        const ArrayData* e = entry.deref().as_array();
        if (!e || e->items.size() < 2) continue;
        const Value engine = e->items[0].deref(), flag = e->items[1].deref();
        if (engine.is_str() && engine.as_str().find(name) != std::string::npos && flag.is_log() && !flag.as_log()) {
          found = upper(engine.as_str());
          break;
        }
      }
    }
  }
  if (found.empty()) {
    call("DBELOAD", name, false);
  } else {
    name = found;
  }

  Undo u;
  bool ok = false;
  std::vector<Value> list;
  run_command(u, [&] {
    if (!switch_engine(u, name)) return;
    ok = true;
    const std::string engine = call("DBEINFO", 1, kInfoName).as_str();
    if (engine == g_state.sdf_engine) {
      if (for_export) list.push_back(Value::array({Value::integer(kInfoEndMark), Value::logical(true)}));
    } else if (engine == g_state.del_engine) {
      Value separator = for_export ? Value::str(g_state.comma) : Value();
      Value delimiter = Value::str(g_state.quote);
      if (in.last.is_str()) {
        if (upper(in.last.as_str()).find(g_state.blank) != std::string::npos) {
          separator = Value::str(g_state.space);
          delimiter = Value::str(g_state.no_delimiter);
        } else if (!in.last.as_str().empty()) {
          delimiter = in.last;
        }
      }
      list.push_back(Value::array({Value::integer(kInfoSeparator), separator}));
      list.push_back(Value::array({Value::integer(kInfoDelimiter), delimiter}));
      list.push_back(Value::array({Value::integer(kInfoExtension), Value::integer(kRecordEndCrLf)}));
    }
  });
  *dbe = name;
  *pairs = Value::array(std::move(list));
  return ok;
}

}  // namespace

CopyAppendState& copy_append_state() { return g_state; }

int copy_append_module_init(int) {
  g_state = CopyAppendState{};
  g_state.sdf_engine = "SDFDBE";
  g_state.del_engine = "DELDBE";
  g_state.blank = "BLANK";
  g_state.quote = "\"";
  g_state.comma = ",";
  g_state.space = " ";
  g_state.no_delimiter = std::string(1, '\0');
  return kModuleInitialised;
}

Value fn_db_export(Call& c) {
  db_export(args_of(c));
  return Value();
}

Value fn_db_import(Call& c) {
  db_import(args_of(c), false);
  return Value();
}

Value fn_db_export_command(Call& c) {
  CopyArgs a = args_of(c);
  std::string dbe;
  Value pairs;
  if (!settle_engine(a, true, &dbe, &pairs)) return Value();
  a.dbe = Value::str(dbe);
  a.last = pairs;
  const Frame frame("DBEXPORT", &c);
  db_export(a);
  return Value();
}

Value fn_db_import_command(Call& c) {
  CopyArgs a = args_of(c);
  std::string dbe;
  Value pairs;
  if (!settle_engine(a, false, &dbe, &pairs)) return Value();
  a.dbe = Value::str(dbe);
  a.last = pairs;
  const Frame frame("DBIMPORT", &c);
  db_import(a, true);
  return Value();
}

}  // namespace cvn::lib
