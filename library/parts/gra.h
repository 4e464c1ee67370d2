// The Gra functions: forwarders that send one message to a presentation space
// (the application window's by default), and the RGB colour helpers.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// Forwarders. The number of arguments passed (NILs counted) decides how many are
// forwarded; a NIL oPS means SetAppWindow():presSpace().
Value fn_gra_error(Call& c);            // GraError(oPS) -> lastError
Value fn_gra_set_color(Call& c);        // GraSetColor(oPS, nFg, nBg) -> setColor
Value fn_gra_set_attr_line(Call& c);    // GraSetAttrLine(oPS, a) -> setAttrLine
Value fn_gra_set_attr_marker(Call& c);  // GraSetAttrMarker(oPS, a) -> setAttrMarker
Value fn_gra_set_attr_area(Call& c);    // GraSetAttrArea(oPS, a) -> setAttrArea
Value fn_gra_set_attr_string(Call& c);  // GraSetAttrString(oPS, a) -> setAttrString
Value fn_gra_set_font(Call& c);         // GraSetFont(oPS, oFont) -> setFont
Value fn_gra_seg_draw_mode(Call& c);    // GraSegDrawMode(oPS, nMode) -> drawMode
Value fn_gra_focus_rect(Call& c);       // GraFocusRect(oPS, aPos1, aPos2) -> drawFocusRect
Value fn_gra_caption_str(Call& c);      // GraCaptionStr(oPS, aPos1, aPos2, c, nFlags, nTab, x) -> drawCaptionStr
Value fn_gra_gradient(Call& c);         // GraGradient(oPS, aPos, aPoints, aColors, nMode) -> drawGradientFill
// GraBackground(oPS, aPos1, aPos2, x4, x5) -> drawBackground and GraEdge(oPS,
// aPos1, aPos2, x4, x5, x6) -> drawEdge take no default: anything but a
// CvpMicroPS raises the parameter-type error, and the message still goes to an
// object; a non-object answers .F. once the error block returns.
Value fn_gra_background(Call& c);
Value fn_gra_edge(Call& c);

// Colours: an RGB value is R + G*256 + B*65536 + 2^24.
Value fn_gra_make_rgb_color(Call& c);     // GraMakeRGBColor(aRGB): clamps (and makes whole) in place
Value fn_gra_is_rgb_color(Call& c);       // GraIsRGBColor(n)
Value fn_gra_get_rgb_intensity(Call& c);  // GraGetRGBIntensity(n) -> {R, G, B} or NIL
Value fn_translate_sys_color(Call& c);    // TranslateSysColor(n): the UI library's colour + 2^24

// For the presentation space's own drawing: the same rules called from C++.
bool is_rgb_color(const Value& v);
Value make_rgb_color(const Value& rgb);  // GraMakeRGBColor of an array
Value rgb_intensity(const Value& v);     // GraGetRGBIntensity
Value translate_sys_color(const Value& v);

}  // namespace cvn::lib::parts
