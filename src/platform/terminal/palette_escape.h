// The DAC's 256 registers as the terminal's 256-colour palette: OSC 4 sequences.
//
// OSC 4 ; index ; rgb:RR/GG/BB sets one entry of the terminal's palette, and every cell drawn
// in that index changes colour at once, as every pixel of a value does when the DAC's
// register changes. The registers that changed since the last frame go out as index;colour
// pairs, at most pairs_per_sequence to a sequence, as terminals drop or cut longer ones (one
// drops a sequence of 8 pairs, another any of more than 4,096 bytes); a frame's sequences still
// go out in one write. The 6-bit levels are widened to 8 bits as everywhere else, so the
// colours are exact. OSC 104 puts entries back to the terminal's own: bare, every entry; with
// a list, those listed (which some terminals honour where they ignore the bare one).
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal/output_buffer.h"

namespace platform::terminal {

constexpr int pairs_per_sequence = 7;

// What the terminal's palette holds of the registers sent.
struct SentPalette {
    bool valid = false;  // registers holds what was sent last
    DacEntry registers[256];
};

// Called for each frame to show. Writes every register that differs from what was sent (all
// 256 when nothing was) in OSC 4 sequences of at most pairs_per_sequence pairs, or nothing
// when none differs, and records them in sent. Returns the number of registers written.
int encode_changed_registers(const DacEntry* registers, SentPalette& sent, OutputBuffer& out);

// Puts every palette entry back to the terminal's own: a bare OSC 104, then OSC 104 sequences
// listing all 256 entries, pairs_per_sequence to each.
void put_palette_reset(OutputBuffer& out);

}  // namespace platform::terminal
