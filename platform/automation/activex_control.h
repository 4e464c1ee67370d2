// CvpControlContainer, the part that holds other windows and passes keys it
// does not take to its parent, and CvpActiveXControl on it: a part that hosts
// the control its CLSID names in a child window, is at once an
// AutomationObject of that control, and turns the control's events into calls
// of its COMDefaultHandler. Subscribed window messages reach HandleOSEvent.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/runtime/value.h"
#include "platform/windows/com.h"

namespace cvn::automation {

Value control_container_class();  // CvpControlContainer
Value activex_control_class();    // CvpActiveXControl

// The control a created CvpActiveXControl hosts; nullptr before Create, after
// Destroy and for anything else.
windows::HostedControl* hosted_control(const Value& part);
// The window the control lives in (a child of the part's window); 0 without one.
uint32_t control_hwnd(const Value& part);

// What the host does when the control asks for another rectangle: it calls
// the part's InPlaceSitePosRectChange(aPos, aSize) and, unless that answers 1
// (the part placed itself), moves and sizes the part. Answers the part's answer.
Value request_pos_rect(const Value& part, int x, int y, int width, int height);

// The design-mode switches a part was given, oldest first (tests).
std::vector<bool> design_mode_log(const Value& part);

// The reference of a CvpActiveXControl (its part state keeps it); nullptr for
// anything else. Used by reference_of.
InterfaceReference* hosted_reference(const Value& part);

// Registers CVPCONTROLCONTAINER, CVPACTIVEXCONTROL and the functions around
// them (called by install_automation).
void install_activex();

}  // namespace cvn::automation
