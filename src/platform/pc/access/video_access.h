// Video memory and the DAC on the host targets: the emulated PC's arrays, reached directly.
#pragma once

#include <cstdint>

#include "platform/pc/video_arrays.h"

namespace platform {

inline void write_video_byte(std::uint16_t offset, std::uint8_t value) {
    video_memory[offset] = value;
}
inline std::uint8_t read_video_byte(std::uint16_t offset) { return video_memory[offset]; }

}  // namespace platform
