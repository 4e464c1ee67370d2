// CvpPushButton's drawing modes: 0 the base's own drawing, 1 owner draw through
// the Draw callbacks, 2 owner draw whose callbacks may ask for the classic
// drawing (DrawDefault) in each of two phases.
#pragma once

#include "platform/runtime/object.h"

namespace cvn::lib::parts {

// DrawMode (with its ASSIGN SetDrawMode), Init, Create, HandleEvent, Enter,
// Leave, DrawDefault. In each phase the Draw method and the Draw block are both
// asked, and DrawDefault runs once when either answers .T.
void add_push_button_members(ClassBuilder& b);

}  // namespace cvn::lib::parts
