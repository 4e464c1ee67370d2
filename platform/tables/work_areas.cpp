// Work areas: the per-thread set, opening and closing, record navigation with
// the phantom record, fields, deleted marks, orders and the macro hooks.
#include "platform/tables/work_areas.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/work_area_hooks.h"
#include "platform/tables/dbf_file.h"
#include "platform/tables/faults.h"

namespace cvn::tables {

namespace {

void flush_quiet(WorkArea& a);

// Slot i holds area number i + 1 and stays null until area_at first asks for it. The slots are
// unique_ptr, so growing the vector does not move a WorkArea that a caller already points to.
struct AreaSet {
  std::vector<std::unique_ptr<WorkArea>> areas;
  int current = 1;
  bool net_err = false;
  ~AreaSet() {
    // A thread ends: its tables are written and closed without raising.
    for (auto& a : areas)
      if (a && a->table) {
        // The changed record sits in the area's own buffer, so it has to reach the table before
        // the table closes.
        flush_quiet(*a);
        a->table->close();
      }
  }
};

// Being thread_local, the areas, the current number and the net error flag are separate for each
// thread and need no lock.
AreaSet& the_set() {
  thread_local AreaSet s;
  return s;
}

std::string subsystem_of(const WorkArea& a) { return a.engine.name.empty() ? std::string("BASE") : a.engine.name; }

// An error of a work area: its engine as subsystem, its file as filename.
Value raise_area(const WorkArea& a, const ErrorText& what, std::string_view operation, Value args = {}) {
  return raise(what, {.operation = std::string(operation),
                      .args = std::move(args),
                      .filename = a.table ? a.table->path() : std::string(),
                      .subsystem = subsystem_of(a),
                      .can_default = true});
}

// Eight digits of a real date (year 1..9999): they read and write back unchanged.
bool valid_date_digits(const char* p) {
  // For "20240229", v holds 2,0,2,4,0,2,2,9, which gives y = 2024, m = 2, d = 29. That fails the
  // 28-day table entry and passes the leap year test below, while "19000229" fails there because
  // 1900 divides by 100 but not by 400.
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v[i] = p[i] - '0';
  }
  const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5], d = v[6] * 10 + v[7];
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d <= mdays[m - 1]) return true;
  return m == 2 && d == 29 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0);  // divisions only for 29 February
}

// Number bytes exactly as encoding the number they read as writes them again:
// blanks, an optional "-" before a value that is not zero, the digits without
// leading zeros ("0" alone before the point), and `dec` decimals after a point.
// Short enough to convert exactly.
bool canonical_number(std::string_view t, int dec) {
  // With dec = 2, "  -0.50" passes. "007.00" fails for its leading zero, ".50" for having no digit
  // before the point, "-0.00" for the sign on zero, and "1.5" for too few decimals.
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i == t.size()) return false;
  const bool neg = t[i] == '-';
  if (neg) ++i;
  const size_t int_begin = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const size_t int_digits = i - int_begin;
  if (int_digits == 0 || (int_digits > 1 && t[int_begin] == '0')) return false;
  bool nonzero = false;
  for (size_t k = int_begin; k < i; ++k) nonzero |= t[k] != '0';
  if (dec > 0) {
    if (i >= t.size() || t[i] != '.') return false;
    ++i;
    if (t.size() - i != static_cast<size_t>(dec)) return false;
    for (size_t k = i; k < t.size(); ++k) {
      if (t[k] < '0' || t[k] > '9') return false;
      nonzero |= t[k] != '0';
    }
    i = t.size();
  }
  if (i != t.size()) return false;
  if (neg && !nonzero) return false;
  // A double keeps any decimal number of up to 15 digits, so reading and writing it gives the same
  // digits; longer numbers are refused here even when well formed.
  return int_digits + static_cast<size_t>(dec > 0 ? dec : 0) <= 15;
}

}  // namespace

// The table and eof are tested first because close_area empties the buffer, and buf[0] must not be
// read then.
bool record_visible(const WorkArea& a) { return a.table && !a.eof && !(a.buf[0] == '*' && setting_on(set_id::deleted)); }

