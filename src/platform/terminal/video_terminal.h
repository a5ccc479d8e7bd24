// The terminal as a video of the host process: the emulated VGA drawn in the terminal's cells
// with its 256-colour palette as the DAC, the keyboard read from the terminal.
#pragma once

#include <cstddef>

#include "platform/unix/process.h"

namespace platform::terminal {

// Why the terminal cannot be drawn in, as open_terminal finds it.
enum class Refusal : unsigned char {
    none,
    not_a_terminal,  // standard input or output is not a terminal
    dumb,            // TERM is unset or "dumb": no escape codes at all
    no_answer,       // the terminal answered none of its questions
    few_colours,     // the Linux console: 16 colours, every picture in them wrong
};

// Called once on the main thread by the video choice, instead of video.open. Checks that
// standard input and output are a terminal that takes escape codes, puts it in raw mode and
// asks it which path it takes (the palette's or the direct colours'); unless forced, one that
// answers nothing, or the Linux console, is refused. On a refusal the terminal is left as it
// was and nothing is written to the error output.
Refusal open_terminal(bool forced);

// The line's text for a refusal ("standard input is not a terminal", ...).
const char* refusal_text(Refusal refusal);

// The terminal's table for process::host_video, once open_terminal succeeded (its open only
// says yes). switch_mode enters the alternate screen for graphics and leaves it, the palette
// reset, for text; close puts the terminal's modes, cursor, screen and palette back.
extern const process::Video video;

}  // namespace platform::terminal
