// The message and member names the automation layer reads or writes beyond the
// runtime's names.h; the runtime's are reached through this namespace too.
#pragma once

#include "platform/runtime/names.h"

namespace cvn::automation::msg {

using namespace cvn::msg;

inline constinit Name Interface{"Interface"};

}  // namespace cvn::automation::msg