namespace {

bool filter_deleted() { return setting_on(set_id::deleted); }
// Reads buf[0] without looking at the table or eof, so call it only after a successful load.
bool visible(const WorkArea& a) { return !(a.buf[0] == '*' && filter_deleted()); }

// Writes a changed record buffer without raising (closing at thread end or reset).
void flush_quiet(WorkArea& a) {
  // Unlike flush, this drops the results of the writes and does not call update_keys, so no key
  // block and no error block runs from here.
  if (!a.table || !a.dirty || a.eof) return;
  a.dirty = false;
  // Memos come before the record because write_memo is given the record buffer, which is written
  // just after.
  for (auto& [i, text] : a.memos) a.table->write_memo(a.table->fields()[static_cast<size_t>(i)], a.buf.data(), text);
  a.memos.clear();
  a.table->write(a.recno, a.buf.data());
}

// a.order counts from 1. Zero or a number past the list gives nullptr, and the navigation helpers
// then go by record number.
Order* controlling(WorkArea& a) {
  return a.order > 0 && a.order <= static_cast<int>(a.orders.size()) ? a.orders[a.order - 1].get() : nullptr;
}

// Puts the area one past the last record with a blank buffer: with 10 records, recno becomes 11.
// Pending changes are dropped, so callers flush first, and bof is left for the caller to set.
void phantom(WorkArea& a) {
  a.recno = a.table->count() + 1;
  blank_record(a.buf.data(), static_cast<int>(a.buf.size()));
  a.eof = true;
  a.memos.clear();
  a.dirty = false;
}

// Overwrites the buffer and forgets pending memos, so anything worth keeping must be flushed
// before. After a failed read the area is already on the phantom record when the error is raised,
// so an error block never sees a half-loaded record.
bool load(WorkArea& a, uint32_t r) {
  a.memos.clear();
  a.dirty = false;
  if (Status s = a.table->read(r, a.buf.data())) {
    phantom(a);
    raise_table(*s, "DBSKIP", subsystem_of(a));
    return false;
  }
  a.recno = r;
  a.eof = false;
  return true;
}

void refresh(WorkArea& a) {
  if (a.table->shared()) {
    if (Status s = a.table->refresh()) raise_table(*s, "DBSKIP", subsystem_of(a));
  }
}

// The index of r in the order: the cursor's when it stands on r, else searched.
long order_index(const WorkArea& a, const Order& o, uint32_t r) {
  // The remembered position counts only while the order's stamp is unchanged and the sequence
  // still holds r at that place. This spares a search for each step of a sequential walk.
  const WorkArea::OrderCursor& c = a.cursor;
  if (c.stamp == o.stamp() && c.recno == r && c.pos < o.seq().size() && o.seq()[c.pos] == r)
    return static_cast<long>(c.pos);
  return o.position(r);
}

// The record at index i of the order, where the cursor now stands.
uint32_t at_index(WorkArea& a, const Order& o, size_t i) {
  // i must lie inside the sequence; callers check for that, or for an empty order, before calling.
  a.cursor = {o.stamp(), i, o.seq()[i]};
  return a.cursor.recno;
}

// Zero means there is no such record, which works because record numbers start at 1; scan stops on
// it.
uint32_t first_of(WorkArea& a) {
  if (Order* o = controlling(a)) return o->seq().empty() ? 0 : at_index(a, *o, 0);
  return a.table->count() ? 1 : 0;
}

uint32_t last_of(WorkArea& a) {
  if (Order* o = controlling(a)) return o->seq().empty() ? 0 : at_index(a, *o, o->seq().size() - 1);
  return a.table->count();
}

uint32_t next_of(WorkArea& a, uint32_t r) {
  if (Order* o = controlling(a)) {
    const long p = order_index(a, *o, r);
    // For a sequence 3, 1, 2 the record after 3 is 1 and the one after 2 is 0. A record that is
    // not in the order has a negative index and also gives 0.
    return p >= 0 && static_cast<size_t>(p) + 1 < o->seq().size() ? at_index(a, *o, static_cast<size_t>(p) + 1) : 0;
  }
  return r < a.table->count() ? r + 1 : 0;
}

uint32_t prev_of(WorkArea& a, uint32_t r) {
  if (Order* o = controlling(a)) {
    const long p = order_index(a, *o, r);
    return p > 0 ? at_index(a, *o, static_cast<size_t>(p) - 1) : 0;
  }
  // count + 1 is accepted so that a step back from the phantom record reaches the last one: with 5
  // records, 6 gives 5 but 7 gives 0.
  return r > 1 && r <= a.table->count() + 1 ? r - 1 : 0;
}

// Loads the first visible record from r on, walking forward or back.
bool scan(WorkArea& a, uint32_t r, bool forward) {
  // Success leaves recno and the buffer on the record found. When it fails, the area may still
  // stand on a hidden record that was loaded on the way, so callers must move it, usually to the
  // phantom.
  while (r) {
    if (!load(a, r)) return false;
    if (visible(a)) return true;
    r = forward ? next_of(a, r) : prev_of(a, r);
  }
  return false;
}

// Recomputes the keys of the current record in every order.
void update_keys(WorkArea& a) {
  if (a.orders.empty() || a.eof) return;
  // Key blocks read fields of the current area, so this area is selected while they run, and the
  // guard puts the old selection back even if a block breaks out.
  AreaGuard guard(a.number);
  for (auto& o : a.orders) {
    Value k = eval(o->block, {});
    char t = 0;
    std::string key;
    // An order whose key_type is still zero takes any type that encodes. A wrong type leaves that
    // order as it was and goes on to the next one.
    if (!encode_key(k, &t, &key) || (o->key_type && t != o->key_type)) {
      raise_area(a, {err::order_key_wrong_type, o->tag}, "DBCOMMIT");
      continue;
    }
    // An equal key is not enough to skip the insert: a record that is not in the sequence yet,
    // such as one just appended, must still be put in.
    if (o->key(a.recno) == key && order_index(a, *o, a.recno) >= 0) continue;
    o->insert(a.recno, key);
  }
}


}  // namespace

