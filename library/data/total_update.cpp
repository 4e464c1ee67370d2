// DbTotal with its private record step DbSum, and DbUpdate. Both reach the work
// areas late, by name; the record steps look their functions up once per command.
#include "library/data/total_update.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/work_area_hooks.h"

namespace cvn::lib {

namespace {

TotalUpdateState g_state;

// The alias expression (n)->(...): area n is current for the guard's life and the
// previous area comes back however the work inside ends.
class InArea {
 public:
  explicit InArea(int area) : hooks_(work_area_hooks()), previous_(hooks_ ? hooks_->select_area(area) : 0) {}
  ~InArea() {
    if (hooks_) hooks_->select_area(previous_);
  }
  InArea(const InArea&) = delete;
  InArea& operator=(const InArea&) = delete;
 private:
  WorkAreaHooks* hooks_;
  int previous_;
};

// The command's arguments as the error's args; the command goes on when the block returns.
ErrorSite command_site(std::string_view operation, const Call& c) {
  std::vector<Value> args;
  for (const Value& v : c.args()) args.push_back(v.deref());
  return {.operation = std::string(operation), .args = Value::array(std::move(args)), .can_default = true};
}

bool nil_or(const Value& v, Type t) { return v.is_nil() || v.type() == t; }

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

int select_now() { return static_cast<int>(call("SELECT").as_int()); }
bool used_now() { return call("USED").as_log(); }

// Keys of two records belong to one group only when == holds: SET EXACT plays no
// part, and NIL equals NIL only.
bool same_key(const Value& a, const Value& b) { return values_equal(a, b, true); }

// ---- TOTAL

// The locals of one DbTotal call that its record step shares.
struct TotalJob {
  Value key;             // xIndexVal: the key of the group being built
  bool started = false;  // a group exists, whatever its key (NIL included)
  Value index;           // bIndex
  int target_area = 0;   // nTargetArea
  std::vector<int64_t> sum_pos;   // aFieldPos (the same positions serve in the new table)
  std::vector<Value> sums;        // aSum
  std::vector<int64_t> copy_pos;  // the fields that are not memo fields
  std::vector<Value> buffer;      // one record's values of those fields
  LateFunction field_get{"FIELDGET"}, field_put{"FIELDPUT"}, append{"DBAPPEND"};
};

// The finished group's sums into its record, the current record of the new table.
void write_sums(TotalJob& j) {
  const InArea target(j.target_area);
  for (size_t i = 0; i < j.sum_pos.size(); ++i) j.field_put(j.sum_pos[i], j.sums[i]);
}

// DbSum: one record of the source area, which is current.
void db_sum(TotalJob& j) {
  const Frame frame("DBSUM");
  Value key = eval(j.index, {});
  if (j.started && same_key(j.key, key)) {
    for (size_t i = 0; i < j.sum_pos.size(); ++i) j.sums[i] = binary_op(Op::Add, j.sums[i], j.field_get(j.sum_pos[i]));
    return;
  }
  if (j.started) write_sums(j);
  j.started = true;
  j.key = std::move(key);
  for (size_t i = 0; i < j.copy_pos.size(); ++i) j.buffer[i] = j.field_get(j.copy_pos[i]);
  {
    const InArea target(j.target_area);
    j.append();
    for (size_t i = 0; i < j.copy_pos.size(); ++i) j.field_put(j.copy_pos[i], j.buffer[i]);
  }
  for (size_t i = 0; i < j.sum_pos.size(); ++i) j.sums[i] = j.field_get(j.sum_pos[i]);
}

// ---- UPDATE

struct UpdateJob {
  LateFunction select{"DBSELECTAREA"}, eof{"EOF"}, found{"FOUND"}, seek{"DBSEEK"}, skip{"DBSKIP"};
};

}  // namespace

TotalUpdateState& total_update_state() { return g_state; }

int total_update_module_init(int) {
  g_state = TotalUpdateState{};
  g_state.recno_block = "{|| Recno() }";
  g_state.memo_type = "M";
  g_state.numeric = 'N';
  return kModuleInitialised;
}

// DbTotal(cFile, bIndex, aFields, bFor, bWhile, nNext, nRecord, lRest): cFile gets
// the structure of the current area and one record per run of consecutive records
// in scope whose keys are equal (==), holding the run's first record (memo fields
// empty) and, in the fields named in aFields, the run's sums.
Value fn_db_total(Call& c) {
  const Value file = c.arg(1);
  Value index = c.arg(2), fields = c.arg(3);
  const Value for_block = c.arg(4), while_block = c.arg(5), next = c.arg(6), record = c.arg(7), rest = c.arg(8);
  if (!fields.is_array()) fields = Value::array();
  if (!index.is_block()) {
    index = compile_block(g_state.recno_block);
    if (!index.is_block()) return Value();
  }
  if (!used_now()) {
    raise(err::no_table, command_site("DBTOTAL", c));
    return Value();
  }
  // Everything that would fail later is refused before the new table exists.
  if (!file.is_str() || blank(file.as_str()) || !nil_or(for_block, Type::Block) ||
      !nil_or(while_block, Type::Block) || !nil_or(next, Type::Number) || !nil_or(record, Type::Number) ||
      !nil_or(rest, Type::Logical)) {
    raise_args_of("DBTOTAL", c);
    return Value();
  }
  auto job = std::make_shared<TotalJob>();
  job->index = index;
  const int source_area = select_now();
  const Value structure = call("DBSTRUCT");
  const ArrayData* rows = structure.as_array();
  const int64_t field_count = call("FCOUNT").as_int();
  const std::vector<Value> names = fields.as_array()->items;
  for (const Value& n : names) {
    const Value name = n.deref();
    const int64_t p = name.is_str() ? call("FIELDPOS", name).as_int() : 0;
    if (p < 1 || !rows || p > static_cast<int64_t>(rows->items.size())) {
      raise({err::not_a_field_named, brief_text(name)}, command_site("DBTOTAL", c));
      return Value();
    }
    const ArrayData* row = rows->items[static_cast<size_t>(p) - 1].as_array();
    const std::string type = row && row->items.size() > 1 ? row->items[1].as_str() : std::string();
    if (type.size() != 1 || type[0] != g_state.numeric) {
      raise({err::field_not_summable, upper(name.as_str())}, command_site("DBTOTAL", c));
      return Value();
    }
    job->sum_pos.push_back(p);
  }
  job->sums.assign(job->sum_pos.size(), Value::integer(0));
  for (int64_t i = 1; i <= field_count; ++i)
    if (call("TYPE", call("FIELDNAME", i)).as_str() != g_state.memo_type) job->copy_pos.push_back(i);
  job->buffer.assign(job->copy_pos.size(), Value());

  // A refused creation ends the command: opening whatever file has that name
  // would total into an old table.
  if (!call("DBCREATE", file, structure).as_log()) return Value();
  const Value opened = call("DBUSEAREA", true, Value(), file, Value(), false, false);
  if (!opened.as_log() || select_now() == source_area || !used_now()) {
    call("DBSELECTAREA", source_area);
    return Value();
  }
  job->target_area = select_now();
  call("DBSELECTAREA", source_area);

  const Value step = make_block(
      [job](Call&) -> Value {
        db_sum(*job);
        return Value();
      },
      "{|| DbSum(@xIndexVal, bIndex, nTargetArea, nCount, nFCount, aFieldPos, aSum) }");
  call("DBEVAL", step, for_block, while_block, next, record, rest);

  call("DBSELECTAREA", job->target_area);
  if (job->started)
    for (size_t i = 0; i < job->sum_pos.size(); ++i) call("FIELDPUT", job->sum_pos[i], job->sums[i]);
  call("DBCLOSEAREA");
  call("DBSELECTAREA", source_area);
  return Value();
}

// DbUpdate(cAlias, bAssign, bKey, lRandom): for each record of the area cAlias
// from its first, the record of the current area with the same key (==) gets
// bAssign evaluated; without lRandom a key equal to the one last reached is not
// sought again. A key that is not found updates nothing.
Value fn_db_update(Call& c) {
  const Value alias = c.arg(1), assign = c.arg(2), key = c.arg(3), random = c.arg(4);
  if (!alias.is_str() || !assign.is_block() || !key.is_block()) {
    raise_args_of("DBUPDATE", c);
    return Value();
  }
  const bool seek_every_key = random.is_log() && random.as_log();
  if (!used_now()) {
    raise(err::no_table, command_site("DBUPDATE", c));

    return Value();
  }
  UpdateJob j;
  const int updated = select_now();
  // DbSelectArea raises for an alias that is not open; when the error block goes
  // on, nothing is updated.
  j.select(alias);
  const std::string wanted = upper(alias.as_str());
  const std::string current = call("ALIAS").as_str();
  const size_t b = wanted.find_first_not_of(' ');
  if (b == std::string::npos || current != wanted.substr(b, wanted.find_last_not_of(' ') - b + 1)) {
    j.select(updated);
    return Value();
  }
  const int source = select_now();

  j.select(updated);
  call("DBGOTOP");
  Value target_key = eval(key, {});
  j.select(source);
  call("DBGOTOP");
  while (!j.eof().as_log()) {
    const Value source_key = eval(key, {});
    j.select(updated);
    const bool sought = seek_every_key || !same_key(target_key, source_key);
    if (sought) j.seek(source_key);
    target_key = eval(key, {});
    // Never on the blank record at the end of file: a failed seek updates nothing.
    if (!j.eof().as_log() && (!sought || j.found().as_log()) && same_key(target_key, source_key)) eval(assign, {});
    j.select(source);
    j.skip();
  }
  j.select(updated);
  return Value();
}

}  // namespace cvn::lib
