// How the runtime reaches fields and aliases: the tables layer installs itself
// here at start-up, so no include runs upward.
#pragma once

#include <string_view>

#include "platform/runtime/value.h"

namespace cvn {

struct WorkAreaHooks {
  virtual ~WorkAreaHooks() = default;
  virtual int current_area() = 0;
  virtual int select_area(int area) = 0;                     // answers the previous area
  virtual int area_of_alias(std::string_view alias) = 0;     // 0 when no area has that alias
  virtual int field_pos(int area, std::string_view name) = 0;  // 1-based; 0 when no such field
  virtual Value field_get(int area, int pos) = 0;
  virtual void field_put(int area, int pos, Value v) = 0;
  virtual Rc<RefTarget> field_ref(int area, int pos) = 0;    // a by-reference field
  // The type letter of a field (C N D L M), ' ' when there is no such field;
  // Type() answers "M" for a memo field. An area <= 0 means the current one.
  virtual char field_type(int area, int pos) {
    (void)area;
    (void)pos;
    return ' ';
  }
};

// nullptr until a tables layer is installed: then there are no fields or aliases.
WorkAreaHooks* work_area_hooks();
void install_work_area_hooks(WorkAreaHooks* hooks);

}  // namespace cvn
