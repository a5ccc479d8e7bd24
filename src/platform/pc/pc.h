// The emulated PC that the host backends (window, headless, web) share: keyboard buffer,
// Ctrl-Break record, video mode and the BIOS teletype onto the graphics screen; DOS has the
// real one. Internal to the platform folder.
#pragma once

#include <cstdint>

namespace platform::pc {

// ---- What the video backend provides to this layer ----------------------------------------

// Called by read_key when the keyboard buffer is empty. Blocks until a key or a Ctrl-Break
// may have arrived (spurious returns are allowed), keeping the display alive meanwhile.
void wait_for_input();

// ---- What the console backend provides to this layer --------------------------------------

namespace console {
void start();                     // at program start: note the console's colours
void stop();                      // at process end: leave the terminal as the user had it
void clear();                     // blank the screen in the current colours, cursor home
void set_foreground(std::uint8_t colour);
void put_text(const char* text);  // characters at the cursor, no Ctrl-Break check
void line_break();                // carriage return and line feed
void mode_set_text();             // the BIOS's own clearing of the screen on a switch to mode 3
void note_interrupt();            // ^C typed in the terminal: its echo left the cursor mid-line
}  // namespace console

// ---- Keyboard buffer ----------------------------------------------------------------------
// The BIOS keeps keys as 16-bit words, scan code in the high byte and character code in the
// low byte, in a ring of 16 words of which 15 can be filled; a key typed into a full buffer
// is dropped. DOS hands them out a byte at a time: a word whose character code is 0 is read
// as 0 and then, at the next read, its scan code. Safe to call from any thread.

constexpr int keyboard_buffer_keys = 15;

void push_key(std::uint16_t bios_word);  // from the keyboard handler; drops when full
void push_ctrl_break();                  // records the break and queues the key 0, 0
bool key_waiting();                      // a byte can be read without waiting
void clear_keyboard();                   // buffer and pending scan code; the break stays recorded

// ---- Video mode ---------------------------------------------------------------------------

// Called by the video backend on every mode switch: zeroes video memory and the registers
// for mode 0x13, homes the graphics teletype, and clears the text console for mode 3.
void note_video_mode(std::uint8_t mode);
bool in_graphics_mode();

// ---- Ctrl-Break ---------------------------------------------------------------------------

bool break_recorded();
// Acted on at key reads and after console writes: empties the keyboard buffer, writes "^C"
// and a line break at the cursor and ends the process with exit code 255.
void act_on_break();

// Reset everything above to the state of a machine just switched on (headless runs).
void reset();

}  // namespace platform::pc
