// One frame as the VGA shows it: the canvas looked up through the DAC, in 8-bit RGB.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::pc {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

// The DAC's 6-bit intensity widened by bit replication, so 63 becomes full 255.
constexpr std::uint8_t expand_6_to_8(std::uint8_t v) {
    return std::uint8_t((v << 2) | (v >> 4));
}

// Called by the video backends at each shown frame and by benchmarks. Writes the 320 x 200
// visible pixels as 0x00RRGGBB, row by row, looking each byte up in the 256 registers as they
// stand during the call.
void convert_frame_xrgb8888(const std::uint8_t* canvas, const DacEntry* registers,
                            std::uint32_t* pixels);

}  // namespace platform::pc
