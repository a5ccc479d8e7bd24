// The DAC's 256 registers as the terminal's 256-colour palette: OSC 4 sequences.
//
// OSC 4 ; index ; rgb:RR/GG/BB sets one entry of the terminal's palette, and every cell drawn
// in that index changes colour at once, as every pixel of a value does when the DAC's
// register changes. One sequence carries all the registers that changed since the last one
// sent, as index;colour pairs. The 6-bit levels are widened to 8 bits as everywhere else, so
// the colours are exact. OSC 104 puts every entry back to the terminal's own.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal/output_buffer.h"

namespace platform::terminal {

// What the terminal's palette holds of the registers sent.
struct SentPalette {
    bool valid = false;  // registers holds what was sent last
    DacEntry registers[256];
};

// Called for each frame to show. Writes one OSC 4 with every register that differs from what
// was sent (all 256 when nothing was), or nothing when none does, and records them in sent.
// Returns the number of registers written.
int encode_changed_registers(const DacEntry* registers, SentPalette& sent, OutputBuffer& out);

// Resets every palette entry to the terminal's own colours.
constexpr const char* reset_palette_sequence = "\033]104\033\\";

}  // namespace platform::terminal
