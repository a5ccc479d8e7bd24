// Canvas-through-DAC conversion of one frame to 32-bit pixels.
#include "platform/host/frame.h"

namespace platform::host {

// Packs the 256 registers into a table of finished pixels first, so each canvas byte then costs
// one lookup.
void convert_frame_xrgb8888(const std::uint8_t* canvas, const DacEntry* registers,
                            std::uint32_t* pixels) {
    Rgb8 colours[256];
    widen_registers(registers, colours);
    std::uint32_t lookup[256];
    // The top byte stays 0: levels 63, 0, 32 widen to 255, 0, 130 and pack as 0x00FF0082.
    for (int i = 0; i < 256; ++i)
        lookup[i] = (std::uint32_t(colours[i].red) << 16) | (std::uint32_t(colours[i].green) << 8) | colours[i].blue;
    for (int i = 0; i < frame_width * frame_height; ++i) pixels[i] = lookup[canvas[i]];
}

}  // namespace platform::host
