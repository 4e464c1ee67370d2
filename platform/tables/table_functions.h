// Registration of the work-area built-ins.
#pragma once

namespace cvn::tables {

void register_table_functions();

}  // namespace cvn::tables
