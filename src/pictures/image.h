// An indexed-colour picture: palette indices row by row and up to 256 colours of 8 bits each.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame_format.h"
#include "platform/platform.h"

namespace pictures {

using platform::Rgb8;

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height indices, top row first
    std::vector<Rgb8> palette;         // 1..256 colours
};

// Integer enlargement: each pixel becomes a block of horizontal x vertical pixels.
struct Scale {
    int horizontal = 1;
    int vertical = 1;
};

// The 320 x 200 picture of the graphics screen: the canvas's first 64,000 bytes as indices,
// and the 256 DAC registers widened from 6 to 8 bits as the window shows them.
IndexedImage graphics_screen_image(const std::uint8_t* canvas, const platform::DacEntry* registers);

// Called by the writers before encoding: the picture enlarged by scale, palette unchanged.
IndexedImage scale_image(const IndexedImage& image, Scale scale);

}  // namespace pictures
