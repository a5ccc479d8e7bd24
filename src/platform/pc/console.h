// The console the emulated PC shows text mode on: provided by one console backend per
// executable, pc/text_console.cpp (text-mode memory: headless, web, the screensaver) or
// terminal/console_terminal.cpp (the terminal the program was started from, under either of
// the host programs' videos, the window or the terminal video) or the Windows backend's
// console.
#pragma once

#include <cstdint>

namespace platform::console {

// Called by run_program at program start: notes the console's colours.
void start();
// Called when the process ends: leaves the terminal as the user had it; nothing is written
// after it.
void stop();
// Called by the seam's clear_screen: blanks the screen in the current colours, cursor home.
void clear();
// Called by the seam's set_text_colour: later text in colour (0..15); the background stays.
void set_foreground(std::uint8_t colour);
// Called by the emulated PC in text mode: characters at the cursor, no Ctrl-Break check.
void put_text(const char* text);
// Called by the emulated PC in text mode: carriage return and line feed.
void put_line_break();
// Called on a switch to mode 3: the BIOS's own clearing of the screen.
void mode_set_text();
// Called by the signal thread when ^C was typed in the terminal: its echo left the cursor
// mid-line.
void note_interrupt();

}  // namespace platform::console
