// One frame as the VGA shows it: the canvas looked up through the DAC, in 8-bit RGB.
#pragma once

#include <cstdint>

#include "platform/frame_format.h"
#include "platform/platform.h"

namespace platform::host {

// Called by the window's drawers and the crt look for each frame they draw, by the capture
// tool's crt screen, and by the benchmarks. Writes the 320 x 200 visible pixels as
// 0x00RRGGBB, row by row, looking each byte up in the 256 registers as they stand during the
// call.
void convert_frame_xrgb8888(const std::uint8_t* canvas, const DacEntry* registers,
                            std::uint32_t* pixels);

}  // namespace platform::host
