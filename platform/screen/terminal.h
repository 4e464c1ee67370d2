// The terminal backend: the text screen shown on the process's terminal through
// ncursesw, and the terminal's keyboard and mouse as the keyboard queue's source
// and application events.
#pragma once

#include <string>

namespace cvn::screen {

struct TerminalOptions {
  bool follow_size = false;  // the text screen takes the terminal's size, also on a resize
};

// Installs the terminal as the screen's backend and the keyboard's key source.
// It comes up full-screen (the alternate screen, keys one by one, the mouse while
// SetMouse(.T.)) when the program first draws outside console output or reads a
// key; until then console output is copied to standard output as in line mode,
// so a program that only prints leaves its lines on the normal screen. While it is
// up, line mode is off. Answers false with the reason when standard input and
// output are no terminal that terminfo can drive; nothing is installed then.
bool install_terminal(TerminalOptions options, std::string& error);

// Puts the terminal back exactly as it was (screen, modes, cursor, mouse, signal
// handlers) and leaves the screen to a headless backend, with line mode on. Does
// nothing when no terminal is installed; safe to call twice.
void end_terminal();

// Whether the terminal is up full-screen now.
bool terminal_shown();

// The size of the terminal on `fd`; false when it is none.
bool terminal_size(int fd, int& rows, int& cols);

}  // namespace cvn::screen
