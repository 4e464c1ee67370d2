// Collection: a local array of item objects mirroring one collection property
// of an automation owner (a control's "Panels", "Buttons", "ButtonMenus"),
// each item cast into the collection's item class.
#pragma once

#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// The module's constants, reset by collection_module_init: the six blocks
// every collection shares.
struct CollectionState {
  Value count_block, get_block, find_key_block, find_interface_block, add_block, del_block;
};

CollectionState& collection_state();
int collection_module_init(int ignored);

// Class function COLLECTION: the class object.
Value fn_collection(Call& c);
Value collection_class();

// The items as they stand now, taken in one step (no other thread runs while
// it copies), so a reader in another thread walks a snapshot.
std::vector<Value> collection_items(const Value& collection);

}  // namespace cvn::lib::activex
