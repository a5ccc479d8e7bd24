// Fuzz target: the window's scaler writing a 320 x 200 frame into a buffer of exactly the
// picture's size (AddressSanitizer sees any write past it), at any size up to 2048 x 1536.
// Each dot's bytes lie between the least and greatest of the frame pixels around the place
// it samples; at a whole multiple of the frame every dot is its pixel, repeated.
#include <algorithm>
#include <vector>

#include "fuzz_check.h"
#include "platform/window/picture_scale.h"

namespace {

namespace window = platform::window;
constexpr int frame_width = 320, frame_height = 200;

// The frame pixels an output dot may draw on: those within 1.5 pixels of its centre's
// position on the frame.
void source_range(int dot, int output, int input, int& first, int& last) {
    const double centre = (dot + 0.5) * input / output - 0.5;
    first = std::clamp(int(centre - 1.5), 0, input - 1);
    last = std::clamp(int(centre + 2.5), 0, input - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes(data, size);
    const int width = 1 + bytes.word() % 2048, height = 1 + bytes.word() % 1536;
    static std::vector<std::uint32_t> frame(frame_width * frame_height);
    // The rest of the input, repeated, as the frame's bytes.
    const std::uint8_t* pattern = bytes.rest();
    const std::size_t pattern_size = bytes.rest_size();
    auto* frame_bytes = reinterpret_cast<std::uint8_t*>(frame.data());
    for (std::size_t i = 0; i < frame.size() * 4; ++i) frame_bytes[i] = pattern_size ? pattern[i % pattern_size] : 0;

    static window::ScaleAxis columns, rows;
    window::build_scale_axis(frame_width, width, columns);
    window::build_scale_axis(frame_height, height, rows);
    std::vector<std::uint32_t> picture(std::size_t(width) * std::size_t(height));
    static std::vector<std::uint32_t> scratch(window::scale_scratch_pixels);
    window::scale_picture(frame.data(), frame_width, columns, rows, picture.data(), width, scratch.data());

    const bool whole = width % frame_width == 0 && height % frame_height == 0;
    // Every dot against its pixel at a whole multiple; else about 20,000 dots spread over the
    // picture against their neighbourhood.
    const std::size_t dots = std::size_t(width) * std::size_t(height);
    const std::size_t step = whole ? 1 : std::max<std::size_t>(1, dots / 20000) | 1;
    for (std::size_t at = 0; at < dots; at += step) {
        const int x = int(at % std::size_t(width)), y = int(at / std::size_t(width));
        const std::uint32_t dot = picture[at];
        if (whole) {
            const std::uint32_t pixel = frame[std::size_t(y / (height / frame_height)) * frame_width +
                                              std::size_t(x / (width / frame_width))];
            FUZZ_CHECK(dot == pixel, "dot (%d, %d) of %d x %d is %08x, its pixel %08x", x, y, width, height, dot,
                       pixel);
            continue;
        }
        int left, right, top, bottom;
        source_range(x, width, frame_width, left, right);
        source_range(y, height, frame_height, top, bottom);
        for (int shift = 0; shift < 32; shift += 8) {
            unsigned least = 255, greatest = 0;
            for (int sy = top; sy <= bottom; ++sy)
                for (int sx = left; sx <= right; ++sx) {
                    const unsigned value = frame[std::size_t(sy) * frame_width + std::size_t(sx)] >> shift & 0xFF;
                    least = std::min(least, value);
                    greatest = std::max(greatest, value);
                }
            const unsigned value = dot >> shift & 0xFF;
            FUZZ_CHECK(value >= least && value <= greatest, "dot (%d, %d) of %d x %d: byte %u outside %u..%u", x, y,
                       width, height, value, least, greatest);
        }
    }
    return 0;
}
