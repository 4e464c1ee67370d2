// The database engine registry and the Dbe* built-ins.
#include "platform/tables/engines.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/symbols.h"

namespace cvn::tables {

namespace {

// Keeps one process-wide registry of loaded engines and their information items behind a mutex,
// and serves it to programs through the Dbe* built-ins and to work areas through engine_for_use. A
// built engine owns no items: lookups go from its name to its data or order component and then to
// that base engine's items. DbeInfo, DbeSetDefault and engine_for_use reach the default name and
// the items through default_name and items_of, which give a thread inside an OwnEngineSettings
// scope its own copies. The scope's destructor publishes the differences. The list of loaded
// engines has no such copies.
enum class Kind { dbf, order, sdf, delimited, compound };

struct Engine {
  std::string name;
  Kind kind = Kind::dbf;
  bool flag = false;  // what DbeList answers beside the name
  // Held by name, not by pointer, because loading and unloading move the elements of
  // Registry::loaded. Both are empty for a base engine.
  std::string data, order;  // components of a built engine
};

struct Base {
  const char* name;
  Kind kind;
};
const Base kBases[] = {
    {"DBFDBE", Kind::dbf}, {"NTXDBE", Kind::order}, {"SDFDBE", Kind::sdf}, {"DELDBE", Kind::delimited}};

// The mutex guards every other member and is not recursive: code that holds it must not call a
// function that locks it again, such as default_engine.
struct Registry {
  std::mutex mutex;
  std::vector<Engine> loaded;
  std::string default_name;
  // Upper-case names that dbe_load refuses. An engine that is already loaded stays usable.
  std::set<std::string> unavailable;
  std::map<std::string, std::map<int, Value>> items;  // by base engine name
};

// Allocated once and never deleted, so code that runs during static destruction still finds a live
// mutex.
Registry& reg() {
  static auto* r = new Registry;
  return *r;
}

}  // namespace

// An engine's items enter both maps together on first use, so a later difference between the maps
// is a change made inside the scope.
struct OwnEngineSettings::Copies {
  std::string default_name;
  std::map<std::string, std::map<int, Value>> items;  // copied on first use
  // What the copies started from: what differs at the end is published.
  std::string start_default;
  std::map<std::string, std::map<int, Value>> start_items;
};

namespace {

// The innermost live scope of this thread, null outside any scope. The OwnEngineSettings object
// owns what it points to.
thread_local OwnEngineSettings::Copies* t_own = nullptr;

// The default engine as this thread sees it. Registry lock held.
std::string& default_name(Registry& r) { return t_own ? t_own->default_name : r.default_name; }

// The items of a base engine as this thread sees them. Registry lock held.
std::map<int, Value>& items_of(Registry& r, const std::string& base) {
  if (!t_own) return r.items[base];
  auto it = t_own->items.find(base);
  if (it == t_own->items.end()) {
    it = t_own->items.emplace(base, r.items[base]).first;
    // Nobody has written to the new copy yet, so this records the values from before the caller's
    // change.
    t_own->start_items.emplace(base, it->second);
  }
  return it->second;
}

// Order engines get only the name and version, and the item numbers set here are the ones DbeInfo
// can later read or change.
std::map<int, Value> initial_items(const std::string& name, Kind kind) {
  std::map<int, Value> m;
  m[dbe_item::name] = Value::str(name);
  m[dbe_item::version] = Value::str("1.00");
  switch (kind) {
    case Kind::dbf:
      m[dbe_item::types] = Value::str("CDLMN");
      break;
    case Kind::sdf:
      m[dbe_item::types] = Value::str("CDLN");
      m[dbe_item::text_1001] = Value::str("txt");
      m[dbe_item::end_mark] = Value::logical(false);
      break;
    case Kind::delimited:
      m[dbe_item::types] = Value::str("CDLN");
      m[dbe_item::text_1001] = Value::integer(3);
      m[dbe_item::separator] = Value::str(",");
      m[dbe_item::delimiter] = Value::str("\"");
      m[dbe_item::letters] = Value::str("");
      break;
    default:
      break;
  }
  return m;
}

const Base* find_base(const std::string& name) {
  for (const Base& b : kBases)
    if (name == b.name) return &b;
  return nullptr;
}

// The pointer is good only while the lock is held and until loaded next grows or shrinks. The
// comparison is exact, so callers pass names through trimmed_upper first.
Engine* find_loaded(Registry& r, const std::string& name) {
  for (Engine& e : r.loaded)
    if (e.name == name) return &e;
  return nullptr;
}

// Strips spaces only, at both ends: " dbfdbe " becomes "DBFDBE", and an all-blank name becomes "".
std::string trimmed_upper(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return upper(s.substr(b, e - b + 1));
}

// The name of the engine serving component `comp` of `e` (its items), "" for none.
std::string component_of(Registry& r, const Engine& e, int comp) {
  // For DBFNTX built from DBFDBE and NTXDBE, component 1 is DBFDBE and 2 is NTXDBE. A base engine
  // answers with its own name for the one component it can serve.
  if (e.kind == Kind::compound) {
    if (comp == 1) return e.data;
    if (comp == 2) return e.order;
    return "";
  }
  if (comp == 1 && e.kind != Kind::order) return e.name;
  if (comp == 2 && e.kind == Kind::order) return e.name;
  (void)r;
  return "";
}

Value dbe_load(Call& c) {
  Value name = c.arg(1);
  if (!name.is_str()) {
    raise_args_of("DBELOAD", c, err::arg_type);
    return Value::logical(false);
  }
  std::string n = trimmed_upper(name.as_str());
  bool flag = c.arg(2).as_log();
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  // Loading twice succeeds without a second entry, and the flag of the first load stays.
  if (find_loaded(r, n)) return Value::logical(true);
  const Base* b = find_base(n);
  if (!b || r.unavailable.count(n)) return Value::logical(false);
  r.loaded.push_back(Engine{n, b->kind, flag, "", ""});
  // Items outlive an unload, so values set through DbeInfo are still there when the engine is
  // loaded again.
  if (!r.items.count(n)) r.items[n] = initial_items(n, b->kind);
  // The first data engine loaded becomes the default. An order engine cannot, as it has no records
  // to open.
  if (r.default_name.empty() && b->kind != Kind::order) r.default_name = n;
  return Value::logical(true);
}

Value dbe_unload(Call& c) {
  Value name = c.arg(1);
  if (!name.is_str()) {
    raise_args_of("DBEUNLOAD", c, err::arg_type);
    return Value::logical(false);
  }
  std::string n = trimmed_upper(name.as_str());
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  for (auto it = r.loaded.begin(); it != r.loaded.end(); ++it) {
    if (it->name != n) continue;
    // Erasing invalidates the iterator, hence the return within the loop. Built engines that use
    // this one keep working: they hold its name, and its items stay in the registry.
    r.loaded.erase(it);
    // Leaves no default until a later load, build or DbeSetDefault names one.
    if (r.default_name == n) r.default_name.clear();
    return Value::logical(true);
  }
  return Value::logical(false);
}

Value dbe_build(Call& c) {
  Value nv = c.arg(1), dv = c.arg(2), ov = c.arg(3);
  if (!nv.is_str() || !dv.is_str() || !ov.is_str()) return Value::logical(false);
  std::string n = trimmed_upper(nv.as_str()), d = trimmed_upper(dv.as_str()), o = trimmed_upper(ov.as_str());
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  Engine* de = find_loaded(r, d);
  Engine* oe = find_loaded(r, o);
  if (n.empty() || !de || !oe || de->kind != Kind::dbf || oe->kind != Kind::order) return Value::logical(false);
  // Building the same name again from the same components succeeds and just makes it the default;
  // other components under a taken name are refused.
  if (Engine* e = find_loaded(r, n)) {
    if (e->kind != Kind::compound || e->data != d || e->order != o) return Value::logical(false);
  } else {
    // A base engine's name is refused even while that engine is not loaded, else a later DbeLoad
    // of it would find the built one and report success.
    if (find_base(n)) return Value::logical(false);
    // May move the elements, so de and oe must not be used after this.
    r.loaded.push_back(Engine{n, Kind::compound, false, d, o});
  }
  r.default_name = n;  // a built engine serves as the default from now on
  return Value::logical(true);
}

Value dbe_list(Call&) {
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  std::vector<Value> out;
  for (const Engine& e : r.loaded) out.push_back(Value::array({Value::str(e.name), Value::logical(e.flag)}));
  return Value::array(std::move(out));
}

Value dbe_set_default(Call& c) {
  Value v = c.arg(1);
  Registry& r = reg();
  std::string previous;
  {
    // The lock ends with this block, so raise below runs without it and whatever it leads to can
    // call Dbe* functions again.
    std::lock_guard lock(r.mutex);
    previous = default_name(r);
    // Without an argument the call is a plain query.
    if (v.is_nil()) return Value::str(previous);
    if (v.is_str()) {
      std::string n = trimmed_upper(v.as_str());
      Engine* e = find_loaded(r, n);
      // An order engine falls through to the same error as a name that is not loaded.
      if (e && e->kind != Kind::order) {
        default_name(r) = n;
        return Value::str(previous);
      }
    }
  }
  if (!v.is_str()) {
    raise_args_of("DBESETDEFAULT", c, err::arg_type);
  } else {
    raise({err::engine_not_loaded, v.as_str()}, {.operation = "DBESETDEFAULT", .args = Value::array({v})});
  }
  return Value::str(previous);
}

// Items without a rule here pass. The name, version and types never get this far, since dbe_info
// returns before checking them.
bool valid_item_value(Kind kind, int item, const Value& v) {
  switch (kind) {
    case Kind::sdf:
      if (item == dbe_item::text_1001) return v.is_str();
      if (item == dbe_item::end_mark) return v.is_log();
      return true;
    case Kind::delimited:
      if (item == dbe_item::text_1001) return v.is_num() && v.as_int() >= 1 && v.as_int() <= 3;
      if (item == dbe_item::separator) return v.is_str() && v.len() == 1;
      // An empty delimiter is allowed and turns delimiting off, whereas the separator must be
      // exactly one character.
      if (item == dbe_item::delimiter) return v.is_str() && v.len() <= 1;
      if (item == dbe_item::letters) return v.is_str();
      return true;
    default:
      return true;
  }
}

// Answers the value from before the call, also when the third argument replaces it.
Value dbe_info(Call& c) {
  Value comp = c.arg(1), item = c.arg(2), value = c.arg(3);
  if (!comp.is_num() || !item.is_num()) {
    raise_args_of("DBEINFO", c, err::arg_type);
    return Value();
  }
  int ci = static_cast<int>(comp.as_int()), ii = static_cast<int>(item.as_int());
  Registry& r = reg();
  // Set under the lock and acted on after it, so that raise is not called with the mutex held.
  bool bad_value = false;
  Value old;
  {
    std::lock_guard lock(r.mutex);
    Engine* e = find_loaded(r, default_name(r));
    if (!e) return Value();
    std::string base = component_of(r, *e, ci);
    if (base.empty()) return Value();
    auto& items = items_of(r, base);
    // With DBFNTX as default, component 1 answers "DBFNTX" itself, while component 2 answers
    // "NTXDBE".
    if (ii == dbe_item::name) return Value::str(ci == 1 ? e->name : base);
    auto it = items.find(ii);
    // An unknown item answers nil and is not created, even when a value is given.
    if (it == items.end()) return Value();
    old = it->second;
    // A new value for a read-only item is ignored without an error.
    if (value.is_nil() || ii == dbe_item::version || ii == dbe_item::types) return old;
    const Base* b = find_base(base);
    if (!b || !valid_item_value(b->kind, ii, value)) bad_value = true;
    else it->second = value;
  }
  if (bad_value) raise_args_of("DBEINFO", c, err::arg_value);
  return old;
}

}  // namespace

bool engine_for_use(std::string_view name, EngineUse* out, TableError* err) {
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  // Only a truly empty name means the default; a name of blanks trims to "" and gets the no-engine
  // error.
  std::string n = name.empty() ? default_name(r) : trimmed_upper(std::string(name));
  Engine* e = n.empty() ? nullptr : find_loaded(r, n);
  if (!e || e->kind == Kind::order) {
    *err = n.empty() ? TableError{err::no_engine_loaded, 0, {}} : TableError{{err::engine_not_loaded, n}, 0, {}};
    return false;
  }
  EngineUse u;
  u.name = e->name;
  std::string base = e->kind == Kind::compound ? e->data : e->name;
  u.orders = e->kind == Kind::compound;
  const Base* b = find_base(base);
  Kind k = b ? b->kind : Kind::dbf;
  // A built engine uses the items of its data component, so a change made through either shows in
  // both.
  auto& items = items_of(r, base);
  auto item = [&](int i) { auto it = items.find(i); return it == items.end() ? Value() : it->second; };
  if (k == Kind::dbf) {
    u.kind = DataKind::dbf;
    u.ext = "dbf";
  } else if (k == Kind::sdf) {
    u.kind = DataKind::sdf;
    // Leading dots go, so ".txt" and "txt" both give "txt".
    std::string ext = item(dbe_item::text_1001).as_str();
    while (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    u.ext = ext;
    u.text.delimited = false;
    u.text.end_mark = item(dbe_item::end_mark).as_log();
  } else {
    u.kind = DataKind::delimited;
    u.ext = "txt";
    u.text.delimited = true;
    Value re = item(dbe_item::text_1001);
    u.text.record_end = re.is_num() ? static_cast<int>(re.as_int()) : 3;
    std::string sep = item(dbe_item::separator).as_str();
    u.text.separator = sep.empty() ? "," : sep;
    std::string del = item(dbe_item::delimiter).as_str();
    // -1 stands for no delimiter. The cast keeps a character above 0x7F from turning negative and
    // being mistaken for it.
    u.text.delimiter = del.empty() || del[0] == '\0' ? -1 : static_cast<unsigned char>(del[0]);
    u.letters = item(dbe_item::letters).as_str();
  }
  *out = std::move(u);
  return true;
}

std::string default_engine() {
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  return default_name(r);
}

OwnEngineSettings::OwnEngineSettings() : copies_(new Copies), outer_(t_own) {
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  // t_own still points at the enclosing scope here, so a nested scope starts from that scope's
  // default. Switching t_own has to come last.
  copies_->default_name = default_name(r);
  copies_->start_default = copies_->default_name;
  t_own = copies_;
}

// What the scope changed and did not put back becomes what everyone sees (or
// the enclosing scope's) once the command is over.
OwnEngineSettings::~OwnEngineSettings() {
  Registry& r = reg();
  {
    std::lock_guard lock(r.mutex);
    // Must come first: from here default_name and items_of resolve to the enclosing scope or the
    // registry, which is where the changes go. Scopes therefore have to end in reverse order, on
    // the thread that made them.
    t_own = outer_;
    if (copies_->default_name != copies_->start_default) default_name(r) = copies_->default_name;
    for (auto& [base, items] : copies_->items) {
      const std::map<int, Value>& start = copies_->start_items[base];
      for (auto& [item, value] : items) {
        auto was = start.find(item);
        // Written item by item, so what other threads set meanwhile in items this scope left alone
        // is kept.
        if (was == start.end() || !was->second.identical(value)) items_of(r, base)[item] = value;
      }
    }
  }
  delete copies_;
}

void reset_engines() {
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  r.loaded.clear();
  r.default_name.clear();
  r.unavailable.clear();
  // With the items gone, the next DbeLoad starts from initial_items again.
  r.items.clear();
}

void set_engine_available(std::string_view name, bool available) {
  Registry& r = reg();
  std::lock_guard lock(r.mutex);
  std::string n = upper(name);
  if (available) r.unavailable.erase(n);
  else r.unavailable.insert(n);
}

// The order matters: DBFDBE comes first and becomes the default, and DBEBUILD needs both its
// components loaded. It ends with DBFNTX as the default.
void load_standard_engines_impl() {
  call("DBELOAD", "DBFDBE", true);
  call("DBELOAD", "NTXDBE", true);
  call("DBELOAD", "DELDBE", false);
  call("DBELOAD", "SDFDBE", false);
  call("DBEBUILD", "DBFNTX", "DBFDBE", "NTXDBE");
}

// Must run before load_standard_engines_impl, which calls these by name.
void register_engine_functions() {
  define_builtin("DBELOAD", dbe_load, 2);
  define_builtin("DBEUNLOAD", dbe_unload, 1);
  define_builtin("DBEBUILD", dbe_build, 3);
  define_builtin("DBELIST", dbe_list, 0);
  define_builtin("DBESETDEFAULT", dbe_set_default, 1);
  define_builtin("DBEINFO", dbe_info, 3);
}

}  // namespace cvn::tables
