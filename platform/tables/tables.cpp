// Start-up of the tables layer.
#include "platform/tables/tables.h"

#include "platform/runtime/work_area_hooks.h"
#include "platform/tables/engines.h"
#include "platform/tables/table_functions.h"
#include "platform/tables/text_files.h"
#include "platform/tables/work_areas.h"

namespace cvn::tables {

// Thin entry points into the rest of the layer: start-up registers the built-ins and installs the
// hooks, reset clears what a test left behind, and a new order goes to the current area.
void install_tables() {
  register_engine_functions();
  register_table_functions();
  install_work_area_hooks(table_hooks());
}

void reset_tables() {
  // Areas close first, while the engines are still loaded, because closing writes out what they
  // hold.
  close_all_areas(true);
  select_area_number(1);
  net_err_flag() = false;
  reset_engines();
  forget_text_structures();
  clear_faults();
}

void load_standard_engines() { tables::load_standard_engines_impl(); }

bool create_order(std::string_view name, std::string_view tag, std::string_view key_text, const Value& key_block,
                  bool unique) {
  return tables::create_order(current_area(), name, tag, key_text, key_block, unique);
}

}  // namespace cvn::tables
