// Injected faults.
#include "platform/tables/faults.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/runtime/symbols.h"

namespace cvn::tables {

namespace {
// Counts pending failures by operation kind and upper-cased name under one mutex: inject_fault
// adds to a count, and a matching take_fault uses one up.
struct Faults {
  std::mutex mutex;
  std::map<std::pair<int, std::string>, int> pending;
};
Faults& faults() {
  static auto* f = new Faults;
  return *f;
}
}  // namespace

void inject_fault(Fault kind, std::string_view name, int times) {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  f.pending[{static_cast<int>(kind), upper(name)}] += times;
}

void clear_faults() {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  f.pending.clear();
}

bool take_fault(Fault kind, std::string_view name) {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  // With nothing injected, this answers before any key is built.
  if (f.pending.empty()) return false;
  auto it = f.pending.find({static_cast<int>(kind), upper(name)});
  if (it == f.pending.end() || it->second <= 0) return false;
  // The entry goes with its last fault, which lets the map become empty again.
  if (--it->second == 0) f.pending.erase(it);
  return true;
}

std::string fault_name(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "/d/a.b.dbf" gives "a.b".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace cvn::tables