int current_area_number() { return the_set().current; }

WorkArea* area_at(int number) {
  if (number < 1 || number > kMaxAreas) return nullptr;
  AreaSet& s = the_set();
  // Asking for a valid number creates the area, so null is returned only for numbers outside
  // 1..kMaxAreas. An area that exists may still have no table.
  if (static_cast<size_t>(number) > s.areas.size()) s.areas.resize(static_cast<size_t>(number));
  auto& slot = s.areas[static_cast<size_t>(number) - 1];
  if (!slot) {
    slot = std::make_unique<WorkArea>();
    slot->number = number;
  }
  return slot.get();
}

// The dereference holds because select_area_number refuses numbers out of range, which keeps
// current valid.
WorkArea& current_area() { return *area_at(the_set().current); }

void select_area_number(int number) {
  // A number out of range is ignored and the selection stays as it was.
  if (number >= 1 && number <= kMaxAreas) the_set().current = number;
}

int lowest_free_area() {
  AreaSet& s = the_set();
  for (size_t i = 0; i < s.areas.size(); ++i)
    if (!s.areas[i] || !s.areas[i]->used()) return static_cast<int>(i) + 1;
  // With three slots, all in use, the answer is 4; 0 means that all kMaxAreas areas are taken.
  return s.areas.size() < static_cast<size_t>(kMaxAreas) ? static_cast<int>(s.areas.size()) + 1 : 0;
}

int area_of(std::string_view alias) {
  // Only the name asked for is trimmed and put in upper case. The stored alias is compared as it
  // is, so open_area has to be given an upper case alias for it to be found here.
  std::string a = upper(alias);
  while (!a.empty() && a.back() == ' ') a.pop_back();
  while (!a.empty() && a.front() == ' ') a.erase(0, 1);
  if (a.empty()) return 0;
  for (auto& w : the_set().areas)
    if (w && w->used() && w->alias == a) return w->number;
  return 0;
}

std::vector<int> used_areas() {
  std::vector<int> out;
  for (auto& w : the_set().areas)
    if (w && w->used()) out.push_back(w->number);
  return out;
}

bool& net_err_flag() { return the_set().net_err; }

AreaGuard::AreaGuard(int number) : previous_(the_set().current) { select_area_number(number); }
// Restores the number directly, on normal exit and also when an error unwinds the stack.
AreaGuard::~AreaGuard() { the_set().current = previous_; }

Value raise_table(const TableError& e, std::string_view operation, std::string_view subsystem) {
  return raise(e.what, {.operation = std::string(operation),
                        .filename = e.filename,
                        .subsystem = std::string(subsystem),
                        .os_code = e.os_code,
                        .can_default = true});
}

