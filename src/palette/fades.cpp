// Palette fades: the picture is built on black, faded in, shown, and faded out.
#include "palette/fades.h"

#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "palette/rotation.h"

namespace palette {

using display::DacEntry;

DacEntry target_palette[256];
static_assert(sizeof target_palette == 768, "the target palette is 768 plain bytes");

namespace {

void set_gray(std::uint8_t index, std::uint8_t level) {
    display::set_dac_entry(index, level, level, level);
}

std::uint8_t raise_toward(std::uint8_t value, std::uint8_t target) {
    return value < target ? std::uint8_t(value + 1) : value;
}
std::uint8_t lower(std::uint8_t value) { return value > 0 ? std::uint8_t(value - 1) : value; }

}  // namespace

void capture_and_blank_palette() {
    for (int i = 0; i <= 255; ++i) target_palette[i] = display::read_dac_entry(std::uint8_t(i));
    for (int i = 0; i <= 255; ++i) display::set_dac_entry(std::uint8_t(i), 0, 0, 0);
}

void fade_in_logo() {
    for (std::uint8_t s = 0; s < fade_steps; ++s) {
        display::wait_retrace_end();
        set_gray(1, s);
    }
}

void fade_in_palette() {
    for (std::uint8_t s = 0; s < fade_steps; ++s) {
        display::wait_retrace_end();
        for (int i = 2; i <= 255; ++i) {
            const DacEntry now = display::read_dac_entry(std::uint8_t(i));
            const DacEntry& target = target_palette[i];
            display::set_dac_entry(std::uint8_t(i), raise_toward(now.red, target.red),
                                   raise_toward(now.green, target.green),
                                   raise_toward(now.blue, target.blue));
        }
        rotate_palette();
        set_gray(1, std::uint8_t(63 - s));
        // The registers cycle over 254 places and the target over 256, so near the wrap
        // the target runs two entries behind.
        rotate_target_palette();
    }
}

void rotate_target_palette() {
    const DacEntry first = target_palette[0];
    std::memmove(target_palette, target_palette + 1, 255 * sizeof(DacEntry));
    target_palette[255] = first;
}

void fade_out() {
    for (std::uint8_t s = 0; s < fade_steps; ++s) {
        display::wait_retrace_end();
        rotate_palette();
        set_gray(1, s);
        // The lowering pass takes register 1 down with the rest: it shows s - 1, never below 0.
        for (int i = 1; i <= 255; ++i) {
            const DacEntry now = display::read_dac_entry(std::uint8_t(i));
            display::set_dac_entry(std::uint8_t(i), lower(now.red), lower(now.green),
                                   lower(now.blue));
        }
    }
    for (int n = fade_out_logo_frames - 1; n >= 0; --n) {
        display::wait_retrace_end();
        set_gray(1, std::uint8_t(n));
    }
    platform::delay(fade_out_pause_ms);
}

}  // namespace palette
