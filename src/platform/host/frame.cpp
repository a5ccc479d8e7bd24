// Canvas-through-DAC conversion of one frame to 32-bit pixels.
#include "platform/host/frame.h"

namespace platform::host {

void convert_frame_xrgb8888(const std::uint8_t* canvas, const DacEntry* registers,
                            std::uint32_t* pixels) {
    // Colours are widened once per register, not once per pixel; 256 entries cover any canvas
    // byte.
    std::uint32_t lookup[256];
    for (int i = 0; i < 256; ++i) {
        // Levels 63, 32, 0 widen to 255, 130, 0 and pack as 0x00FF8200.
        lookup[i] = (std::uint32_t(expand_6_to_8(registers[i].red)) << 16) |
                    (std::uint32_t(expand_6_to_8(registers[i].green)) << 8) |
                    std::uint32_t(expand_6_to_8(registers[i].blue));
    }
    // Both buffers hold 64,000 contiguous entries, with no padding between rows.
    for (int i = 0; i < frame_width * frame_height; ++i) pixels[i] = lookup[canvas[i]];
}

}  // namespace platform::host
