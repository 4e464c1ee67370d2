// What the tool bar's files share: its event numbers, the tests of its state
// and of argument kinds, and the two roads to a control property.
#pragma once

#include <span>
#include <string_view>

#include "library/parts/part_args.h"
#include "library/names.h"
#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// Application events of the tool bar (1048576 plus 650 to 653).
inline constexpr int64_t kEventChange = 1049226, kEventButtonClick = 1049227, kEventButtonMenuClick = 1049228,
                         kEventButtonDropDown = 1049229;
inline constexpr std::string_view kToolbarProgId = "MSComctlLib.Toolbar";
inline constexpr std::string_view kOlderToolbarProgId = "COMCTL.Toolbar";
inline constexpr std::string_view kOlderImageListProgId = "COMCTL.ImageListCtrl";
inline constexpr std::string_view kOlderImageListIid = "{E6E17E80-DF38-11CF-8E74-00A0C90F26F8}";
inline constexpr int64_t kNoColor = -6;
inline constexpr uint32_t kCvpOption = 0x200;

// Empty() of the runtime: NIL, blanks, 0, .F., an empty array or date.
bool is_empty(const Value& v);
using parts::is_number;
using parts::is_true;  // exactly .T.
bool is_false(const Value& v);  // exactly .F.
bool derived_from(const Value& v, std::string_view class_name);  // an object of that class or a subclass
Value array_of(std::initializer_list<Value> items);
Value element(const Value& array, size_t i1);  // 1-based; NIL outside

// Status() of a part is 1.
bool created(const Value& part);
// The bar's CLSID is exactly the older control's.
bool older_bar(const Value& bar);
// Owner:Owner, NIL where the chain breaks.
Value owner_of_owner(const Value& item);

// The late-bound property read and write of the ancestor AutomationObject,
// which reach the control object's property of that name even where the class
// declares a property of it.
Value base_get(const Value& self, Symbol name);
void base_put(const Value& self, Symbol name, Value v);
// GetProperty/SetProperty with the control property's name.
Value property(const Value& self, std::string_view name);
void set_property(const Value& self, std::string_view name, Value v);

// Sends Destroy to an object (nothing for anything else).
void destroy(const Value& object);

// The methods of CvpToolBar that live in the files of their concern, in the
// class's definition order (tool_bar.cpp defines the class).
// Image lists, images, image sets (tool_bar_images.cpp):
Value bar_get_image_list(Call& c);
Value bar_set_image_list(Call& c);
Value bar_get_disabled_image_list(Call& c);
Value bar_set_disabled_image_list(Call& c);
Value bar_get_hot_image_list(Call& c);
Value bar_set_hot_image_list(Call& c);
Value bar_add_image(Call& c);
Value bar_load_image_set(Call& c);
Value bar_get_image_width(Call& c);
Value bar_set_image_width(Call& c);
Value bar_get_image_height(Call& c);
Value bar_set_image_height(Call& c);
Value bar_get_transparent_color(Call& c);
Value bar_set_transparent_color(Call& c);
// Destroys the lists the bar holds (the ones it made) and detaches them.
void release_image_lists(const Value& bar);
// The twelve plain properties (tool_bar_properties.cpp), each Get before Set.
struct PlainProperty {
  const char* name;
  Native get, set;
};
std::span<const PlainProperty> plain_properties();

}  // namespace cvn::lib::activex
