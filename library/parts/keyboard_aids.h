// The keyboard aids of two part classes: the menu bar's mnemonics (OnMenuKey)
// and the tab pages' activation and keyboard switching within their group.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// CvpMenuBar:OnMenuKey(@nKey, xArg): 2 with nKey set to the position of the first
// item (with attribute bit 131072) whose caption has Chr(nKey) as its mnemonic,
// the character after the first "~", else after the first "&"; a doubled marker
// is a literal, and a key of 256 or more is no character. 0 otherwise.
Value menu_bar_on_menu_key(Call& c);
// CvpTabPage:TabActivate(): maximizes the page and minimizes the other pages of
// its group (within 10 pixels in x and y). Answers self.
Value tab_page_tab_activate(Call& c);
// CvpTabPage:Keyboard(nKey): Ctrl+Tab/right and Ctrl+Shift+Tab/left move the focus
// to the next or previous page of the group; other keys go to CvpWindow's.
Value tab_page_keyboard(Call& c);

// The methods the two classes add before their INIT forwarders.
void add_menu_bar_methods(ClassBuilder& b);
void add_tab_page_methods(ClassBuilder& b);

}  // namespace cvn::lib::parts
