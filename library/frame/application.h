// The application object: GetApplication and the classes CvnApplication (text
// mode) and CvpApplication (GUI), whose class objects carry the program-wide settings.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants and statics, reset by application_module_init.
struct ApplicationState {
  Value installed;  // the application object; any value GetApplication was given
  Value uxtheme;                    // "UXTHEME.DLL"
  Value get_theme_app_properties;   // "GetThemeAppProperties"
  Value set_theme_app_properties;   // "SetThemeAppProperties"
  Value menu_bar_class;             // "CvpMenuBar"
  Value menu_class;                 // "CvpMenu"
};

ApplicationState& application_state();
int application_module_init(int ignored);

// GETAPPLICATION(oApp): answers the object installed before the call; creates the
// class object of the program's type on the first call without an argument, and
// installs a given object.
Value fn_get_application(Call& c);

// Class functions CVNAPPLICATION and CVPAPPLICATION.
Value fn_cvn_application(Call& c);
Value fn_cvp_application(Call& c);
Value cvn_application_class_object();
Value cvp_application_class_object();

// The Windows version test of visual styles and cue banners: the number read
// from the first five characters of the operating-system version text (with
// setting 2 off) is at least 5.01.
bool windows_501_or_later();

// A member of the application object GetApplication() answers, NIL when that
// object has no such member (a text-mode program's CvnApplication has no
// MainForm, nor need a program's own object). put_application_member writes it
// only where it exists.
Value application_member(Symbol member);
void put_application_member(Symbol member, const Value& v);

}  // namespace cvn::lib
