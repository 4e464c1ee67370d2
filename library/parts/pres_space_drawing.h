// CvpPresSpace's drawing methods: the text methods of ps_text.h and
// DrawGradientFill (MSIMG32's GradientFill, or lines and a filled path where
// the platform is "WIN95" or "WINNT").
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// Adds DrawCaptionStr, DrawFormattedStr and DrawGradientFill, in their
// definition order, to the class being built.
void define_pres_space_drawing(ClassBuilder& b);

// DrawGradientFill(aPos, aPoints, aColors, nMode): .T. once drawn; .F. after an
// argument error and when no device context could be had.
Value pres_space_draw_gradient_fill(Call& c);

}  // namespace cvn::lib::parts