bool open_area(WorkArea& a, const EngineUse& engine, const std::string& path, const std::string& alias, bool shared,
               bool read_only, std::string_view operation, const std::vector<FieldDef>* fallback_fields) {
  // The old table goes first, so a failed open leaves the area closed and not on its former table.
  close_area(a);
  std::unique_ptr<Table> t;
  OpenMode mode{shared, read_only};
  Status s;
  if (take_fault(Fault::open, fault_name(path))) {
    s = table_error(err::open_injected, path);
  } else if (engine.kind == DataKind::dbf) {
    s = open_dbf(path, mode, &t);
  } else {
    std::vector<FieldDef> fields;
    std::string letters;
    // A structure remembered in this process wins over the caller's fields. The engine's letters
    // apply only to fallback fields; with a remembered structure letters stays empty and each
    // field's own type decides whether it takes a column.
    if (!known_text_structure(path, &fields)) {
      if (fallback_fields && !fallback_fields->empty()) {
        fields = *fallback_fields;
        if (engine.kind == DataKind::delimited) letters = engine.letters;
      } else {
        s = table_error(err::text_fields_unknown, path);
      }
    }
    if (!s) {
      int rs = 1;
      fields = text_layout(std::move(fields), letters, &rs);
      s = open_text(path, std::move(fields), engine.text, mode, &t);
    }
  }
  if (s) {
    // Other failures leave the flag as it was; a successful open or append clears it.
    if (s->os_code == 32) net_err_flag() = true;
    raise_table(*s, operation, engine.name);
    return false;
  }
  a.table = std::move(t);
  a.engine = engine;
  a.alias = alias;
  // The buffer must have the table's record size before go_top, which reads the first record into
  // it.
  a.buf.assign(static_cast<size_t>(a.table->record_size()), ' ');
  a.orders.clear();
  a.order = 0;
  a.found = false;
  net_err_flag() = false;
  go_top(a);
  return true;
}

// Returns true only if nothing failed to be written since the area was opened: an earlier
// write_failed counts even when this last flush and close succeed.
bool close_area(WorkArea& a, bool quiet) {
  if (!a.table) return true;
  bool whole = !a.write_failed;
  // Copied now because Finish clears the engine before the close error is raised with this name.
  std::string sub = subsystem_of(a);
  Status result;
  {
    // Closes and resets the area also when the flush's error block breaks out.
    struct Finish {
      WorkArea& a;
      Status* result;
      ~Finish() {
        if (a.table) {
          Status s = a.table->close();
          if (!*result) *result = s;
        }
        a.table.reset();
        a.engine = EngineUse{};
        a.alias.clear();
        a.buf.clear();
        a.orders.clear();
        a.order = 0;
        a.memos.clear();
        a.dirty = false;
        a.recno = 0;
        a.eof = a.bof = true;
        a.found = false;
        a.write_failed = false;
      }
    } finish{a, &result};
    // Finish runs at the end of this block, so result is set by the time it is tested below, and a
    // close error is raised when the area is already reset.
    if (quiet) flush_quiet(a);
    else whole = flush(a) && whole;
  }
  if (result) {
    whole = false;
    if (!quiet) raise_table(*result, "DBCLOSEAREA", sub);
  }
  return whole;
}

void close_all_areas(bool quiet) {
  for (auto& w : the_set().areas)
    if (w && w->used()) close_area(*w, quiet);
}

bool flush(WorkArea& a) {
  if (!a.table || !a.dirty) return true;
  // Cleared before anything can raise: an error block that moves in this area calls flush again,
  // and must not write the same record a second time. It also means that a failed write is not
  // tried again.
  a.dirty = false;
  // The phantom record has no place in the table, so its changes are dropped and count as no
  // failure.
  if (a.eof) {
    a.memos.clear();
    return true;
  }
  if (take_fault(Fault::write, a.alias)) {
    a.memos.clear();
    a.write_failed = true;
    raise_area(a, err::write_injected, "DBCOMMIT");
    return false;
  }
  // The record is written before a memo's failure is raised: an error block that
  // breaks out (as at the end of a program) loses no more than that memo.
  std::vector<TableError> failed;
  for (auto& [i, text] : a.memos) {
    const FieldDef& f = a.table->fields()[static_cast<size_t>(i)];
    if (Status s = a.table->write_memo(f, a.buf.data(), text)) failed.push_back(std::move(*s));
  }
  a.memos.clear();
  Status written = a.table->write(a.recno, a.buf.data());
  // Orders follow the table, so keys change only once the record itself is written.
  if (!written) update_keys(a);
  if (written) failed.push_back(std::move(*written));
  if (failed.empty()) return true;
  // Stays set until the area closes, so that close_area can report the loss.
  a.write_failed = true;
  for (const TableError& e : failed) raise_table(e, "DBCOMMIT", subsystem_of(a));
  return false;
}

void go_top(WorkArea& a) {
  if (!a.table) return;
  flush(a);
  refresh(a);
  a.found = false;
  // If no record is visible, the area ends on the phantom with both bof and eof true.
  if (scan(a, first_of(a), true)) {
    a.bof = a.eof = false;
  } else {
    phantom(a);
    a.bof = true;
  }
}

void go_bottom(WorkArea& a) {
  if (!a.table) return;
  flush(a);
  refresh(a);
  a.found = false;
  // Walks back from the end past hidden records; an empty result is treated as in go_top.
  if (scan(a, last_of(a), false)) {
    a.bof = a.eof = false;
  } else {
    phantom(a);
    a.bof = true;
  }
}

