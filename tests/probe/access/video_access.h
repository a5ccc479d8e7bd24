// Video memory and the DAC for a counting build: the emulated PC's arrays, with every pixel
// access reported to the test first.
#pragma once

#include <cstdint>

#include "platform/pc/video_arrays.h"

namespace platform {

namespace probe {
// Defined by the test compiled with this header.
void note_read(std::uint16_t offset);
void note_write(std::uint16_t offset, std::uint8_t value);
}  // namespace probe

inline void write_video_byte(std::uint16_t offset, std::uint8_t value) {
    probe::note_write(offset, value);
    video_memory[offset] = value;
}
inline std::uint8_t read_video_byte(std::uint16_t offset) {
    probe::note_read(offset);
    return video_memory[offset];
}

}  // namespace platform
