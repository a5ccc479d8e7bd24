// Test helpers: videos decoded back with libavformat and libavcodec, animated WebP with
// libwebp's WebPAnimDecoder, and the screen as those pictures should show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpers.h"

namespace capture_test {

struct DecodedVideo {
    std::string codec, pixel_format, colour_space;
    int width = 0, height = 0;
    int time_base_num = 0, time_base_den = 1;          // the stream's
    int frame_rate_num = 0, frame_rate_den = 1;        // the stream's r_frame_rate
    std::vector<std::int64_t> timestamps;              // each picture's, in the time base
    std::vector<std::vector<std::uint8_t>> pictures;   // packed RGB, 8 bits a component
};
// Throws std::runtime_error when the file cannot be decoded.
DecodedVideo decode_video(const std::string& path);

struct DecodedWebp {
    int width = 0, height = 0;
    int loop_count = -1;
    std::vector<int> timestamps_ms;                    // each picture's end, as libwebp gives it
    std::vector<std::vector<std::uint8_t>> pictures;   // packed RGB
};
DecodedWebp decode_webp(const std::string& path);

// The screen enlarged to width x height by repeating pixels (row r shows screen row
// r * 200 / height, column c screen column c * 320 / width), as packed RGB.
std::vector<std::uint8_t> expected_picture(const Screen& screen, int width, int height);

// The peak signal-to-noise ratio of b against a, in dB, over all components.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace capture_test
