// DataRef: the data link and edit buffer of a part, a class that parts derive
// from beside their window class.
//  - Members: Changed (whether the buffer was edited since it was set),
//    ChangedBuffer and UndoBuffer (the buffer as last set), DataLink (NIL or a
//    block: evaluated without an argument it answers the linked value, with one
//    it stores it).
//  - SetData(): the value of the data link (NIL without a block); no member
//    changes. SetData(xValue): the buffer becomes xValue, kept in ChangedBuffer
//    and UndoBuffer, Changed .F.; answers xValue.
//  - GetData(): the edit buffer (EditBuffer(), sent late so a part answers its
//    own); Changed becomes .T. when it differs from ChangedBuffer; a DataLink
//    block gets it. EditBuffer(): ChangedBuffer for a plain DataRef.
//  - Init: Changed .F.; initClass answers self.
#pragma once

#include "platform/runtime/value.h"

namespace cvn::gui {

Value data_ref_class();  // DATAREF

}  // namespace cvn::gui
