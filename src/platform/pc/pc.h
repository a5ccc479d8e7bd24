// The emulated PC that the host backends (the Unix and Windows processes, headless, web) share:
// keyboard buffer, Ctrl-Break record, video mode and the BIOS teletype onto the graphics
// screen; DOS has the real one. Internal to the platform folder, its tests, and the
// screensaver, which ends its show loop with an Esc pushed here.
#pragma once

#include <cstdint>

#include "platform/pc/console.h"

namespace platform::pc {

// ---- What the video backend provides to this layer ----------------------------------------

// Called by read_key when the keyboard buffer is empty. Blocks until a key or a Ctrl-Break
// may have arrived (spurious returns are allowed), keeping the display alive meanwhile.
void wait_for_input();

// ---- Keyboard buffer ----------------------------------------------------------------------
// The BIOS keeps keys as 16-bit words, scan code in the high byte and character code in the
// low byte, in a ring of 16 words of which 15 can be filled; a key typed into a full buffer
// is dropped. DOS hands them out a byte at a time: a word whose character code is 0 is read
// as 0 and then, at the next read, its scan code. Safe to call from any thread.

constexpr int keyboard_buffer_keys = 15;

void push_key(std::uint16_t bios_word);  // from the keyboard handler; drops when full
void push_ctrl_break();                  // records the break and queues the key 0, 0
bool key_waiting();                      // a byte can be read without waiting

// ---- Video mode ---------------------------------------------------------------------------

// Called by the video backend on every switch to a mode is_program_mode (machine_rules.h)
// accepts: zeroes video memory and the registers for mode 0x13, homes the graphics
// teletype, and clears the text console for mode 3.
void note_video_mode(std::uint8_t mode);
std::uint8_t video_mode();  // the mode in force: 3 until the program switches
bool in_graphics_mode();

// ---- Ctrl-Break ---------------------------------------------------------------------------

// Recorded by push_ctrl_break, acted on at key reads and after console writes (machine_rules.h).
bool break_recorded();

// Reset everything above to the state of a machine just switched on (headless runs).
void reset();

}  // namespace platform::pc
