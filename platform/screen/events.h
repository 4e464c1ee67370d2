// Application events: one thread-safe queue per process of events {code, mp1, mp2,
// source}, read together with the keyboard queue (AppEvent, NextAppEvent,
// LastAppEvent), the event blocks of SetAppEvent and the mouse switch SetMouse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/runtime/event_codes.h"
#include "platform/runtime/value.h"
#include "platform/screen/keyboard.h"

namespace cvn::screen {

struct AppEventRecord {
  int64_t code = 0;  // 0: no event
  Value mp1, mp2, source;
};

// Queues an event from any thread. A code below event::base is a key: taking it
// makes its text-mode form LastKey(), as does taking a keyboard event whose mp1
// is a number.
void post_app_event(int64_t code, Value mp1 = Value(), Value mp2 = Value(), Value source = Value());
// A text-mode key posted in order with the other events (tests): its event code
// with the same code in mp1.
void post_key_event(Key key);
size_t app_events_pending();
// Whether input waits to be taken at once: a posted event or a key (key_waiting).
bool input_waiting();

// Takes the next input: a posted event, else a key of the keyboard queue (the
// type-ahead, the scripted keys, the key source) in event form with its code in
// mp1 (in a GUI program the keyboard event with the key's code in mp1). A
// scripted pointer action on the way goes to the pointer handler (keyboard.h),
// and what that posts is taken before the keys after it. `seconds` as for
// read_key: 0 only looks, kWaitForever waits without end. A wait without end
// that no input can end raises the no-input error naming `routine` and answers
// code 0. The answer becomes the last event.
AppEventRecord take_app_event(double seconds, std::string_view routine);
// The input take_app_event would answer next, left where it is; code 0 when none.
AppEventRecord peek_app_event();
// The last input taken: the last event, or a key taken after it (by Inkey too)
// in event form.
AppEventRecord last_app_event();

// SetAppEvent: the block bound to an event code (NIL when none); binding NIL unbinds.
Value app_event_block(int64_t code);
Value set_app_event_block(int64_t code, Value block);  // answers the previous binding

bool mouse_enabled();  // off at start
bool set_mouse_enabled(bool on);  // answers the previous state

// The GUI layer's hooks (nullptr: none). `before_wait` runs whenever
// take_app_event finds no posted event, before it takes a key or waits (the
// windows are painted there). `default_target` names the part an event without
// a target is for (the focused part, else the application window); without a
// hook that is the application window. AppEvent's oPart is that part.
using BeforeWaitHook = void (*)();
using TargetHook = Value (*)();
void set_event_hooks(BeforeWaitHook before_wait, TargetHook default_target);

// Keyboard hooks (EvmRegisterHook type 0): every key the event queue takes is
// first shown to the key observer (the GUI layer's lock-key states), then
// evaluated by each hook as b(1048580, nKey), nKey the key's event code. A hook
// answering .T. takes the key: the queue goes on to the next input; any other
// answer (an object, NIL, .F.) lets the key through. Answers whether a hook
// took it. Tests call it to inject a key event.
using KeyObserver = void (*)(const Key& key);
void set_key_observer(KeyObserver observer);  // nullptr: none
bool run_key_hooks(const Key& key);

// In a GUI program a key taken from the keyboard that no hook took is offered
// to the window that has the focus before it becomes the keyboard event (a
// hosted control takes it in its own window, as a message loop hands it
// there). The hook answers whether the key was taken on the way; then no
// keyboard event is made of it. Posted events never pass here.
using KeyInputHook = bool (*)(const Key& key);
void set_key_input_hook(KeyInputHook hook);  // nullptr: none

// Back to the start: no queued event, no last event, no event block, no keyboard
// hook, mouse off.
void reset_app_events();

// POSTAPPEVENT, APPEVENT, NEXTAPPEVENT, LASTAPPEVENT, SETAPPEVENT, SETMOUSE,
// EVMREGISTERHOOK, EVMDEREGISTERHOOK (idempotent)
void register_event_functions();

}  // namespace cvn::screen
