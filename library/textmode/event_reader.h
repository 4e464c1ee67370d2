// The event reader of a text-mode read: one Get edited with application events
// (keys, mouse clicks, events of other objects), event blocks, and the functions
// that reach the running read from event handlers.
#pragma once

#include "platform/runtime/call.h"

namespace cvn::lib {

// The reader keeps nothing between calls: events are local to one reader call and
// everything else is the read state of ReadStatus.
struct EventReaderState {};

EventReaderState& event_reader_state();
int event_reader_module_init(int ignored);

Value fn_get_event_reader(Call& c);   // GetEventReader(oGet)
Value fn_get_handle_event(Call& c);   // GetHandleEvent(oGet, nEvent, mp1, mp2, oSource)
Value fn_get_do_set_event(Call& c);   // GetDoSetEvent(bEvent, mp1, mp2, oSource, oGet)
Value fn_get_last_active(Call& c);    // GetLastActive()
Value fn_get_kill_active(Call& c);    // GetKillActive()
Value fn_get_list(Call& c);           // GetList()
Value fn_get_list_pos(Call& c);       // GetListPos()
Value fn_get_enable_events(Call& c);  // GetEnableEvents([lEnable])
Value fn_get_to_mouse_pos(Call& c);   // GetToMousePos(oGet, nCol)

}  // namespace cvn::lib
