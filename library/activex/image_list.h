// ImageList and ListImage: AutomationObject subclasses around the image-list
// control and one image in it. An image reaches the list from a bitmap
// resource, an image file or an image object, always as an OLE picture.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// The module's constants, reset by image_list_module_init.
struct ImageListState {
  Value default_progid;  // "MSComctlLib.ImageListCtrl"
  Value default_iid;     // its interface
};

ImageListState& image_list_state();
int image_list_module_init(int ignored);

// Class functions IMAGELIST and LISTIMAGE: the class objects.
Value fn_image_list(Call& c);
Value fn_list_image(Call& c);
Value image_list_class();
Value list_image_class();

}  // namespace cvn::lib::activex
