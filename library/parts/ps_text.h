// CvpPresSpace's text methods: DrawFormattedStr (a text in a rectangle through
// DrawTextA, with tab stops, "~" mnemonics and the OEM code page) and
// DrawCaptionStr (its one-line caption form, sized by the text's box when no
// end point is given).
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// DrawFormattedStr(aPos1, aPos2, cText, nFlags, nTabWidth): .T. when DrawTextA
// drew (answered a height above 0). A tab width sets tab stops with tab
// expansion (flags 64 and 128, the width clamped to 1..255 in bits 8-15). The
// DC's text alignment comes back as it was. After an argument error whose error
// block returns, nothing is drawn and the answer is .F.
Value ps_draw_formatted_str(Call& c);
// DrawCaptionStr(aPos1, aPos2, cCaption, nFlags, nTabWidth, xExtra): flags 100
// when nFlags is no number, else nFlags with 64 and, without word break (16),
// 32 added as bits.
Value ps_draw_caption_str(Call& c);

void add_pres_space_text_methods(ClassBuilder& b);  // DrawCaptionStr, DrawFormattedStr

}  // namespace cvn::lib::parts
