// How the VGA shows a mode 0x13 frame in 8-bit colour: the DAC's 6-bit levels widened, once
// for every backend and tool that turns registers into colours (the frame's size is the
// seam's, platform.h).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

// The DAC's 6-bit intensity widened by bit replication, so 63 becomes full 255.
constexpr std::uint8_t expand_6_to_8(std::uint8_t v) {
    return std::uint8_t((v << 2) | (v >> 4));
}

// One colour, 8 bits a channel.
struct Rgb8 {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb8&) const = default;
};

// One register as the VGA shows it.
constexpr Rgb8 widened(DacEntry entry) {
    return {expand_6_to_8(entry.red), expand_6_to_8(entry.green), expand_6_to_8(entry.blue)};
}

// Called for each frame turned into colours: the 256 registers as they stand, widened.
inline void widen_registers(const DacEntry* registers, Rgb8* colours) {
    for (int i = 0; i < 256; ++i) colours[i] = widened(registers[i]);
}

}  // namespace platform
