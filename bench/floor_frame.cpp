// The floor of one frame's conversion: widen each canvas byte to a pixel, with no lookup.
//
// Compiled to vectorise wherever it pays: a frame conversion is free to use whatever the
// machine offers.
#include "floor.h"

namespace bench_floor {
namespace {

std::uint8_t canvas[65536];

}  // namespace

std::uint32_t frame(std::uint32_t* pixels) {
    for (int i = 0; i < 320 * 200; ++i) pixels[i] = canvas[i];
    return pixels[320 * 100];
}

}  // namespace bench_floor
