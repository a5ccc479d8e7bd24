// The screen drawn by the crt look, from its canvas and registers as the window draws it.
#include "crt_screen.h"

#include "platform/frame_format.h"
#include "platform/headless/headless.h"
#include "platform/pc/video_arrays.h"

namespace capture {

std::unique_ptr<CrtScreen> CrtScreen::make(int width, int height) {
    auto screen = std::make_unique<CrtScreen>();
    if (!screen->look_.lay_out(width, height)) return nullptr;
    screen->pixels_.resize(std::size_t(width) * std::size_t(height));
    return screen;
}

void CrtScreen::screen_as_rgb(std::uint8_t* rgb) {
    screen_as_rgb(platform::video_memory, platform::dac_registers, rgb);
}

void CrtScreen::screen_as_rgb(const std::uint8_t* canvas, const platform::DacEntry* registers, std::uint8_t* rgb) {
    look_.draw(canvas, registers, pixels_.data(), look_.width());
    for (const std::uint32_t pixel : pixels_) {
        *rgb++ = std::uint8_t(pixel >> 16);
        *rgb++ = std::uint8_t(pixel >> 8);
        *rgb++ = std::uint8_t(pixel);
    }
}

}  // namespace capture
