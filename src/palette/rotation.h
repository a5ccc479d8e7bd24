// Palette rotation, the show loop that runs it until Esc, and the return to text mode.
#pragma once

namespace palette {

// The retrace waits of a show-loop turn and of the return to text mode.
constexpr int show_loop_turn_frames = 2;
constexpr int return_to_text_mode_frames = 1;
// Registers 2..255 turn as one ring: after this many rotations each holds its colour again.
constexpr int rotation_cycle_steps = 254;

// Called by the fades and the show loop once per step. Waits for the end of a retrace, then
// moves registers 3..255 down one place and the former register 2 to 255, and blacks
// register 1. Register 0 is left alone.
void rotate_palette();

// Called once the picture has faded in. Rotates every second frame and reads at most one key
// byte per turn; returns after the turn that reads 27 (Esc, or a scan code of 27).
void run_show_loop();

// Called after the fade-out. One retrace wait, then text mode 3.
void return_to_text_mode();

}  // namespace palette
