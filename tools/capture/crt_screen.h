// The screen in the crt look at an output's size, for the stills, the video and the WebP.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/look/look.h"
#include "platform/platform.h"

namespace capture {

class CrtScreen {
public:
    // Called once an output knows its picture's size: the look laid out for width x height,
    // or nullptr where that size is too small for its lines (the output stays sharp).
    static std::unique_ptr<CrtScreen> make(int width, int height);

    // Called at a retrace: platform::video_memory and platform::dac_registers as they stand,
    // drawn in the crt look as packed RGB (three bytes a pixel, row after row) into rgb,
    // which holds width * height * 3 bytes.
    void screen_as_rgb(std::uint8_t* rgb);
    // The same from a copy of the screen: 64,000 canvas bytes and the 256 registers.
    void screen_as_rgb(const std::uint8_t* canvas, const platform::DacEntry* registers, std::uint8_t* rgb);

private:
    platform::look::CrtPicture look_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace capture