void go_to(WorkArea& a, int64_t recno) {
  if (!a.table) return;
  flush(a);
  a.found = false;
  if (a.table->shared()) a.table->drop_reads();  // a jump reads the file as it is now
  // Another user may have added records, so the count is brought up to date before recno is taken
  // to be past the end.
  if (recno > static_cast<int64_t>(a.table->count())) refresh(a);
  // No visibility test is made, so a jump can land on a deleted record even while SET DELETED
  // hides it. With 5 records, 7 or 0 goes to the phantom at 6, with bof false.
  if (recno >= 1 && recno <= static_cast<int64_t>(a.table->count())) {
    if (load(a, static_cast<uint32_t>(recno))) a.bof = false;
  } else {
    phantom(a);
    a.bof = a.table->count() == 0;
  }
}

void skip(WorkArea& a, int64_t n) {
  if (!a.table) return;
  flush(a);
  a.found = false;
  // Skipping by zero reads the current record again, which shows changes made by others; on the
  // phantom it recomputes recno from the refreshed count.
  if (n == 0) {
    refresh(a);
    if (!a.eof) load(a, a.recno);
    else phantom(a);
    return;
  }
  if (n > 0) {
    a.bof = false;
    for (int64_t i = 0; i < n && !a.eof; ++i) {
      uint32_t r = next_of(a, a.recno);
      // When a shared table seems to end here, it is refreshed and asked once more, so records
      // just added by others are reached and not taken for end of file.
      if (!r && a.table->shared()) {
        refresh(a);
        r = next_of(a, a.recno);
      }
      if (!scan(a, r, true)) {
        phantom(a);
        break;
      }
    }
    return;
  }
  for (int64_t i = 0; i > n; --i) {
    bool at_end = a.eof;
    // From the phantom, the first step back goes to the last record of the order. prev_of cannot
    // be used there, since the phantom's number is in no order.
    uint32_t r = at_end ? (refresh(a), last_of(a)) : prev_of(a, a.recno);
    if (scan(a, r, false)) {
      a.eof = false;
      a.bof = false;
      continue;
    }
    // Nothing before: stay on the first visible record, at the beginning of file.
    if (!scan(a, first_of(a), true)) phantom(a);
    // Set after the scan: on record 1, a skip of -1 loads record 1 again with bof true and eof
    // false. Both are true only if the area ended on the phantom.
    a.bof = true;
    break;
  }
}

bool append_blank(WorkArea& a, bool release_locks) {
  if (!a.table) {
    raise_area(a, err::no_table, "DBAPPEND");
    return false;
  }
  if (a.table->read_only()) {
    raise_area(a, err::readonly, "DBAPPEND");
    return false;
  }
  // The blank record is about to overwrite the buffer, so the current record has to be written
  // first.
  flush(a);
  if (release_locks) a.table->unlock_all();
  blank_record(a.buf.data(), static_cast<int>(a.buf.size()));
  uint32_t r = 0;
  if (Status s = a.table->append(a.buf.data(), &r)) {
    phantom(a);
    a.write_failed = true;
    raise_table(*s, "DBAPPEND", subsystem_of(a));
    return false;
  }
  // recno and eof must describe the new record before update_keys, which returns at once on eof
  // and files the keys under recno.
  a.recno = r;
  a.eof = a.bof = false;
  a.found = false;
  a.dirty = false;
  a.memos.clear();
  net_err_flag() = false;
  update_keys(a);
  return true;
}

uint32_t last_rec(WorkArea& a) {
  if (!a.table) return 0;
  // On a shared table the count includes records that others have added.
  refresh(a);
  return a.table->count();
}

bool set_deleted(WorkArea& a, bool deleted, std::string_view operation) {
  if (!a.table) {
    raise_area(a, err::no_table, operation);
    return false;
  }
  if (a.eof) return false;
  if (a.table->read_only()) {
    raise_area(a, err::readonly, operation);
    return false;
  }
  char mark = deleted ? '*' : ' ';
  // Only the buffer changes here; the mark reaches the table with the next flush. An equal mark
  // does not make the record dirty, which avoids a needless write.
  if (a.buf[0] != mark) {
    a.buf[0] = mark;
    a.dirty = true;
  }
  return true;
}

bool commit_area(WorkArea& a) {
  if (!a.table) return true;
  if (take_fault(Fault::commit, a.alias)) {
    a.write_failed = true;
    raise_area(a, err::commit_injected, "DBCOMMIT");
    return false;
  }
  // The record buffer goes to the table first, otherwise the commit would miss the latest changes.
  if (!flush(a)) return false;
  if (Status s = a.table->commit(true)) {
    a.write_failed = true;
    raise_table(*s, "DBCOMMIT", subsystem_of(a));
    return false;
  }
  return true;
}

