// window-still: a fixed picture in the window until a key, for the window's end-to-end tests.
//
// Every pixel differs from its right and lower neighbours, so any scaling blend shows, and
// the picture is the same on every run (tiletest's and advert's depend on the time of day).
// Exit code 0 after a key; the window backend's own ways out as for the programs.
#include <cstdint>

#include "display/display.h"
#include "platform/platform.h"
#include "still_picture.h"

namespace {

void run() {
    display::set_video_mode(display::graphics_mode);
    for (int i = 0; i < 256; ++i)
        display::set_dac_entry(std::uint8_t(i), still_picture::red(i), still_picture::green(i),
                               still_picture::blue(i));
    for (int y = 0; y < display::screen_height; ++y)
        for (int x = 0; x < display::screen_width; ++x)
            display::put_pixel(display::CanvasOffset(y * display::screen_width + x),
                               still_picture::index(x, y));
    platform::read_key();
    display::set_video_mode(display::text_mode);
    platform::exit_process(0);
}

}  // namespace

int main() { return platform::run_program(run); }
