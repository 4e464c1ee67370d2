// Memory variables: PUBLIC ones are process-wide, PRIVATE ones belong to the
// thread's call stack and end with the frame that made them.
#include "platform/runtime/memvars.h"

#include <mutex>
#include <unordered_map>

#include "platform/runtime/errors.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

namespace {

// Keeps each variable's value in a shared Cell and finds it by name, first on the thread's private
// stack, then in a process-wide table behind one mutex. Reads and writes both start at
// find_memvar; a write that finds nothing declares the variable, then stores into the new cell.
struct Publics {
  std::mutex mutex;
  std::unordered_map<Symbol, Rc<Cell>> vars;
};

Publics& publics() {
  static auto* p = new Publics;  // never destroyed
  return *p;
}

}  // namespace

Rc<Cell> find_memvar(Symbol name) {
  ThreadState& ts = thread_state();
  // The stack is walked from its end, so of two privates with one name the newer is found.
  for (auto it = ts.privates.rbegin(); it != ts.privates.rend(); ++it)
    if (it->name == name) return it->cell;
  Publics& p = publics();
  std::lock_guard lock(p.mutex);
  auto it = p.vars.find(name);
  return it == p.vars.end() ? Rc<Cell>() : it->second;
}

Rc<Cell> declare_public(Symbol name) {
  Publics& p = publics();
  std::lock_guard lock(p.mutex);
  // Indexing adds an empty reference for a new name, so the null test tells a new variable from
  // one whose value must stay.
  auto& cell = p.vars[name];
  if (!cell) cell = make<Cell>(Value::logical(false));
  return cell;
}

Rc<Cell> declare_private(Symbol name) {
  ThreadState& ts = thread_state();
  auto cell = make<Cell>();
  ts.privates.push_back(PrivateVar{name, cell});
  return cell;
}

Value memvar_get(Symbol name) {
  if (Rc<Cell> c = find_memvar(name)) return c->value;
  return memvar_missing(symbol_name(name));
}

Value memvar_missing(std::string_view name) {
  return raise(err::no_var, {.operation = std::string(name), .can_substitute = true});
}

void memvar_set(Symbol name, Value v, bool public_if_new) {
  Rc<Cell> c = find_memvar(name);
  if (!c) c = public_if_new ? declare_public(name) : declare_private(name);
  c->value = std::move(v);
}

void release_publics() {
  Publics& p = publics();
  std::lock_guard lock(p.mutex);
  p.vars.clear();
}

void release_outer_privates() {
  ThreadState& ts = thread_state();
  // A set ts.top means a routine is running, and its privates must last until it returns.
  if (!ts.top) ts.privates.clear();
}

}  // namespace cvn
