// Palette rotation and the show loop: the colours move, the canvas stays.
#include "palette/rotation.h"

#include <cstdint>

#include "display/display.h"

namespace palette {

using display::DacEntry;

void rotate_palette() {
    display::wait_retrace_end();
    // Right after the retrace, while the picture is scanned: one pass over the registers.
    const DacEntry saved = display::read_dac_entry(2);
    for (int i = 3; i <= 255; ++i) {
        const DacEntry entry = display::read_dac_entry(std::uint8_t(i));
        display::set_dac_entry(std::uint8_t(i - 1), entry.red, entry.green, entry.blue);
    }
    display::set_dac_entry(255, saved.red, saved.green, saved.blue);
    display::set_dac_entry(1, 0, 0, 0);  // the logo stands as a black cut-out
}

void run_show_loop() {
    constexpr std::uint8_t escape = 27;
    std::uint8_t last_key = 0;
    do {
        display::wait_retrace_end();
        rotate_palette();
        // One byte a turn: a key without a character code takes two turns, 0 then its scan
        // code, and a scan code of 27 ends the show as Esc does.
        if (platform::key_available()) last_key = platform::read_key();
    } while (last_key != escape);
}

void return_to_text_mode() {
    display::wait_retrace_end();
    display::set_video_mode(display::text_mode);
}

}  // namespace palette
