// Alert: a modal box of message lines and choice buttons on the text screen,
// answered through the keyboard queue, and the record of every alert shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/keyboard.h"

namespace cvn::screen {

inline constexpr std::string_view kAlertColors = "W+/R,W+/B";  // box, selected button

struct AlertRecord {
  std::string message;               // as given
  std::vector<std::string> choices;  // as shown
  int answer = 0;                    // 1-based choice; 0 for Esc, a timeout or no input
  std::vector<std::string> box;      // the box's rows as first drawn
};

// Shows the box centred on the text screen: the message's ";" break lines, lines
// wider than the screen allows (columns - 6) wrap at a blank where they can, lines
// that do not fit the height are left out. The choices ({"Ok"} when empty) sit on
// the last row as buttons, the first one selected. `colors` is a colour string over
// kAlertColors: its standard pair paints the box, its enhanced pair the selected
// button. Left and Right move the selection (wrapping), Enter takes it, a key equal
// to the first letter of a choice (case-insensitive) takes the first such choice,
// Esc answers 0. The screen under the box, the cursor position and its visibility
// are restored however the alert ends (also when an error breaks out of the wait).
// Alerts of several threads take turns on the screen.
// `seconds` > 0 limits the wait (0 on timeout); a wait without end that no input
// can end raises the no-input error naming ALERT and answers 0.
int alert(std::string_view message, std::vector<std::string> choices, std::string_view colors = "",
          double seconds = kWaitForever);

// Where an alert shows instead of the text screen: the GUI layer installs the
// desktop for GUI programs. It answers as alert() does, or nullopt to leave the
// alert to the text screen; an alert it takes is recorded without box rows.
using AlertDisplay =
    std::function<std::optional<int>(std::string_view message, const std::vector<std::string>& choices, double seconds)>;
void set_alert_display(AlertDisplay display);  // an empty function: the text screen only

std::vector<AlertRecord> alerts();  // the newest alerts since the last clear, in order (a bounded log)
void clear_alerts();

void register_alert_functions();  // ALERT(cMessage[, aChoices[, cColor[, nSeconds]]]) (idempotent)

}  // namespace cvn::screen
