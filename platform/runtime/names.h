// The message and member names the runtime sends or reads, one constant each
// (docs/conventions.md: adding a message constant). Upper layers reach them
// through their own names.h.
#pragma once

#include "platform/runtime/symbols.h"

namespace cvn::msg {

inline constinit Name args{"args"};
inline constinit Name canDefault{"canDefault"};
inline constinit Name canRetry{"canRetry"};
inline constinit Name canSubstitute{"canSubstitute"};
inline constinit Name cargo{"cargo"};
inline constinit Name className{"className"};
inline constinit Name ClassObject{"ClassObject"};
inline constinit Name core_slot{"__core"};
inline constinit Name description{"description"};
inline constinit Name Eval{"Eval"};
inline constinit Name execute{"execute"};
inline constinit Name filename{"filename"};
inline constinit Name genCode{"genCode"};
inline constinit Name init{"init"};
inline constinit Name initClass{"initClass"};
inline constinit Name IsDerivedFrom{"IsDerivedFrom"};
inline constinit Name New{"New"};
inline constinit Name operation{"operation"};
inline constinit Name osCode{"osCode"};
inline constinit Name severity{"severity"};
inline constinit Name subCode{"subCode"};
inline constinit Name subSystem{"subSystem"};
inline constinit Name thread{"thread"};
inline constinit Name tries{"tries"};

}  // namespace cvn::msg
