// The ramp palette: three rising-and-falling ramps of 85 registers built from 42 steps.
#include "display/display.h"

namespace display {

void load_ramp_palette(MiddleRamp middle) {
    auto middle_colour = [middle](std::uint8_t x, std::uint8_t index) {
        if (middle == MiddleRamp::green)
            set_dac_entry(index, 0, x, 0);
        else
            set_dac_entry(index, x, 0, 0);
    };
    // Each step fills a ramp from both ends: step 1 puts 1 in registers 1 and 85, step 42 puts 62
    // in 42 and 44.
    for (int i = 1; i <= 42; ++i) {
        const std::uint8_t v = ramp_step(i);
        set_dac_entry(std::uint8_t(i), v, v, v);
        set_dac_entry(std::uint8_t(86 - i), v, v, v);
    }
    // ramp_step ends at 62, so the peak, the DAC's 6-bit maximum, needs its own write.
    set_dac_entry(43, 63, 63, 63);
    for (int i = 1; i <= 42; ++i) {
        const std::uint8_t v = ramp_step(i);
        middle_colour(v, std::uint8_t(85 + i));
        middle_colour(v, std::uint8_t(171 - i));
    }
    middle_colour(63, 128);
    for (int i = 1; i <= 42; ++i) {
        const std::uint8_t v = ramp_step(i);
        set_dac_entry(std::uint8_t(170 + i), 0, 0, v);
        // With i at least 1 the index stays in 214..255 and cannot wrap to register 0.
        set_dac_entry(std::uint8_t(256 - i), 0, 0, v);
    }
    set_dac_entry(213, 0, 0, 63);
}

}  // namespace display
