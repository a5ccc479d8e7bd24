// Palette fades: the target palette, the logo fade-in, the picture fade-in and the fade-out.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace palette {

// Every fade moves through the 64 DAC levels, one step a level.
constexpr int fade_steps = 64;
// The retrace waits of each fade: the length of its phase in frames.
constexpr int logo_fade_in_frames = fade_steps;         // one a step
constexpr int palette_fade_in_frames = 2 * fade_steps;  // its own wait and the rotation's
constexpr int fade_out_logo_frames = 63;                // the logo alone, from 62 down to 0
constexpr int fade_out_frames = 2 * fade_steps + fade_out_logo_frames;
constexpr std::uint32_t fade_out_pause_ms = 200;        // after the last frame of the fade-out

// The ramp palette as captured before the build; turned with the registers during the fade-in.
extern display::DacEntry target_palette[256];

// Called right after the ramp palette is loaded. Copies all 256 registers into the target
// palette, then sets every register black.
void capture_and_blank_palette();

// Called after the picture is built. Register 1 rises from black to white, one level per
// frame for 64 frames; nothing else changes.
void fade_in_logo();

// Called after fade_in_logo. 64 two-frame steps: registers 2..255 rise one level toward the
// target palette, then rotate with it; register 1 falls from 63 to 0.
void fade_in_palette();

// Called once per fade-in step. Turns all 256 target entries one place down; entry 255
// receives the former entry 0.
void rotate_target_palette();

// Called after the show loop. 64 rotating two-frame steps that lower registers 1..255 to
// black while register 1 flares to 62, then register 1 from 62 to 0 one level per frame,
// then a 200 ms pause.
void fade_out();

}  // namespace palette
