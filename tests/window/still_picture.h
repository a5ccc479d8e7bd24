// window-still's fixed picture: every pixel differs from its right and lower neighbours.
#pragma once

#include <cstdint>

namespace still_picture {

// The canvas byte at x, y.
constexpr std::uint8_t index(int x, int y) { return std::uint8_t(x * 7 + y * 13); }

// DAC register i's 6-bit red, green and blue.
constexpr std::uint8_t red(int i) { return std::uint8_t(i & 63); }
constexpr std::uint8_t green(int i) { return std::uint8_t((i * 3 + 20) & 63); }
constexpr std::uint8_t blue(int i) { return std::uint8_t((i * 5 + 40) & 63); }

}  // namespace still_picture
