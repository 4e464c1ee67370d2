// The output channels beside the console: the alternate file (settings 18, 19),
// the printer (23) with its printer file (24) or the in-memory printer spool, the
// printer device DevOut writes to while setting 20 is "PRINTER", and the sounds a
// program makes (the bell, Tone), recorded for tests and for a backend to play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::screen {

// Set(19, cName[, lAdditive]) and Set(24, ...) open their file through observers
// (register_channel_functions installs them):
//  - the name is taken without surrounding blanks and through resolve_path as
//    given (no default extension); "" closes the file;
//  - the file is created when missing, emptied unless the additive flag is true,
//    and held with an exclusive lock while open, so a second opener (this or
//    another process) fails with osCode 32;
//  - a file that cannot be opened raises gen::open with the osCode of the
//    failure, the file name and canDefault; the setting then reads "" and no file
//    is open (the previous one is closed in every case).
bool alternate_open();
std::string alternate_path();  // the resolved name, "" when closed
bool printer_file_open();
std::string printer_file_path();

// What went to the printer while no printer file was open, in order.
std::string printer_spool();
std::string take_printer_spool();  // answers the spool and empties it

// The printer channel of QOut (while setting 23 is on) and the printer device of
// DevOut: the printer file when one is open, else the spool. Both move the print
// head that PRow()/PCol() read: LF starts a new row, CR and FF go back to column 0
// (FF to row 0 as well), every other byte is a column.
void write_printer(std::string_view bytes);

// A printer batch (LIST opens one for its records): while one is open, a printer
// file that is a regular file gets its bytes in blocks. They are all in the file
// once the last batch ends, the file closes, a setting of 17, 18, 20 or 23
// changes, flush_channels() runs or the program ends; a write that fails then
// raises gen::write for QOUT (not with `quiet`, while an error leaves). Outside a
// batch, and for a device or a pipe, every write goes to the file at once.
void begin_printer_batch();
void end_printer_batch(bool quiet = false);
void flush_channels();  // what the printer file holds, to it

int printer_row();
int printer_col();
void set_printer_pos(int row, int col);  // SetPRC: moves the head without output
// DevPos on the printer: FF when the row lies above the head, LFs down to it, CR
// when the column lies left of the head, then blanks to it (0..65535 each).
void move_printer_head(int row, int col);

// The alternate channel: the alternate file while setting 18 is on and a file is open.
void write_alternate(std::string_view bytes);

struct Sound {
  enum class Kind : uint8_t { bell, tone };
  Kind kind = Kind::bell;
  double frequency = 0;  // Tone's nFreq (Hz)
  double duration = 0;   // Tone's nDur (clock ticks, 18.2 a second)
  bool operator==(const Sound&) const = default;
};
void record_bell();                                   // a BEL byte on the console
void record_tone(double frequency, double duration);  // Tone()
std::vector<Sound> sounds();                          // the newest, in order, since the last clear (bounded)
void clear_sounds();
// Plays each sound after it is recorded (a terminal backend); empty: silence.
// Answers the previous player.
using SoundPlayer = std::function<void(const Sound&)>;
SoundPlayer set_sound_player(SoundPlayer player);

// Closes both files, empties the spool and the sounds, puts the print head home
// and the console target back to the sink. Settings are left as they are.
void reset_channels();

// The setting observers of 19 and 24, the printer device, and the built-ins
// TONE(nFreq[, nDur]) (nDur NIL: 1 tick; either below 0 is an error), PROW, PCOL,
// SETPRC, __EJECT (a form feed to the printer), with QOUT, QQOUT, OUTERR (idempotent).
void register_channel_functions();

}  // namespace cvn::screen
