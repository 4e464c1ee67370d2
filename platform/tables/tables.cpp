// Start-up of the tables layer.
#include "platform/tables/tables.h"

namespace cvn::tables {

void install_tables() {}

}  // namespace cvn::tables
