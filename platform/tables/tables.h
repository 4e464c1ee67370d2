// The table engine: work areas, database engines, DBF/DBT files, SDF and
// delimited text, orders and locks.
#pragma once

#include <string_view>

#include "platform/runtime/value.h"
#include "platform/tables/faults.h"

namespace cvn::tables {

// Registers the work-area and engine built-ins and installs the field and alias
// access the macro compiler uses (idempotent).
void install_tables();

// Tests: closes this thread's areas (writing what they hold, raising nothing),
// selects area 1, unloads every engine, forgets the structures of text files
// and clears injected faults.
void reset_tables();

// Loads DBFDBE and NTXDBE (flag .T.), DELDBE and SDFDBE (flag .F.) and builds
// DBFNTX, which becomes the default: the state after the start-up hook.
void load_standard_engines();

// Tests: an engine that refuses to load (DbeLoad answers .F.) until made available again.
void set_engine_available(std::string_view name, bool available);

// Creates an order in memory on the current work area and makes it the
// controlling one. `key_block` may be NIL: the key text is compiled then.
// Answers false (after raising) when it cannot.
bool create_order(std::string_view name, std::string_view tag, std::string_view key_text, const Value& key_block,
                  bool unique = false);

}  // namespace cvn::tables
