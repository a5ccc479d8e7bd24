// How the VGA shows a mode 0x13 frame: its size and the DAC's 6-bit levels in 8 bits.
//
// Public to the backends and to the tools that turn frames into pictures; the conversion of a
// whole frame stays with the backends (host/frame.h).
#pragma once

#include <cstdint>

namespace platform {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

// The DAC's 6-bit intensity widened by bit replication, so 63 becomes full 255.
constexpr std::uint8_t expand_6_to_8(std::uint8_t v) {
    return std::uint8_t((v << 2) | (v >> 4));
}

}  // namespace platform
