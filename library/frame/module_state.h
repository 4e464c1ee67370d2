// The shape every library module shares: one state struct holding its string
// constants and statics, (re)created by the module's initialiser at attach.
#pragma once

#include <string_view>

namespace cvn::lib {

// What every module initialiser answers once its constants and statics exist.
inline constexpr int kModuleInitialised = 3;

// A module initialiser: ignores its argument, resets the module's state struct to
// its start values and answers kModuleInitialised.
using ModuleInitialiser = int (*)(int);

struct ModuleRecord {
  std::string_view name;  // the module's source file, without extension
  ModuleInitialiser init;
};

}  // namespace cvn::lib
