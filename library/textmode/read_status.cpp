// ReadStatus: one read state per process in class variables, the choice of the
// next Get (settle), the stack of outer reads (save, restore) and mouse clicks.
#include "library/textmode/read_status.h"

#include <algorithm>
#include <cctype>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/object.h"

namespace cvn::lib {

namespace {

// Hands out the stored slot by reference, so assigning to the result changes the read state
// itself.
Value& cv(Symbol member) { return read_state(member); }

Value arr() { return Value::array(std::vector<Value>{}); }
Value num(int64_t n) { return Value::integer(n); }
// Anything that is not a number counts as 0, which settle takes to mean no position.
int64_t as_n(const Value& v) { return v.is_num() ? v.as_int() : 0; }

// The pointer leads into the stored array, so a push or pop through it changes that array in
// place; null when the value is no array.
std::vector<Value>* items(const Value& a) {
  ArrayData* d = a.as_array();
  return d ? &d->items : nullptr;
}

size_t list_len() {
  auto* l = items(cv(msg::getList));
  return l ? l->size() : 0;
}

// The Get at a 1-based position of the list; NIL outside it.
Value get_at(int64_t pos) {
  auto* l = items(cv(msg::getList));
  if (!l || pos < 1 || static_cast<size_t>(pos) > l->size()) return Value();
  return (*l)[static_cast<size_t>(pos) - 1];
}

// A missing Get answers 0, which matches no case in settle and so leaves the position where it is.
int64_t exit_state(const Value& g) {
  if (!g.is_object()) return 0;
  return as_n(get(g, msg::exitState));
}

Value m_init_class(Call& c) {
  for (const Name* m : {&msg::updated, &msg::killRead, &msg::hitTop, &msg::hitBottom}) cv(*m) = Value::logical(false);
  const FunctionEntry* set_mouse = find_function("SETMOUSE");
  cv(msg::useAppEvent) = Value::logical(set_mouse && call_entry(*set_mouse, {}).as_log());
  cv(msg::procName) = Value::str("");
  cv(msg::readVar) = Value::str("");
  for (const Name* m : {&msg::procLine, &msg::lastExitState, &msg::lastPos, &msg::thisPos, &msg::nextPos}) cv(*m) = num(0);
  cv(msg::getList) = arr();
  cv(msg::lastStatus) = arr();
  return c.self();
}

// The saved variables: instance variable and the class variable it keeps.
constexpr std::pair<const Name*, const Name*> kSaved[] = {
    {&msg::lKillRead, &msg::killRead},   {&msg::lHitTop, &msg::hitTop},         {&msg::lHitBottom, &msg::hitBottom},
    {&msg::cProcName, &msg::procName},   {&msg::nProcLine, &msg::procLine},     {&msg::nLastExitState, &msg::lastExitState},
    {&msg::nLastPos, &msg::lastPos},     {&msg::nThisPos, &msg::thisPos},       {&msg::aGetList, &msg::getList},
    {&msg::cReadVar, &msg::readVar},     {&msg::oActiveGet, &msg::activeGet},   {&msg::oLastActiveGet, &msg::lastActiveGet},
};

// Pushes the twelve variables of kSaved as one record and then clears the state for the nested
// read. updated and nextPos are cleared too but are not in kSaved, so restore does not bring them
// back; getList is saved but keeps its value here.
Value m_save(Call& c) {
  Value rec = send(c.self(), msg::New);
  if (rec.is_object())
    for (auto [inst, cls] : kSaved) slot(rec, *inst) = cv(*cls);
  // The record is pushed even when it is no object, so one restore still pops exactly what one
  // save pushed.
  if (auto* l = items(cv(msg::lastStatus))) l->push_back(rec);
  else cv(msg::lastStatus) = Value::array(std::vector<Value>{rec});
  for (const Name* m : {&msg::updated, &msg::killRead, &msg::hitTop, &msg::hitBottom}) cv(*m) = Value::logical(false);
  for (const Name* m : {&msg::lastExitState, &msg::nextPos, &msg::thisPos, &msg::lastPos, &msg::procLine}) cv(*m) = num(0);
  cv(msg::procName) = Value::str("");
  cv(msg::readVar) = Value::str("");
  cv(msg::activeGet) = Value();
  cv(msg::lastActiveGet) = Value();
  return c.self();
}

// Takes back the newest record, so saves and restores must nest. With an empty stack the state
// stays as it is.
Value m_restore(Call& c) {
  auto* l = items(cv(msg::lastStatus));
  if (!l || l->empty()) return c.self();
  Value rec = l->back();
  if (rec.is_object())
    for (auto [inst, cls] : kSaved) cv(*cls) = slot(rec, *inst);
  l = items(cv(msg::lastStatus));  // the copy above cannot change it, but stay safe
  if (l && !l->empty()) l->pop_back();
  return c.self();
}

// Settle asks this only when a move has run off either end of the list.
bool read_exit() { return call("READEXIT").as_log(); }

// Turns the exit state of the Get being left into the next position, kept in thisPos; 0 there
// means no Get follows. lastPos is the Get last left without a refusal (state 8), the place to
// come back to when a move runs off the list.
Value m_settle(Call& c) {
  Value arg = c.arg(1);
  int64_t last_pos = as_n(cv(msg::lastPos));
  int64_t n = arg.is_num() ? arg.as_int() : 0;
  // A start position beyond the list counts as no usable position.
  bool first_call = last_pos == 0;
  // With lastPos 3 an argument of 5 is refused, and so is 5 on the first call over a list of 4;
  // both fall back to thisPos.
  bool usable = arg.is_num() && n >= 1 && !(last_pos > 0 && n > last_pos) &&
                !(first_call && static_cast<size_t>(n) > list_len());
  if (!usable) n = as_n(cv(msg::thisPos));
  // A read's start position is entered as a move down, whatever exit state the
  // Get kept from an earlier read; a refusal there then moves on down instead
  // of asking the same Get again and again.
  if (usable && first_call && as_n(cv(msg::thisPos)) == 0) {
    cv(msg::lastPos) = num(n);
    cv(msg::hitTop) = Value::logical(false);
    cv(msg::hitBottom) = Value::logical(false);
    cv(msg::thisPos) = num(n);
    cv(msg::lastExitState) = num(2);
    Value g = get_at(n);
    if (g.is_object()) put(g, msg::exitState, num(2));
    return c.self();
  }
  // With no current position the move is taken as down, so 0 becomes 1 and the first Get is
  // entered.
  int64_t e = n == 0 ? 2 : exit_state(get_at(n));
  if (e == 7 || e == 6) {
    cv(msg::thisPos) = num(0);
    return c.self();
  }
  // State 8 repeats the move that led here and keeps lastPos and the hit flags. Going down from
  // Get 2, a refusal at Get 3 leads to Get 4 while lastPos stays 2. A return (10) would find the
  // same Get again, so it becomes a move down.
  if (e == 8) {
    e = as_n(cv(msg::lastExitState));
    if (e == 10) e = 2;
  } else {
    cv(msg::lastPos) = num(n);
    cv(msg::hitTop) = Value::logical(false);
    cv(msg::hitBottom) = Value::logical(false);
  }
  int64_t pos = n;
  int64_t len = static_cast<int64_t>(list_len());
  switch (e) {
    case 9: pos = as_n(cv(msg::nextPos)); cv(msg::nextPos) = num(0); break;
    case 1: --pos; break;
    case 2: case 5: ++pos; break;
    // The jump is recorded as a move down, so a refusal at the first Get goes on to the second;
    // case 4 mirrors this upwards.
    case 3: pos = 1; cv(msg::hitTop) = Value::logical(true); e = 2; break;
    case 4: pos = len; cv(msg::hitBottom) = Value::logical(true); e = 1; break;
    // Without a match the position stays 0 and is handled below like a move above the first Get.
    case 10: {
      pos = 0;
      Value target = cv(msg::lastActiveGet);
      if (auto* l = items(cv(msg::getList)))
        for (size_t i = 0; i < l->size(); ++i)
          if ((*l)[i].identical(target) && !target.is_nil()) { pos = static_cast<int64_t>(i) + 1; break; }
      break;
    }
    default: break;
  }
  if (pos < 1) {
    // Moving up from Get 1 comes back to Get 1 with hitTop set. If hitBottom is already set, the
    // walk up from the last Get found none to stay on: in a list of 3, refusals at 3, 2 and 1 end
    // at 0 instead of circling.
    if (!read_exit() && !cv(msg::hitBottom).as_log()) {
      cv(msg::hitTop) = Value::logical(true);
      pos = as_n(cv(msg::lastPos));
      e = 2;
    } else {
      pos = 0;
    }
  } else if (pos > len) {
    // State 5 differs from 2 only here: past the last of 3 Gets, 2 comes back to Get 3 as a move
    // up, while 5 gives 0.
    if (!read_exit() && e != 5 && !cv(msg::hitTop).as_log()) {
      cv(msg::hitBottom) = Value::logical(true);
      pos = as_n(cv(msg::lastPos));
      e = 1;
    } else {
      pos = 0;
    }
  }
  if (pos > len) pos = 0;  // the list shrank under the read
  cv(msg::thisPos) = num(pos);
  cv(msg::lastExitState) = num(e);
  if (pos != 0) {
    Value g = get_at(pos);
    if (g.is_object()) put(g, msg::exitState, num(e));
  }
  return c.self();
}

Value m_post_active_get(Call& c) {
  Value g = get_at(as_n(cv(msg::thisPos)));
  // Must run before activeGet is overwritten, as it keeps the Get being left for exit state 10.
  if (!cv(msg::lastActiveGet).identical(g)) cv(msg::lastActiveGet) = cv(msg::activeGet);
  cv(msg::activeGet) = g;
  cv(msg::readVar) = Value::str(get_var_name(g));
  if (cv(msg::lastActiveGet).is_nil()) cv(msg::lastActiveGet) = g;
  call("DISPSCOREBOARD");
  return c.self();
}

// A click inside the active Get only moves its cursor. Elsewhere the first Get in list order that
// contains the point goes into nextPos, and exit state 9 makes settle jump there and clear it.
Value m_lb_click(Call& c) {
  Value row = c.arg(1), col = c.arg(2);
  Value active = cv(msg::activeGet);
  if (active.is_object()) {
    int64_t p = as_n(send(active, msg::posInBuffer, row, col));
    if (p != 0) {
      put(active, msg::pos, num(p));
      send(active, msg::display);
      return c.self();
    }
  }
  cv(msg::nextPos) = num(0);
  size_t len = list_len();
  for (size_t i = 1; i <= len; ++i) {
    Value g = get_at(static_cast<int64_t>(i));
    if (g.is_object() && as_n(send(g, msg::posInBuffer, row, col)) != 0) {
      cv(msg::nextPos) = num(static_cast<int64_t>(i));
      break;
    }
  }
  // A click that hits no Get leaves the active Get's exit state alone.
  if (as_n(cv(msg::nextPos)) != 0 && active.is_object()) put(active, msg::exitState, num(9));
  return c.self();
}

Value m_init(Call& c) { return c.self(); }

void define_read_status(ClassBuilder& b) {
  for (const char* m : {"updated", "killRead", "lastStatus", "hitTop", "hitBottom", "lastExitState", "lastPos",
                        "thisPos", "nextPos", "getList", "activeGet", "lastActiveGet", "procName", "procLine",
                        "readVar", "useAppEvent"})
    b.class_var(m);
  // Instance variables hold one saved record; their names must match the first column of kSaved.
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

Value& read_state(Symbol member) { return slot(read_status_class(), member); }

std::string get_var_name(const Value& g) {
  if (!g.is_object()) return "";
  Value name = get(g, msg::name);
  if (!name.is_str()) return "";
  std::string s = name.as_str();
  // The unsigned char parameter matters: std::toupper is undefined for negative values other than
  // EOF, which plain char can give for characters above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return s;
}

}  // namespace cvn::lib