void rollback_area(WorkArea& a) {
  if (!a.table) return;
  // Undoes only what is still in the buffer and the pending memos; a record that was already
  // flushed stays as written.
  a.memos.clear();
  a.dirty = false;
  if (!a.eof) load(a, a.recno);
}

// Returns a position counted from 1, and 0 for an unknown or blank name or a closed area. Blanks
// around the name are ignored, and the stored names are compared as they are.
int field_pos(const WorkArea& a, std::string_view name) {
  if (!a.table) return 0;
  size_t b = name.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0;
  size_t e = name.find_last_not_of(' ');
  std::string n = upper(name.substr(b, e - b + 1));
  const auto& fs = a.table->fields();
  for (size_t i = 0; i < fs.size(); ++i)
    if (fs[i].name == n) return static_cast<int>(i) + 1;
  return 0;
}

Value field_get(WorkArea& a, int pos) {
  if (!a.table || pos < 1 || pos > a.field_count()) return Value();
  const FieldDef& f = a.table->fields()[static_cast<size_t>(pos) - 1];
  if (f.type != 'M') return decode_field(f, a.buf.data());
  if (a.eof) return Value::str("");
  // A memo put but not yet flushed is not in the table, so its pending text is looked up first.
  // Pending memos are keyed from 0: position 1 is key 0.
  auto it = a.memos.find(pos - 1);
  if (it != a.memos.end()) return Value::str(it->second);
  std::string text;
  if (Status s = a.table->read_memo(f, a.buf.data(), &text)) {
    raise_table(*s, "FIELDGET", subsystem_of(a));
    return Value::str("");
  }
  return Value::str(std::move(text));
}

bool field_put(WorkArea& a, int pos, const Value& v0, std::string_view operation) {
  if (!a.table) {
    raise_area(a, err::no_table, operation);
    return false;
  }
  if (pos < 1 || pos > a.field_count()) return false;
  if (a.eof) return false;  // the phantom record takes no values
  // From here on v is the value behind any reference, so the type checks and the error arguments
  // see that value.
  Value v = v0.deref();
  const FieldDef& f = a.table->fields()[static_cast<size_t>(pos) - 1];
  if (a.table->read_only()) {
    raise_area(a, err::readonly, operation, Value::array({v}));
    return false;
  }
  if (f.type == 'M') {
    if (!v.is_str()) {
      raise_area(a, {err::memo_takes_character, f.name}, operation, Value::array({v}));
      return false;
    }
    // The text waits here until a flush passes it to write_memo; load, phantom and rollback_area
    // discard it.
    a.memos[pos - 1] = v.as_str();
    a.dirty = true;
    return true;
  }
  switch (encode_field(f, v, a.buf.data())) {
    case PutResult::ok:
      a.dirty = true;
      return true;
    case PutResult::type_mismatch:
      raise_area(a, {err::field_wrong_type, f.name, std::string(1, f.type), std::string(1, v.letter())}, operation,
                 Value::array({v}));
      return false;
    case PutResult::too_wide:
      raise_area(a, {err::value_too_wide, f.name}, operation, Value::array({v}));
      return false;
  }
  return false;
}

bool field_put_from(WorkArea& a, int pos, const FieldDef& from, const char* rec, std::string_view operation) {
  // Copies raw bytes between fields of like type without making a Value. Whatever fails this test,
  // or matches no case inside, goes through decode_field and field_put, which also raises the
  // errors.
  if (a.table && pos >= 1 && pos <= a.field_count() && !a.eof && !a.table->read_only() && from.size > 0) {
    const FieldDef& f = a.table->fields()[static_cast<size_t>(pos) - 1];
    const char* p = rec + from.offset;
    char* q = a.buf.data() + f.offset;
    if (f.type == 'C' && from.type == 'C') {
      // From size 10 to size 6 the last four characters are cut without an error; from 6 to 10,
      // four blanks are added.
      const size_t n = static_cast<size_t>(std::min(from.size, f.size));
      std::memcpy(q, p, n);
      std::memset(q + n, ' ', static_cast<size_t>(f.size) - n);
      a.dirty = true;
      return true;
    }
    if (f.type == 'L' && from.type == 'L') {
      // Any other byte, a blank included, becomes 'F'.
      if (f.size >= 1) *q = *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y' ? 'T' : 'F';
      a.dirty = true;
      return true;
    }
    if (f.type == 'D' && from.type == 'D' && from.size >= 8) {
      if (f.size >= 8) {
        if (valid_date_digits(p)) std::memcpy(q, p, 8);
        else std::memset(q, ' ', 8);  // what the empty date writes
      }
      a.dirty = true;
      return true;
    }
    // Size and decimals must both agree, as the bytes are only valid for a field of the same
    // shape.
    if (f.type == 'N' && from.type == 'N' && f.size == from.size && f.dec == from.dec) {
      const std::string_view bytes(p, static_cast<size_t>(from.size));
      // Other tools write numbers this field's decimals cannot hold again
      // ("1.3945052E+02" in an N13.3): those bytes go as they are.
      if (canonical_number(bytes, from.dec)) std::memcpy(q, p, bytes.size());
      else store_number_text(f, bytes, a.buf.data());
      a.dirty = true;
      return true;
    }
  }
  return field_put(a, pos, decode_field(from, rec), operation);
}

