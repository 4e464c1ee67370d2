// Text and text files dropped onto the entry fields (CvpSLE, CvpMLE): DragEnter
// says whether a drop is taken, DragDrop inserts it.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// DragEnter(xState, oData): 1 when oData offers text (format 1) or a file list
// (format 15) holding a ".TXT" name once ".LNK" names are resolved; else 0.
// DragDrop(xState, oData): inserts the text, or the first text file's bytes (at
// most the field's BufferLength of them), and answers 1; 0 when nothing was
// inserted. The single-line field replaces its marked text (QueryMarked's 0-based
// caret positions {c1, c2}: the first c1 characters, the text, the buffer from
// c2 on) and takes no line breaks or NUL bytes; the multi-line field inserts at
// its cursor.
void add_drop_methods_sle(ClassBuilder& b);
void add_drop_methods_mle(ClassBuilder& b);

}  // namespace cvn::lib::parts
