// Start-up of the runtime: the built-in functions.
#include "platform/runtime/runtime.h"

#include <mutex>

namespace cvn {

// The lock is taken before the registrations, which run a single time in the process; a later call
// still makes its caller the top level and holder of the lock.
void install_runtime() {
  become_top_level();
  enter_runtime();
  static std::once_flag once;
  std::call_once(once, [] {
    register_core_functions();
    register_string_functions();
    register_number_functions();
    register_date_functions();
    register_array_functions();
    register_binary_functions();
    register_file_functions();
    register_thread_functions();
    register_macro_functions();
  });
}

}  // namespace cvn