bool create_order(WorkArea& a, std::string_view name, std::string_view tag, std::string_view key_text, Value block,
                  bool unique) {
  if (!a.table) {
    raise_area(a, err::no_table, "ORDCREATE");
    return false;
  }
  // Without a block the key text is compiled, with this area selected.
  if (block.is_nil()) {
    AreaGuard guard(a.number);
    block = compile_block(key_text);
    if (!block.is_block()) return false;
  }
  if (!block.is_block()) {
    raise_area(a, err::order_key_not_block, "ORDCREATE", Value::array({block}));
    return false;
  }
  // Building loads every record into the buffer, which would lose a pending change.
  if (!flush(a)) return false;
  // Zero stands for the phantom record, so Restore knows not to load a number.
  const uint32_t saved = a.eof ? 0 : a.recno;
  struct Restore {
    WorkArea& a;
    uint32_t saved;
    // Runs on every way out, including a key block that breaks out, and returns the area to the
    // record it stood on.
    ~Restore() {
      if (!a.table) return;
      if (saved && saved <= a.table->count()) load(a, saved);
      else phantom(a);
    }
  } restore{a, saved};
  AreaGuard guard(a.number);
  auto o = std::make_unique<Order>();
  o->name = std::string(name);
  std::string t = upper(tag.empty() ? name : tag);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Without a name or tag, the third order of an area becomes "ORDER3".
  o->tag = t.empty() ? "ORDER" + std::to_string(a.orders.size() + 1) : t;
  o->key_text = std::string(key_text);
  o->block = block;
  o->unique = unique;
  // The key type is taken from the blank record, so an order can be made on an empty table; each
  // real record must then give the same type.
  phantom(a);
  std::string key;
  if (!encode_key(eval(block, {}), &o->key_type, &key)) {
    raise_area(a, err::order_key_no_type, "ORDCREATE");
    return false;
  }
  const uint32_t n = a.table->count();
  o->reserve(n);
  for (uint32_t r = 1; r <= n; ++r) {
    if (!load(a, r)) return false;
    char type = 0;
    if (!encode_key(eval(block, {}), &type, &key) || type != o->key_type) {
      raise_area(a, {err::order_key_mixed, r}, "ORDCREATE");
      return false;
    }
    o->put_key(r, key);
  }
  // Comes after all keys are in. The new order is still local up to here, so a failure above
  // leaves the area's orders untouched.
  o->build();
  for (size_t i = 0; i < a.orders.size(); ++i) {
    // An order with the same tag is replaced in its place, so the numbers of the other orders do
    // not shift.
    if (a.orders[i]->tag == o->tag) {
      a.orders[i] = std::move(o);
      a.order = static_cast<int>(i) + 1;
      return true;
    }
  }
  a.orders.push_back(std::move(o));
  a.order = static_cast<int>(a.orders.size());
  return true;
}

