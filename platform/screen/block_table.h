// Blocks bound to a number (SET KEY blocks, event blocks): NIL unbinds.
#pragma once

#include <map>

#include "platform/runtime/value.h"

namespace cvn::screen {

// Binds `block` to `key` (NIL removes the binding) and answers the block bound
// before. The caller holds the table's lock.
template <class Key>
Value rebind_block(std::map<Key, Value>& table, Key key, Value block) {
  Value old;
  auto it = table.find(key);
  if (it != table.end()) {
    old = it->second;
    if (block.is_nil()) table.erase(it);
    else it->second = std::move(block);
  } else if (!block.is_nil()) {
    table.emplace(key, std::move(block));
  }
  return old;
}

template <class Key>
Value bound_block(const std::map<Key, Value>& table, Key key) {
  auto it = table.find(key);
  return it == table.end() ? Value() : it->second;
}

}  // namespace cvn::screen
