// The table engine: work areas, database engines, DBF/DBT files, SDF and
// delimited text, orders and locks.
#pragma once

namespace cvn::tables {

// Registers the work-area and engine built-ins and installs the field and alias
// access the macro compiler uses (idempotent).
void install_tables();

}  // namespace cvn::tables
