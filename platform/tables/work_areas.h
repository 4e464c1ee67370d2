// Work areas: per thread, numbered from 1, each an open table with its alias,
// record pointer and record buffer, deleted marks, orders and locks. The
// operations here raise runtime errors for the built-ins and the macro hooks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/runtime/work_area_hooks.h"
#include "platform/tables/engines.h"
#include "platform/tables/orders.h"
#include "platform/tables/table.h"

namespace cvn::tables {

inline constexpr int kMaxAreas = 65534;

struct WorkArea {
  int number = 0;
  std::string alias;  // upper case
  std::unique_ptr<Table> table;
  EngineUse engine;
  std::vector<char> buf;  // the current record (the phantom's blanks at end of file)
  uint32_t recno = 0;
  bool eof = true, bof = true, found = false;
  bool dirty = false;
  bool write_failed = false;  // a write of this opening failed (and was reported)
  std::map<int, std::string> memos;  // field index -> text not yet written
  std::vector<std::unique_ptr<Order>> orders;
  int order = 0;  // controlling order, 1-based; 0 natural order
  // Where the area stands in an order, valid while that order's stamp is
  // unchanged: a step from there takes no search.
  struct OrderCursor {
    uint64_t stamp = 0;
    size_t pos = 0;
    uint32_t recno = 0;
  } cursor;
  bool used() const { return table != nullptr; }
  int field_count() const { return table ? static_cast<int>(table->fields().size()) : 0; }
};

// This thread's areas.
int current_area_number();
WorkArea* area_at(int number);  // nullptr outside 1..kMaxAreas
WorkArea& current_area();
void select_area_number(int number);  // 1..kMaxAreas, else nothing
int lowest_free_area();
int area_of(std::string_view alias);  // 0 when no area of this thread has it
std::vector<int> used_areas();
bool& net_err_flag();

// Makes `number` current for the life of the guard.
class AreaGuard {
 public:
  explicit AreaGuard(int number);
  ~AreaGuard();
  AreaGuard(const AreaGuard&) = delete;
  AreaGuard& operator=(const AreaGuard&) = delete;
 private:
  int previous_;
};

// Raises a runtime error from a low-level failure; answers the error block's result.
Value raise_table(const TableError& e, std::string_view operation, std::string_view subsystem);

// Opening and closing.
// A text engine without a structure of its own for the file reads it by
// `fallback_fields` (the structure of the area current before the open).
bool open_area(WorkArea& a, const EngineUse& engine, const std::string& path, const std::string& alias, bool shared,
               bool read_only, std::string_view operation, const std::vector<FieldDef>* fallback_fields);
// Answers whether everything the area held reached the file and no write of
// this opening failed before.
bool close_area(WorkArea& a, bool quiet = false);
void close_all_areas(bool quiet);

// Records.
bool flush(WorkArea& a);
void go_top(WorkArea& a);
void go_bottom(WorkArea& a);
void go_to(WorkArea& a, int64_t recno);
void skip(WorkArea& a, int64_t n);
bool append_blank(WorkArea& a, bool release_locks);
uint32_t last_rec(WorkArea& a);
// Not hidden by SET DELETED (and not the phantom record).
bool record_visible(const WorkArea& a);
inline bool is_deleted(const WorkArea& a) { return !a.eof && !a.buf.empty() && a.buf[0] == '*'; }
bool set_deleted(WorkArea& a, bool deleted, std::string_view operation);
bool commit_area(WorkArea& a);
void rollback_area(WorkArea& a);

// Fields (1-based positions).
int field_pos(const WorkArea& a, std::string_view name);
Value field_get(WorkArea& a, int pos);
bool field_put(WorkArea& a, int pos, const Value& v, std::string_view operation);
// field_put of the value the non-memo field `from` holds in the record bytes `rec`:
// C into C and L into L carry their bytes over without making the value.
bool field_put_from(WorkArea& a, int pos, const FieldDef& from, const char* rec, std::string_view operation);

// Orders.
bool create_order(WorkArea& a, std::string_view name, std::string_view tag, std::string_view key_text, Value block,
                  bool unique);
bool seek(WorkArea& a, const Value& key, bool soft, bool last);

// The field and alias access the macro compiler uses.
WorkAreaHooks* table_hooks();

}  // namespace cvn::tables
