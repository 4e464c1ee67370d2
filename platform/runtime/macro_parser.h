// The macro compiler's parser: tokens to an evaluation tree in one pass (Pratt).
// Internal to platform/runtime.
#pragma once

#include <string_view>

#include "platform/runtime/macro_nodes.h"

namespace cvn::macro {

// Deeper nesting of operators, parentheses and blocks is gen::complexity, and so
// is a tree taller than kMaxTreeDepth (long postfix chains).
inline constexpr int kMaxNesting = 200;
inline constexpr int kMaxTreeDepth = 1000;
inline constexpr size_t kMaxTextSize = size_t{1} << 20;

// Compiles text without raising: the unit, or the error's genCode and a message
// naming the problem and where it is.
CompiledOrError parse_text(std::string_view text);

}  // namespace cvn::macro
