// Browse: the ready-made table browser of the text screen, with in-place editing,
// deleting and recalling, and appending through an empty row after the last record.
#pragma once

#include <string>

#include "platform/runtime/call.h"

namespace cvn::lib {

struct BrowseState {
  // National texts used when the runtime has none of its own.
  std::string record_label = "Record ";
  std::string no_records = "<none>";
  std::string append_mode = "<new>";
  std::string deleted = "<Deleted>";
  std::string at_bof = "<bof>";
  std::string frame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
  std::string left_junction = "\xC3";
  std::string right_junction = "\xB4";
  std::string head_sep = "\xC4";
};

BrowseState& browse_state();
int browse_module_init(int ignored);

Value fn_browse(Call& c);  // Browse([nTop], [nLeft], [nBottom], [nRight])

}  // namespace cvn::lib
