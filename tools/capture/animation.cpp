// The frames of a range, and the screen enlarged by repeating pixels.
#include "animation.h"

#include "platform/frame_format.h"
#include "platform/headless/headless.h"

#include <algorithm>

namespace capture {

// Enlarging is split in two: a map of source rows and columns is worked out for an output size,
// then screen_as_rgb follows it to write packed RGB, from the live screen or a given canvas.
// AnimationOutput fixes its frame range in open, which must come before on_retrace tests frames
// against it.
PixelMap nearest_pixel_map(PictureSize size) {
    PixelMap map;
    // At height 720, rows 0 to 3 show source row 0, row 4 shows 1 and row 719 shows 199.
    for (int y = 0; y < size.height; ++y) map.rows.push_back(int(std::int64_t(y) * platform::frame_height / size.height));
    for (int x = 0; x < size.width; ++x) map.columns.push_back(int(std::int64_t(x) * platform::frame_width / size.width));
    return map;
}

void screen_as_rgb(const PixelMap& map, std::uint8_t* rgb) {
    screen_as_rgb(map, platform::video_memory, platform::dac_registers, rgb);
}

void screen_as_rgb(const PixelMap& map, const std::uint8_t* canvas, const platform::DacEntry* registers,
                   std::uint8_t* rgb) {
    platform::Rgb8 colours[256];
    platform::widen_registers(registers, colours);
    const std::size_t row_bytes = map.columns.size() * 3;
    int built_from = -1;
    const std::uint8_t* built = nullptr;
    for (const int source_row : map.rows) {
        // Repeated source rows are adjacent in a map from nearest_pixel_map, so remembering the
        // last built row, still in the output buffer, is enough.
        if (source_row == built_from) {
            std::copy(built, built + row_bytes, rgb);
        } else {
            const std::uint8_t* source = canvas + std::size_t(source_row) * platform::frame_width;
            std::uint8_t* out = rgb;
            for (const int column : map.columns) {
                const platform::Rgb8 colour = colours[source[column]];
                *out++ = colour.red;
                *out++ = colour.green;
                *out++ = colour.blue;
            }
            built_from = source_row;
            built = rgb;
        }
        rgb += row_bytes;
    }
}

void AnimationOutput::open(const RunShape& shape) {
    range_ = resolve_range(range_request_, shape);
    start(shape);
}

void AnimationOutput::on_retrace(std::uint64_t frame) {
    const std::uint64_t pause_ms = pause_ms_;
    // Cleared before the range test, so a skipped frame's pause isn't carried to a later one.
    pause_ms_ = 0;
    if (frame < range_.from || frame > range_.to) return;
    on_frame(frame, pause_ms);
}

}  // namespace capture
