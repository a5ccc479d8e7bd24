// The emulated PC's video memory and DAC: two arrays, and the block and register accessors
// over them that every host target shares.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// The 64 KB graphics window at A000:0000. Written only by the program's thread; the video
// backend shows it (the window a copy handed over at each retrace wait), and tests and tools
// read it directly.
extern std::uint8_t video_memory[65536];

// The 256 DAC registers, as ports 0x3C7/0x3C8/0x3C9 reach them, shown with video memory.
extern DacEntry dac_registers[256];

inline void move_video_bytes(std::uint16_t to, std::uint16_t from, std::uint16_t count) {
    std::memmove(video_memory + to, video_memory + from, count);
}
inline void fill_video_bytes(std::uint16_t at, std::uint8_t value, std::uint16_t count) {
    std::memset(video_memory + at, value, count);
}

inline void write_dac_register(std::uint8_t index, DacEntry entry) {
    dac_registers[index] = entry;
}
inline DacEntry read_dac_register(std::uint8_t index) { return dac_registers[index]; }

}  // namespace platform
