// ReadStatus: one read state per process in class variables, the choice of the
// next Get (settle), the stack of outer reads (save, restore) and mouse clicks.
#include "library/textmode/read_status.h"

#include <algorithm>
#include <cctype>

#include "library/frame/module_state.h"
#include "platform/runtime/object.h"

namespace cvn::lib {

namespace {

Value& cv(std::string_view member) { return read_state(member); }

Value arr() { return Value::array(std::vector<Value>{}); }
Value num(int64_t n) { return Value::integer(n); }
int64_t as_n(const Value& v) { return v.is_num() ? v.as_int() : 0; }

std::vector<Value>* items(const Value& a) {
  ArrayData* d = a.as_array();
  return d ? &d->items : nullptr;
}

size_t list_len() {
  auto* l = items(cv("getList"));
  return l ? l->size() : 0;
}

// The Get at a 1-based position of the list; NIL outside it.
Value get_at(int64_t pos) {
  auto* l = items(cv("getList"));
  if (!l || pos < 1 || static_cast<size_t>(pos) > l->size()) return Value();
  return (*l)[static_cast<size_t>(pos) - 1];
}

int64_t exit_state(const Value& g) {
  if (!g.is_object()) return 0;
  return as_n(get(g, "exitState"));
}

Value m_init_class(Call& c) {
  for (const char* m : {"updated", "killRead", "hitTop", "hitBottom"}) cv(m) = Value::logical(false);
  const FunctionEntry* set_mouse = find_function("SETMOUSE");
  cv("useAppEvent") = Value::logical(set_mouse && call_entry(*set_mouse, {}).as_log());
  cv("procName") = Value::str("");
  cv("readVar") = Value::str("");
  for (const char* m : {"procLine", "lastExitState", "lastPos", "thisPos", "nextPos"}) cv(m) = num(0);
  cv("getList") = arr();
  cv("lastStatus") = arr();
  return c.self();
}

// The saved variables: instance variable and the class variable it keeps.
constexpr std::pair<const char*, const char*> kSaved[] = {
    {"lKillRead", "killRead"},   {"lHitTop", "hitTop"},         {"lHitBottom", "hitBottom"},
    {"cProcName", "procName"},   {"nProcLine", "procLine"},     {"nLastExitState", "lastExitState"},
    {"nLastPos", "lastPos"},     {"nThisPos", "thisPos"},       {"aGetList", "getList"},
    {"cReadVar", "readVar"},     {"oActiveGet", "activeGet"},   {"oLastActiveGet", "lastActiveGet"},
};

Value m_save(Call& c) {
  Value rec = send(c.self(), "New");
  if (rec.is_object())
    for (auto [inst, cls] : kSaved) slot(rec, inst) = cv(cls);
  if (auto* l = items(cv("lastStatus"))) l->push_back(rec);
  else cv("lastStatus") = Value::array(std::vector<Value>{rec});
  for (const char* m : {"updated", "killRead", "hitTop", "hitBottom"}) cv(m) = Value::logical(false);
  for (const char* m : {"lastExitState", "nextPos", "thisPos", "lastPos", "procLine"}) cv(m) = num(0);
  cv("procName") = Value::str("");
  cv("readVar") = Value::str("");
  cv("activeGet") = Value();
  cv("lastActiveGet") = Value();
  return c.self();
}

Value m_restore(Call& c) {
  auto* l = items(cv("lastStatus"));
  if (!l || l->empty()) return c.self();
  Value rec = l->back();
  if (rec.is_object())
    for (auto [inst, cls] : kSaved) cv(cls) = slot(rec, inst);
  l = items(cv("lastStatus"));  // the copy above cannot change it, but stay safe
  if (l && !l->empty()) l->pop_back();
  return c.self();
}

bool read_exit() { return call("READEXIT").as_log(); }

Value m_settle(Call& c) {
  Value arg = c.arg(1);
  int64_t last_pos = as_n(cv("lastPos"));
  int64_t n = arg.is_num() ? arg.as_int() : 0;
  // A start position beyond the list counts as no usable position.
  bool first_call = last_pos == 0;
  bool usable = arg.is_num() && n >= 1 && !(last_pos > 0 && n > last_pos) &&
                !(first_call && static_cast<size_t>(n) > list_len());
  if (!usable) n = as_n(cv("thisPos"));
  // A read's start position is entered as a move down, whatever exit state the
  // Get kept from an earlier read; a refusal there then moves on down instead
  // of asking the same Get again and again.
  if (usable && first_call && as_n(cv("thisPos")) == 0) {
    cv("lastPos") = num(n);
    cv("hitTop") = Value::logical(false);
    cv("hitBottom") = Value::logical(false);
    cv("thisPos") = num(n);
    cv("lastExitState") = num(2);
    Value g = get_at(n);
    if (g.is_object()) put(g, "exitState", num(2));
    return c.self();
  }
  int64_t e = n == 0 ? 2 : exit_state(get_at(n));
  if (e == 7 || e == 6) {
    cv("thisPos") = num(0);
    return c.self();
  }
  if (e == 8) {
    e = as_n(cv("lastExitState"));
    if (e == 10) e = 2;
  } else {
    cv("lastPos") = num(n);
    cv("hitTop") = Value::logical(false);
    cv("hitBottom") = Value::logical(false);
  }
  int64_t pos = n;
  int64_t len = static_cast<int64_t>(list_len());
  switch (e) {
    case 9: pos = as_n(cv("nextPos")); cv("nextPos") = num(0); break;
    case 1: --pos; break;
    case 2: case 5: ++pos; break;
    case 3: pos = 1; cv("hitTop") = Value::logical(true); e = 2; break;
    case 4: pos = len; cv("hitBottom") = Value::logical(true); e = 1; break;
    case 10: {
      pos = 0;
      Value target = cv("lastActiveGet");
      if (auto* l = items(cv("getList")))
        for (size_t i = 0; i < l->size(); ++i)
          if ((*l)[i].identical(target) && !target.is_nil()) { pos = static_cast<int64_t>(i) + 1; break; }
      break;
    }
    default: break;
  }
  if (pos < 1) {
    if (!read_exit() && !cv("hitBottom").as_log()) {
      cv("hitTop") = Value::logical(true);
      pos = as_n(cv("lastPos"));
      e = 2;
    } else {
      pos = 0;
    }
  } else if (pos > len) {
    if (!read_exit() && e != 5 && !cv("hitTop").as_log()) {
      cv("hitBottom") = Value::logical(true);
      pos = as_n(cv("lastPos"));
      e = 1;
    } else {
      pos = 0;
    }
  }
  if (pos > len) pos = 0;  // the list shrank under the read
  cv("thisPos") = num(pos);
  cv("lastExitState") = num(e);
  if (pos != 0) {
    Value g = get_at(pos);
    if (g.is_object()) put(g, "exitState", num(e));
  }
  return c.self();
}

Value m_post_active_get(Call& c) {
  Value g = get_at(as_n(cv("thisPos")));
  if (!cv("lastActiveGet").identical(g)) cv("lastActiveGet") = cv("activeGet");
  cv("activeGet") = g;
  cv("readVar") = Value::str(get_var_name(g));
  if (cv("lastActiveGet").is_nil()) cv("lastActiveGet") = g;
  call("DISPSCOREBOARD");
  return c.self();
}

Value m_lb_click(Call& c) {
  Value row = c.arg(1), col = c.arg(2);
  Value active = cv("activeGet");
  if (active.is_object()) {
    int64_t p = as_n(send(active, "posInBuffer", row, col));
    if (p != 0) {
      put(active, "pos", num(p));
      send(active, "display");
      return c.self();
    }
  }
  cv("nextPos") = num(0);
  size_t len = list_len();
  for (size_t i = 1; i <= len; ++i) {
    Value g = get_at(static_cast<int64_t>(i));
    if (g.is_object() && as_n(send(g, "posInBuffer", row, col)) != 0) {
      cv("nextPos") = num(static_cast<int64_t>(i));
      break;
    }
  }
  if (as_n(cv("nextPos")) != 0 && active.is_object()) put(active, "exitState", num(9));
  return c.self();
}

Value m_init(Call& c) { return c.self(); }

void define_read_status(ClassBuilder& b) {
  for (const char* m : {"updated", "killRead", "lastStatus", "hitTop", "hitBottom", "lastExitState", "lastPos",
                        "thisPos", "nextPos", "getList", "activeGet", "lastActiveGet", "procName", "procLine",
                        "readVar", "useAppEvent"})
    b.class_var(m);
  for (const char* m : {"lKillRead", "lHitTop", "lHitBottom", "aGetList", "oActiveGet", "oLastActiveGet",
                        "nLastExitState", "nThisPos", "nLastPos", "cProcName", "nProcLine", "cReadVar"})
    b.var(m);
  b.class_method("initClass", m_init_class);
  b.class_method("settle", m_settle);
  b.class_method("save", m_save);
  b.class_method("restore", m_restore);
  b.class_method("postActiveGet", m_post_active_get);
  b.class_method("LbClick", m_lb_click);
  b.method("INIT", m_init);
}

}  // namespace

int read_status_module_init(int) { return kModuleInitialised; }

Value read_status_class() { return class_function("ReadStatus", define_read_status); }

Value fn_read_status(Call&) { return read_status_class(); }

Value& read_state(std::string_view member) { return slot(read_status_class(), member); }

std::string get_var_name(const Value& g) {
  if (!g.is_object()) return "";
  Value name = get(g, "name");
  if (!name.is_str()) return "";
  std::string s = name.as_str();
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return s;
}

}  // namespace cvn::lib