bool seek(WorkArea& a, const Value& key, bool soft, bool last) {
  if (!a.table) {
    raise_area(a, err::no_table, "DBSEEK");
    return false;
  }
  flush(a);
  Order* o = controlling(a);
  if (!o) {
    raise_area(a, err::no_order, "DBSEEK", Value::array({key}));
    return false;
  }
  char t = 0;
  std::string k;
  if (!encode_key(key, &t, &k) || t != o->key_type) {
    raise_area(a, err::seek_key_wrong_type, "DBSEEK", Value::array({key}));
    return false;
  }
  const bool exact = setting_on(set_id::exact);
  // k keeps trailing blanks for the inexact match, while kt drops them for SET EXACT.
  std::string kt = k;
  if (t == 'C')
    while (!kt.empty() && kt.back() == ' ') kt.pop_back();
  auto matches = [&](std::string_view stored) {
    if (t != 'C') return stored == k;
    // Without SET EXACT the stored key need only begin with k, so "SMI" finds "SMITH". With it,
    // both sides must be equal apart from trailing blanks.
    if (!exact) return stored.compare(0, k.size(), k) == 0 && stored.size() >= k.size();
    size_t n = stored.size();
    while (n > 0 && stored[n - 1] == ' ') --n;
    return stored.compare(0, n, kt) == 0 && n == kt.size();
  };
  a.found = false;
  a.bof = false;
  const size_t n = o->seq().size();
  if (last) {
    // j is one past the last candidate, and the loop walks back from there over matching but
    // hidden records. For other types the largest record number is passed so that the bound falls
    // behind equal keys, where 0 would put it before them.
    size_t j = t == 'C' ? o->upper_bound_prefix(exact ? kt : k) : o->lower_bound(k, 0xFFFFFFFFu);
    while (j > 0) {
      const std::string_view stored = o->key(o->seq()[j - 1]);
      if (!matches(stored)) {
        // Under SET EXACT longer keys of the same start sort after the last match.
        if (t == 'C' && exact && stored.substr(0, kt.size()) == kt) {
          // Seeking "AB" exactly with stored keys "AB" and "ABC" starts behind "ABC", which has to
          // be passed over to reach "AB".
          --j;
          continue;
        }
        break;
      }
      if (!load(a, at_index(a, *o, j - 1))) return false;
      if (visible(a)) {
        a.found = true;
        return true;
      }
      --j;
    }
  }
  // Also reached when the backward walk found nothing visible; it then serves to find the place
  // for a soft seek.
  size_t i = o->lower_bound(t == 'C' && exact ? kt : k, 0);
  while (i < n) {
    if (!load(a, at_index(a, *o, i))) return false;
    if (visible(a)) break;
    ++i;
  }
  // The loop above may have passed hidden records, so the key is tested at the place where it
  // stopped.
  if (i < n && matches(o->key(o->seq()[i]))) {
    a.found = true;
    return true;
  }
  // With keys 10, 20, 30, a soft seek for 25 stays on 30 and still returns false; a plain one goes
  // to the phantom. If no visible record is left (i == n), both do.
  if (!(soft && i < n)) phantom(a);
  return false;
}

namespace {

// Keeps numbers and not pointers, and looks the area up on each use. A reference therefore
// outlives the table: once the area is closed it reads as an empty Value, and after another open
// it addresses the new table's field.
struct FieldRef final : RefTarget {
  FieldRef(int area, int pos) : area(area), pos(pos) {}
  Value get() const override {
    WorkArea* a = area_at(area);
    return a ? field_get(*a, pos) : Value();
  }
  void set(Value v) override {
    if (WorkArea* a = area_at(area)) field_put(*a, pos, v, "FIELDPUT");
  }
  int area, pos;
};

// Zero or a negative number stands for the current area.
WorkArea* hook_area(int area) { return area_at(area <= 0 ? current_area_number() : area); }

struct Hooks final : WorkAreaHooks {
  int current_area() override { return current_area_number(); }
  int select_area(int area) override {
    int previous = current_area_number();
    select_area_number(area);
    return previous;
  }
  int area_of_alias(std::string_view alias) override { return area_of(alias); }
  int field_pos(int area, std::string_view name) override {
    WorkArea* a = hook_area(area);
    return a ? tables::field_pos(*a, name) : 0;
  }
  Value field_get(int area, int pos) override {
    WorkArea* a = hook_area(area);
    return a ? tables::field_get(*a, pos) : Value();
  }
  void field_put(int area, int pos, Value v) override {
    if (WorkArea* a = hook_area(area)) tables::field_put(*a, pos, v, "FIELDPUT");
  }
  Rc<RefTarget> field_ref(int area, int pos) override {
    // The current area is fixed now, so selecting another area later does not redirect the
    // reference.
    int n = area <= 0 ? current_area_number() : area;
    return Rc<RefTarget>(new FieldRef(n, pos));
  }
  char field_type(int area, int pos) override {
    WorkArea* a = hook_area(area);
    // A blank says that there is no such field or no open table.
    if (!a || !a->table || pos < 1 || pos > a->field_count()) return ' ';
    return a->table->fields()[static_cast<size_t>(pos) - 1].type;
  }
};

}  // namespace

WorkAreaHooks* table_hooks() {
  // One object serves all threads, since it has no data of its own and reaches the calling
  // thread's areas through the_set. Callers must not delete it.
  static Hooks hooks;
  return &hooks;
}

}  // namespace cvn::tables
