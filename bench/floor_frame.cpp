// The floor of one frame's conversion: a table of the 256 colours, then one look-up a pixel.
//
// Compiled to vectorise wherever it pays: a frame conversion is free to use whatever the
// machine offers.
#include "floor.h"

namespace bench_floor {

std::uint32_t frame(const std::uint8_t* canvas, const std::uint8_t* register_bytes, std::uint32_t* pixels) {
    std::uint32_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = std::uint32_t(register_bytes[3 * i]) << 18 | std::uint32_t(register_bytes[3 * i + 1]) << 10 |
                   std::uint32_t(register_bytes[3 * i + 2]) << 2;
    for (int i = 0; i < 320 * 200; ++i) pixels[i] = table[canvas[i]];
    return pixels[320 * 100];
}

}  // namespace bench_floor
