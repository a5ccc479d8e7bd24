// The display layer: canvas, video modes, retrace wait, palette registers, ramp palette.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "video_access.h"  // the target's own, through its include path

namespace display {

using platform::DacEntry;

// A byte offset into the 64 KB canvas: row * 320 + column, all arithmetic modulo 65,536.
using CanvasOffset = std::uint16_t;

constexpr int screen_width = platform::frame_width;
constexpr int screen_height = platform::frame_height;
using platform::graphics_mode;
using platform::text_mode;

inline void set_video_mode(std::uint8_t mode) { platform::set_video_mode(mode); }
inline void wait_retrace_end() { platform::wait_retrace_end(); }

inline void put_pixel(CanvasOffset offset, std::uint8_t value) {
    platform::write_video_byte(offset, value);
}
inline std::uint8_t get_pixel(CanvasOffset offset) { return platform::read_video_byte(offset); }

// No clipping: an x beyond 319 runs into the next row, and the offset wraps at 65,536.
inline void put_pixel_xy(std::uint16_t x, std::uint16_t y, std::uint16_t colour) {
    put_pixel(CanvasOffset(y * unsigned(screen_width) + x), std::uint8_t(colour));
}
// The same, storing (200 - colour) mod 256: the right lettering strip's form.
inline void put_pixel_xy_complement(std::uint16_t x, std::uint16_t y, std::uint16_t colour) {
    put_pixel(CanvasOffset(y * unsigned(screen_width) + x), std::uint8_t(200u - colour));
}

// Block move (overlap allowed) and fill of canvas bytes: the recentring of the landscape.
inline void move_canvas_bytes(CanvasOffset to, CanvasOffset from, std::uint16_t count) {
    platform::move_video_bytes(to, from, count);
}
inline void fill_canvas_bytes(CanvasOffset at, std::uint8_t value, std::uint16_t count) {
    platform::fill_video_bytes(at, value, count);
}

inline void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
    platform::write_dac_register(index, DacEntry{red, green, blue});
}
inline DacEntry read_dac_entry(std::uint8_t index) { return platform::read_dac_register(index); }

enum class MiddleRamp : std::uint8_t { green, red };

// v(i) = floor(62 * i / 42) for i = 1..42; ramp_step(0) is unused and 0.
constexpr std::uint8_t ramp_step(int i) { return std::uint8_t(62 * i / 42); }

// Registers 1..255 as a gray, a middle and a blue ramp of 85 registers each; register 0 is
// left alone.
void load_ramp_palette(MiddleRamp middle);

}  // namespace display
