// tiletest's run: seed, graphics mode, red ramp palette, one tile, one key, text mode.
#include "tiletest/tiletest.h"

#include "common/random.h"
#include "display/display.h"
#include "landscape/tile.h"

namespace tiletest {

std::uint8_t roughness = 0;

void run() {
    roughness = 1;
    common::seed_random_source();
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::red);

    // A draw of 255 stores 256, which the byte keeps as 0.
    constexpr landscape::TileCorners tile = landscape::tile_corners(0);  // 0, 64, 20480, 20544
    constexpr display::CanvasOffset corners[] = {tile.top_left, tile.top_right, tile.bottom_left,
                                                 tile.bottom_right};
    for (display::CanvasOffset corner : corners)
        display::put_pixel(corner, std::uint8_t(common::random_below(256) + 1));

    landscape::subdivide_tile(tile, landscape::test_rule(roughness));

    platform::read_key();  // any key; an extended key's scan code stays unread
    display::set_video_mode(display::text_mode);
    platform::exit_process(0);
}

}  // namespace tiletest
