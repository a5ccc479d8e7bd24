// The graphics screen as an indexed picture, and integer enlargement.
#include "pictures/image.h"

#include <cstring>

#include "platform/frame_format.h"

namespace pictures {

// Both arrays are copied or converted into the returned image, so later drawing or palette changes
// leave it alone. Nothing checks their sizes.
IndexedImage graphics_screen_image(const std::uint8_t* canvas, const platform::DacEntry* registers) {
    IndexedImage image;
    image.width = platform::frame_width;
    image.height = platform::frame_height;
    image.pixels.assign(canvas, canvas + image.width * image.height);
    // The palette gets its 256 entries first because widen_registers writes through a bare pointer
    // and cannot grow the vector.
    image.palette.resize(256);
    platform::widen_registers(registers, image.palette.data());
    return image;
}

IndexedImage scale_image(const IndexedImage& image, Scale scale) {
    if (scale.horizontal == 1 && scale.vertical == 1) return image;
    IndexedImage scaled;
    scaled.width = image.width * scale.horizontal;
    scaled.height = image.height * scale.vertical;
    scaled.palette = image.palette;
    scaled.pixels.resize(std::size_t(scaled.width) * std::size_t(scaled.height));
    // Each source row is widened once, then repeated downward. At scale 3 x 2, row 5 starts at
    // output row 10, and its pixel 7 fills columns 21..23.
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = &scaled.pixels[std::size_t(y) * std::size_t(scale.vertical) * std::size_t(scaled.width)];
        for (int x = 0; x < image.width; ++x)
            std::memset(row + x * scale.horizontal, image.pixels[std::size_t(y * image.width + x)],
                        std::size_t(scale.horizontal));
        // Starts at 1 because row itself is the first copy.
        for (int copy = 1; copy < scale.vertical; ++copy)
            std::memcpy(row + std::size_t(copy) * std::size_t(scaled.width), row, std::size_t(scaled.width));
    }
    return scaled;
}

}  // namespace pictures
