// The installed tables layer, if any.
#include "platform/runtime/work_area_hooks.h"

#include <atomic>

namespace cvn {

namespace {
std::atomic<WorkAreaHooks*> g_hooks{nullptr};
}

WorkAreaHooks* work_area_hooks() { return g_hooks.load(); }
void install_work_area_hooks(WorkAreaHooks* hooks) { g_hooks.store(hooks); }

}  // namespace cvn
